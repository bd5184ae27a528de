// Text for the engine's benchmarks and the resident-memory probe.
#include "mle_corpus.h"

#include <cstdio>
#include <cstring>
#include <random>

namespace mlebench {

// Builds repeatable benchmark text and reads the process's memory use; the two functions share no
// state. The text grows line by line, 4 to 12 random words each, until it reaches the wanted size,
// and is then cut to exactly that many bytes. The cut can fall inside a word, a two-byte letter or
// a CR LF pair.
std::string Corpus(size_t bytes) {
    // Some literals are split because a hex escape takes in every hex digit after it: "\x9F"
    // followed directly by "er" would swallow the e.
    static const char* const words[] = {"der",
                                        "die",
                                        "das",
                                        "und",
                                        "Text",
                                        "Zeile",
                                        "Datei",
                                        "Fenster",
                                        "gr\xC3\xB6\xC3\x9F"
                                        "er",
                                        "\xC3\xA4hnlich",
                                        "M\xC3\xBCller",
                                        "Stra\xC3\x9F"
                                        "e",
                                        "schreiben",
                                        "lesen",
                                        "Editor",
                                        "speichern",
                                        "\xC3\xB6"
                                        "ffnen",
                                        "suchen",
                                        "ersetzen",
                                        "Zeichen",
                                        "am",
                                        "im",
                                        "ein",
                                        "eine"};
    std::mt19937 rng(42);
    std::uniform_int_distribution<size_t> pick(0, sizeof words / sizeof *words - 1);
    std::uniform_int_distribution<int> len(4, 12);
    std::string s;
    // The longest line is 12 * 9 + 11 + 8 + 2 = 129 bytes, so the overshoot before the cut fits
    // without reallocation.
    s.reserve(bytes + 256);
    size_t line = 0;
    while (s.size() < bytes) {
        int n = len(rng);
        for (int i = 0; i < n; ++i) {
            if (i) s += ' ';
            s += words[pick(rng)];
        }
        if (line % 50 == 7) s += " Zorquel";
        s += "\r\n";
        ++line;
    }
    s.resize(bytes);
    return s;
}

// Takes the VmRSS row of Linux's status file, given in kB. The result is 0 when the file cannot be
// opened or has no such row.
size_t ResidentBytes() {
    FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return 0;
    char buf[256];
    size_t kb = 0;
    while (std::fgets(buf, sizeof buf, f))
        if (std::strncmp(buf, "VmRSS:", 6) == 0) kb = std::strtoul(buf + 6, nullptr, 10);
    std::fclose(f);
    return kb * 1024;
}

}  // namespace mlebench
