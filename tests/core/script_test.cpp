// The scripted run in process: typing, keys, clicks, waits with timers,
// the dump and its `drawn` lines, pixels of the composed screen, and the
// errors of malformed scripts.
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <vector>

#include "backend.h"
#include "core.h"
#include "recorder.h"
#include "testing.h"

using namespace coretest;

namespace {

// A window that paints itself in one colour and draws its text.
LONG g_fill = CLR_RED;
// The fill colour is read while painting, not at creation, so a test has to set g_fill before the
// messages run that paint the window.
MRESULT EXPENTRY PainterProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    Note(hwnd, msg, mp1, mp2);
    if (msg == WM_PAINT) {
        RECTL rcl;
        HPS hps = WinBeginPaint(hwnd, NULLHANDLE, &rcl);
        // WinBeginPaint stored the rectangle to be updated in rcl. It is replaced by the whole
        // window, so that the text starts at the window's own top left corner even when only a
        // part needs painting.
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

// Adds the self-painting class to the base fixture. The base SetUp has to run first, because the
// registration needs the hab it creates.
class Script : public CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        WinRegisterClass(hab, "Painter", PainterProc, 0, 0);
    }
    // A child gets its parent as owner too, a top-level window gets none. Unlike Make, the name is
    // bound only once the create call has returned.
    HWND MakePainter(const std::string& name, HWND parent, LONG x, LONG y, LONG cx, LONG cy, ULONG id = 0) {
        HWND h = WinCreateWindow(parent, "Painter", name.c_str(), WS_VISIBLE, x, y, cx, cy,
                                 parent == HWND_DESKTOP ? 0 : parent, HWND_TOP, id, nullptr, nullptr);
        Name(h, name);
        return h;
    }
};

TEST_F(Script, TypedTextArrivesAsCharactersInCodePage850) {
    HWND a = Make("a", HWND_DESKTOP, 0, 0, 100, 100);
    WinSetFocus(HWND_DESKTOP, a);
    // The filter and the clearing come after the focus change, so that only what the script types
    // is compared.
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
    // Ä arrives as 0x8e, its place in code page 850. The records carry KC_CHAR in mp1 although the
    // list has 0 there, because kMp2 limits the comparison to mp2; the loop below checks the
    // flags.
    EXPECT_SEQUENCE(want);
    for (const auto& r : Records()) EXPECT_TRUE(SHORT1FROMMP((MPARAM)r.mp1) & KC_CHAR);
}

TEST_F(Script, DumpListsWindowsAndTheirDrawnTexts) {
    HWND top = MakePainter("top", HWND_DESKTOP, 10, 20, 200, 100);
    // The byte 0x84 is ä in code page 850, and the dump has to give it back in UTF-8. The child
    // lies at 5,5 in a parent at 10,20, so the dump, which counts from the screen's origin, shows
    // x=15 y=25.
    MakePainter("Ge\x84ndert", top, 5, 5, 50, 30, 77);
    std::string err;
    // The `drawn` lines tell what was painted, so messages have to be dispatched before the dump
    // is taken; the short wait gives the windows time for their WM_PAINT.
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

// The dump writes every text in UTF-8 between quotes, with `"` and `\`
// escaped and control characters as \n, \r, \t or \xHH.
TEST_F(Script, DumpEscapesWindowTexts) {
    // The left text is what the window gets, the right one what stands between the quotes in the
    // dump. The last text is split into two literals because the `e` after \xe1 is a hex digit and
    // would be read as part of the escape.
    static const struct {
        const char* cp850;
        const char* dumped;
    } cases[] = {
        {"Zitat \"a\" \\ b", "Zitat \\\"a\\\" \\\\ b"},
        {"Tab\tEnde\r\n", "Tab\\tEnde\\r\\n"},
        {"\x01\x1f\x7f", "\\x01\\x1F\\x7F"},
        {"Gr\x81\xe1"
         "e ~Datei",
         "Grüße ~Datei"},
    };
    for (const auto& c : cases) {
        HWND h = Make("t", HWND_DESKTOP, 0, 0, 10, 10);
        WinSetWindowText(h, c.cp850);
        std::string dump = pm::test::Dump();
        // Searching from the handle through to x= ties the text to this window and checks its end
        // as well: anything extra before the closing quote would fail.
        EXPECT_NE(dump.find("hwnd=" + std::to_string(h) + " class=Rec id=0 text=\"" + c.dumped + "\" x=0"),
                  std::string::npos)
            << c.dumped << "\n"
            << dump;
        WinDestroyWindow(h);
    }
}

// `counts` appends a line of the objects alive now, kind by kind, and of
// what the process holds: made objects show, and freed ones are gone again.
TEST_F(Script, CountsListTheObjectsAliveNow) {
    char path[] = "/tmp/pmcountsXXXXXX";
    // mkstemp leaves an empty file of a name not used before. As `counts` appends, the file later
    // holds one line for each of the three runs.
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    // Returns the number after `kind=`, or -1 if the line lacks that kind. The blank in front
    // keeps a kind from matching the tail of a longer one, and the start of the line is tried
    // separately. In "fds=7 threads=2" the blank for threads is at 5, the name at 6, and the
    // number is read from 6+7+1=14.
    auto value = [](const std::string& line, const std::string& kind) {
        size_t at = line.find(" " + kind + "=");
        if (line.rfind(kind + "=", 0) == 0)
            at = 0;
        else if (at != std::string::npos)
            ++at;
        return at == std::string::npos ? -1L : std::stol(line.substr(at + kind.size() + 1));
    };
    auto lines = [&] {
        std::ifstream in(path);
        std::vector<std::string> v;
        for (std::string l; std::getline(in, l);) v.push_back(l);
        return v;
    };
    std::string err;
    std::string step = std::string("counts ") + path + "\n";
    ASSERT_EQ(pm::test::RunScript(hab, step, &err), 0) << err;
    HWND top = Make("top", HWND_DESKTOP, 0, 0, 50, 50);
    Make("child", top, 0, 0, 10, 10);
    WinStartTimer(hab, top, 1, 1000);
    // The presentation space stays open across the second count and is released before the third;
    // the timer is treated alike.
    HPS hps = WinGetPS(top);
    ASSERT_EQ(pm::test::RunScript(hab, step, &err), 0) << err;
    WinReleasePS(hps);
    WinStopTimer(hab, top, 1);
    WinDestroyWindow(top);
    ASSERT_EQ(pm::test::RunScript(hab, step, &err), 0) << err;
    std::vector<std::string> v = lines();
    // The file is removed before the first check on its lines, since a failing ASSERT leaves the
    // test at once.
    unlink(path);
    ASSERT_EQ(v.size(), 3u);
    // How many objects of a kind were made between the first and the second line: top and child
    // are the two windows.
    static const struct {
        const char* kind;
        long made;
    } kinds[] = {{"windows", 2}, {"timers", 1}, {"window-ps", 1}};
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.kind);
        ASSERT_GE(value(v[0], k.kind), 0) << v[0];
        // Differences are compared, not totals, because the window system has objects of its own,
        // such as the desktop. The third line must equal the first, which also shows that
        // destroying top took its child along.
        EXPECT_EQ(value(v[1], k.kind) - value(v[0], k.kind), k.made) << v[1];
        EXPECT_EQ(value(v[2], k.kind), value(v[0], k.kind)) << v[2];
    }
    for (const char* kind : {"fds", "threads", "rss-kb", "hwm-kb"}) EXPECT_GT(value(v[0], kind), 0) << kind << v[0];
}

TEST_F(Script, ScreenShowsTopLevelSurfacesAtTheirPlaces) {
    g_fill = CLR_BLUE;
    // The empty text keeps letters out of the blue area whose corners are checked below.
    HWND top = MakePainter("", HWND_DESKTOP, 10, 20, 200, 100);
    (void)top;
    pm::test::RunUntilIdle(hab);
    const pm::Surface& s = pm::test::Screen();
    ASSERT_EQ(s.cx, 1024);
    ASSERT_EQ(s.cy, 768);
    // The window covers x from 10 to 10+200-1=209 and y from 20 to 20+100-1=119. Two opposite
    // corners must be blue, and the pixels one step outside, at x 9 and 210, must not.
    EXPECT_EQ(s.Get(10, 20), 0x0000ffu);
    EXPECT_EQ(s.Get(209, 119), 0x0000ffu);
    EXPECT_NE(s.Get(9, 20), 0x0000ffu);
    EXPECT_NE(s.Get(210, 119), 0x0000ffu);
    // g_fill is shared by the tests of this program, so the starting colour is put back.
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
        {"mouse click 4 1 1\n", 2, "mouse button must be 1, 2 or 3"},
        {"mouse click 0 1 1\n", 2, "PM_SCRIPT:1:"},
        {"key ctrl+\n", 2, "PM_SCRIPT:1:"},
        {"key hyper+a\n", 2, "PM_SCRIPT:1:"},
        {"wait -5\n", 2, "PM_SCRIPT:1:"},
        {"wait 86400001\n", 2, "PM_SCRIPT:1: wait needs milliseconds from 0 to 86400000"},
        {"wait 9999999999\n", 2, "PM_SCRIPT:1: wait needs milliseconds"},
        {"signal STOP\n", 2, "PM_SCRIPT:1: signal needs TERM, HUP, INT or KILL"},
        {"lose-display now\n", 2, "PM_SCRIPT:1: lose-display takes nothing"},
        {"\n\nclick-id 999\n", 4, "PM_SCRIPT:3: click-id"},
        {"expect-window Nirgends\n", 4, "PM_SCRIPT:1: expect-window"},
        {"expect-focus-class WC_MLE\n", 4, "PM_SCRIPT:1: expect-focus-class"},
        {"dump /nonexistent-dir/x.txt\n", 2, "PM_SCRIPT:1: cannot write"},
        {"counts /nonexistent-dir/x.txt\n", 2, "PM_SCRIPT:1: cannot write"},
        {"counts\n", 2, "PM_SCRIPT:1: counts needs a file name"},
        {"drag /tmp/a.txt 1 x\n", 2, "PM_SCRIPT:1: malformed coordinates"},
        {"drop 1 2\n", 2, "PM_SCRIPT:1: drop needs FILE X Y"},
        {"drag /tmp/a.txt 1 2 copy move\n", 2, "PM_SCRIPT:1: malformed coordinates"},
        {"drag /tmp/a.txt||/tmp/b 1 2\n", 2, "PM_SCRIPT:1: drag: an empty file name"},
        {"drop |/tmp/b 1 2\n", 2, "PM_SCRIPT:1: drop: an empty file name"},
        {"expect-drag\n", 2, "PM_SCRIPT:1: expect-drag needs"},
        {"expect-drag drop copy\n", 4, "PM_SCRIPT:1: expect-drag: the last answer was \"none\""},
    };
    for (const auto& c : cases) {
        std::string err;
        EXPECT_EQ(pm::test::RunScript(hab, c.text, &err), c.status) << c.text;
        EXPECT_NE(err.find(c.fragment), std::string::npos) << c.text << " gave: " << err;
    }
}

}  // namespace

namespace {

TEST_F(Script, ClickIdFindsTheTopmostVisibleWindowWithTheId) {
    HWND low = Make("low", HWND_DESKTOP, 0, 0, 100, 100, WS_VISIBLE, 0, 5);
    HWND high = Make("high", HWND_DESKTOP, 200, 200, 100, 40, WS_VISIBLE, 0, 5);
    HWND hidden = Make("hidden", HWND_DESKTOP, 400, 400, 10, 10, 0, 0, 5);
    (void)low;
    (void)hidden;
    // With SWP_ZORDER alone the zeros for place and size are ignored; only the order changes. The
    // window `hidden` has the same id but lacks WS_VISIBLE.
    WinSetWindowPos(high, HWND_TOP, 0, 0, 0, 0, SWP_ZORDER);
    RecordOnly({WM_BUTTON1DOWN, WM_BUTTON2DOWN});
    Clear();
    std::string err;
    ASSERT_EQ(pm::test::RunScript(hab, "click-id 5\nclick-id 5 2\n", &err), 0) << err;
    // The click goes to the middle of the window in its own coordinates: 100/2=50 and 40/2=20. The
    // optional second number of click-id chooses the button.
    const std::vector<Expect> want = {
        {"high", WM_BUTTON1DOWN, kMp1, uintptr_t(MPFROM2SHORT(50, 20)), 0},
        {"high", WM_BUTTON2DOWN, kMp1, uintptr_t(MPFROM2SHORT(50, 20)), 0},
    };
    EXPECT_SEQUENCE(want);
}

TEST_F(Script, ItemsDropsAndTheClipboardGoThroughTheirHooks) {
    HWND a = Make("a", HWND_DESKTOP, 0, 0, 100, 100);
    (void)a;
    // The finder answers for one id only. The middle of its rectangle is (10+30)/2=20 and
    // (20+40)/2=30, and as the window `a` lies at 0,0 these are also the coordinates in its click
    // message.
    pm::core::RegisterItemFinder([](ULONG id, RECTL* r) {
        if (id != 1004) return false;
        *r = RECTL{10, 20, 30, 40};
        return true;
    });
    std::vector<std::string> drops;
    // Writes an event as one line, with the file names joined by `|` again, so that the order, the
    // splitting and the operation can be compared as text. It holds a reference to `drops`, so it
    // must be unregistered before that vector goes away.
    pm::core::SetDropHandler([&](const pm::Event& ev) {
        std::string files;
        for (const std::string& f : ev.files) files += (files.empty() ? "" : "|") + f;
        drops.push_back(std::string(ev.type == pm::EventType::Drop ? "drop " : "drag ") + files + " " +
                        std::to_string(ev.x) + "," + std::to_string(ev.y) + " op" + std::to_string(ev.dropOp));
    });
    RecordOnly({WM_BUTTON1CLICK});
    Clear();
    std::string err;
    // File names may hold blanks, so the coordinates are taken from the end of the line, before an
    // optional operation word. Without such a word the operation is the default one.
    ASSERT_EQ(pm::test::RunScript(hab,
                                  "click-item 1004\n"
                                  "drag /tmp/mit blank.txt 5 6\n"
                                  "drop /tmp/mit blank.txt 7 8\n"
                                  "drag /tmp/a.txt|/tmp/b c.png 9 10 copy\n"
                                  "drop /tmp/copy 11 12 link\n"
                                  "drag /tmp/12 13 move 14 15\n"
                                  "drop /tmp/f 1 2 create\n"
                                  "drop /tmp/f 1 2 unknown\n"
                                  "drag /tmp/f 1 2 default\n"
                                  "clip Grüße\n",
                                  &err),
              0)
        << err;
    const std::vector<Expect> want = {{"a", WM_BUTTON1CLICK, kMp1, uintptr_t(MPFROM2SHORT(20, 30)), 0}};
    EXPECT_SEQUENCE(want);
    const std::vector<std::string> wantDrops = {
        "drag /tmp/mit blank.txt 5,6 op" + std::to_string(pm::kDropDefault),
        "drop /tmp/mit blank.txt 7,8 op" + std::to_string(pm::kDropDefault),
        "drag /tmp/a.txt|/tmp/b c.png 9,10 op" + std::to_string(pm::kDropCopy),
        "drop /tmp/copy 11,12 op" + std::to_string(pm::kDropLink),
        // An operation word before the coordinates is part of the name.
        "drag /tmp/12 13 move 14,15 op" + std::to_string(pm::kDropDefault),
        "drop /tmp/f 1,2 op" + std::to_string(pm::kDropCreate),
        "drop /tmp/f 1,2 op" + std::to_string(pm::kDropUnknown),
        "drag /tmp/f 1,2 op" + std::to_string(pm::kDropDefault),
    };
    EXPECT_EQ(drops, wantDrops);
    std::string clip;
    ASSERT_TRUE(pm::Backend()->getClipboard && pm::Backend()->getClipboard(&clip));
    EXPECT_EQ(clip, "Grüße");
    // The finder returns false for this id, which makes the step fail with status 4 like a
    // click-id without a window.
    EXPECT_EQ(pm::test::RunScript(hab, "click-item 1005\n", &err), 4);
    pm::core::RegisterItemFinder(nullptr);
    pm::core::SetDropHandler(nullptr);
    EXPECT_EQ(pm::test::RunScript(hab, "click-item 1004\ndrop /x 1 1\n", &err), 4);
}

// A window that runs a modal loop of its own on WM_USER (as a dialog box
// does) until it gets WM_USER+1.
bool g_modalDone = false;
int g_modalRuns = 0;
// The loop runs inside the handling of WM_USER, so this procedure is entered again for the keys
// typed meanwhile. It is the typed `q` that sets the flag and so ends the loop; other characters
// leave it waiting.
MRESULT EXPENTRY ModalProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    Note(hwnd, msg, mp1, mp2);
    if (msg == WM_USER) {
        ++g_modalRuns;
        // The flag is still set from an earlier run and would end the next loop at once.
        g_modalDone = false;
        pm::core::PushModal(hwnd);
        pm::core::RunModalLoop(hwnd, &g_modalDone);
        pm::core::PopModal(hwnd);
        return 0;
    }
    if (msg == WM_CHAR && !(SHORT1FROMMP(mp1) & KC_KEYUP) && SHORT1FROMMP(mp2) == 'q') {
        g_modalDone = true;
        return (MRESULT)TRUE;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

TEST_F(Script, StepsFeedNestedModalLoopsToo) {
    WinRegisterClass(hab, "Modal", ModalProc, 0, 0);
    HWND m = WinCreateWindow(HWND_DESKTOP, "Modal", "", WS_VISIBLE, 0, 0, 50, 50, 0, HWND_TOP, 0, nullptr, nullptr);
    Name(m, "m");
    WinSetFocus(HWND_DESKTOP, m);
    g_modalRuns = 0;
    // Posted, not sent: a sent message would enter the modal loop here, before the script that has
    // to end it has started.
    WinPostMsg(m, WM_USER, 0, 0);
    std::string err;
    // The posted message opens the loop; the steps run inside it and close it.
    EXPECT_EQ(pm::test::RunScript(hab, "type x\ntype q\nexpect-focus-class Modal\n", &err), 0) << err;
    EXPECT_EQ(g_modalRuns, 1);
    EXPECT_TRUE(g_modalDone);
    // Steps that run out while the loop still waits unwind it with WM_QUIT.
    WinPostMsg(m, WM_USER, 0, 0);
    // Without a `q` the flag stays false, so the loop can end only because the steps are used up;
    // the run then reports 3 instead of hanging.
    EXPECT_EQ(pm::test::RunScript(hab, "type x\n", &err), 3);
    EXPECT_NE(err.find("script exhausted"), std::string::npos) << err;
    EXPECT_EQ(g_modalRuns, 2);
    QMSG q;
    ASSERT_TRUE(WinPeekMsg(hab, &q, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(q.msg, ULONG(WM_QUIT));  // left for the program's own loop
}

// A window that closes itself when 'q' is typed (its WM_CLOSE posts WM_QUIT).
MRESULT EXPENTRY CloserProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    Note(hwnd, msg, mp1, mp2);
    if (msg == WM_CHAR && !(SHORT1FROMMP(mp1) & KC_KEYUP) && SHORT1FROMMP(mp2) == 'q') {
        // The close request goes through the queue, so the handling of the key is finished before
        // the window is asked to close.
        WinPostMsg(hwnd, WM_CLOSE, 0, 0);
        return (MRESULT)TRUE;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

struct QuitCase {
    bool closeFirst;  // WM_CLOSE posted before the run starts
    const char* steps;
    int status;
    const char* message;  // the start of the error text ("" for none)
    size_t chars;  // WM_CHARs that arrived (one per typed character)
};

TEST_F(Script, WmQuitEndsTheRunAndStaysPostedAndStepsLeftAreReported) {
    WinRegisterClass(hab, "Closer", CloserProc, 0, 0);
    static const QuitCase cases[] = {
        {true, "", 0, "", 0},
        {true, "# nothing but a comment\n", 0, "", 0},
        {true, "type abc\n", 5, "PM_SCRIPT:1: the program ended with steps left", 0},
        {false, "type q\n", 0, "", 1},
        {false, "type q\n\n# the rest never runs\ntype abc\nwait 10\n", 5,
         "PM_SCRIPT:4: the program ended with steps left", 1},
        {false, "type a\ntype q\nexpect-window Nirgends\n", 5, "PM_SCRIPT:3: the program ended with steps left", 2},
    };
    for (const auto& c : cases) {
        HWND a =
            WinCreateWindow(HWND_DESKTOP, "Closer", "", WS_VISIBLE, 0, 0, 100, 100, 0, HWND_TOP, 0, nullptr, nullptr);
        Name(a, "a");
        WinSetFocus(HWND_DESKTOP, a);
        if (c.closeFirst) WinPostMsg(a, WM_CLOSE, 0, 0);
        RecordOnly({WM_CHAR});
        Clear();
        std::string err;
        EXPECT_EQ(pm::test::RunScript(hab, c.steps, &err), c.status) << c.steps << err;
        // The whole text is compared, so a run that ends with no steps left must leave it empty.
        EXPECT_EQ(err, c.message) << c.steps;
        EXPECT_EQ(Records().size(), c.chars) << c.steps;  // no step after WM_QUIT runs
        QMSG q;
        // WinGetMsg returns FALSE for WM_QUIT and takes it off the queue, so the next case does
        // not start with an old one.
        EXPECT_FALSE(WinGetMsg(hab, &q, 0, 0, 0)) << c.steps;  // WM_QUIT is left for the program
        WinDestroyWindow(a);
    }
}

TEST_F(Script, PresParamsGivenAtCreationApply) {
    // A PRESPARAMS block: one colour and one font.
    struct {
        // The byte count of what follows this field: 12 for the colour's id, length and value, 8
        // for the font's id and length, and 8 for the font array, 28 in all. The font's own length
        // is 7, six letters and the closing zero; the array's eighth byte fills it up to a
        // multiple of four.
        ULONG cb;
        ULONG id1, cb1;
        ULONG rgb;
        ULONG id2, cb2;
        char font[8];
    } pp = {4 * 3 + 4 * 2 + 8, PP_FOREGROUNDCOLOR, 4, 0x00ff00, PP_FONTNAMESIZE, 7, "9.Helv"};
    HWND h = WinCreateWindow(HWND_DESKTOP, "Rec", "", 0, 0, 0, 10, 10, 0, HWND_TOP, 0, nullptr, &pp);
    ASSERT_NE(h, NULLHANDLE);
    ULONG rgb = 0, id = 0;
    // The return value is the length of the parameter found. QPF_NOINHERIT leaves out the owners,
    // so the colour must have been stored with this window.
    EXPECT_EQ(WinQueryPresParam(h, PP_FOREGROUNDCOLOR, 0, &id, 4, &rgb, QPF_NOINHERIT), 4u);
    EXPECT_EQ(rgb, 0x00ff00u);
    char font[16] = {};
    EXPECT_EQ(WinQueryPresParam(h, PP_FONTNAMESIZE, 0, &id, sizeof font, font, 0), 7u);
    EXPECT_STREQ(font, "9.Helv");
}

}  // namespace
