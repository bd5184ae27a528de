// What the core tells a backend: host windows for top-level windows only,
// with the pop-up and dialog flags, positions, showing, raising, titles,
// presenting what was painted, pointers and alarms; and how host events
// (close, move, activation, exposure) come back as messages.
#include <deque>
#include <string>
#include <vector>

#include "backend.h"
#include "core.h"
#include "recorder.h"
#include "testing.h"

using namespace coretest;

namespace {

std::vector<std::string> g_calls;
std::deque<pm::Event> g_events;
pm::HostWindow g_nextHost = 100;

std::string S(long v) { return std::to_string(v); }

// A surface point whose pixel every present records (x < 0: none).
POINTL g_probe{-1, -1};
std::vector<uint32_t> g_probed;

pm::BackendFuncs MakeRecorder() {
    pm::BackendFuncs b;
    b.name = "recorder";
    b.init = [](int* cx, int* cy) {
        *cx = 800;
        *cy = 600;
        return true;
    };
    b.createWindow = [](int x, int y, int cx, int cy, unsigned flags, pm::HostWindow owner) {
        pm::HostWindow h = g_nextHost++;
        g_calls.push_back("create " + S(long(h)) + " " + S(x) + "," + S(y) + " " + S(cx) + "x" + S(cy) +
                          " flags=" + S(flags) + " owner=" + S(long(owner)));
        return h;
    };
    b.destroyWindow = [](pm::HostWindow w) { g_calls.push_back("destroy " + S(long(w))); };
    b.setWindowPos = [](pm::HostWindow w, int x, int y, int cx, int cy) {
        g_calls.push_back("pos " + S(long(w)) + " " + S(x) + "," + S(y) + " " + S(cx) + "x" + S(cy));
    };
    b.showWindow = [](pm::HostWindow w, bool show) { g_calls.push_back("show " + S(long(w)) + " " + S(show)); };
    b.raiseWindow = [](pm::HostWindow w) { g_calls.push_back("raise " + S(long(w))); };
    b.setTitle = [](pm::HostWindow w, const std::string& t) { g_calls.push_back("title " + S(long(w)) + " " + t); };
    b.setWindowState = [](pm::HostWindow w, int state) { g_calls.push_back("state " + S(long(w)) + " " + S(state)); };
    b.present = [](pm::HostWindow w, const pm::Surface& s, int x, int y, int cx, int cy) {
        if (g_probe.x >= 0) g_probed.push_back(s.Get(g_probe.x, g_probe.y));
        g_calls.push_back("present " + S(long(w)) + " " + S(x) + "," + S(y) + " " + S(cx) + "x" + S(cy) + " of " +
                          S(s.cx) + "x" + S(s.cy));
    };
    b.waitEvent = [](pm::Event* ev, long) {
        if (g_events.empty()) return false;
        *ev = g_events.front();
        g_events.pop_front();
        return true;
    };
    b.now = []() -> uint64_t { return 0; };
    b.setPointer = [](const uint32_t* argb, int cx, int cy, int, int, int sptr) {
        std::string call = "pointer sptr=" + S(sptr);
        if (argb) {
            call += ' ';
            call += S(cx);
            call += 'x';
            call += S(cy);
        } else {
            call += " none";
        }
        g_calls.push_back(call);
    };
    b.alarm = [](unsigned type) { g_calls.push_back("alarm " + S(long(type))); };
    return b;
}
pm::BackendFuncs g_recorder = MakeRecorder();

// Fills itself whole with the colour in its window word.
MRESULT EXPENTRY FaceProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_PAINT) {
        HPS hps = WinBeginPaint(hwnd, NULLHANDLE, nullptr);
        RECTL r;
        WinQueryWindowRect(hwnd, &r);
        WinFillRect(hps, &r, LONG(WinQueryWindowULong(hwnd, 0)));
        WinEndPaint(hps);
        return 0;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

MRESULT EXPENTRY Painter(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_PAINT) {
        HPS hps = WinBeginPaint(hwnd, NULLHANDLE, nullptr);
        RECTL r{0, 0, 10, 10};
        WinFillRect(hps, &r, CLR_RED);
        WinEndPaint(hps);
        return 0;
    }
    return RecordingProc(hwnd, msg, mp1, mp2);
}

class Backend : public CoreTest {
protected:
    void SetUp() override {
        pm::core::UseBackendForTesting(&g_recorder);
        g_calls.clear();
        g_events.clear();
        g_nextHost = 100;
        g_probe = POINTL{-1, -1};
        g_probed.clear();
        CoreTest::SetUp();
        WinRegisterClass(hab, "Painter", Painter, 0, 0);
    }
    void TearDown() override {
        CoreTest::TearDown();
        pm::core::UseBackendForTesting(nullptr);
    }
    HWND Painted(const char* name, HWND parent, LONG x, LONG y, LONG cx, LONG cy, ULONG style = WS_VISIBLE) {
        HWND h = WinCreateWindow(parent, "Painter", "", style, x, y, cx, cy, 0, HWND_TOP, 0, nullptr, nullptr);
        Name(h, name);
        return h;
    }
    std::vector<std::string> Take() {
        auto v = g_calls;
        g_calls.clear();
        return v;
    }
};

// A parent that paints over its children is presented only once they have
// painted again: the host never shows the parent's face where a child is.
TEST_F(Backend, APaintOverChildrenReachesTheHostWithTheChildrenPaintedAgain) {
    WinRegisterClass(hab, "Face", FaceProc, 0, 4);  // clips nothing
    HWND top = WinCreateWindow(HWND_DESKTOP, "Face", "", WS_VISIBLE, 0, 0, 100, 100, 0, HWND_TOP, 0, nullptr, nullptr);
    HWND child = WinCreateWindow(top, "Face", "", WS_VISIBLE, 20, 20, 30, 30, 0, HWND_TOP, 0, nullptr, nullptr);
    HWND grandchild = WinCreateWindow(child, "Face", "", WS_VISIBLE, 5, 5, 10, 10, 0, HWND_TOP, 0, nullptr, nullptr);
    WinSetWindowULong(top, 0, ULONG(CLR_RED));
    WinSetWindowULong(child, 0, ULONG(CLR_BLUE));
    WinSetWindowULong(grandchild, 0, ULONG(CLR_GREEN));
    Pump(hab);
    g_probe = POINTL{30, 30};  // inside the grandchild
    for (int round = 0; round < 3; ++round) {
        g_probed.clear();
        WinInvalidateRect(round == 2 ? child : top, nullptr, FALSE);
        Pump(hab);
        ASSERT_FALSE(g_probed.empty()) << round;
        for (uint32_t px : g_probed) EXPECT_EQ(px, 0x00FF00u) << round;
    }
}

TEST_F(Backend, TopLevelWindowsGetHostWindowsThatFollowThem) {
    EXPECT_EQ(WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN), 800);
    HWND top = Painted("top", HWND_DESKTOP, 10, 20, 100, 50);
    HWND child = Painted("child", top, 50, 0, 20, 20);
    (void)child;
    Pump(hab);
    // One host window (the child draws into it), shown, then presented
    // where each window drew: the top's corner and the child's.
    EXPECT_EQ(Take(),
              (std::vector<std::string>{"create 100 10,20 100x50 flags=0 owner=0", "show 100 1",
                                        "present 100 0,0 10x10 of 100x50", "present 100 50,0 10x10 of 100x50"}));
    WinSetWindowPos(top, HWND_TOP, 30, 40, 120, 60, SWP_MOVE | SWP_SIZE | SWP_ZORDER);
    std::vector<std::string> calls = Take();
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls[0], "pos 100 30,40 120x60");
    EXPECT_EQ(calls[1], "raise 100");
    ASSERT_TRUE(WinSetWindowText(top,
                                 "Gr\x81\xe1"
                                 "e"));
    EXPECT_EQ(Take(), (std::vector<std::string>{"title 100 Grüße"}));
    WinShowWindow(top, FALSE);
    EXPECT_EQ(Take(), (std::vector<std::string>{"show 100 0"}));
    WinDestroyWindow(top);
    EXPECT_EQ(Take(), (std::vector<std::string>{"destroy 100"}));
}

TEST_F(Backend, MenusArePopupsAndDialogFramesDialogs) {
    HWND owner = Painted("owner", HWND_DESKTOP, 0, 0, 100, 100, 0);
    HWND menu = WinCreateWindow(HWND_DESKTOP, WC_MENU, "", 0, 0, 0, 10, 10, owner, HWND_TOP, 1, nullptr, nullptr);
    ASSERT_NE(menu, NULLHANDLE);
    FRAMECDATA fcd{sizeof(FRAMECDATA), FCF_DLGBORDER, 0, 0};
    HWND dlg = WinCreateWindow(HWND_DESKTOP, WC_FRAME, "", 0, 0, 0, 10, 10, owner, HWND_TOP, 2, &fcd, nullptr);
    ASSERT_NE(dlg, NULLHANDLE);
    std::vector<std::string> creates;
    for (const auto& c : Take())
        if (c.rfind("create", 0) == 0) creates.push_back(c);
    EXPECT_EQ(creates, (std::vector<std::string>{"create 100 0,0 100x100 flags=0 owner=0",
                                                 "create 101 0,0 10x10 flags=1 owner=100",
                                                 "create 102 0,0 10x10 flags=2 owner=100"}));
}

TEST_F(Backend, PointerAndAlarmGoToTheHost) {
    WinSetPointer(HWND_DESKTOP, WinQuerySysPointer(HWND_DESKTOP, SPTR_TEXT, FALSE));
    WinAlarm(HWND_DESKTOP, WA_ERROR);
    WinSetSysValue(HWND_DESKTOP, SV_ALARM, 0);
    WinAlarm(HWND_DESKTOP, WA_NOTE);  // counted, not sounded
    EXPECT_EQ(Take(), (std::vector<std::string>{"pointer sptr=2 32x32", "alarm 2"}));
    EXPECT_EQ(pm::core::AlarmCount(), 2);
}

TEST_F(Backend, HostEventsComeBackAsMessages) {
    HWND a = Painted("a", HWND_DESKTOP, 0, 0, 100, 100);
    HWND b = Painted("b", HWND_DESKTOP, 200, 0, 100, 100);
    Pump(hab);
    Take();
    RecordOnly({WM_CLOSE, WM_SIZE, WM_MOVE, WM_ACTIVATE});
    Clear();
    pm::Event close;
    close.type = pm::EventType::Close;
    close.window = 100;  // a
    pm::Event moved;
    moved.type = pm::EventType::Moved;
    moved.window = 101;  // b
    moved.x = 250;
    moved.y = 5;
    moved.cx = 150;
    moved.cy = 90;
    pm::Event focus;
    focus.type = pm::EventType::FocusIn;
    focus.window = 101;
    g_events = {close, moved, focus};
    Pump(hab);
    const std::vector<Expect> want = {
        {"b", WM_SIZE, kSent | kMp2, 0, uintptr_t(MPFROM2SHORT(150, 90))},
        {"b", WM_MOVE, kSent},
        {"b", WM_ACTIVATE, kSent | kMp1, TRUE, 0},
        {"a", WM_CLOSE, kPosted},
    };
    EXPECT_SEQUENCE(want);
    SWP swp;
    WinQueryWindowPos(b, &swp);
    EXPECT_EQ(swp.x, 250);
    EXPECT_EQ(swp.cx, 150);
    EXPECT_EQ(WinQueryActiveWindow(HWND_DESKTOP), b);
    (void)a;
}

TEST_F(Backend, HostFocusLeavingAndComingBackSwitchesTheActivation) {
    HWND a = Painted("a", HWND_DESKTOP, 0, 0, 100, 100);  // host 100
    HWND b = Painted("b", HWND_DESKTOP, 200, 0, 100, 100);  // host 101
    HWND bc = Painted("bc", b, 10, 10, 20, 20);
    HWND menu = WinCreateWindow(HWND_DESKTOP, WC_MENU, "", WS_VISIBLE, 400, 0, 50, 50, b, HWND_TOP, 7, nullptr,
                                nullptr);  // host 102
    ASSERT_NE(menu, NULLHANDLE);
    ASSERT_TRUE(WinSetFocus(HWND_DESKTOP, bc));
    ASSERT_EQ(WinQueryActiveWindow(HWND_DESKTOP), b);
    Pump(hab);
    RecordOnly({WM_ACTIVATE, WM_SETFOCUS});
    auto event = [](pm::EventType type, pm::HostWindow host) {
        pm::Event ev;
        ev.type = type;
        ev.window = host;
        return ev;
    };

    // The keyboard leaves a window that is not active: nothing changes.
    Clear();
    g_events = {event(pm::EventType::FocusOut, 100)};
    Pump(hab);
    EXPECT_TRUE(Records().empty());
    EXPECT_EQ(WinQueryActiveWindow(HWND_DESKTOP), b);

    // It leaves the active window for another program.
    g_events = {event(pm::EventType::FocusOut, 101)};
    Pump(hab);
    EXPECT_SEQUENCE((std::vector<Expect>{
        {"b", WM_ACTIVATE, kSent | kMp1, FALSE, 0},
        {"bc", WM_SETFOCUS, kSent | kMp2, 0, FALSE},
    }));
    EXPECT_EQ(WinQueryActiveWindow(HWND_DESKTOP), NULLHANDLE);
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), NULLHANDLE);

    // A pop-up menu getting the host's focus activates nothing; the window
    // itself getting it back is active again.
    Clear();
    g_events = {event(pm::EventType::FocusIn, 102)};
    Pump(hab);
    EXPECT_EQ(WinQueryActiveWindow(HWND_DESKTOP), NULLHANDLE);
    g_events = {event(pm::EventType::FocusIn, 101)};
    Pump(hab);
    EXPECT_EQ(WinQueryActiveWindow(HWND_DESKTOP), b);
    EXPECT_SEQUENCE((std::vector<Expect>{
        {"b", WM_ACTIVATE, kSent | kMp1, TRUE, 0},
        {"b", WM_SETFOCUS, kSent | kMp2, 0, TRUE},  // a plain window takes the focus itself
    }));

    // While a modal window runs, the keyboard coming back to another window
    // of the program brings the activation back to the modal one.
    g_events = {event(pm::EventType::FocusOut, 101)};
    Pump(hab);
    pm::core::PushModal(b);
    g_events = {event(pm::EventType::FocusIn, 100)};
    Pump(hab);
    EXPECT_EQ(WinQueryActiveWindow(HWND_DESKTOP), b);
    pm::core::PopModal(b);
    (void)a;
}

// The window the host gave the keyboard to is made active without asking
// the host to raise it again: with two windows changing hands at once
// (a frame restored while its dialog is mapped again), each such request
// would come back as the other window's focus, for ever. The program's
// own activation, and a modal window taking the activation back, still
// ask the host.
TEST_F(Backend, HostFocusIsTakenWithoutAskingTheHostBack) {
    HWND a = Painted("a", HWND_DESKTOP, 0, 0, 100, 100);  // host 100
    HWND b = Painted("b", HWND_DESKTOP, 200, 0, 100, 100);  // host 101
    HWND c = Painted("c", HWND_DESKTOP, 400, 0, 100, 100);  // host 102
    ASSERT_TRUE(WinSetActiveWindow(HWND_DESKTOP, c));
    Pump(hab);
    Take();
    auto event = [](pm::EventType type, pm::HostWindow host) {
        pm::Event ev;
        ev.type = type;
        ev.window = host;
        return ev;
    };
    auto raises = [this]() {
        std::vector<std::string> out;
        for (const std::string& call : Take())
            if (call.rfind("raise ", 0) == 0) out.push_back(call);
        return out;
    };

    // The focus passing between the two windows, as the host reports it.
    g_events = {event(pm::EventType::FocusIn, 100), event(pm::EventType::FocusIn, 101),
                event(pm::EventType::FocusIn, 100)};
    Pump(hab);
    EXPECT_EQ(WinQueryActiveWindow(HWND_DESKTOP), a);
    EXPECT_EQ(raises(), std::vector<std::string>{}) << "a focus change answered with a request of our own";

    // The program's own activation is still the host's business.
    ASSERT_TRUE(WinSetActiveWindow(HWND_DESKTOP, b));
    Pump(hab);
    EXPECT_EQ(raises(), std::vector<std::string>{"raise 101"});

    // A modal window takes the activation back from the window the host
    // focused, and only it is raised.
    g_events = {event(pm::EventType::FocusOut, 101)};
    Pump(hab);
    pm::core::PushModal(c);
    Take();
    g_events = {event(pm::EventType::FocusIn, 100)};
    Pump(hab);
    EXPECT_EQ(WinQueryActiveWindow(HWND_DESKTOP), c);
    EXPECT_EQ(raises(), std::vector<std::string>{"raise 102"});
    pm::core::PopModal(c);
}

// Minimising, maximising and restoring a frame tell the host the new state
// before its rectangle, so that the host's window manager iconifies or
// maximises the window itself; a state the frame has already is not told
// again, and the window manager's own change comes back as the frame's.
TEST_F(Backend, FrameStatesReachTheHostBeforeTheirRectangle) {
    ULONG fcf = FCF_TITLEBAR | FCF_SIZEBORDER | FCF_MINBUTTON | FCF_MAXBUTTON;
    HWND frame = WinCreateStdWindow(HWND_DESKTOP, WS_VISIBLE, &fcf, nullptr, "Haupt", 0, 0, 0, nullptr);  // host 100
    ASSERT_NE(frame, NULLHANDLE);
    WinSetWindowPos(frame, HWND_TOP, 50, 60, 400, 300, SWP_MOVE | SWP_SIZE);
    Pump(hab);
    Take();
    // The state calls and the first rectangle after a state, in order.
    auto states = [&]() {
        std::vector<std::string> v;
        bool posSeen = false;
        for (const std::string& c : Take()) {
            if (c.rfind("state ", 0) == 0) v.push_back(c);
            if (c.rfind("pos 100 ", 0) == 0 && !posSeen && !v.empty()) {
                v.push_back("pos 100");
                posSeen = true;
            }
        }
        return v;
    };
    struct Case {
        ULONG fl;
        std::vector<std::string> calls;
    } cases[] = {
        {SWP_MINIMIZE, {"state 100 1", "pos 100"}},
        {SWP_RESTORE, {"state 100 0", "pos 100"}},
        {SWP_MAXIMIZE, {"state 100 2", "pos 100"}},
        {SWP_MINIMIZE, {"state 100 1", "pos 100"}},
        {SWP_MAXIMIZE, {"state 100 2", "pos 100"}},
        {SWP_RESTORE, {"state 100 0", "pos 100"}},
        {SWP_RESTORE, {}},  // already so: nothing to tell
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fl);
        WinSetWindowPos(frame, NULLHANDLE, 0, 0, 0, 0, c.fl);
        EXPECT_EQ(states(), c.calls);
    }
    // The window manager minimising and restoring the window: the frame
    // takes the state and comes back at its place.
    pm::Event ev;
    ev.type = pm::EventType::StateChanged;
    ev.window = 100;
    ev.state = pm::kHostMinimized;
    g_events = {ev};
    Pump(hab);
    EXPECT_TRUE(WinQueryWindowULong(frame, QWL_STYLE) & WS_MINIMIZED);
    ev.state = pm::kHostRestored;
    g_events = {ev};
    Pump(hab);
    EXPECT_FALSE(WinQueryWindowULong(frame, QWL_STYLE) & WS_MINIMIZED);
    SWP swp;
    WinQueryWindowPos(frame, &swp);
    EXPECT_EQ(swp.x, 50);
    EXPECT_EQ(swp.cy, 300);
    WinDestroyWindow(frame);
}

}  // namespace

namespace {

// A backend that fills in nothing but host windows (so that the core has
// host windows to present, title, move and destroy): every other entry is
// the null backend's.
pm::BackendFuncs MakeBare() {
    pm::BackendFuncs b;
    b.name = "bare";
    b.createWindow = [](int, int, int, int, unsigned, pm::HostWindow) { return pm::HostWindow(7); };
    return b;
}
pm::BackendFuncs g_bare = MakeBare();

TEST(NullBackend, EveryEntryOfAnEmptyTableIsAFunction) {
    const pm::BackendFuncs b;
    struct Entry {
        const char* name;
        bool set;
    } entries[] = {
        {"init", b.init != nullptr},
        {"shutdown", b.shutdown != nullptr},
        {"createWindow", b.createWindow != nullptr},
        {"destroyWindow", b.destroyWindow != nullptr},
        {"setWindowPos", b.setWindowPos != nullptr},
        {"showWindow", b.showWindow != nullptr},
        {"raiseWindow", b.raiseWindow != nullptr},
        {"setOwner", b.setOwner != nullptr},
        {"setTitle", b.setTitle != nullptr},
        {"setWindowState", b.setWindowState != nullptr},
        {"setHitAreas", b.setHitAreas != nullptr},
        {"present", b.present != nullptr},
        {"waitEvent", b.waitEvent != nullptr},
        {"now", b.now != nullptr},
        {"setPointer", b.setPointer != nullptr},
        {"alarm", b.alarm != nullptr},
        {"setClipboard", b.setClipboard != nullptr},
        {"getClipboard", b.getClipboard != nullptr},
        {"hasClipboardText", b.hasClipboardText != nullptr},
        {"ownClipboardText", b.ownClipboardText != nullptr},
        {"ownPrimary", b.ownPrimary != nullptr},
        {"getPrimary", b.getPrimary != nullptr},
        {"dropAnswer", b.dropAnswer != nullptr},
    };
    for (const Entry& e : entries) EXPECT_TRUE(e.set) << e.name;
    std::string s = "x";
    EXPECT_FALSE(b.getClipboard(&s)) << "the null backend holds no text";
    EXPECT_FALSE(b.getPrimary(&s));
    EXPECT_EQ(s, "x");
    pm::Event ev;
    EXPECT_FALSE(b.waitEvent(&ev, 0)) << "and no event ever comes";
}

// The core runs on a backend without asking which entries it has:
// top-level windows are made, moved, titled, shown, minimised and
// destroyed, pointers set, the alarm sounded, the clipboard used (within
// the program), timers dispatched.
TEST(NullBackend, TheCoreRunsOnABackendThatFillsInNothing) {
    pm::core::UseBackendForTesting(&g_bare);
    HAB hab = WinInitialize(0);
    ASSERT_NE(hab, 0u);
    HMQ hmq = WinCreateMsgQueue(hab, 0);
    ULONG fl = FCF_TITLEBAR | FCF_SYSMENU | FCF_MINMAX | FCF_SIZEBORDER;
    HWND hwndFrame = WinCreateStdWindow(HWND_DESKTOP, 0, &fl, nullptr, "Erster", 0, 0, 0, nullptr);
    ASSERT_NE(hwndFrame, 0u);
    EXPECT_TRUE(WinSetWindowPos(hwndFrame, HWND_TOP, 10, 20, 300, 200,
                                SWP_MOVE | SWP_SIZE | SWP_SHOW | SWP_ACTIVATE | SWP_ZORDER));
    EXPECT_TRUE(WinSetWindowText(hwndFrame, "Zweiter"));
    char sz[32] = "";
    WinQueryWindowText(hwndFrame, sizeof sz, sz);
    EXPECT_STREQ(sz, "Zweiter");
    EXPECT_TRUE(WinSetWindowPos(hwndFrame, NULLHANDLE, 0, 0, 0, 0, SWP_MINIMIZE));
    EXPECT_TRUE(WinSetWindowPos(hwndFrame, NULLHANDLE, 0, 0, 0, 0, SWP_RESTORE));
    SWP swp;
    WinQueryWindowPos(hwndFrame, &swp);
    EXPECT_EQ(swp.cx, 300);
    EXPECT_TRUE(WinSetPointer(HWND_DESKTOP, WinQuerySysPointer(HWND_DESKTOP, SPTR_TEXT, FALSE)));
    EXPECT_TRUE(WinAlarm(HWND_DESKTOP, WA_NOTE));
    static const char kText[] = "Text";
    ASSERT_TRUE(WinOpenClipbrd(hab));
    WinEmptyClipbrd(hab);
    EXPECT_TRUE(WinSetClipbrdData(hab, reinterpret_cast<uintptr_t>(kText), CF_TEXT, CFI_POINTER));
    WinCloseClipbrd(hab);
    ASSERT_TRUE(WinOpenClipbrd(hab));
    uintptr_t u = WinQueryClipbrdData(hab, CF_TEXT);
    EXPECT_STREQ(u ? reinterpret_cast<const char*>(u) : "", "Text");
    WinCloseClipbrd(hab);
    EXPECT_NE(WinStartTimer(hab, hwndFrame, 1, 10), 0u);
    QMSG q;
    int c = 0;
    while (WinPeekMsg(hab, &q, NULLHANDLE, 0, 0, PM_REMOVE) && c < 100) {
        WinDispatchMsg(hab, &q);
        ++c;
    }
    EXPECT_LT(c, 100) << "the queue runs dry: the null clock does not move";
    EXPECT_TRUE(WinDestroyWindow(hwndFrame));
    WinDestroyMsgQueue(hmq);
    EXPECT_TRUE(WinTerminate(hab));
    pm::core::UseBackendForTesting(nullptr);
}

}  // namespace
