// Frame windows: the standard layout and a subclass that adds a record,
// frame controls parked under the object window and brought back,
// minimise/maximise/restore with the restore words, moving and sizing by
// the mouse, the system commands, WM_CLOSE, messages passed to the client,
// the task list and the title bar.
#include <cstring>
#include <string>
#include <vector>

#include "gpi.h"
#include "harness.h"
#include "testing.h"

using namespace frametest;

namespace {

// The flags of the fixture's frame. Several tests lean on single ones: FCF_ACCELTABLE for the key
// commands, FCF_TASKLIST for the task list entry, FCF_ICON for the picture of the minimised frame.
const ULONG kStd = FCF_TITLEBAR | FCF_SYSMENU | FCF_SIZEBORDER | FCF_MINBUTTON | FCF_MAXBUTTON | FCF_TASKLIST |
                   FCF_ICON | FCF_ACCELTABLE;

LONG Sys(LONG sv) { return WinQuerySysValue(HWND_DESKTOP, sv); }

// The position is relative to the parent: frame coordinates for a control, screen coordinates for
// a frame on the desktop. Mouse steps on a control therefore use ScreenPos instead. The record
// starts zeroed, so a failed query doesn't leave random values.
SWP Pos(HWND hwnd) {
    SWP swp{};
    WinQueryWindowPos(hwnd, &swp);
    return swp;
}

// The origin is bottom left, so this is the first row above the window. Two windows are stacked
// without a gap when the Top of the lower one equals the y of the upper one.
LONG Top(const SWP& s) { return s.y + s.cy; }

// Gives each test a new frame built with kStd and destroys it afterwards, so size, state and title
// changes needn't be undone by the test.
class FrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        tf = CreateTestFrame(kStd, true);
        // A fatal failure in SetUp makes the framework skip the test body, so the bodies can use
        // tf without checking it.
        ASSERT_NE(tf.hwndFrame, NULLHANDLE);
    }
    void TearDown() override { DestroyTestFrame(tf); }
    // Searches the frame's children. A control moved to another parent is no longer found, so its
    // handle must be fetched beforehand.
    HWND Ctl(ULONG id) { return WinWindowFromID(tf.hwndFrame, id); }
    TestFrame tf;
};

}  // namespace

TEST_F(FrameTest, CreatesTheControlsTheFlagsAskFor) {
    struct {
        ULONG id;
        PCSZ cls;
    } ctls[] = {{FID_TITLEBAR, WC_TITLEBAR}, {FID_SYSMENU, WC_MENU}, {FID_MINMAX, WC_MENU}, {FID_CLIENT, nullptr}};
    for (auto& c : ctls) {
        SCOPED_TRACE(c.id);
        HWND h = Ctl(c.id);
        ASSERT_NE(h, NULLHANDLE);
        EXPECT_TRUE(WinIsWindowVisible(h));
    }
    // One item for FCF_MINBUTTON and one for FCF_MAXBUTTON.
    EXPECT_EQ(SHORT1FROMMR(WinSendMsg(Ctl(FID_MINMAX), MM_QUERYITEMCOUNT, MPVOID, MPVOID)), 2);
    // A second frame with the title bar flag alone shows the reverse: controls that were not asked
    // for don't exist.
    ULONG fl = FCF_TITLEBAR;
    HWND hwndClient = NULLHANDLE;
    HWND hwnd = WinCreateStdWindow(HWND_DESKTOP, 0, &fl, "FrameTestClient", "Nur Titel", 0, 0, 20, &hwndClient);
    ASSERT_NE(hwnd, NULLHANDLE);
    EXPECT_NE(WinWindowFromID(hwnd, FID_TITLEBAR), NULLHANDLE);
    for (ULONG id : {FID_SYSMENU, FID_MINMAX, FID_MENU}) EXPECT_EQ(WinWindowFromID(hwnd, id), NULLHANDLE) << id;
    EXPECT_EQ(WinWindowFromID(hwnd, FID_CLIENT), hwndClient);
    EXPECT_EQ(WinQueryAccelTable(g_hab, hwnd), NULLHANDLE) << "no FCF_ACCELTABLE";
    WinDestroyWindow(hwnd);
}

// Walks down the frame from its top border, each window's Top meeting the y of the one above. With
// a border of 4 in a frame 300 high, the title bar would have to end at 296.
TEST_F(FrameTest, LayoutStacksTitleToolbarMenuBarAndClient) {
    SWP f = Pos(tf.hwndFrame), title = Pos(Ctl(FID_TITLEBAR)), sys = Pos(Ctl(FID_SYSMENU)), mm = Pos(Ctl(FID_MINMAX));
    SWP tb = Pos(tf.hwndToolbar), menu = Pos(tf.hwndMenu), client = Pos(tf.hwndClient);
    LONG b = Sys(SV_CXSIZEBORDER);
    EXPECT_EQ(Top(title), f.cy - b);
    EXPECT_EQ(title.cy, Sys(SV_CYTITLEBAR));
    EXPECT_EQ(sys.x, b);
    EXPECT_EQ(sys.x + sys.cx, title.x) << "system menu left of the title";
    EXPECT_EQ(title.x + title.cx, mm.x) << "buttons right of the title";
    EXPECT_EQ(mm.x + mm.cx, f.cx - b);
    EXPECT_EQ(Top(tb), title.y) << "toolbar under the title bar";
    EXPECT_GE(tb.cy, 32) << "room for the 32-pixel bitmaps";
    EXPECT_EQ(Top(menu), tb.y) << "menu bar directly under the toolbar";
    EXPECT_EQ(menu.cx, tb.cx);
    EXPECT_EQ(Top(client), menu.y) << "client under the menu bar";
    EXPECT_EQ(client.y, b);
    EXPECT_EQ(client.x, b);
    EXPECT_EQ(client.cx, f.cx - 2 * b);
}

TEST(FrameShow, ShowingLaysOutWithMenusLoadedWhileHidden) {
    // The subclass learns the toolbar's handle only after its WinLoadMenu
    // returned; showing the frame lays it out with the toolbar known.
    TestFrame tf = CreateShownOnly(FCF_TITLEBAR | FCF_SIZEBORDER);
    ASSERT_NE(tf.hwndFrame, NULLHANDLE);
    SWP tb = Pos(tf.hwndToolbar), menu = Pos(tf.hwndMenu), client = Pos(tf.hwndClient);
    EXPECT_EQ(Top(menu), tb.y);
    EXPECT_EQ(Top(client), menu.y);
    EXPECT_EQ(WinQueryActiveWindow(HWND_DESKTOP), tf.hwndFrame) << "the first frame shown becomes active";
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), tf.hwndClient);
    DestroyTestFrame(tf);
}

TEST_F(FrameTest, ControlCountAndRecords) {
    // Title bar, system menu, buttons, toolbar, client; the subclass adds one.
    EXPECT_EQ(SHORT1FROMMR(WinSendMsg(tf.hwndFrame, WM_QUERYFRAMECTLCOUNT, MPVOID, MPVOID)), 6);
    // WM_FORMATFRAME gets no array size and writes one record per control, so the array must be as
    // long as the count just answered.
    std::vector<SWP> aswp(6);
    RECTL rcl{};
    USHORT n = SHORT1FROMMR(WinSendMsg(tf.hwndFrame, WM_FORMATFRAME, MPFROMP(aswp.data()), MPFROMP(&rcl)));
    ASSERT_EQ(n, 6);
    // The order of the records is left open; what matters is that each window appears exactly
    // once, with size, move and show all requested.
    std::vector<HWND> want = {Ctl(FID_TITLEBAR), Ctl(FID_SYSMENU), Ctl(FID_MINMAX),
                              tf.hwndToolbar,    tf.hwndMenu,      tf.hwndClient};
    for (HWND h : want) {
        SCOPED_TRACE(h);
        int found = 0;
        for (const SWP& s : aswp)
            if (s.hwnd == h) {
                found++;
                EXPECT_EQ(s.fl & (SWP_SIZE | SWP_MOVE | SWP_SHOW), ULONG(SWP_SIZE | SWP_MOVE | SWP_SHOW));
            }
        EXPECT_EQ(found, 1);
    }
    SWP client = Pos(tf.hwndClient);
    // The client rectangle handed back is the standard one (before the
    // subclass gave the menu bar its strip).
    EXPECT_EQ(rcl.xLeft, client.x);
    EXPECT_EQ(rcl.yBottom, client.y);
}

TEST_F(FrameTest, FrameRectangleAndClientRectangleConvert) {
    TestFrame plain = tf;  // the frame with its menus; the calculation uses the standard layout
    SWP f = Pos(plain.hwndFrame);
    // RECTL holds edges rather than sizes, hence the sums for right and top.
    RECTL rcl{f.x, f.y, f.x + f.cx, f.y + f.cy};
    // TRUE turns a frame rectangle into the client rectangle inside it; FALSE below goes the other
    // way. The same rcl is fed back in, so the second half checks that the two calculations are
    // inverse to each other.
    ASSERT_TRUE(WinCalcFrameRect(plain.hwndFrame, &rcl, TRUE));
    LONG b = Sys(SV_CXSIZEBORDER);
    EXPECT_EQ(rcl.xLeft, f.x + b);
    EXPECT_EQ(rcl.yBottom, f.y + b);
    EXPECT_EQ(rcl.xRight, f.x + f.cx - b);
    EXPECT_LT(rcl.yTop, f.y + f.cy - b - Sys(SV_CYTITLEBAR)) << "below title bar and menu window";
    ASSERT_TRUE(WinCalcFrameRect(plain.hwndFrame, &rcl, FALSE));
    EXPECT_EQ(rcl.xLeft, f.x);
    EXPECT_EQ(rcl.yBottom, f.y);
    EXPECT_EQ(rcl.xRight, f.x + f.cx);
    EXPECT_EQ(rcl.yTop, f.y + f.cy) << "and back again";
    EXPECT_FALSE(WinCalcFrameRect(plain.hwndFrame, nullptr, TRUE));
}

// Title bar, system menu and buttons are moved under HWND_OBJECT and later returned. The positions
// and the screen picture taken at the start are the yardstick for the state after the return.
TEST_F(FrameTest, ParkedControlsLeaveTheLayoutAndComeBack) {
    SWP tb0 = Pos(tf.hwndToolbar), client0 = Pos(tf.hwndClient);
    // Held as its own value, because it is compared with the screen again after two repaints.
    pm::Surface before = pm::test::Screen();
    SWP title = ScreenPos(Ctl(FID_TITLEBAR));
    LONG xProbe = title.x + 3, yProbe = title.y + title.cy / 2;  // left of the centred text
    EXPECT_EQ(before.Get(xProbe, yProbe), pm::gpi::ColorToRgb(SYSCLR_ACTIVETITLE)) << "title bar of the active frame";
    // Fetched while the controls are still children of the frame; Ctl could not find them once
    // they are parked.
    HWND parked[3] = {Ctl(FID_TITLEBAR), Ctl(FID_SYSMENU), Ctl(FID_MINMAX)};
    for (HWND h : parked) ASSERT_TRUE(WinSetParent(h, HWND_OBJECT, TRUE));
    // Changing the parent alone is not enough here: the frame is told with WM_UPDATEFRAME to lay
    // itself out again, both after parking and after the return. Of the 6 controls 3 remain.
    WinSendMsg(tf.hwndFrame, WM_UPDATEFRAME, MPVOID, MPVOID);
    EXPECT_EQ(SHORT1FROMMR(WinSendMsg(tf.hwndFrame, WM_QUERYFRAMECTLCOUNT, MPVOID, MPVOID)), 3);
    SWP f = Pos(tf.hwndFrame), tb = Pos(tf.hwndToolbar);
    EXPECT_EQ(Top(tb), f.cy - Sys(SV_CXSIZEBORDER)) << "the toolbar moves up to the top";
    const pm::Surface& after = pm::test::Screen();
    EXPECT_NE(after.Get(xProbe, yProbe), pm::gpi::ColorToRgb(SYSCLR_ACTIVETITLE));
    EXPECT_TRUE(WinIsWindow(g_hab, parked[0])) << "parked, not destroyed";
    // The title bar is not a child of the frame at this moment, so it has to pick up the new text
    // when it comes back.
    WinSetWindowText(tf.hwndFrame, "Probe  datei.txt");  // a file loaded meanwhile
    for (HWND h : parked) ASSERT_TRUE(WinSetParent(h, tf.hwndFrame, TRUE));
    WinSendMsg(tf.hwndFrame, WM_UPDATEFRAME, MPVOID, MPVOID);
    SWP tb1 = Pos(tf.hwndToolbar), client1 = Pos(tf.hwndClient);
    EXPECT_EQ(tb1.y, tb0.y);
    EXPECT_EQ(client1.cy, client0.cy);
    EXPECT_EQ(pm::test::Screen().Get(xProbe, yProbe), before.Get(xProbe, yProbe));
    char buf[40] = {};
    WinQueryWindowText(parked[0], sizeof buf, buf);
    EXPECT_STREQ(buf, "Probe  datei.txt") << "the title bar comes back with the present title";
    // The stored text was checked above; the dump shows that it was also painted.
    EXPECT_NE(pm::test::Dump().find("drawn \"Probe  datei.txt\""), std::string::npos);
}

TEST_F(FrameTest, HiddenMenusGiveTheClientTheirRoom) {
    SWP tb = Pos(tf.hwndToolbar), title = Pos(Ctl(FID_TITLEBAR));
    // The flag takes effect at the next layout, which the change of size brings about. It is a
    // global and has to be cleared again before the test ends.
    g_fMenuHidden = true;
    WinSetWindowPos(tf.hwndFrame, NULLHANDLE, 0, 0, 520, 360, SWP_SIZE);
    EXPECT_FALSE(WinIsWindowVisible(tf.hwndToolbar));
    EXPECT_FALSE(WinIsWindowVisible(tf.hwndMenu));
    SWP client = Pos(tf.hwndClient);
    // The title bar is queried afresh, since it moved with the new frame height.
    EXPECT_EQ(Top(client), Pos(Ctl(FID_TITLEBAR)).y) << "up to the top edge of the toolbar's place";
    g_fMenuHidden = false;
    // Has to bring back the height the frame started with, because the title bar's y is compared
    // with the value taken at the beginning and depends on that height.
    WinSetWindowPos(tf.hwndFrame, NULLHANDLE, 0, 0, 500, 350, SWP_SIZE);
    EXPECT_TRUE(WinIsWindowVisible(tf.hwndToolbar));
    EXPECT_TRUE(WinIsWindowVisible(tf.hwndMenu));
    EXPECT_EQ(Pos(tf.hwndToolbar).cy, tb.cy);
    EXPECT_EQ(Pos(Ctl(FID_TITLEBAR)).y, title.y);
}

TEST_F(FrameTest, NarrowFrameWrapsTheMenuBar) {
    // Measured before narrowing, as the height of a single row.
    LONG cyOne = Pos(tf.hwndMenu).cy;
    WinSetWindowPos(tf.hwndFrame, NULLHANDLE, 0, 0, 150, 350, SWP_SIZE);
    SWP menu = Pos(tf.hwndMenu), client = Pos(tf.hwndClient);
    EXPECT_GT(menu.cy, cyOne);
    // The bar grows by whole rows: with a row of 20, heights of 40 or 60 pass and 50 fails.
    EXPECT_EQ(menu.cy % cyOne, 0);
    EXPECT_EQ(Top(client), menu.y);
}

// Runs the frame through a chain of states, including the direct changes between maximised and
// minimised. The restore words must keep the normal position throughout, so a change that starts
// from a maximised frame must not store the maximised position there.
TEST_F(FrameTest, MinimiseMaximiseRestore) {
    WinSetWindowPos(tf.hwndFrame, NULLHANDLE, 120, 90, 400, 300, SWP_MOVE | SWP_SIZE);
    const SWP normal = Pos(tf.hwndFrame);
    LONG cxScr = Sys(SV_CXSCREEN), cyScr = Sys(SV_CYSCREEN);
    struct Step {
        ULONG fl;
        USHORT stateFlag;  // announced in WM_MINMAXFRAME
        ULONG style;  // WS_MINIMIZED / WS_MAXIMIZED after
    } steps[] = {
        {SWP_MAXIMIZE, SWP_MAXIMIZE, WS_MAXIMIZED}, {SWP_RESTORE, SWP_RESTORE, 0},
        {SWP_MINIMIZE, SWP_MINIMIZE, WS_MINIMIZED}, {SWP_MAXIMIZE, SWP_MAXIMIZE, WS_MAXIMIZED},
        {SWP_MINIMIZE, SWP_MINIMIZE, WS_MINIMIZED}, {SWP_RESTORE, SWP_RESTORE, 0},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.fl);
        SWP before = Pos(tf.hwndFrame);
        // Keeps an announcement from the previous step from satisfying the check for this one.
        Log().clear();
        // The zeros are not a position: without SWP_MOVE and SWP_SIZE they are ignored and the
        // state flag decides.
        ASSERT_TRUE(WinSetWindowPos(tf.hwndFrame, NULLHANDLE, 0, 0, 0, 0, s.fl));
        EXPECT_SUBSEQUENCE({{"client", WM_MINMAXFRAME, kSent}});
        EXPECT_EQ(g_swpMinMaxNew.fl & (SWP_MINIMIZE | SWP_MAXIMIZE | SWP_RESTORE), s.stateFlag) << "the new state";
        // g_swpAtMinMax is compared with the old position and g_swpMinMaxNew with the final one,
        // so together they pin down that WM_MINMAXFRAME arrives before the frame changes and
        // already carries the outcome.
        EXPECT_EQ(g_swpAtMinMax.x, before.x) << "the client hears it before the change";
        EXPECT_EQ(g_swpAtMinMax.cx, before.cx);
        SWP now = Pos(tf.hwndFrame);
        EXPECT_EQ(now.x, g_swpMinMaxNew.x);
        EXPECT_EQ(now.cy, g_swpMinMaxNew.cy);
        EXPECT_EQ(WinQueryWindowULong(tf.hwndFrame, QWL_STYLE) & (WS_MINIMIZED | WS_MAXIMIZED), s.style);
        // Translates the style into the matching SWP flag; a restored frame has neither, so 0 is
        // expected.
        ULONG flState = s.style == WS_MINIMIZED ? SWP_MINIMIZE : s.style == WS_MAXIMIZED ? SWP_MAXIMIZE : 0;
        EXPECT_EQ(now.fl & (SWP_MINIMIZE | SWP_MAXIMIZE), flState) << "as a stored position reads it";
        struct {
            LONG word;
            LONG value;
        } words[] = {
            {QWS_XRESTORE, normal.x}, {QWS_YRESTORE, normal.y}, {QWS_CXRESTORE, normal.cx}, {QWS_CYRESTORE, normal.cy}};
        // The words are 16 bits wide. The cast to SHORT keeps the sign, so that 0xFFFC reads as -4
        // and not as 65532.
        for (auto& w : words) EXPECT_EQ(SHORT(WinQueryWindowUShort(tf.hwndFrame, w.word)), w.value) << w.word;
        if (s.style == WS_MAXIMIZED) {
            // Inequalities, because a maximised frame may hang its border over the screen edge: on
            // a 640 wide screen, x = -4 with cx = 648 ends at 644 and passes.
            EXPECT_LE(now.x, 0);
            EXPECT_GE(now.x + now.cx, cxScr);
            EXPECT_GE(now.y + now.cy, cyScr);
        } else if (s.style == WS_MINIMIZED) {
            EXPECT_LT(now.cx, normal.cx);
            EXPECT_FALSE(WinIsWindowVisible(Ctl(FID_CLIENT))) << "a minimised frame shows its icon only";
        } else {
            EXPECT_EQ(now.x, normal.x);
            EXPECT_EQ(now.y, normal.y);
            EXPECT_EQ(now.cx, normal.cx);
            EXPECT_EQ(now.cy, normal.cy);
            EXPECT_TRUE(WinIsWindowVisible(Ctl(FID_CLIENT)));
        }
    }
}

TEST_F(FrameTest, PositionGivenWithMaximiseBecomesTheRestorePosition) {
    // Position, size and maximise come in one call. The given rectangle goes to the restore words,
    // while the window itself appears maximised.
    ASSERT_TRUE(WinSetWindowPos(tf.hwndFrame, NULLHANDLE, 33, 44, 355, 266,
                                SWP_SIZE | SWP_MOVE | SWP_SHOW | SWP_ACTIVATE | SWP_MAXIMIZE));
    EXPECT_TRUE(WinQueryWindowULong(tf.hwndFrame, QWL_STYLE) & WS_MAXIMIZED);
    EXPECT_EQ(WinQueryWindowUShort(tf.hwndFrame, QWS_XRESTORE), 33);
    EXPECT_EQ(WinQueryWindowUShort(tf.hwndFrame, QWS_YRESTORE), 44);
    EXPECT_EQ(WinQueryWindowUShort(tf.hwndFrame, QWS_CXRESTORE), 355);
    EXPECT_EQ(WinQueryWindowUShort(tf.hwndFrame, QWS_CYRESTORE), 266);
    // Restoring through the system command shows that the stored words are really used: the frame
    // goes to x 33 and height 266, a place it has not been shown at before.
    WinSendMsg(tf.hwndFrame, WM_SYSCOMMAND, MPFROMSHORT(SC_RESTORE), MPFROM2SHORT(CMDSRC_OTHER, FALSE));
    SWP now = Pos(tf.hwndFrame);
    EXPECT_EQ(now.x, 33);
    EXPECT_EQ(now.cy, 266);
}

TEST_F(FrameTest, ButtonsAndTitleBarByMouse) {
    WinSetWindowPos(tf.hwndFrame, NULLHANDLE, 120, 90, 400, 300, SWP_MOVE | SWP_SIZE);
    // The step finds the button by its command id, so no coordinates are needed. Afterwards the
    // same is done with SC_RESTORE, which must bring back x = 120.
    RunSteps("click-item " + std::to_string(SC_MAXIMIZE) + "\n");
    EXPECT_TRUE(WinQueryWindowULong(tf.hwndFrame, QWL_STYLE) & WS_MAXIMIZED);
    RunSteps("click-item " + std::to_string(SC_RESTORE) + "\n");
    EXPECT_FALSE(WinQueryWindowULong(tf.hwndFrame, QWL_STYLE) & WS_MAXIMIZED);
    EXPECT_EQ(Pos(tf.hwndFrame).x, 120);
    // Dragging the title bar moves the frame by the distance dragged.
    SWP t = ScreenPos(Ctl(FID_TITLEBAR));
    // The middle of the title bar in screen coordinates. The drag goes 30 right and 20 down, and
    // as y grows upwards the frame ends at 120 + 30 = 150 and 90 - 20 = 70.
    LONG x = t.x + t.cx / 2, y = t.y + t.cy / 2;
    RunSteps("mouse down 1 " + std::to_string(x) + " " + std::to_string(y) + "\nmove " + std::to_string(x + 30) + " " +
             std::to_string(y - 20) + "\nmouse up 1 " + std::to_string(x + 30) + " " + std::to_string(y - 20) + "\n");
    SWP moved = Pos(tf.hwndFrame);
    EXPECT_EQ(moved.x, 150);
    EXPECT_EQ(moved.y, 70);
    EXPECT_EQ(moved.cx, 400);
    // Dragging the right border sizes it.
    LONG xb = moved.x + moved.cx - 1, yb = moved.y + moved.cy / 2;
    RunSteps("mouse down 1 " + std::to_string(xb) + " " + std::to_string(yb) + "\nmove " + std::to_string(xb + 50) +
             " " + std::to_string(yb) + "\nmouse up 1 " + std::to_string(xb + 50) + " " + std::to_string(yb) + "\n");
    SWP sized = Pos(tf.hwndFrame);
    EXPECT_EQ(sized.x, 150);
    EXPECT_EQ(sized.cx, 450);
    EXPECT_EQ(sized.cy, 300);
}

TEST_F(FrameTest, OwnedWindowsAreMinimisedAndRestoredWithTheirOwner) {
    // A modeless dialog owned by the client, a window owned by that dialog,
    // and a hidden owned window that the program shows itself later.
    HWND dlg = WinCreateWindow(HWND_DESKTOP, WC_FRAME, "Suchen", WS_VISIBLE | FS_DLGBORDER, 50, 50, 120, 80,
                               tf.hwndClient, HWND_TOP, 900, nullptr, nullptr);
    HWND box = WinCreateWindow(HWND_DESKTOP, WC_FRAME, "Frage", WS_VISIBLE | FS_DLGBORDER, 60, 60, 80, 40, dlg,
                               HWND_TOP, 901, nullptr, nullptr);
    HWND later = WinCreateWindow(HWND_DESKTOP, WC_FRAME, "Farben", FS_DLGBORDER, 70, 70, 80, 40, tf.hwndFrame, HWND_TOP,
                                 902, nullptr, nullptr);
    // The three windows form two levels of ownership: the box belongs to the dialog, which reaches
    // the frame through its client. Minimising must follow that chain down to the box.
    ASSERT_TRUE(dlg && box && later);
    // Maximising a minimised frame counts as bringing it back, so the owned windows must reappear
    // then as well as on a restore.
    struct Step {
        ULONG fl;  // for the owner
        bool fDlg, fBox;  // visible afterwards
    } steps[] = {
        {SWP_MINIMIZE, false, false}, {SWP_RESTORE, true, true},    {SWP_MINIMIZE, false, false},
        {SWP_MAXIMIZE, true, true},   {SWP_MINIMIZE, false, false}, {SWP_RESTORE, true, true},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.fl);
        ASSERT_TRUE(WinSetWindowPos(tf.hwndFrame, NULLHANDLE, 0, 0, 0, 0, s.fl));
        EXPECT_EQ(bool(WinIsWindowVisible(dlg)), s.fDlg);
        EXPECT_EQ(bool(WinIsWindowVisible(box)), s.fBox);
        EXPECT_FALSE(WinIsWindowVisible(later)) << "a window hidden before stays hidden";
        if (s.fDlg) {
            // Shown again above the owner: the box over the dialog over the frame.
            EXPECT_EQ(WinQueryWindow(box, QW_NEXT), dlg);
            EXPECT_EQ(WinQueryWindow(dlg, QW_NEXT), tf.hwndFrame);
        }
    }
    // A window the program hides while its owner is minimised stays hidden
    // when the owner comes back.
    ASSERT_TRUE(WinSetWindowPos(tf.hwndFrame, NULLHANDLE, 0, 0, 0, 0, SWP_MINIMIZE));
    // The box is already hidden along with its owner at this point. The call must still count as
    // the program's own wish and cancel the reappearance on restore.
    WinShowWindow(box, FALSE);
    ASSERT_TRUE(WinSetWindowPos(tf.hwndFrame, NULLHANDLE, 0, 0, 0, 0, SWP_RESTORE));
    EXPECT_TRUE(WinIsWindowVisible(dlg));
    EXPECT_FALSE(WinIsWindowVisible(box));
    WinDestroyWindow(box);
    WinDestroyWindow(later);
    WinDestroyWindow(dlg);
}

TEST_F(FrameTest, MinimisedIconRestoresOnDoubleClick) {
    WinSetWindowPos(tf.hwndFrame, NULLHANDLE, 120, 90, 400, 300, SWP_MOVE | SWP_SIZE);
    ASSERT_TRUE(WinSetWindowPos(tf.hwndFrame, NULLHANDLE, 0, 0, 0, 0, SWP_MINIMIZE));
    // Read after minimising, so x, y and size are those of the icon; its middle serves both for
    // the pixel check and for the double click.
    SWP icon = Pos(tf.hwndFrame);
    EXPECT_EQ(pm::test::Screen().Get(icon.x + icon.cx / 2, icon.y + icon.cy / 2), 0x00FF00u)
        << "the frame's icon (resource 20) stands for it";
    RunSteps("mouse dblclick 1 " + std::to_string(icon.x + icon.cx / 2) + " " + std::to_string(icon.y + icon.cy / 2) +
             "\n");
    SWP now = Pos(tf.hwndFrame);
    EXPECT_FALSE(WinQueryWindowULong(tf.hwndFrame, QWL_STYLE) & WS_MINIMIZED);
    EXPECT_EQ(now.x, 120);
    EXPECT_EQ(now.cx, 400);
}

// Minimises a and b, restores a, then minimises c, which must take the gap that a left rather than
// a new place after b.
TEST(FrameIcons, MinimisedFramesTakeFreePlacesAlongTheBottom) {
    ULONG fl = FCF_TITLEBAR | FCF_MINBUTTON;
    HWND a = WinCreateStdWindow(HWND_DESKTOP, WS_VISIBLE, &fl, nullptr, "A", 0, 0, 1, nullptr);
    HWND b = WinCreateStdWindow(HWND_DESKTOP, WS_VISIBLE, &fl, nullptr, "B", 0, 0, 1, nullptr);
    HWND c = WinCreateStdWindow(HWND_DESKTOP, WS_VISIBLE, &fl, nullptr, "C", 0, 0, 1, nullptr);
    // The three frames share one normal position, so different icon places cannot come from where
    // the frames stood.
    for (HWND h : {a, b, c}) WinSetWindowPos(h, NULLHANDLE, 200, 200, 300, 200, SWP_MOVE | SWP_SIZE);
    WinSetWindowPos(a, NULLHANDLE, 0, 0, 0, 0, SWP_MINIMIZE);
    WinSetWindowPos(b, NULLHANDLE, 0, 0, 0, 0, SWP_MINIMIZE);
    SWP pa = Pos(a), pb = Pos(b);
    EXPECT_EQ(pa.y, pb.y);
    // Side by side means that b starts at or beyond the right edge of a; a gap between them is
    // allowed.
    EXPECT_GE(pb.x, pa.x + pa.cx) << "side by side, not on top of each other";
    WinSetWindowPos(a, NULLHANDLE, 0, 0, 0, 0, SWP_RESTORE);
    WinSetWindowPos(c, NULLHANDLE, 0, 0, 0, 0, SWP_MINIMIZE);
    SWP pc = Pos(c);
    EXPECT_EQ(pc.x, pa.x) << "the place the restored frame left";
    EXPECT_EQ(pc.y, pa.y);
    for (HWND h : {a, b, c}) WinDestroyWindow(h);
}

TEST_F(FrameTest, PressOnTheMenuBarActivatesTheFrame) {
    ULONG fl = FCF_TITLEBAR;
    HWND hwndOther = WinCreateStdWindow(HWND_DESKTOP, 0, &fl, "FrameTestClient", "Andere", 0, 0, 1, nullptr);
    WinSetWindowPos(hwndOther, HWND_TOP, 700, 500, 200, 150,
                    SWP_MOVE | SWP_SIZE | SWP_SHOW | SWP_ACTIVATE | SWP_ZORDER);
    // Without this the later check would prove nothing, since the fixture's frame might have been
    // active all along.
    ASSERT_EQ(WinQueryActiveWindow(HWND_DESKTOP), hwndOther);
    // One click does two things: the press activates the frame, and the choice sends command 2002.
    // The focus must then end at the client and not stay with the menu window.
    RunSteps("click-item 2002\n");
    EXPECT_EQ(WinQueryActiveWindow(HWND_DESKTOP), tf.hwndFrame);
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), tf.hwndClient) << "back from the toolbar once its command is chosen";
    EXPECT_SUBSEQUENCE({{"frame", WM_COMMAND, kMp1Low | kMp2Low, 2002, CMDSRC_MENU}});
    WinDestroyWindow(hwndOther);
}

TEST_F(FrameTest, MoveAndSizeFromTheSystemMenuByKeys) {
    WinSetWindowPos(tf.hwndFrame, NULLHANDLE, 120, 90, 400, 300, SWP_MOVE | SWP_SIZE);
    const std::string sys = "click-item " + std::to_string(SC_SYSMENU) + "\n";
    // Each arrow key is a step of 8 pixels. Two times Right and one Up move by 16 and 8. In
    // sizing, Right moves the right border and Down the bottom one, so the width grows by 8, y
    // drops by 8 and the height grows by 8, with the top edge staying put. Escape takes the move
    // back, so Left leaves no trace.
    struct {
        USHORT sc;
        const char* keys;
        LONG dx, dy, dcx, dcy;
    } cases[] = {
        {SC_MOVE, "key Right\nkey Right\nkey Up\nkey Enter\n", 16, 8, 0, 0},
        {SC_SIZE, "key Right\nkey Down\nkey Enter\n", 0, -8, 8, 8},
        {SC_MOVE, "key Left\nkey Escape\n", 0, 0, 0, 0},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.keys);
        // Taken anew for each case, because the changes add up: the first leaves the frame at 136,
        // 98 and the second starts from there.
        SWP before = Pos(tf.hwndFrame);
        // The system menu has to be opened first; its item then starts the mode in which the keys
        // are read.
        RunSteps(sys + "click-item " + std::to_string(c.sc) + "\n" + c.keys);
        SWP now = Pos(tf.hwndFrame);
        EXPECT_EQ(now.x - before.x, c.dx);
        EXPECT_EQ(now.y - before.y, c.dy);
        EXPECT_EQ(now.cx - before.cx, c.dcx);
        EXPECT_EQ(now.cy - before.cy, c.dcy);
        EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), tf.hwndClient) << "the keys go back to the client";
    }
}

TEST_F(FrameTest, SystemMenuClosesTheFrame) {
    Log().clear();
    // The choice reaches the frame as a posted WM_SYSCOMMAND, and that in turn leads to a WM_CLOSE
    // sent to the client.
    RunSteps("click-item " + std::to_string(SC_SYSMENU) + "\nclick-item " + std::to_string(SC_CLOSE) + "\n");
    EXPECT_SUBSEQUENCE({
        {"frame", WM_SYSCOMMAND, kPosted | kMp1Low | kMp2Low, SC_CLOSE, CMDSRC_MENU},
        {"client", WM_CLOSE, kSent | kDefProc | kMp1Low | kMp2Low, 0, 0},
    });
}

TEST_F(FrameTest, CloseReachesTheClientWhichQuits) {
    WinSendMsg(tf.hwndFrame, WM_CLOSE, MPVOID, MPVOID);
    EXPECT_SUBSEQUENCE({{"client", WM_CLOSE, kMp1Low | kMp2Low, 0, 0}});
    QMSG q;
    // The filter from WM_QUIT to WM_QUIT ignores other waiting messages. PM_REMOVE also takes the
    // message out, so it doesn't stay queued for whoever reads next.
    EXPECT_TRUE(WinPeekMsg(g_hab, &q, NULLHANDLE, WM_QUIT, WM_QUIT, PM_REMOVE));
}

TEST_F(FrameTest, UnhandledMessagesGoToTheClient) {
    // Messages the frame has no use for itself, with a different value in each so that a mix-up
    // would show in the log.
    struct {
        ULONG msg;
        USHORT p1;
    } cases[] = {{WM_USER + 2, 7}, {WM_USER + 3, 8}, {WM_COMMAND, 1002}, {WM_HELP, 5}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.msg);
        // Each case is matched against its own traffic, not that of the case before.
        Log().clear();
        WinSendMsg(tf.hwndFrame, c.msg, MPFROMSHORT(c.p1), MPVOID);
        // WM_HELP comes back from the client's default processing and
        // ends at the frame.
        EXPECT_SUBSEQUENCE({{"frame", c.msg, kSent | kMp1Low | kMp2Low, c.p1, 0},
                            {"client", c.msg, kSent | kDefProc | kMp1Low | kMp2Low, c.p1, 0},
                            {"frame", c.msg, kMp1Low | kMp2Low | kOptional, c.p1, 0}});
    }
}

TEST_F(FrameTest, AcceleratorKeysBecomeCommandsToTheFrame) {
    // Six presses but five commands: plain Insert has no entry in the table. Both alt+s and
    // shift+alt+s give 1107, because the table lists the character in either case.
    RunSteps("key F2\nkey ctrl+Insert\nkey shift+Insert\nkey alt+s\nkey shift+alt+s\nkey Insert\n");
    EXPECT_SUBSEQUENCE({
        {"frame", WM_COMMAND, kPosted | kMp1Low | kMp2Low, 1004, CMDSRC_ACCELERATOR},
        {"frame", WM_COMMAND, kPosted | kMp1Low | kMp2Low, 1101, CMDSRC_ACCELERATOR},
        {"frame", WM_COMMAND, kPosted | kMp1Low | kMp2Low, 1103, CMDSRC_ACCELERATOR},
        {"frame", WM_COMMAND, kPosted | kMp1Low | kMp2Low, 1107, CMDSRC_ACCELERATOR},
        {"frame", WM_COMMAND, kPosted | kMp1Low | kMp2Low, 1107, CMDSRC_ACCELERATOR},
    });
}

TEST_F(FrameTest, ActivationHandsTheFocusOnFromTheFrame) {
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), tf.hwndClient);
    // A window inside that had the focus gets it back when the frame is
    // activated again; each window gaining the focus hears who lost it.
    HWND hwndInner = WinCreateWindow(tf.hwndClient, "FrameTestClient", "", WS_VISIBLE, 0, 0, 20, 20, tf.hwndClient,
                                     HWND_TOP, 7, nullptr, nullptr);
    ASSERT_TRUE(WinSetFocus(HWND_DESKTOP, hwndInner));
    ULONG fl = FCF_TITLEBAR;
    HWND hwndOther = WinCreateStdWindow(HWND_DESKTOP, WS_VISIBLE, &fl, "FrameTestClient", "Andere", 0, 0, 1, nullptr);
    ASSERT_TRUE(WinSetActiveWindow(HWND_DESKTOP, hwndOther));
    EXPECT_FALSE(WinIsChild(WinQueryFocus(HWND_DESKTOP), tf.hwndFrame));
    // The highlight state and the pixel colour are checked separately, one for what the title bar
    // knows and one for what was painted.
    EXPECT_FALSE(WinSendMsg(Ctl(FID_TITLEBAR), TBM_QUERYHILITE, MPVOID, MPVOID)) << "inactive title bar";
    SWP t = ScreenPos(Ctl(FID_TITLEBAR));
    EXPECT_EQ(pm::test::Screen().Get(t.x + 3, t.y + t.cy / 2), pm::gpi::ColorToRgb(SYSCLR_INACTIVETITLE));
    // Drops the focus messages from setting up the scene, so the loop below sees those of the
    // reactivation.
    Log().clear();
    ASSERT_TRUE(WinSetActiveWindow(HWND_DESKTOP, tf.hwndFrame));
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), hwndInner);
    EXPECT_TRUE(WinSendMsg(Ctl(FID_TITLEBAR), TBM_QUERYHILITE, MPVOID, MPVOID));
    // The loop checks nothing if the log has no matching record; this flag turns that silence into
    // a failure.
    bool fGained = false;
    for (const Rec& r : Log())
        if (r.msg == WM_SETFOCUS && SHORT1FROMMP(r.mp2)) {
            fGained = true;
            EXPECT_NE(SHORT1FROMMP(r.mp1), 0) << "mp1 names the window that lost the focus";
        }
    EXPECT_TRUE(fGained);
    WinDestroyWindow(hwndOther);
}

// The title exists in three places: the frame's text, the title bar and the task list entry.
// Setting the text updates the first two at once, while the entry waits for WM_UPDATEFRAME with
// FCF_TASKLIST.
TEST_F(FrameTest, TitleAndTaskListEntry) {
    char buf[64] = {};
    ASSERT_TRUE(WinQueryTaskTitle(tf.hwndFrame, buf, sizeof buf));
    EXPECT_STREQ(buf, "Probe");
    WinSetWindowText(tf.hwndFrame, "Probe  neu.txt");
    WinQueryWindowText(Ctl(FID_TITLEBAR), sizeof buf, buf);
    EXPECT_STREQ(buf, "Probe  neu.txt") << "the title bar follows the frame's text";
    WinQueryTaskTitle(tf.hwndFrame, buf, sizeof buf);
    EXPECT_STREQ(buf, "Probe") << "the entry changes with WM_UPDATEFRAME only";
    WinSendMsg(tf.hwndFrame, WM_UPDATEFRAME, MPFROMLONG(FCF_TASKLIST), MPVOID);
    WinQueryTaskTitle(tf.hwndFrame, buf, sizeof buf);
    EXPECT_STREQ(buf, "Probe  neu.txt");
    // Room for three characters and the closing zero: a title that is too long is cut to "Pro" and
    // the call still succeeds.
    char small[4];
    ASSERT_TRUE(WinQueryTaskTitle(tf.hwndFrame, small, sizeof small));
    EXPECT_STREQ(small, "Pro");
    EXPECT_NE(pm::test::Dump().find("drawn \"Probe  neu.txt\""), std::string::npos);
}

TEST(FrameCreate, ShellPositionCascadesAndBadInputIsRefused) {
    ULONG fl = FCF_TITLEBAR | FCF_SHELLPOSITION;
    HWND a = WinCreateStdWindow(HWND_DESKTOP, 0, &fl, nullptr, "A", 0, 0, 1, nullptr);
    HWND b = WinCreateStdWindow(HWND_DESKTOP, 0, &fl, nullptr, "B", 0, 0, 1, nullptr);
    ASSERT_NE(a, NULLHANDLE);
    ASSERT_NE(b, NULLHANDLE);
    SWP pa = Pos(a), pb = Pos(b);
    EXPECT_GT(pa.cx, 0);
    // The second frame is set off to the right and downwards, which means a smaller y, and keeps
    // the width of the first.
    EXPECT_GT(pb.x, pa.x);
    EXPECT_LT(pb.y, pa.y);
    EXPECT_EQ(pb.cx, pa.cx);
    EXPECT_FALSE(WinIsWindowVisible(a)) << "style 0: invisible";
    char buf[8];
    EXPECT_FALSE(WinQueryTaskTitle(a, buf, sizeof buf)) << "no FCF_TASKLIST";
    WinDestroyWindow(a);
    WinDestroyWindow(b);
    EXPECT_EQ(WinCreateStdWindow(0x7fff1234, 0, &fl, nullptr, "X", 0, 0, 1, nullptr), NULLHANDLE);
    // Starts with a value other than null, so the check below shows that a failed creation clears
    // the handle instead of leaving it untouched.
    HWND hwndClient = 0x1234;
    // A client class that was never registered makes the whole creation fail; no frame without a
    // client is handed back.
    EXPECT_EQ(WinCreateStdWindow(HWND_DESKTOP, 0, &fl, "NichtRegistriert", "X", 0, 0, 1, &hwndClient), NULLHANDLE);
    EXPECT_EQ(hwndClient, NULLHANDLE);
    EXPECT_FALSE(WinQueryTaskTitle(0x7fff1234, buf, sizeof buf));
    RECTL r{};
    EXPECT_FALSE(WinCalcFrameRect(0x7fff1234, &r, TRUE));
}

// The pointer over the sizing border shows the way the border sizes: along
// the edges, and diagonally within a title bar's height of each corner;
// inside the frame, the client's own pointer again.
TEST_F(FrameTest, SizingBorderShowsSizingPointers) {
    WinSetWindowPos(tf.hwndFrame, NULLHANDLE, 120, 90, 400, 300, SWP_MOVE | SWP_SIZE);
    // Last pixels inside the frame: x1 is 519 and y1 is 389. One further would already lie
    // outside.
    const LONG x0 = 120, y0 = 90, x1 = 120 + 400 - 1, y1 = 90 + 300 - 1, corner = Sys(SV_CYTITLEBAR);
    // The pairs near the corners mark the exact changeover. With a title bar 20 high, columns 120
    // to 139 of the bottom edge are diagonal and 140 is not; on the right edge rows 370 to 389 are
    // diagonal and 369 is not.
    struct Case {
        LONG x, y;
        const char* pointer;
    } cases[] = {
        {x0, y0 + 150, "SPTR_SIZEWE"},
        {x1, y0 + 150, "SPTR_SIZEWE"},
        {x0 + 200, y0, "SPTR_SIZENS"},
        {x0 + 200, y1, "SPTR_SIZENS"},
        {x0, y1, "SPTR_SIZENWSE"},
        {x1, y0, "SPTR_SIZENWSE"},
        {x0, y0, "SPTR_SIZENESW"},
        {x1, y1, "SPTR_SIZENESW"},
        {x0 + corner - 1, y0, "SPTR_SIZENESW"},
        {x0 + corner, y0, "SPTR_SIZENS"},
        {x1, y1 - corner + 1, "SPTR_SIZENESW"},
        {x1, y1 - corner, "SPTR_SIZEWE"},
        {x0 + 200, y0 + 100, "SPTR_ARROW"},
    };
    for (const Case& c : cases) {
        RunSteps("move " + std::to_string(c.x) + " " + std::to_string(c.y) + "\n");
        std::string dump = pm::test::Dump();
        // The dump begins with the pointer, so the text up to the first blank is the whole
        // "pointer=..." word.
        EXPECT_EQ(dump.substr(0, dump.find(' ')), std::string("pointer=") + c.pointer) << c.x << "," << c.y;
    }
    // A maximised frame has no sizing border.
    WinSetWindowPos(tf.hwndFrame, NULLHANDLE, 0, 0, 0, 0, SWP_MAXIMIZE);
    SWP m = Pos(tf.hwndFrame);
    RunSteps("move " + std::to_string(m.x + m.cx / 2) + " " + std::to_string(m.y + 4) + "\n");
    std::string dump = pm::test::Dump();
    EXPECT_EQ(dump.substr(0, dump.find(' ')), "pointer=SPTR_ARROW");
}
