// The PM session, recorder and test frame shared by the frame tests.
#include "harness.h"

#include "testing.h"

namespace frametest {

HAB g_hab = NULLHANDLE;
bool g_fMenuHidden = false;
SWP g_swpAtMinMax{};
SWP g_swpMinMaxNew{};

namespace {

PFNWP g_pfnFrame = nullptr;
TestFrame* g_current = nullptr;

bool Recorded(ULONG msg) {
    switch (msg) {
        case WM_COMMAND:
        case WM_SYSCOMMAND:
        case WM_INITMENU:
        case WM_MENUEND:
        case WM_MINMAXFRAME:
        case WM_CLOSE:
        case WM_HELP:
        case WM_SETFOCUS: return true;
        default: return msg >= WM_USER;
    }
}

MRESULT EXPENTRY ClientProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (Recorded(msg)) seq::Note(hwnd, msg, mp1, mp2);
    if (msg == WM_MINMAXFRAME) {
        // The new position; and where the frame still is at this moment.
        PSWP pswp = (PSWP)PVOIDFROMMP(mp1);
        WinQueryWindowPos(WinQueryWindow(hwnd, QW_PARENT), &g_swpAtMinMax);
        if (pswp) g_swpMinMaxNew = *pswp;
    }
    if (msg == WM_PAINT) {
        RECTL r;
        HPS hps = WinBeginPaint(hwnd, NULLHANDLE, &r);
        WinQueryWindowRect(hwnd, &r);
        WinFillRect(hps, &r, CLR_WHITE);
        WinEndPaint(hps);
        return 0;
    }
    return seq::DefWindowProc(hwnd, msg, mp1, mp2);
}

// The layout of an application with a toolbar: the toolbar (loaded last)
// is the frame's menu window; the menu bar goes into one extra record
// below it, sized by the menu bar itself for the toolbar's width.
MRESULT FormatFrame(HWND hwnd, MPARAM mp1, MPARAM mp2) {
    PSWP aswp = (PSWP)PVOIDFROMMP(mp1);
    USHORT n = SHORT1FROMMR(g_pfnFrame(hwnd, WM_FORMATFRAME, mp1, mp2));
    TestFrame* tf = g_current;
    if (!tf || !tf->hwndToolbar) return MRFROMSHORT(n);
    PSWP t = nullptr, c = nullptr;
    for (USHORT i = 0; i < n; i++) {
        if (!t && aswp[i].hwnd == tf->hwndToolbar) t = &aswp[i];
        if (!c && aswp[i].hwnd == tf->hwndClient) c = &aswp[i];
    }
    if (!t || !c) return MRFROMSHORT(n);
    // Hidden case: the client takes over the toolbar's height, and the menu record later copies
    // these hide flags from t. A client 200 high under a toolbar of 40 becomes 240, and nothing is
    // taken off for the bar.
    if (g_fMenuHidden) {
        t->fl = SWP_HIDE | SWP_ZORDER;
        t->hwndInsertBehind = tf->hwndToolbar;
        c->cy += t->cy;
    }
    PSWP m = &aswp[n];
    // Only the size is asked for here: the bar gets the toolbar's width and puts its own height
    // into cy. That height must be known before y and the client's height are worked out.
    m->fl = SWP_SIZE;
    m->cx = t->cx;
    m->cy = t->cy;
    m->hwndInsertBehind = HWND_TOP;
    m->hwnd = tf->hwndMenu;
    WinSendMsg(tf->hwndMenu, WM_ADJUSTWINDOWPOS, MPFROMP(m), MPVOID);
    m->x = t->x;
    m->y = t->y - m->cy;
    m->fl = t->fl;
    if (!g_fMenuHidden) c->cy -= m->cy;
    WinSendMsg(tf->hwndMenu, WM_ADJUSTWINDOWPOS, MPFROMP(m), MPVOID);
    return MRFROMSHORT(n + 1);
}

MRESULT EXPENTRY FrameSubclass(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (Recorded(msg)) seq::Note(hwnd, msg, mp1, mp2);
    switch (msg) {
        case WM_QUERYFRAMECTLCOUNT:
            // Same condition as in FormatFrame, so a slot is added just when a record may be
            // appended to it.
            if (g_current && g_current->hwndToolbar)
                return MRFROMSHORT(SHORT1FROMMR(g_pfnFrame(hwnd, msg, mp1, mp2)) + 1);
            break;
        // FormatFrame calls the frame's procedure itself, so this must return; going on to
        // CallDefault would lay the frame out twice.
        case WM_FORMATFRAME: return FormatFrame(hwnd, mp1, mp2);
        default: break;
    }
    return seq::CallDefault(g_pfnFrame, hwnd, msg, mp1, mp2);
}

class Session : public ::testing::Environment {
public:
    void SetUp() override {
        g_hab = WinInitialize(0);
        ASSERT_NE(g_hab, NULLHANDLE);
        ASSERT_NE(WinCreateMsgQueue(g_hab, 0), NULLHANDLE);
        ASSERT_TRUE(WinRegisterClass(g_hab, "FrameTestClient", ClientProc, CS_SIZEREDRAW, 0));
        seq::Start(g_hab);
    }
};

// Runs during static initialisation, so the session is registered before RUN_ALL_TESTS; GoogleTest
// then owns the object and calls SetUp ahead of the tests.
const auto* g_session = ::testing::AddGlobalTestEnvironment(new Session);

}  // namespace

namespace {
// The subclass reads this record through g_current; tests get a copy, so clearing theirs does not
// touch it.
TestFrame g_tf;
}

TestFrame CreateShownOnly(ULONG fcf) {
    TestFrame& tf = g_tf;
    tf = TestFrame{};
    // Set before the window is created, with all handles null, so that messages during creation
    // and menu loading find no toolbar and get the plain layout.
    g_current = &tf;
    g_fMenuHidden = false;
    ULONG fl = fcf | FCF_SHELLPOSITION;
    tf.hwndFrame = WinCreateStdWindow(HWND_DESKTOP, 0, &fl, "FrameTestClient", "Probe", 0, 0, 20, &tf.hwndClient);
    if (!tf.hwndFrame) return tf;
    g_pfnFrame = WinSubclassWindow(tf.hwndFrame, FrameSubclass);
    seq::Name(tf.hwndFrame, "frame");
    seq::Name(tf.hwndClient, "client");
    tf.hwndMenu = WinLoadMenu(tf.hwndFrame, 0, 1000);
    tf.hwndToolbar = WinLoadMenu(tf.hwndFrame, 0, 2000);
    WinShowWindow(tf.hwndFrame, TRUE);
    pm::test::RunUntilIdle(g_hab);
    // The creation messages are drained first, then dropped, so a test's record starts with its
    // own actions.
    Log().clear();
    return tf;
}

TestFrame CreateTestFrame(ULONG fcf, bool fMenus, LONG x, LONG y, LONG cx, LONG cy) {
    TestFrame& tf = g_tf;
    tf = TestFrame{};
    g_current = &tf;
    g_fMenuHidden = false;
    ULONG fl = fcf;
    tf.hwndFrame = WinCreateStdWindow(HWND_DESKTOP, 0, &fl, "FrameTestClient", "Probe", 0, 0, 20, &tf.hwndClient);
    if (!tf.hwndFrame) return tf;
    g_pfnFrame = WinSubclassWindow(tf.hwndFrame, FrameSubclass);
    seq::Name(tf.hwndFrame, "frame");
    seq::Name(tf.hwndClient, "client");
    if (fMenus) {
        tf.hwndMenu = WinLoadMenu(tf.hwndFrame, 0, 1000);
        tf.hwndToolbar = WinLoadMenu(tf.hwndFrame, 0, 2000);
    }
    // Sizing comes after the menus are loaded and g_tf holds their handles, so this layout already
    // includes the extra menu record when fMenus is set.
    WinSetWindowPos(tf.hwndFrame, HWND_TOP, x, y, cx, cy, SWP_MOVE | SWP_SIZE | SWP_SHOW | SWP_ACTIVATE | SWP_ZORDER);
    pm::test::RunUntilIdle(g_hab);
    Log().clear();
    return tf;
}

void DestroyTestFrame(TestFrame& tf) {
    if (tf.hwndFrame) WinDestroyWindow(tf.hwndFrame);
    tf = TestFrame{};
    g_current = nullptr;
    pm::test::RunUntilIdle(g_hab);
    // Drop a WM_QUIT a test left behind.
    QMSG q;
    // WM_QUIT as both filter limits removes that message alone; one left over would stay in the
    // queue that the next test shares.
    while (WinPeekMsg(g_hab, &q, NULLHANDLE, WM_QUIT, WM_QUIT, PM_REMOVE)) {}
}

SWP ScreenPos(HWND hwnd) {
    SWP swp{};
    WinQueryWindowPos(hwnd, &swp);
    POINTL pt{swp.x, swp.y};
    HWND hwndParent = WinQueryWindow(hwnd, QW_PARENT);
    // A top-level window's position is already in screen coordinates. For a child the window's own
    // origin is mapped: at 4,4 in a frame at 100,100 it gives 104,104.
    if (hwndParent && hwndParent != HWND_DESKTOP) {
        pt = POINTL{0, 0};
        WinMapWindowPoints(hwnd, HWND_DESKTOP, &pt, 1);
    }
    swp.x = pt.x;
    swp.y = pt.y;
    return swp;
}

void RunSteps(const std::string& steps) {
    std::string error;
    int rc = pm::test::RunScript(g_hab, steps, &error);
    // EXPECT rather than ASSERT: a failed script marks the test as failed, but the caller goes on.
    EXPECT_EQ(rc, 0) << error;
}

}  // namespace frametest
