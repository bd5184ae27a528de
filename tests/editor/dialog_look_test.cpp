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

// The about box frames the information panel (4002), the big title (4003)
// and the outer frame static (4004) with a one-pixel sunken ring just
// outside each: dark gray along the top and left, white along the bottom
// and right. The rings of 4002 and 4003 lie inside 4004, whose inside is
// hollow, and the dialog's painting reaches there.
TEST(WexaDialogLook, AboutBoxShowsItsThreeSunkenFrames) {
    TempDir dir;
    WexaRun run = RunWexa(dir, "wait 400\nclick-item 30005\nclick-item 1109\nwait 200\nshot " + dir.File("s.png") +
                                   "\ndump " + dir.File("d.txt") + "\nkey Escape\nkey F3\n");
    ASSERT_EQ(run.status, 0) << run.stderrText;
    std::string dump = ReadFile(dir.File("d.txt"));
    Shot shot;
    ASSERT_TRUE(ReadShot(dir.File("s.png"), &shot));
    const uint32_t kDark = 0x808080, kWhite = 0xFFFFFF;
    for (const char* id : {"id=4002 ", "id=4003 ", "id=4004 "}) {
        SCOPED_TRACE(id);
        int r[4];
        ASSERT_TRUE(WindowRect(dump, {"class=WC_STATIC", id}, r)) << dump;
        int x0 = r[0] - 1, y0 = r[1] - 1, x1 = r[0] + r[2], y1 = r[1] + r[3];  // the ring's edges
        for (int f : {4, 2, 1}) {
            int x = r[0] + r[2] / f - (f == 1 ? 3 : 0), y = r[1] + r[3] / f - (f == 1 ? 3 : 0);
            EXPECT_EQ(shot.At(x0, y), kDark) << "left, at " << y;
            EXPECT_EQ(shot.At(x, y1), kDark) << "top, at " << x;
            EXPECT_EQ(shot.At(x1, y), kWhite) << "right, at " << y;
            EXPECT_EQ(shot.At(x, y0), kWhite) << "bottom, at " << x;
        }
    }
}

// Every dialog centres itself on the screen: x and y are the screen's size
// less the dialog's, halved with the result truncated toward zero (a dialog
// larger than the screen gets negative coordinates). Two screens: one where
// every dialog fits, one smaller than some of them with odd differences.
TEST(WexaDialogPlace, EveryDialogIsCentredOnTheScreen) {
    struct Dialog {
        const char* id;
        const char* open;
        const char* close;
    } dialogs[] = {
        {"900", "key alt+s", "key Escape"},  // find and replace
        {"910", "key alt+i", "key Escape"},  // go to line
        {"10000", "key alt+e\nkey f", "key Escape"},  // colours
        {"10100", "key alt+e\nkey t", "key Escape"},  // tab stops
        {"4000", "click-item 2100", "key Escape"},  // about box
    };
    struct Screen {
        int cx, cy;
    } screens[] = {{1024, 768}, {321, 199}};
    for (const Screen& sc : screens) {
        TempDir dir;
        std::string script = "wait 200\n";
        for (const Dialog& d : dialogs)
            script += std::string(d.open) + "\nwait 200\ndump " + dir.File(std::string(d.id) + ".txt") + "\n" +
                      d.close + "\nwait 200\n";
        script += "key F3\n";
        WexaRun run = RunWexa(dir, script, {}, {"PM_SCREEN=" + std::to_string(sc.cx) + "x" + std::to_string(sc.cy)});
        ASSERT_EQ(run.status, 0) << sc.cx << "x" << sc.cy << ": " << run.stderrText;
        int negativeOddX = 0, negativeOddY = 0;
        for (const Dialog& d : dialogs) {
            SCOPED_TRACE(std::string("dialog ") + d.id + " on " + std::to_string(sc.cx) + "x" + std::to_string(sc.cy));
            std::string dump = ReadFile(dir.File(std::string(d.id) + ".txt"));
            int r[4];
            ASSERT_TRUE(WindowRect(dump, {"class=WC_FRAME", "id=" + std::string(d.id) + " "}, r)) << dump;
            const int dx = sc.cx - r[2], dy = sc.cy - r[3];
            EXPECT_EQ(r[0], dx / 2) << "width " << r[2];
            EXPECT_EQ(r[1], dy / 2) << "height " << r[3];
            negativeOddX += dx < 0 && dx % 2 != 0;
            negativeOddY += dy < 0 && dy % 2 != 0;
        }
        // The small screen is chosen so that the rounding is seen on both axes.
        if (sc.cx < 400) {
            EXPECT_GT(negativeOddX, 0);
            EXPECT_GT(negativeOddY, 0);
        }
    }
}

// x, y, cx, cy of the first item line of a dump with all the fragments.
bool ItemRect(const std::string& dump, const std::vector<std::string>& fragments, int r[4]) {
    std::vector<std::string> f = fragments;
    f.insert(f.begin(), "item ");
    return WindowRect(dump, f, r);
}

// Dark pixels (text, marks) in one column of a rectangle.
int InkInColumn(const Shot& shot, const int r[4], int x) {
    int n = 0;
    for (int y = r[1]; y < r[1] + r[3]; ++y) {
        uint32_t p = shot.At(x, y);
        if (((p >> 16) & 0xFF) < 0x60 && ((p >> 8) & 0xFF) < 0x60 && (p & 0xFF) < 0x60) ++n;
    }
    return n;
}

// The check mark before "~Zeilenumbruch" (word wrap turned on) stands apart
// from the text: blank columns between the mark's ink and the "Z".
TEST(WexaDialogLook, CheckMarkKeepsClearOfTheMenuText) {
    TempDir dir;
    WexaRun run =
        RunWexa(dir, "wait 400\nclick-item 1300\nclick-item 1007\nclick-item 1300\nwait 100\nshot " +
                         dir.File("s.png") + "\ndump " + dir.File("d.txt") + "\nkey Escape\nkey Escape\nkey F3\n");
    ASSERT_EQ(run.status, 0) << run.stderrText;
    std::string dump = ReadFile(dir.File("d.txt"));
    int r[4];
    ASSERT_TRUE(ItemRect(dump, {"id=1007 ", "checked=1"}, r)) << dump;
    Shot shot;
    ASSERT_TRUE(ReadShot(dir.File("s.png"), &shot));
    int x = r[0];
    while (x < r[0] + r[2] && InkInColumn(shot, r, x) == 0) ++x;  // up to the mark
    ASSERT_LT(x, r[0] + 12) << "no check mark at the item's left";
    while (x < r[0] + r[2] && InkInColumn(shot, r, x) > 0) ++x;  // across it
    int gap = 0;
    while (x < r[0] + r[2] && InkInColumn(shot, r, x) == 0) ++x, ++gap;
    ASSERT_LT(x, r[0] + r[2]) << "no text after the mark";
    EXPECT_GE(gap, 3) << "the mark touches the text";
}

// The colours dialog: a pick changes only the sample, its background while
// "Hintergr." is checked and its text with "Text"; "Wählen" gives both to
// the editor without marking the text changed; "Fertig" without "Wählen"
// changes nothing; each opening starts from the editor's colours.
TEST(WexaColours, APickChangesTheSampleOnlyUntilWaehlen) {
    TempDir dir;
    std::string name = dir.File("f.txt");
    WriteFile(name, "Wexa Wexa Wexa\n");
    const std::string open = "click-item 1300\nclick-item 10002\nwait 100\n";
    auto look = [&](const std::string& n) {
        return "wait 400\nshot " + dir.File(n + ".png") + "\ndump " + dir.File(n + ".txt") + "\n";
    };
    // The value set has the focus: Down, Right is row 2, column 2 (red);
    // back in it after "Text", Up, Right, Right is row 1, column 4 (blue).
    std::string script = "wait 200\n" + open + "key Down\nkey Right\nclick-id 10011\nkey Tab\nkey Up\nkey Right\n" +
                         "key Right\n" + look("picked") + "click-id 10004\n" + look("chosen") + "click-id 10005\n" +
                         open + look("again") + "key Right\nclick-id 10005\n" + look("done") + "key F3\n";
    WexaRun run = RunWexa(dir, script, {name});
    ASSERT_EQ(run.status, 0) << run.stderrText;
    const uint32_t kWhite = 0xFFFFFF, kBlack = 0x000000, kRed = 0xFF0000, kBlue = 0x0000FF;
    struct Seen {
        uint32_t editorBack;  // the text area away from the text
        int editorInk[2];  // black and blue pixels in the text's row
        uint32_t sampleBack;  // the sample's corner; 0 where there is no dialog
        int sampleInk[2];  // black and blue pixels in the sample
    };
    auto seen = [&](const std::string& n, Seen* out) {
        std::string dump = ReadFile(dir.File(n + ".txt"));
        Shot shot;
        ASSERT_TRUE(ReadShot(dir.File(n + ".png"), &shot)) << n;
        int m[4];
        ASSERT_TRUE(WindowRect(dump, {"class=WC_MLE"}, m)) << dump;
        *out = Seen{};
        out->editorBack = shot.At(m[0] + m[2] / 3, m[1] + m[3] / 4);
        for (int y = m[1] + m[3] - 24; y < m[1] + m[3]; ++y)
            for (int x = m[0]; x < m[0] + m[2] / 3; ++x) {
                out->editorInk[0] += shot.At(x, y) == kBlack;
                out->editorInk[1] += shot.At(x, y) == kBlue;
            }
        int r[4];
        if (!WindowRect(dump, {"class=WC_STATIC", "id=10003 "}, r)) return;
        out->sampleBack = shot.At(r[0] + 2, r[1] + 2);
        for (int y = r[1]; y < r[1] + r[3]; ++y)
            for (int x = r[0]; x < r[0] + r[2]; ++x) {
                out->sampleInk[0] += shot.At(x, y) == kBlack;
                out->sampleInk[1] += shot.At(x, y) == kBlue;
            }
    };
    Seen picked, chosen, again, done;
    seen("picked", &picked);
    seen("chosen", &chosen);
    seen("again", &again);
    seen("done", &done);
    // Picked: the sample red with blue text, the editor as it was.
    EXPECT_EQ(picked.sampleBack, kRed);
    EXPECT_GT(picked.sampleInk[1], 0);
    EXPECT_EQ(picked.sampleInk[0], 0);
    EXPECT_EQ(picked.editorBack, kWhite);
    EXPECT_GT(picked.editorInk[0], 0);
    EXPECT_EQ(picked.editorInk[1], 0);
    // "Wählen": both colours in the editor, the text still unchanged.
    EXPECT_EQ(chosen.editorBack, kRed);
    EXPECT_GT(chosen.editorInk[1], 0);
    EXPECT_EQ(chosen.editorInk[0], 0);
    EXPECT_EQ(ReadFile(dir.File("chosen.txt")).find("Ge\xC3\xA4ndert"), std::string::npos);
    // Opened again: the sample in the editor's colours.
    EXPECT_EQ(again.sampleBack, kRed);
    EXPECT_GT(again.sampleInk[1], 0);
    // A pick closed with "Fertig": the editor keeps its colours.
    EXPECT_EQ(done.sampleBack, 0u) << "the dialog is still open";
    EXPECT_EQ(done.editorBack, kRed);
    EXPECT_GT(done.editorInk[1], 0);
}

}  // namespace
