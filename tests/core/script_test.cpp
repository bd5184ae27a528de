// The scripted run in process: typing, keys, clicks, waits with timers,
// the dump and its `drawn` lines, pixels of the composed screen, and the
// errors of malformed scripts.
#include <cstdio>
#include <fstream>
#include <sstream>

#include "recorder.h"
#include "testing.h"

using namespace coretest;

namespace {

// A window that paints itself in one colour and draws its text.
LONG g_fill = CLR_RED;
MRESULT EXPENTRY PainterProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    Note(hwnd, msg, mp1, mp2);
    if (msg == WM_PAINT) {
        RECTL rcl;
        HPS hps = WinBeginPaint(hwnd, NULLHANDLE, &rcl);
        WinQueryWindowRect(hwnd, &rcl);
        WinFillRect(hps, &rcl, g_fill);
        char text[64];
        WinQueryWindowText(hwnd, sizeof text, text);
        WinDrawText(hps, -1, text, &rcl, CLR_BLACK, g_fill, DT_LEFT | DT_TOP);
        WinEndPaint(hps);
        return 0;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

class Script : public CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        WinRegisterClass(hab, "Painter", PainterProc, 0, 0);
    }
    HWND MakePainter(const std::string& name, HWND parent, LONG x, LONG y, LONG cx, LONG cy, ULONG id = 0) {
        HWND h = WinCreateWindow(parent, "Painter", name.c_str(), WS_VISIBLE, x, y, cx, cy, parent == HWND_DESKTOP ? 0 : parent,
                                 HWND_TOP, id, nullptr, nullptr);
        Name(h, name);
        return h;
    }
};

TEST_F(Script, TypedTextArrivesAsCharactersInCodePage850) {
    HWND a = Make("a", HWND_DESKTOP, 0, 0, 100, 100);
    WinSetFocus(HWND_DESKTOP, a);
    RecordOnly({WM_CHAR});
    Clear();
    std::string err;
    ASSERT_EQ(pm::test::RunScript(hab, "type aÄ€\n", &err), 0) << err;
    // Each typed character: one WM_CHAR with KC_CHAR; the euro sign is not
    // in code page 850 and comes with usch 0.
    static const std::vector<Expect> want = {
        {"a", WM_CHAR, kMp2, 0, 'a'},
        {"a", WM_CHAR, kMp2, 0, 0x8e},
        {"a", WM_CHAR, kMp2, 0, 0},
    };
    EXPECT_SEQUENCE(want);
    for (const auto& r : Records()) EXPECT_TRUE(SHORT1FROMMP((MPARAM)r.mp1) & KC_CHAR);
}

TEST_F(Script, DumpListsWindowsAndTheirDrawnTexts) {
    HWND top = MakePainter("top", HWND_DESKTOP, 10, 20, 200, 100);
    MakePainter("Ge\x84ndert", top, 5, 5, 50, 30, 77);
    std::string err;
    ASSERT_EQ(pm::test::RunScript(hab, "wait 10\n", &err), 0) << err;
    std::string dump = pm::test::Dump();
    EXPECT_NE(dump.find("pointer=SPTR_ARROW alarms=0\n"), std::string::npos) << dump;
    EXPECT_NE(dump.find("class=DESKTOP id=0"), std::string::npos) << dump;
    EXPECT_NE(dump.find("class=Painter id=77 text=\"Geändert\" x=15 y=25 cx=50 cy=30 visible=1 enabled=1 focus=0"),
              std::string::npos)
        << dump;
    EXPECT_NE(dump.find("    drawn \"Geändert\"\n"), std::string::npos) << dump;
    EXPECT_NE(dump.find("class=OBJECT"), std::string::npos) << dump;
}

TEST_F(Script, ScreenShowsTopLevelSurfacesAtTheirPlaces) {
    g_fill = CLR_BLUE;
    HWND top = MakePainter("", HWND_DESKTOP, 10, 20, 200, 100);
    (void)top;
    pm::test::RunUntilIdle(hab);
    const pm::Surface& s = pm::test::Screen();
    ASSERT_EQ(s.cx, 1024);
    ASSERT_EQ(s.cy, 768);
    EXPECT_EQ(s.Get(10, 20), 0x0000ffu);
    EXPECT_EQ(s.Get(209, 119), 0x0000ffu);
    EXPECT_NE(s.Get(9, 20), 0x0000ffu);
    EXPECT_NE(s.Get(210, 119), 0x0000ffu);
    g_fill = CLR_RED;
}

struct BadScript {
    const char* text;
    int status;
    const char* fragment;
};

TEST_F(Script, MalformedScriptsStopWithTheirLineNumber) {
    static const BadScript cases[] = {
        {"wait 10\nfly away\n", 2, "PM_SCRIPT:2: unknown step"},
        {"# comment\nmouse click 1 10 x\n", 2, "PM_SCRIPT:2: malformed coordinates"},
        {"move 1\n", 2, "PM_SCRIPT:1:"},
        {"mouse press 1 1 1\n", 2, "PM_SCRIPT:1:"},
        {"mouse click 3 1 1\n", 2, "PM_SCRIPT:1:"},
        {"key ctrl+\n", 2, "PM_SCRIPT:1:"},
        {"key hyper+a\n", 2, "PM_SCRIPT:1:"},
        {"wait -5\n", 2, "PM_SCRIPT:1:"},
        {"\n\nclick-id 999\n", 4, "PM_SCRIPT:3: click-id"},
        {"expect-window Nirgends\n", 4, "PM_SCRIPT:1: expect-window"},
        {"expect-focus-class WC_MLE\n", 4, "PM_SCRIPT:1: expect-focus-class"},
        {"dump /nonexistent-dir/x.txt\n", 2, "PM_SCRIPT:1: cannot write"},
    };
    for (const auto& c : cases) {
        std::string err;
        EXPECT_EQ(pm::test::RunScript(hab, c.text, &err), c.status) << c.text;
        EXPECT_NE(err.find(c.fragment), std::string::npos) << c.text << " gave: " << err;
    }
}

}  // namespace
