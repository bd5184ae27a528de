// Files go through wexa byte for byte: what is loaded and saved again is
// what was on disk, whatever its line ends, code page or size.
#include <gtest/gtest.h>
#include <strings.h>

#include "run_wexa.h"

using namespace wexatest;

namespace {

struct RoundTrip {
    const char* name;
    std::string bytes;
};

std::vector<RoundTrip> RoundTrips() {
    std::string block(57344, 'x');
    for (size_t i = 99; i < block.size(); i += 100) block[i] = '\n';
    return {
        {"empty", ""},
        {"mixed line ends", "eins\r\nzwei\ndrei\rvier\r\n"},
        {"no last line end", "erste Zeile\nletzte Zeile ohne Ende"},
        {"NUL bytes", std::string("a\0b\0\0c\n", 7)},
        {"code page 850 umlauts",
         "Gr\x94\xE1"
         "e \x84\x94\x81\n"},
        {"UTF-8 umlauts",
         "Gr\xC3\xB6\xC3\x9F"
         "e \xC3\xA4\xC3\xB6\xC3\xBC \xE2\x82\xAC\n"},
        {"exactly one block", block},
        {"one block and a CR LF across the boundary", block.substr(0, 57343) + "\r\n" + "rest"},
        {"invalid UTF-8", "ok \xC3 \xFF\xFE \xE2\x82 end"},
        // Written out to the disk in steps while the save goes on.
        {"nine megabytes",
         [] {
             std::string s;
             for (int i = 0; s.size() < (9u << 20); ++i) s += "Zeile " + std::to_string(i) + "\r\n";
             return s;
         }()},
    };
}

TEST(WexaFiles, LoadAndSaveKeepEveryByte) {
    for (const RoundTrip& rt : RoundTrips()) {
        TempDir dir;
        std::string name = dir.File("f.bin");
        WriteFile(name, rt.bytes);
        WexaRun run = RunWexa(dir, "wait 200\nkey F2\nkey F3\n", {name});
        ASSERT_EQ(run.status, 0) << rt.name << ": " << run.stderrText;
        EXPECT_TRUE(ReadFile(name) == rt.bytes) << rt.name;
    }
}

TEST(WexaFiles, EditsElsewhereLeaveTheRestUntouched) {
    TempDir dir;
    std::string name = dir.File("f.txt");
    std::string bytes =
        "eins\r\nzwei\nGr\x94\xE1"
        "e\rletzte";
    WriteFile(name, bytes);
    WexaRun run = RunWexa(dir, "wait 200\ntype X\nkey F2\nkey F3\n", {name});
    ASSERT_EQ(run.status, 0) << run.stderrText;
    EXPECT_EQ(ReadFile(name), "X" + bytes);
}

#ifdef PM_TEST_SEAMS
// The status strip as painted, one line a painting (the test seam
// WEXA_STATUS_TRACE), with the percentages of the given work in order.
struct StripTrace {
    std::vector<std::string> lines;
    std::vector<int> Percents(const std::string& work, size_t* first = nullptr, size_t* last = nullptr) const {
        std::vector<int> v;
        for (size_t i = 0; i < lines.size(); ++i) {
            size_t at = lines[i].find("  " + work + ": ");
            if (at != 0) continue;
            v.push_back(std::stoi(lines[i].substr(work.size() + 4)));
            if (first && v.size() == 1) *first = i;
            if (last) *last = i;
        }
        return v;
    }
};

StripTrace ReadTrace(const std::string& path) {
    StripTrace t;
    std::string all = ReadFile(path);
    for (size_t at = 0; at < all.size();) {
        size_t nl = all.find('\n', at);
        if (nl == std::string::npos) nl = all.size();
        t.lines.push_back(all.substr(at, nl - at));
        at = nl + 1;
    }
    return t;
}

bool Rising(const std::vector<int>& v) {
    for (size_t i = 1; i < v.size(); ++i)
        if (v[i] <= v[i - 1]) return false;
    return !v.empty();
}

// Long work shows its progress: the frame with its empty text is painted
// before the file is read, then the strip counts the load and the save up
// to 100 % and the status line comes back. Work that ends sooner than the
// delay shows nothing.
TEST(WexaFiles, LoadAndSaveShowTheirProgressInTheStatusStrip) {
    std::string bytes;
    for (int i = 0; i < 100000; ++i) bytes += "Zeile " + std::to_string(i) + " mit etwas Text darin\n";
    struct Case {
        const char* what;
        const char* delayMs;  // null: the program's own delay
        bool fProgress;
    } cases[] = {{"every percentage shows", "0", true}, {"quick work shows none", nullptr, false}};
    for (const Case& c : cases) {
        TempDir dir;
        std::string name = dir.File("f.txt");
        WriteFile(name, c.fProgress ? bytes : std::string("kurz\n"));
        std::vector<std::string> env{"WEXA_STATUS_TRACE=" + dir.File("trace.txt")};
        if (c.delayMs) env.push_back(std::string("WEXA_PROGRESS_MS=") + c.delayMs);
        WexaRun run = RunWexa(dir, "wait 300\nkey ctrl+Home\ntype X\nkey F2\nwait 300\nkey F3\n", {name}, env);
        ASSERT_EQ(run.status, 0) << c.what << ": " << run.stderrText;
        // Built by appending: GCC 12 warns wrongly about `"X" + string` in optimised builds.
        std::string expected = "X";
        expected.append(c.fProgress ? bytes : std::string("kurz\n"));
        EXPECT_TRUE(ReadFile(name) == expected) << c.what;
        StripTrace t = ReadTrace(dir.File("trace.txt"));
        ASSERT_FALSE(t.lines.empty()) << c.what;
        size_t firstLoad = 0, lastLoad = 0, firstSave = 0, lastSave = 0;
        std::vector<int> load = t.Percents("Laden", &firstLoad, &lastLoad);
        std::vector<int> save = t.Percents("Speichern", &firstSave, &lastSave);
        if (!c.fProgress) {
            EXPECT_TRUE(load.empty() && save.empty()) << c.what << ": " << t.lines.size() << " paintings";
            continue;
        }
        // The empty text's status line comes first.
        EXPECT_EQ(t.lines[0].find("  Zeile: 1 "), 0u) << t.lines[0];
        EXPECT_EQ(t.lines[0].find("von: 100001"), std::string::npos) << "painted only after the load: " << t.lines[0];
        ASSERT_TRUE(Rising(load)) << c.what;
        EXPECT_GT(firstLoad, 0u);
        EXPECT_EQ(load.back(), 100);
        ASSERT_TRUE(Rising(save)) << c.what;
        EXPECT_EQ(save.back(), 100);
        // Between them and after them the status line is back.
        ASSERT_LT(lastLoad + 1, firstSave);
        EXPECT_EQ(t.lines[lastLoad + 1].find("  Zeile: "), 0u) << t.lines[lastLoad + 1];
        bool fCounted = false;
        for (size_t i = lastLoad + 1; i < firstSave; ++i)
            fCounted = fCounted || t.lines[i].find("von: 100001") != std::string::npos;
        EXPECT_TRUE(fCounted) << "the loaded text's lines were never shown";
        ASSERT_LT(lastSave + 1, t.lines.size());
        EXPECT_EQ(t.lines[lastSave + 1].find("  Zeile: "), 0u) << t.lines[lastSave + 1];
    }
}

// "Alle ersetzen" in a long text shows how far it has got in the same
// strip, rising to 100 %, and then the status line; the text is replaced as
// ever and the same message follows. Quick replacing shows nothing.
TEST(WexaFind, ReplacingAllShowsItsProgressInTheStatusStrip) {
    std::string big;
    for (int i = 0; i < 40000; ++i) big += "Zeile " + std::to_string(i) + (i % 2 ? " mit Wort\n" : " mit wORT\n");
    struct Case {
        const char* what;
        const char* delayMs;  // null: the program's own delay
        std::string bytes;
        bool fProgress;
    } cases[] = {{"every percentage shows", "0", big, true},
                 {"quick replacing shows none", nullptr, "ein Wort, noch ein wort\n", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        std::string name = dir.File("f.txt");
        WriteFile(name, c.bytes);
        std::vector<std::string> env{"WEXA_STATUS_TRACE=" + dir.File("trace.txt")};
        if (c.delayMs) env.push_back(std::string("WEXA_PROGRESS_MS=") + c.delayMs);
        std::string script =
            "wait 300\nkey alt+s\nexpect-window Text suchen und ersetzen\ntype wort\nclick-id 902\ntype X\n"
            "click-id 1\nclick-id 904\nexpect-window Alle Fundstellen ersetzt.\nkey Enter\n"
            "dump " +
            dir.File("d.txt") + "\nkey Escape\nwait 300\nkey F2\nwait 300\nkey F3\n";
        WexaRun run = RunWexa(dir, script, {name}, env);
        ASSERT_EQ(run.status, 0) << run.stderrText;
        std::string expected;
        for (size_t at = 0; at < c.bytes.size();) {
            size_t hit = at;
            while (hit + 4 <= c.bytes.size() && strncasecmp(c.bytes.c_str() + hit, "wort", 4) != 0) ++hit;
            if (hit + 4 > c.bytes.size()) {
                expected.append(c.bytes, at, std::string::npos);
                break;
            }
            expected.append(c.bytes, at, hit - at).append("X");
            at = hit + 4;
        }
        EXPECT_TRUE(ReadFile(name) == expected) << "every occurrence replaced";
        std::string dump = ReadFile(dir.File("d.txt"));
        EXPECT_EQ(dump.find("pointer=SPTR_WAIT"), std::string::npos) << "the wait pointer is gone";
        StripTrace t = ReadTrace(dir.File("trace.txt"));
        size_t first = 0, last = 0;
        std::vector<int> replace = t.Percents("Ersetzen", &first, &last);
        if (!c.fProgress) {
            EXPECT_TRUE(replace.empty()) << t.lines.size() << " paintings";
            continue;
        }
        ASSERT_GE(replace.size(), 5u) << "a few steps on the way";
        EXPECT_TRUE(Rising(replace));
        EXPECT_LT(replace.front(), 50);
        EXPECT_EQ(replace.back(), 100);
        // The status line comes back after it.
        ASSERT_LT(last + 1, t.lines.size());
        EXPECT_EQ(t.lines[last + 1].find("  Zeile: "), 0u) << t.lines[last + 1];
    }
}
#endif  // PM_TEST_SEAMS

}  // namespace
