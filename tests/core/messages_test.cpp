// Message machinery: send and post order, subclass chains, WM_DESTROY
// order, WM_QUIT ending WinGetMsg, timers under the virtual clock.
#include "recorder.h"
#include "testing.h"

using namespace coretest;

namespace {

class Messages : public CoreTest {};

TEST_F(Messages, SentMessagesArriveAtOnceAndPostedOnesInOrder) {
    HWND a = Make("a", HWND_DESKTOP, 0, 0, 10, 10, 0);
    HWND b = Make("b", HWND_DESKTOP, 0, 0, 10, 10, 0);
    Clear();
    // The two posts wait in the queue until Pump runs, while the WinSendMsg below calls b's
    // procedure before it returns. That is why WM_USER + 3 is expected first although it is issued
    // third; the posted 1, 2 and 4 then follow in posting order, across both windows.
    WinPostMsg(a, WM_USER + 1, MPFROMSHORT(1), 0);
    WinPostMsg(b, WM_USER + 2, 0, 0);
    WinSendMsg(b, WM_USER + 3, 0, MPFROMSHORT(7));
    WinPostMsg(a, WM_USER + 4, 0, 0);
    Pump(hab);
    static const std::vector<Expect> want = {
        {"b", WM_USER + 3, kSent | kMp2, 0, 7},
        {"a", WM_USER + 1, kPosted | kMp1, 1, 0},
        {"b", WM_USER + 2, kPosted},
        {"a", WM_USER + 4, kPosted},
    };
    EXPECT_SEQUENCE(want);
}

TEST_F(Messages, WmQuitEndsWinGetMsgAfterWhatWasPostedBefore) {
    HWND a = Make("a", HWND_DESKTOP, 0, 0, 10, 10, 0);
    Clear();
    WinPostMsg(a, WM_USER, 0, 0);
    WinPostMsg(0, WM_QUIT, 0, 0);
    WinPostMsg(a, WM_USER + 1, 0, 0);
    // Counts only the rounds in which a message was dispatched: WM_USER makes it 1, then WM_QUIT
    // ends the loop before the increment. WM_USER + 1 stands behind WM_QUIT, so it is neither
    // counted nor recorded.
    int dispatched = 0;
    while (GetAndDispatch(hab)) ++dispatched;
    EXPECT_EQ(dispatched, 1);
    static const std::vector<Expect> want = {{"a", WM_USER, kPosted}};
    EXPECT_SEQUENCE(want);
}

}  // namespace

namespace {

// ---- A chain of three subclass procedures ---------------------------------
std::vector<std::string> g_chain;
// Each holds the procedure that its Sub function replaced, and is called without a null check. All
// three must therefore be filled from WinSubclassWindow before a message reaches the subclassed
// window.
PFNWP g_prevA, g_prevB, g_prevC;
MRESULT EXPENTRY SubA(HWND h, ULONG m, MPARAM a, MPARAM b) {
    g_chain.push_back("A");
    return g_prevA(h, m, a, b);
}
MRESULT EXPENTRY SubB(HWND h, ULONG m, MPARAM a, MPARAM b) {
    g_chain.push_back("B");
    // B answers WM_USER+9 itself: the chain below it never sees it.
    if (m == WM_USER + 9) return MRFROMLONG(99);
    return g_prevB(h, m, a, b);
}
// Unlike SubA and SubB, this one does work after the call down: it needs the result from below
// before it can add one to it for WM_USER + 8.
MRESULT EXPENTRY SubC(HWND h, ULONG m, MPARAM a, MPARAM b) {
    g_chain.push_back("C");
    MRESULT r = g_prevC(h, m, a, b);
    return m == WM_USER + 8 ? MRFROMLONG(LONGFROMMR(r) + 1) : r;
}

TEST_F(Messages, SubclassChainOfThreeRunsNewestFirst) {
    HWND a = Make("a", HWND_DESKTOP, 0, 0, 10, 10, 0);
    // Installing C, then B, then A makes A the outermost, so a message runs A, B, C and then
    // RecordingProc. Each return value must be the procedure installed just before.
    g_prevC = WinSubclassWindow(a, SubC);
    EXPECT_EQ(g_prevC, RecordingProc);
    g_prevB = WinSubclassWindow(a, SubB);
    EXPECT_EQ(g_prevB, SubC);
    g_prevA = WinSubclassWindow(a, SubA);
    EXPECT_EQ(g_prevA, SubB);
    EXPECT_EQ((PFNWP)WinQueryWindowPtr(a, QWP_PFNWP), SubA);

    struct Case {
        ULONG msg;
        std::vector<std::string> chain;
        ULONG result;
        bool reachesWindow;
    };
    const Case cases[] = {
        {WM_USER + 8, {"A", "B", "C"}, 1, true},  // C adds one to the default result 0
        {WM_USER + 9, {"A", "B"}, 99, false},  // B ends the chain
        {WM_USER + 10, {"A", "B", "C"}, 0, true},
    };
    for (const auto& c : cases) {
        g_chain.clear();
        Clear();
        MRESULT r = WinSendMsg(a, c.msg, 0, 0);
        EXPECT_EQ(g_chain, c.chain) << MsgName(c.msg);
        EXPECT_EQ(LONGFROMMR(r), c.result) << MsgName(c.msg);
        // RecordingProc sits at the bottom of the chain, so a record exists only if every subclass
        // procedure passed the message on. For WM_USER + 9 SubB returns 99 itself, which leaves no
        // record.
        EXPECT_EQ(Records().size(), c.reachesWindow ? 1u : 0u) << MsgName(c.msg);
    }
    // Posted messages go through the same chain.
    g_chain.clear();
    WinPostMsg(a, WM_USER + 10, 0, 0);
    Pump(hab);
    EXPECT_EQ(g_chain, (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(WinSubclassWindow(0x7777, SubA), nullptr);
}

// ---- WM_DESTROY ------------------------------------------------------------
std::vector<std::string> g_aliveAtParentDestroy;
HWND g_watchChild = 0;
// Looks at the watched window before passing WM_DESTROY on, so the entry tells whether that window
// still existed when its ancestor was being told. g_watchChild must be set before the destruction
// starts.
MRESULT EXPENTRY WatchDestroy(HWND h, ULONG m, MPARAM a, MPARAM b) {
    if (m == WM_DESTROY) g_aliveAtParentDestroy.push_back(WinIsWindow(0, g_watchChild) ? "child alive" : "child gone");
    return RecordingProc(h, m, a, b);
}

TEST_F(Messages, DestroyGoesToTheWindowThenItsChildrenThenOwnedWindows) {
    HWND top = Make("top", HWND_DESKTOP, 0, 0, 100, 100);
    HWND c1 = Make("c1", top, 0, 0, 10, 10);
    HWND c2 = Make("c2", top, 20, 0, 10, 10);
    HWND g1 = Make("g1", c1, 0, 0, 5, 5);
    // A child of the desktop, tied to top only by ownership, so its destruction shows that owned
    // windows go too. The window made next has no such tie and has to survive.
    HWND owned = Make("owned", HWND_DESKTOP, 0, 0, 10, 10, WS_VISIBLE, top);
    HWND other = Make("other", HWND_DESKTOP, 0, 0, 10, 10);
    g_watchChild = g1;
    g_aliveAtParentDestroy.clear();
    WinSubclassWindow(top, WatchDestroy);
    RecordOnly({WM_DESTROY});
    Clear();
    EXPECT_TRUE(WinDestroyWindow(top));
    // c2 was created last and is on top of the z-order, so it comes first.
    static const std::vector<Expect> want = {
        {"top", WM_DESTROY, kSent}, {"c2", WM_DESTROY, kSent},    {"c1", WM_DESTROY, kSent},
        {"g1", WM_DESTROY, kSent},  {"owned", WM_DESTROY, kSent},
    };
    EXPECT_SEQUENCE(want);
    // Exactly one entry is expected, so this also checks that top got WM_DESTROY only once. The
    // watched window is the grandchild g1, the deepest one in the tree.
    EXPECT_EQ(g_aliveAtParentDestroy, std::vector<std::string>{"child alive"});
    for (HWND h : {top, c1, c2, g1, owned}) EXPECT_FALSE(WinIsWindow(hab, h));
    EXPECT_TRUE(WinIsWindow(hab, other));
    // A stale handle is refused, also when its slot is used again.
    HWND again = Make("again", HWND_DESKTOP, 0, 0, 1, 1);
    EXPECT_TRUE(WinIsWindow(hab, again));
    EXPECT_FALSE(WinIsWindow(hab, top));
    EXPECT_FALSE(WinDestroyWindow(top));
    EXPECT_FALSE(WinDestroyWindow(HWND_DESKTOP));
    EXPECT_FALSE(WinDestroyWindow(HWND_OBJECT));
}

TEST_F(Messages, WmCloseDefaultPostsQuitAlsoForAChild) {
    HWND top = Make("top", HWND_DESKTOP, 0, 0, 100, 100);
    HWND child = Make("child", top, 0, 0, 10, 10);
    WinSendMsg(child, WM_CLOSE, 0, 0);
    QMSG q;
    ASSERT_TRUE(WinPeekMsg(hab, &q, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(q.msg, ULONG(WM_QUIT));
    // Looks for WM_QUIT alone by using it as both ends of the filter range, to make sure that one
    // WM_CLOSE posted only one.
    EXPECT_FALSE(WinPeekMsg(hab, &q, 0, WM_QUIT, WM_QUIT, PM_NOREMOVE));
}

TEST_F(Messages, PeekWithoutRemoveLeavesTheMessageAndFiltersApply) {
    HWND a = Make("a", HWND_DESKTOP, 0, 0, 10, 10, 0);
    HWND b = Make("b", HWND_DESKTOP, 0, 0, 10, 10, 0);
    WinPostMsg(a, WM_USER + 1, 0, 0);
    WinPostMsg(b, WM_USER + 2, 0, 0);
    QMSG q;
    // The window filter skips a's message at the head of the queue. Because of PM_NOREMOVE, b's
    // message must still be there for the next call, which finds it by its number range and
    // removes it.
    ASSERT_TRUE(WinPeekMsg(hab, &q, b, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(q.msg, ULONG(WM_USER + 2));
    ASSERT_TRUE(WinPeekMsg(hab, &q, 0, WM_USER + 2, WM_USER + 5, PM_REMOVE));
    EXPECT_EQ(q.hwnd, b);
    ASSERT_TRUE(WinPeekMsg(hab, &q, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(q.msg, ULONG(WM_USER + 1));
    EXPECT_FALSE(WinPeekMsg(hab, &q, 0, 0, 0, PM_REMOVE));
}

// ---- Timers ------------------------------------------------------------------
std::vector<std::pair<ULONG, unsigned long>> g_ticks;
// Logs the timer id from the low half of mp1 together with the virtual time, so a test can compare
// both the order and the moment of the ticks.
MRESULT EXPENTRY TickProc(HWND h, ULONG m, MPARAM a, MPARAM b) {
    if (m == WM_TIMER) g_ticks.push_back({SHORT1FROMMP(a), pm::test::Now()});
    return WinDefWindowProc(h, m, a, b);
}

TEST_F(Messages, TimersTickThroughTheQueueUnderTheVirtualClock) {
    WinRegisterClass(hab, "Tick", TickProc, 0, 0);
    HWND a = WinCreateWindow(HWND_DESKTOP, "Tick", "", 0, 0, 0, 1, 1, 0, HWND_TOP, 0, nullptr, nullptr);
    g_ticks.clear();
    unsigned long t0 = pm::test::Now();
    EXPECT_EQ(WinStartTimer(hab, a, 7, 200), 7u);
    EXPECT_EQ(WinStartTimer(hab, a, 8, 300), 8u);
    std::string err;
    ASSERT_EQ(pm::test::RunScript(hab, "wait 600\n", &err), 0) << err;
    // The 200 ms timer is due at 200, 400 and 600, the 300 ms timer at 300 and 600. Both fall due
    // at 600, where timer 7 is expected first.
    const std::vector<std::pair<ULONG, unsigned long>> want = {
        {7, t0 + 200}, {8, t0 + 300}, {7, t0 + 400}, {7, t0 + 600}, {8, t0 + 600}};
    EXPECT_EQ(g_ticks, want);
    EXPECT_EQ(pm::test::Now(), t0 + 600);

    // Five ticks of a 200 ms timer in a second; a stopped timer is silent.
    g_ticks.clear();
    EXPECT_TRUE(WinStopTimer(hab, a, 8));
    EXPECT_FALSE(WinStopTimer(hab, a, 8));
    ASSERT_EQ(pm::test::RunScript(hab, "wait 1000\n", &err), 0) << err;
    // The clock stands at t0 + 600 here, so timer 7 ticks at t0 + 800, 1000, 1200, 1400 and 1600;
    // the tick at the very end of the wait counts.
    EXPECT_EQ(g_ticks.size(), 5u);
    for (const auto& t : g_ticks) EXPECT_EQ(t.first, 7u);

    // A timer of a destroyed window is gone with it.
    WinDestroyWindow(a);
    g_ticks.clear();
    ASSERT_EQ(pm::test::RunScript(hab, "wait 1000\n", &err), 0) << err;
    EXPECT_TRUE(g_ticks.empty());
    EXPECT_EQ(WinStartTimer(hab, a, 7, 200), 0u);
}

}  // namespace

namespace {

// Has no stopping case for WM_USER: the nesting ends only when WinSendMsg refuses to go deeper.
// Every level adds one to the result from below, so the outermost result grows with the depth
// reached.
MRESULT EXPENTRY Echo(HWND h, ULONG m, MPARAM a, MPARAM b) {
    if (m == WM_USER) return MRFROMLONG(LONGFROMMR(WinSendMsg(h, m, a, b)) + 1);
    return WinDefWindowProc(h, m, a, b);
}

TEST_F(Messages, EndlessSendsAreCutOffInsteadOfOverflowingTheStack) {
    WinRegisterClass(hab, "Echo", Echo, 0, 0);
    HWND h = WinCreateWindow(HWND_OBJECT, "Echo", "", 0, 0, 0, 0, 0, 0, HWND_TOP, 0, nullptr, nullptr);
    ULONG depth = LONGFROMMR(WinSendMsg(h, WM_USER, 0, 0));
    // The bounds are wide on purpose of not fixing the exact limit: nesting beyond 100 levels must
    // work, and it must stop well before 100000.
    EXPECT_GT(depth, 100u);
    EXPECT_LT(depth, 100000u);
    EXPECT_TRUE(WinIsWindow(hab, h));  // and the window system goes on working
    // The same depth a second time shows that the nesting count is back where it started once the
    // sends have unwound; a level left counted would make this run shorter.
    EXPECT_EQ(LONGFROMMR(WinSendMsg(h, WM_USER, 0, 0)), depth);
}

}  // namespace
