// Files go through wexa byte for byte: what is loaded and saved again is
// what was on disk, whatever its line ends, code page or size.
#include <gtest/gtest.h>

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
        {"code page 850 umlauts", "Gr\x94\xE1" "e \x84\x94\x81\n"},
        {"UTF-8 umlauts", "Gr\xC3\xB6\xC3\x9F" "e \xC3\xA4\xC3\xB6\xC3\xBC \xE2\x82\xAC\n"},
        {"exactly one block", block},
        {"one block and a CR LF across the boundary", block.substr(0, 57343) + "\r\n" + "rest"},
        {"invalid UTF-8", "ok \xC3 \xFF\xFE \xE2\x82 end"},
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
    std::string bytes = "eins\r\nzwei\nGr\x94\xE1" "e\rletzte";
    WriteFile(name, bytes);
    WexaRun run = RunWexa(dir, "wait 200\ntype X\nkey F2\nkey F3\n", {name});
    ASSERT_EQ(run.status, 0) << run.stderrText;
    EXPECT_EQ(ReadFile(name), "X" + bytes);
}

}  // namespace
