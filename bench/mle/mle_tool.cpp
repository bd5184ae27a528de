// Whole-program measurements of the text engine on a file, for compare.sh:
//   mle_tool generate FILE MB [long]
//                                writes the benchmark text (long: lines of
//                                about a megabyte)
//   mle_tool measure FILE        imports, exports, edits, searches and
//                                replaces, printing one "name value" a line
//   mle_tool import FILE         the import alone, as the editor reads a file:
//                                wall and CPU seconds (all threads)
//   mle_tool fresh FILE          the memory floor of an import: takes and
//                                touches as many chunks from the pool as
//                                the import of FILE fills, copying nothing
//   mle_tool whole FILE KIND     one whole-text edit as the control does it
//                                (replace-all, select-all + delete, with or
//                                without undo): wall and CPU seconds and the
//                                peak resident memory over the file's size
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "mle_corpus.h"
#include "mle_pool.h"
#include "mle_text.h"

namespace {

constexpr size_t kBlock = 57344;

double Now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

int Generate(const char* path, size_t mb, bool longLines) {
    FILE* f = std::fopen(path, "wb");
    if (!f) return 1;
    // Written in pieces of 64 MB so that a gigabyte needs no gigabyte here.
    size_t total = mb << 20;
    std::string piece = mlebench::Corpus(std::min<size_t>(total, size_t(64) << 20));
    if (longLines) {
        // Every line break but one a megabyte becomes two blanks.
        size_t last = 0;
        for (size_t i = 0; i + 1 < piece.size(); ++i) {
            if (piece[i] != '\r' || piece[i + 1] != '\n') continue;
            if (i - last < (size_t(1) << 20))
                piece[i] = piece[i + 1] = ' ';
            else
                last = i;
            ++i;
        }
    }
    for (size_t done = 0; done < total;) {
        size_t n = std::min(piece.size(), total - done);
        if (std::fwrite(piece.data(), 1, n, f) != n) return 1;
        done += n;
    }
    return std::fclose(f) == 0 ? 0 : 1;
}

template <class F>
std::vector<double> TimeEach(int n, F&& f) {
    std::vector<double> v;
    v.reserve(size_t(n));
    for (int i = 0; i < n; ++i) {
        double a = Now();
        f(i);
        v.push_back(Now() - a);
    }
    std::sort(v.begin(), v.end());
    return v;
}

double Quantile(const std::vector<double>& v, double q) { return v[size_t(double(v.size() - 1) * q)]; }

// Reads the open file in the editor's blocks into the text, as the editor's
// load does; false (said on stderr) when the text runs out of memory.
bool ImportBlocks(int fd, pm::mle::Text& t, std::vector<char>& buf) {
    for (;;) {
        ssize_t n = read(fd, buf.data(), kBlock);
        if (n <= 0) return true;
        if (!t.Append(std::string_view(buf.data(), size_t(n)))) {
            std::fprintf(stderr, "import failed: out of memory\n");
            return false;
        }
    }
}

int Measure(const char* path) {
    int fd = open(path, O_RDONLY);
    if (fd < 0) {
        std::perror(path);
        return 1;
    }
    std::vector<char> buf(61440);
    size_t rssBefore = mlebench::ResidentBytes();
    pm::mle::Text t;
    double a = Now();
    if (!ImportBlocks(fd, t, buf)) return 1;
    double importS = Now() - a;
    close(fd);
    size_t rssAfter = mlebench::ResidentBytes();
    std::printf("bytes %llu\nlines %llu\nimport_s %.4f\n", (unsigned long long)t.Bytes(), (unsigned long long)t.Lines(),
                importS);
    std::printf("rss_ratio %.3f\n", double(rssAfter - rssBefore) / double(t.Bytes()));

    a = Now();
    uint64_t off = 0;
    size_t n;
    unsigned sum = 0;
    while ((n = t.Read(off, buf.data(), kBlock)) > 0) {
        off += n;
        sum += uint8_t(buf[0]);
    }
    double exportS = Now() - a;
    std::printf("export_s %.4f\nexport_gbs %.2f\n", exportS, double(t.Bytes()) / exportS / 1e9);
    if (sum == 1) std::printf("#\n");

    std::mt19937_64 rng(7);
    const int kOps = 200000;
    std::vector<uint64_t> at(kOps);
    for (auto& x : at) x = t.ByteOfChar(rng() % t.Chars());
    auto ins = TimeEach(kOps, [&](int i) { t.Insert(at[size_t(i)], "x"); });
    auto del = TimeEach(kOps, [&](int i) { t.Erase(at[size_t(kOps - 1 - i)], 1); });
    std::printf("insert_median_us %.3f\ninsert_p99_us %.3f\ninsert_p999_us %.3f\n", Quantile(ins, 0.5) * 1e6,
                Quantile(ins, 0.99) * 1e6, Quantile(ins, 0.999) * 1e6);
    std::printf("delete_median_us %.3f\ndelete_p999_us %.3f\n", Quantile(del, 0.5) * 1e6, Quantile(del, 0.999) * 1e6);

    volatile uint64_t sink = 0;
    auto l2p = TimeEach(kOps, [&](int) { sink = sink + t.CharOfLine(rng() % t.Lines()); });
    auto p2l = TimeEach(kOps, [&](int) { sink = sink + t.LineOfChar(rng() % t.Chars()); });
    std::printf("line_to_pos_median_us %.3f\npos_to_line_median_us %.3f\n", Quantile(l2p, 0.5) * 1e6,
                Quantile(p2l, 0.5) * 1e6);

    // The editor's status poll: cursor line, the line's start, the count.
    uint64_t pos = t.Chars() / 2;
    a = Now();
    const int kPolls = 100000;
    for (int i = 0; i < kPolls; ++i) {
        uint64_t line = t.LineOfChar(pos + uint64_t(i));
        sink = sink + (pos - t.CharOfLine(line)) + t.Lines();
    }
    double pollS = (Now() - a) / kPolls;
    std::printf("status_poll_us %.3f\nstatus_poll_core_pct %.6f\n", pollS * 1e6, pollS * 5 * 100);

    // Search and replace-all on the file as loaded, not on the text the
    // edits above left behind.
    t.Clear();
    {
        int fd2 = open(path, O_RDONLY);
        for (;;) {
            ssize_t n2 = read(fd2, buf.data(), kBlock);
            if (n2 <= 0) break;
            t.Append(std::string_view(buf.data(), size_t(n2)));
        }
        close(fd2);
    }
    for (bool cs : {true, false}) {
        a = Now();
        pm::mle::Searcher s(t, cs ? mlebench::kRareWord : "zorquel", cs);
        pm::mle::Searcher::Cursor c(s, 0, t.Bytes());
        pm::mle::Match m;
        size_t found = 0;
        while (c.Next(&m)) ++found;
        std::printf("%s %.4f\n%s %zu\n", cs ? "search_s" : "search_nocase_s", Now() - a,
                    cs ? "search_matches" : "search_nocase_matches", found);
    }
    struct {
        const char* name;
        const char* pat;
        const char* repl;
    } reps[] = {{"replace_rare", "zorquel", "Wexapad"}, {"replace_common", "e", "E"}};
    for (auto& r : reps) {
        a = Now();
        pm::mle::Searcher s(t, r.pat, false);
        pm::mle::BatchUndo u;
        bool ok = false;
        uint64_t k = pm::mle::ReplaceAll(t, s, 0, t.Bytes(), r.repl, &u, &ok);
        std::printf("%s_s %.4f\n%s_matches %llu\n", r.name, Now() - a, r.name, (unsigned long long)k);
        if (!ok) return 1;
    }
    return 0;
}

double CpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Peak resident memory since the last reset, in bytes.
size_t PeakBytes() {
    FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return 0;
    char line[256];
    size_t kb = 0;
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, "VmHWM:", 6) == 0) kb = std::strtoul(line + 6, nullptr, 10);
    std::fclose(f);
    return kb * 1024;
}
void ResetPeak() {
    FILE* f = std::fopen("/proc/self/clear_refs", "w");
    if (!f) return;
    std::fputs("5", f);
    std::fclose(f);
}

// Reads a file in the editor's blocks into a text: wall and CPU seconds of
// the import (all threads, the file already cached) and the chunk count.
int Import(const char* path) {
    int fd = open(path, O_RDONLY);
    if (fd < 0) {
        std::perror(path);
        return 1;
    }
    std::vector<char> buf(61440);
    double a = Now(), c = CpuSeconds();
    pm::mle::Text t;
    if (!ImportBlocks(fd, t, buf)) return 1;
    double wall = Now() - a, cpu = CpuSeconds() - c;
    close(fd);
    std::printf("import %.4f %.4f %llu %zu\n", wall, cpu, (unsigned long long)t.Bytes(), t.ChunkCount());
    std::fflush(stdout);
    // Only the import is measured: the process ends without freeing the text.
    _exit(0);
}

// The chunks of an import of the file, taken from the pool and written to
// once a page: what the kernel's fresh memory costs by itself.
int Fresh(const char* path) {
    int fd = open(path, O_RDONLY);
    if (fd < 0) {
        std::perror(path);
        return 1;
    }
    off_t size = lseek(fd, 0, SEEK_END);
    close(fd);
    double a = Now(), c = CpuSeconds();
    // An import fills its chunks to about 1960 bytes.
    size_t n = size_t(size) / 1960 + 1;
    for (size_t i = 0; i < n; ++i) {
        auto* p = static_cast<volatile char*>(pm::mle::ChunkAlloc());
        if (!p) {
            std::fprintf(stderr, "out of memory\n");
            return 1;
        }
        if (i % 2 == 0) *p = 1;
    }
    std::printf("fresh %.4f %.4f %zu\n", Now() - a, CpuSeconds() - c, n);
    std::fflush(stdout);
    _exit(0);
}

int Whole(const char* path, const std::string& kind) {
    size_t base = mlebench::ResidentBytes();
    pm::mle::Text t;
    {
        int fd = open(path, O_RDONLY);
        if (fd < 0) {
            std::perror(path);
            return 1;
        }
        std::vector<char> buf(kBlock);
        for (;;) {
            ssize_t n = read(fd, buf.data(), kBlock);
            if (n <= 0) break;
            if (!t.Append(std::string_view(buf.data(), size_t(n)))) return 1;
        }
        close(fd);
    }
    const uint64_t bytes = t.Bytes();
    ResetPeak();
    size_t loaded = mlebench::ResidentBytes();
    pm::mle::UndoLog log;
    double a = Now(), c = CpuSeconds();
    bool undo = kind.size() > 5 && kind.compare(kind.size() - 5, 5, "_undo") == 0;
    std::string what = undo ? kind.substr(0, kind.size() - 5) : kind;
    if (what == "replace_word" || what == "replace_e") {
        bool word = what == "replace_word";
        pm::mle::Searcher s(t, word ? "zeile" : "e", !word);
        pm::mle::BatchUndo u;
        bool ok = false;
        pm::mle::ReplaceAll(t, s, 0, t.Bytes(), word ? "Reihe" : "E", &u, &ok);
        if (!ok) return 1;
        log.RecordBatch(std::move(u), 0, 0);
    } else if (what == "delete_all") {
        pm::mle::Run run;
        if (!t.Splice(0, t.Bytes(), &run, nullptr)) return 1;
        log.RecordRun(pm::mle::UndoLog::kOther, 0, std::move(run), "", 0, 0);
    } else if (what == "delete_all_copy") {
        // How the control removed a selection before: a copy for the log.
        std::string removed = t.Substr(0, t.Bytes());
        t.Erase(0, t.Bytes());
        log.Record(pm::mle::UndoLog::kOther, 0, std::move(removed), "", 0, 0);
    } else {
        std::fprintf(stderr, "unknown edit %s\n", kind.c_str());
        return 2;
    }
    if (undo) {
        uint64_t an, cu;
        if (!log.Undo(t, &an, &cu)) return 1;
        if (t.Bytes() != bytes) return 1;
    }
    double wall = Now() - a, cpu = CpuSeconds() - c;
    // The peak over the file's size, and what the text alone held before.
    std::printf("%s %.4f %.4f %.3f %.3f\n", kind.c_str(), wall, cpu, double(PeakBytes() - base) / double(bytes),
                double(loaded - base) / double(bytes));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if ((argc == 4 || (argc == 5 && std::strcmp(argv[4], "long") == 0)) && std::strcmp(argv[1], "generate") == 0)
        return Generate(argv[2], std::strtoul(argv[3], nullptr, 10), argc == 5);
    if (argc == 3 && std::strcmp(argv[1], "measure") == 0) return Measure(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "import") == 0) return Import(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "fresh") == 0) return Fresh(argv[2]);
    if (argc == 4 && std::strcmp(argv[1], "whole") == 0) return Whole(argv[2], argv[3]);
    std::fprintf(stderr,
                 "usage: mle_tool generate FILE MB [long] | mle_tool import FILE | mle_tool fresh FILE | mle_tool "
                 "measure FILE | mle_tool whole FILE KIND\n");
    return 2;
}
