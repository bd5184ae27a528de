// What the editor's dialogs show on the screen: texts drawn whole inside
// their items, read from a shot of the real program run headless.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "run_wexa.h"
#include "shot.h"

namespace {

using namespace wexatest;

TEST(WexaDialogLook, FindDialogShowsTheWholeCheckBoxText) {
    TempDir dir;
    WexaRun run = RunWexa(dir, "wait 400\nkey alt+s\nwait 200\nshot " + dir.File("s.png") + "\ndump " +
                                   dir.File("d.txt") + "\nkey Escape\nkey F3\n");
    ASSERT_EQ(run.status, 0) << run.stderrText;
    std::string dump = ReadFile(dir.File("d.txt"));
    int r[4];
    ASSERT_TRUE(WindowRect(dump, {"class=WC_BUTTON", "id=906 "}, r)) << dump;
    Shot shot;
    ASSERT_TRUE(ReadShot(dir.File("s.png"), &shot));
    // The text is black on the dialog's face; a text cut at the item's
    // right edge leaves its ink in the last columns.
    int ink = 0, inkAtEdge = 0;
    for (int y = r[1]; y < r[1] + r[3]; ++y)
        for (int x = r[0]; x < r[0] + r[2]; ++x) {
            if (shot.At(x, y) != 0x000000) continue;
            ++ink;
            if (x >= r[0] + r[2] - 3) ++inkAtEdge;
        }
    EXPECT_GT(ink, 100) << "the check box text is drawn";
    EXPECT_EQ(inkAtEdge, 0) << "the text runs into the check box's right edge";
}

}  // namespace
