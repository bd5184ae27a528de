// WinMessageBox run modally and answered through scripted keys and clicks.
#include <gtest/gtest.h>

#include <unistd.h>

#include "dialogs/msgbox_layout.h"
#include "dlg_support.h"
#include "gpi.h"
#include "testing.h"

using namespace dlgtest;

namespace {

// The owner frame is set up before each test body, since the boxes need an owner to disable and
// several tests look at its enabled state.
class MessageBoxes : public ::testing::Test {
protected:
    void SetUp() override { OwnerFrame(); }
};

// Blocks until the box is answered, so the tests call it inside RunModal, whose script supplies
// the answer. The result is the id of the button that ended the box.
ULONG Box(const char* text, const char* caption, ULONG fl) {
    return WinMessageBox(HWND_DESKTOP, OwnerClient(), text, caption, 0, fl);
}

// The number after click-id is the button's window id, which is also the box's result: click-id 6
// gives MBID_YES. Escape answers a box that has a Cancel button or only OK, but not a plain Yes/No
// box. Yes is reached by j, the mnemonic of "~Ja", and by y as well.
TEST_F(MessageBoxes, AnsweredByEachKeyAndButton) {
    struct Case {
        ULONG fl;
        const char* steps;
        ULONG result;
    } cases[] = {
        {MB_OK, "key Enter\n", MBID_OK},
        {MB_OK, "key Escape\n", MBID_OK},
        {MB_OK, "key Space\n", MBID_OK},
        {MB_OK, "click-id 1\n", MBID_OK},
        {MB_OK, "key y\nkey n\nkey Enter\n", MBID_OK},  // no Yes or No here: the letters do nothing
        {MB_OKCANCEL, "key Escape\n", MBID_CANCEL},
        {MB_OKCANCEL, "key Tab\nkey Enter\n", MBID_CANCEL},
        {MB_OKCANCEL, "click-id 2\n", MBID_CANCEL},
        {MB_YESNO | MB_ICONQUESTION | MB_MOVEABLE, "key Enter\n", MBID_YES},
        {MB_YESNO | MB_ICONQUESTION | MB_MOVEABLE, "key y\n", MBID_YES},
        {MB_YESNO | MB_ICONQUESTION | MB_MOVEABLE, "key j\n", MBID_YES},
        {MB_YESNO | MB_ICONQUESTION | MB_MOVEABLE, "key shift+j\n", MBID_YES},
        {MB_YESNO | MB_ICONQUESTION | MB_MOVEABLE, "key alt+j\n", MBID_YES},
        {MB_YESNO | MB_ICONQUESTION | MB_MOVEABLE, "key n\n", MBID_NO},
        {MB_YESNO | MB_ICONQUESTION | MB_MOVEABLE, "key alt+n\n", MBID_NO},
        {MB_YESNO | MB_ICONQUESTION | MB_MOVEABLE, "key Escape\nkey n\n", MBID_NO},  // Escape does nothing
        {MB_YESNO | MB_ICONQUESTION | MB_MOVEABLE, "key Right\nkey Enter\n", MBID_NO},
        {MB_YESNO | MB_ICONQUESTION | MB_MOVEABLE, "click-id 6\n", MBID_YES},
        {MB_YESNO | MB_ICONQUESTION | MB_MOVEABLE, "click-id 7\n", MBID_NO},
        {MB_YESNO | MB_DEFBUTTON2, "key Enter\n", MBID_NO},
        {MB_YESNOCANCEL | MB_ICONQUESTION, "key Escape\n", MBID_CANCEL},
        {MB_YESNOCANCEL | MB_ICONQUESTION, "key y\n", MBID_YES},
        {MB_YESNOCANCEL | MB_ICONQUESTION, "key n\n", MBID_NO},
        {MB_YESNOCANCEL | MB_ICONQUESTION, "click-id 2\n", MBID_CANCEL},
        {MB_YESNOCANCEL | MB_DEFBUTTON3, "key Enter\n", MBID_CANCEL},
        {MB_RETRYCANCEL | MB_WARNING, "key Enter\n", MBID_RETRY},
        {MB_ABORTRETRYIGNORE | MB_ERROR, "click-id 5\n", MBID_IGNORE},
        {MB_ABORTRETRYIGNORE | MB_ERROR, "key Escape\nclick-id 3\n", MBID_ABORT},
        {MB_OK | MB_INFORMATION | MB_MOVEABLE, "key Enter\n", MBID_OK},
        // The help button does not end the box.
        {MB_OKCANCEL | MB_HELP, "click-id 8\nkey Escape\n", MBID_CANCEL},
        {MB_OK | MB_HELP, "key Tab\nkey Enter\nkey Escape\n", MBID_OK},
        {MB_ENTERCANCEL, "key Enter\n", MBID_ENTER},
        {MB_CANCEL, "key Escape\n", MBID_CANCEL},
    };
    for (const Case& c : cases) {
        ModalRun run = RunModal([&] { return Box("Frage?", "Titel", c.fl); }, c.steps);
        // The script's status is checked apart from the answer, so that a step that failed is not
        // mistaken for a wrong button.
        EXPECT_EQ(run.scriptStatus, 0) << c.steps << run.error;
        EXPECT_EQ(run.result, c.result) << "style " << std::hex << c.fl << ": " << c.steps;
        // Every way of ending the box must enable the owner again; otherwise the application would
        // be left with a window that takes no input.
        EXPECT_TRUE(WinIsWindowEnabled(OwnerFrame()));
    }
}

TEST_F(MessageBoxes, ShowsCaptionTextAndGermanButtonsWhileTheOwnerIsDisabled) {
    struct Case {
        ULONG fl;
        std::vector<std::string> buttons;
    } cases[] = {
        {MB_OK, {"OK"}},
        {MB_YESNO, {"~Ja", "~Nein"}},
        {MB_YESNOCANCEL, {"~Ja", "~Nein", "Abbruch"}},
        {MB_RETRYCANCEL | MB_HELP, {"Wiederholen", "Abbruch", "Hilfe"}},
    };
    // One script closes all four styles: Escape ends those with OK alone or with Cancel, and n
    // answers the Yes/No box, which ignores Escape. The answer itself is not checked here.
    for (const Case& c : cases) {
        std::string dump;
        // \341 is the sharp s in the PC code pages 437 and 850, in which the box takes its texts.
        // The script and the dump use UTF-8, so the same letter is written as ß there. The dump
        // has to be taken by the callback, while the box is still up.
        ModalRun run = RunModal([&] { return Box("Sichern vor Abschlu\341 ?", "Abschlu\341", c.fl); },
                                "wait 100\nexpect-window Sichern vor Abschluß ?\nkey Escape\nkey n\nkey Enter\n",
                                [&] { dump = pm::test::Dump(); });
        EXPECT_EQ(run.scriptStatus, 0) << run.error;
        EXPECT_TRUE(DumpHas(dump, {"class=WC_FRAME", "text=\"Abschluß\"", "visible=1"})) << dump;
        EXPECT_TRUE(DumpHas(dump, {"class=WC_STATIC", "text=\"Sichern vor Abschluß ?\"", "visible=1"})) << dump;
        EXPECT_TRUE(DumpHas(dump, {"class=WC_FRAME", "text=\"Besitzer\"", "enabled=0"})) << dump;
        // Window texts keep the tilde that marks the mnemonic, so the dump is searched for "~Ja"
        // and not "Ja".
        for (const auto& b : c.buttons)
            EXPECT_TRUE(DumpHas(dump, {"class=WC_BUTTON", "text=\"" + b + "\"", "visible=1"})) << b << "\n" << dump;
        // The first button starts with the focus (the default one).
        EXPECT_TRUE(DumpHas(dump, {"class=WC_BUTTON", "text=\"" + c.buttons[0] + "\"", "focus=1"})) << dump;
    }
}

TEST_F(MessageBoxes, CentredOnTheScreenAndLongTextsWrap) {
    std::string longText;
    // Ten words of 6 characters and twenty of 7, spaces included, make 200 characters; with
    // "Ende." the text has 205, far too many for one line.
    for (int i = 0; i < 30; i++) longText += "Wort" + std::to_string(i) + " ";
    longText += "Ende.";
    SWP box{}, text{};
    HWND hwndText = 0;
    ModalRun run = RunModal([&] { return Box(longText.c_str(), "Lang", MB_OK); }, "wait 100\nkey Enter\n",
                            [&] {
                                HWND h = WinQueryActiveWindow(HWND_DESKTOP);
                                // The box's position is relative to the desktop, the text's to the
                                // box. That is why the text is compared below with box.cx and
                                // box.cy and not with box.x and box.y.
                                WinQueryWindowPos(h, &box);
                                hwndText = WinWindowFromID(h, pm::dlg::kIdMessageText);
                                WinQueryWindowPos(hwndText, &text);
                            });
    ASSERT_EQ(run.result, ULONG(MBID_OK)) << run.error;
    LONG cxScreen = WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN), cyScreen = WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN);
    // The division drops an odd pixel just as the layout does, so the comparison can be exact.
    EXPECT_EQ(box.x, (cxScreen - box.cx) / 2);
    EXPECT_EQ(box.y, (cyScreen - box.cy) / 2);
    EXPECT_LT(box.cx, cxScreen);
    // Without the text window its SWP would stay zero, and the checks below would say nothing
    // about the wrapping.
    ASSERT_NE(hwndText, 0u);
    // Several lines: the text is taller than two lines of the font and
    // stays inside the box.
    HPS hps = WinGetScreenPS(HWND_DESKTOP);
    // The line height is measured from the default font and not written down as a number, so the
    // check follows a change of that font.
    pm::gpi::SelectFontByName(hps, pm::gpi::DefaultFontName());
    int cyChar = pm::gpi::Metrics(hps).height;
    WinReleasePS(hps);
    EXPECT_GE(text.cy, 3 * cyChar);
    EXPECT_GE(text.x, 0);
    EXPECT_LE(text.x + text.cx, box.cx);
    EXPECT_LE(text.y + text.cy, box.cy);
}

// Pixels of each icon colour inside the box.
struct IconPixels {
    int blue = 0, yellow = 0, red = 0;
};

// The icons are told apart by colour alone: question and information are both blue, so this test
// would not notice one drawn in place of the other.
TEST_F(MessageBoxes, IconsAreDrawnOnlyWhenAsked) {
    struct Case {
        ULONG fl;
        bool blue, yellow, red;
    } cases[] = {
        {MB_OK, false, false, false},
        {MB_YESNO | MB_MOVEABLE, false, false, false},
        {MB_YESNO | MB_ICONQUESTION, true, false, false},
        {MB_OK | MB_INFORMATION, true, false, false},
        {MB_OK | MB_WARNING, false, true, false},
        {MB_OK | MB_ERROR, false, false, true},
    };
    for (const Case& c : cases) {
        // Declared inside the loop so that the counts start at zero for each box.
        IconPixels px;
        ModalRun run = RunModal([&] { return Box("Text", "Titel", c.fl); }, "wait 100\nkey Enter\n",
                                [&] {
                                    SWP box;
                                    WinQueryWindowPos(WinQueryActiveWindow(HWND_DESKTOP), &box);
                                    const pm::Surface& s = pm::test::Screen();
                                    for (int y = box.y; y < box.y + box.cy; y++)
                                        for (int x = box.x; x < box.x + box.cx; x++) {
                                            // The rectangle comes from the window's position, so
                                            // points off the screen surface are left out before
                                            // Get is asked for them.
                                            if (!s.Contains(x, y)) continue;
                                            // The top byte is masked off, leaving the 24 colour
                                            // bits to compare. Each comparison then adds 0 or 1,
                                            // and only exact matches count.
                                            uint32_t p = s.Get(x, y) & 0xffffff;
                                            px.blue += p == pm::dlg::kRgbIconBlue;
                                            px.yellow += p == pm::dlg::kRgbIconYellow;
                                            px.red += p == pm::dlg::kRgbIconRed;
                                        }
                                });
        // Testing MB_YESNO like a flag works because the rows use only MB_OK, which is 0, and
        // MB_YESNO. Button styles are numbers, not bits, so a row with another style needs its own
        // expected answer.
        ASSERT_EQ(run.result, c.fl & MB_YESNO ? ULONG(MBID_YES) : ULONG(MBID_OK)) << run.error;
        // A 32-pixel disc or triangle covers hundreds of pixels.
        EXPECT_EQ(px.blue > 200, c.blue) << std::hex << c.fl << " blue " << std::dec << px.blue;
        // Both directions are checked: a warning box needs more than 200 yellow pixels and at most
        // 200 blue or red ones, so a few stray pixels do no harm.
        EXPECT_EQ(px.yellow > 200, c.yellow) << std::hex << c.fl << " yellow " << std::dec << px.yellow;
        EXPECT_EQ(px.red > 200, c.red) << std::hex << c.fl << " red " << std::dec << px.red;
    }
}

TEST_F(MessageBoxes, OnlyAMoveableBoxCanBeDraggedByItsTitleBar) {
    // Where the title bar lies: measured in a first run of the same box.
    SWP bar{};
    // This box has the same text, caption and buttons as the ones dragged later, so its title bar
    // lies where theirs will.
    RunModal([] { return Box("Text", "Titel", MB_OK); }, "wait 100\nkey Enter\n",
             [&] {
                 HWND h = WinQueryActiveWindow(HWND_DESKTOP);
                 HWND t = WinWindowFromID(h, FID_TITLEBAR);
                 WinQueryWindowPos(t, &bar);
                 // The bar's position is relative to the box, but the mouse steps take screen
                 // coordinates, so its corner is mapped to the desktop.
                 POINTL p{bar.x, bar.y};
                 WinMapWindowPoints(h, HWND_DESKTOP, &p, 1);
                 bar.x = p.x;
                 bar.y = p.y;
             });
    // Also fails when the callback did not run or found no title bar, before the script is built
    // from useless coordinates.
    ASSERT_GT(bar.cx, 0);
    int x = bar.x + bar.cx / 2, y = bar.y + bar.cy / 2;
    // Presses in the middle of the bar, moves 60 right and 40 down (y grows upwards) and lets go
    // there. With the middle at 500, 400 the button is released at 560, 360. Enter then closes the
    // box.
    std::string drag = "mouse down 1 " + std::to_string(x) + " " + std::to_string(y) + "\nmove " +
                       std::to_string(x + 60) + " " + std::to_string(y - 40) + "\nmouse up 1 " +
                       std::to_string(x + 60) + " " + std::to_string(y - 40) + "\nwait 100\nkey Enter\n";
    struct Case {
        ULONG fl;
        int dx, dy;
    } cases[] = {{MB_OK, 0, 0}, {MB_OK | MB_MOVEABLE, 60, -40}};
    for (const Case& c : cases) {
        SWP before{}, after{};
        Steps("wait 600\n");  // the press must not count as the second click of a double click
        ModalRun run = RunModal([&] { return Box("Text", "Titel", c.fl); }, drag,
                                [&] { WinQueryWindowPos(WinQueryActiveWindow(HWND_DESKTOP), &after); });
        EXPECT_EQ(run.result, ULONG(MBID_OK)) << run.error;
        LONG cxScreen = WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN),
             cyScreen = WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN);
        // The starting place is worked out, not measured: a box opens centred, and dragging does
        // not change its size, so the size read afterwards will do. A moveable box must then
        // differ by exactly 60 and -40, the fixed one by 0 and 0.
        before.x = (cxScreen - after.cx) / 2;
        before.y = (cyScreen - after.cy) / 2;
        EXPECT_EQ(after.x - before.x, c.dx) << std::hex << c.fl;
        EXPECT_EQ(after.y - before.y, c.dy) << std::hex << c.fl;
    }
}

TEST_F(MessageBoxes, OwnerDesktopDisablesNothing) {
    // Starts as false, so the test fails if the callback never runs.
    bool fEnabled = false;
    ModalRun run =
        RunModal([] { return WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, "Fehler", "Fehlermeldung", 0, MB_OK); },
                 "wait 100\nkey Enter\n", [&] { fEnabled = WinIsWindowEnabled(OwnerFrame()); });
    EXPECT_EQ(run.result, ULONG(MBID_OK)) << run.error;
    EXPECT_TRUE(fEnabled);
}

// Null is accepted for both the text and the caption, and the box still answers to Enter like any
// other.
TEST_F(MessageBoxes, NullTextsGiveAnEmptyBox) {
    ModalRun run =
        RunModal([] { return WinMessageBox(HWND_DESKTOP, OwnerClient(), nullptr, nullptr, 0, MB_OK); }, "key Enter\n");
    EXPECT_EQ(run.result, ULONG(MBID_OK)) << run.error;
}

// Called without RunModal because no box may appear: the calls must return at once, as no script
// would answer them. The first has a bad owner, the second a bad parent.
TEST_F(MessageBoxes, ErrorWhenItCannotBeShown) {
    EXPECT_EQ(WinMessageBox(HWND_DESKTOP, 0x7ff01234, "x", "y", 0, MB_OK), ULONG(MBID_ERROR));
    EXPECT_EQ(WinMessageBox(0x7ff01234, HWND_DESKTOP, "x", "y", 0, MB_OK), ULONG(MBID_ERROR));
}

// A process that never started the PM layer has no queue: the box cannot be
// shown and says so instead of crashing.
TEST(MessageBoxesWithoutQueue, ReturnError) {
    // In this style the child process runs the test program afresh instead of going on from a
    // fork, so it does not inherit a PM layer that earlier tests have started. For the same reason
    // this is a plain TEST: the fixture's SetUp would create the owner frame first.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child reports through its exit code: 0 when the box returned MBID_ERROR, 1 for any other
    // result. A crash ends it by a signal and fails the check too.
    EXPECT_EXIT(
        {
            ULONG r = WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, "Text", "Titel", 0, MB_OK);
            _exit(r == MBID_ERROR ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
