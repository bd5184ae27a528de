// The scroll bar: its range and position, the commands that clicks on its
// arrows, page areas and thumb send to the owner, auto-repeat while a part
// is held, the keyboard, and a bar that has nothing to scroll.
#include <algorithm>

#include "harness.h"

namespace ctltest {
namespace {

// The tests work a bar by message, mouse and keyboard and then read the scroll messages its owner
// recorded. Such a message carries the bar's id in mp1, a position in the low half of mp2 and the
// command in the high half. The bar only reports and leaves moving to its owner, so it stays at 50
// unless a test sends SBM_SETPOS or SBM_SETSCROLLBAR. Vertical and Horizontal hand out a bar that
// has settled, with the record already cleared.
constexpr USHORT kId = 77;

class ScrollBarTest : public ControlTest {
protected:
    // A vertical bar 20 x 200 at (20, 20) with range 0..100 at 50.
    HWND Vertical() {
        HWND h = Create(WC_SCROLLBAR, "", SBS_VERT, 20, 20, 20, 200, kId);
        WinSendMsg(h, SBM_SETSCROLLBAR, MPFROMSHORT(50), MPFROM2SHORT(0, 100));
        // Pending work is finished before the record is cleared, so that nothing from the set-up
        // turns up in a test's results.
        Idle();
        Log().clear();
        return h;
    }
    HWND Horizontal() {
        HWND h = Create(WC_SCROLLBAR, "", SBS_HORZ, 20, 250, 200, 20, kId);
        WinSendMsg(h, SBM_SETSCROLLBAR, MPFROMSHORT(50), MPFROM2SHORT(0, 100));
        Idle();
        Log().clear();
        return h;
    }
    // Reduces the recorded messages of one kind to their command codes, in the order of arrival.
    // The positions in the low halves are dropped.
    std::vector<USHORT> Commands(ULONG msg) {
        std::vector<USHORT> out;
        for (const Rec& r : Recorded(msg)) out.push_back(HIUSHORT(r.mp2));
        return out;
    }
};

TEST_F(ScrollBarTest, RangeAndPositionAreKeptInOrder) {
    // A reversed range is put in order first and the position is limited afterwards, so 5 in 10..0
    // stays 5 within 0..10.
    struct Case {
        SHORT pos, first, last;
        SHORT wantPos, wantFirst, wantLast;
    } cases[] = {
        {50, 0, 100, 50, 0, 100},  // as given
        {-5, 0, 100, 0, 0, 100},  // below the range: the first position
        {200, 0, 100, 100, 0, 100},  // above: the last
        {5, 10, 0, 5, 0, 10},  // first and last given the wrong way round
        {3, 7, 7, 7, 7, 7},  // a range of one position
        {-20, -30, -10, -20, -30, -10},
    };
    HWND h = Create(WC_SCROLLBAR, "", SBS_VERT, 20, 20, 20, 200, kId);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "pos " << c.pos << " range " << c.first << ".." << c.last);
        EXPECT_TRUE(LONGFROMMR(WinSendMsg(h, SBM_SETSCROLLBAR, MPFROMSHORT(c.pos), MPFROM2SHORT(c.first, c.last))));
        EXPECT_EQ(SHORT(SHORT1FROMMR(WinSendMsg(h, SBM_QUERYPOS, 0, 0))), c.wantPos);
        MRESULT mr = WinSendMsg(h, SBM_QUERYRANGE, 0, 0);
        // The range comes back as two 16-bit halves, first in the low one and last in the high
        // one. The casts to SHORT restore the sign of limits such as -30.
        EXPECT_EQ(SHORT(SHORT1FROMMR(mr)), c.wantFirst);
        EXPECT_EQ(SHORT(SHORT2FROMMR(mr)), c.wantLast);
    }
}

TEST_F(ScrollBarTest, SetPosIsClampedToTheRange) {
    // 32767 is the largest SHORT, which a limit check must handle without overflowing.
    struct Case {
        SHORT set, want;
    } cases[] = {{20, 20}, {0, 0}, {100, 100}, {-1, 0}, {101, 100}, {32767, 100}};
    HWND h = Vertical();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.set);
        WinSendMsg(h, SBM_SETPOS, MPFROMSHORT(c.set), 0);
        EXPECT_EQ(SHORT(SHORT1FROMMR(WinSendMsg(h, SBM_QUERYPOS, 0, 0))), c.want);
    }
    // The bar never moves itself: only the owner's SBM_SETPOS does.
    Run(Mouse("click", h, 10, 3));
    EXPECT_EQ(SHORT(SHORT1FROMMR(WinSendMsg(h, SBM_QUERYPOS, 0, 0))), 100);
}

TEST_F(ScrollBarTest, ClicksOnArrowsAndPageAreasSendTheirCommand) {
    // y counts upwards, so the up arrow is near 200 and the down arrow near 0. The thumb at
    // position 50 lies around 100, which puts 165 and 35 in the page areas on either side of it.
    struct Case {
        const char* part;
        bool fVert;
        LONG x, y;
        ULONG msg;
        USHORT cmd;
    } cases[] = {
        {"up arrow", true, 10, 197, WM_VSCROLL, SB_LINEUP},
        {"down arrow", true, 10, 2, WM_VSCROLL, SB_LINEDOWN},
        {"above the thumb", true, 10, 165, WM_VSCROLL, SB_PAGEUP},
        {"below the thumb", true, 10, 35, WM_VSCROLL, SB_PAGEDOWN},
        {"left arrow", false, 2, 10, WM_HSCROLL, SB_LINELEFT},
        {"right arrow", false, 197, 10, WM_HSCROLL, SB_LINERIGHT},
        {"left of the thumb", false, 35, 10, WM_HSCROLL, SB_PAGELEFT},
        {"right of the thumb", false, 165, 10, WM_HSCROLL, SB_PAGERIGHT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.part);
        HWND h = c.fVert ? Vertical() : Horizontal();
        Run(Mouse("click", h, c.x, c.y));
        // Both messages still carry position 50, because nobody answers the command by moving the
        // bar.
        EXPECT_SUBSEQUENCE(
            {{"owner", c.msg, kParams, kId, Pack(50, c.cmd)}, {"owner", c.msg, kParams, kId, Pack(50, SB_ENDSCROLL)}});
        // The next bar may be created at the same place, so this one has to go for the click to
        // meet only the new one.
        WinDestroyWindow(h);
    }
}

TEST_F(ScrollBarTest, AHeldArrowRepeatsUntilReleased) {
    HWND h = Vertical();
    Run(Mouse("down", h, 10, 2) + "wait 1000\n");
    // The number of repeats depends on timing, so it is noted here and the release is checked
    // against it: exactly one more message, even after another second.
    size_t held = Commands(WM_VSCROLL).size();
    EXPECT_GT(held, 2u) << "the command repeats while the arrow is held";
    Run(Mouse("up", h, 10, 2) + "wait 1000\n");
    std::vector<USHORT> cmds = Commands(WM_VSCROLL);
    ASSERT_EQ(cmds.size(), held + 1) << "one SB_ENDSCROLL at the release, nothing after";
    for (size_t i = 0; i < held; i++) EXPECT_EQ(cmds[i], SB_LINEDOWN) << i;
    EXPECT_EQ(cmds.back(), SB_ENDSCROLL);
}

TEST_F(ScrollBarTest, AHeldPageAreaStopsWhenTheThumbReachesThePointer) {
    HWND h = Vertical();
    // The owner moves the bar by ten for every page, as an application does.
    g_onNote = [h](const Rec& r) {
        // The handler is called for everything the owner records, so other messages have to be
        // passed over.
        if (r.msg != WM_VSCROLL) return;
        SHORT pos = SHORT(SHORT1FROMMR(WinSendMsg(h, SBM_QUERYPOS, 0, 0)));
        // Moving the bar within the notification brings the thumb closer to the pointer before the
        // next repeat. Without this answer the thumb would never arrive and the paging would not
        // stop.
        if (HIUSHORT(r.mp2) == SB_PAGEDOWN) WinSendMsg(h, SBM_SETPOS, MPFROMSHORT(pos + 10), 0);
    };
    Run(Mouse("down", h, 10, 35) + "wait 5000\n" + Mouse("up", h, 10, 35));
    SHORT pos = SHORT(SHORT1FROMMR(WinSendMsg(h, SBM_QUERYPOS, 0, 0)));
    EXPECT_GT(pos, 60) << "several pages";
    EXPECT_LT(pos, 100) << "but not past the pointer, near the bottom of the bar";
    std::vector<USHORT> cmds = Commands(WM_VSCROLL);
    ASSERT_FALSE(cmds.empty());
    EXPECT_EQ(cmds.back(), SB_ENDSCROLL);
    // Each page command moved the bar by ten from 50, so an end position of 80, for example, must
    // come from exactly three of them.
    EXPECT_EQ(size_t(std::count(cmds.begin(), cmds.end(), SB_PAGEDOWN)), size_t((pos - 50) / 10));
}

TEST_F(ScrollBarTest, LeavingTheHeldArrowPausesTheRepeat) {
    HWND h = Vertical();
    // The button stays down while the pointer moves from the arrow to the middle of the bar, and
    // the wait then gives a repeat time to show up.
    Run(Mouse("down", h, 10, 2) + Move(h, 10, 100) + "wait 1000\n");
    EXPECT_EQ(Commands(WM_VSCROLL).size(), 1u) << "only the press itself";
    Run(Mouse("up", h, 10, 100));
}

TEST_F(ScrollBarTest, DraggingTheThumbTracksThenPositions) {
    HWND h = Vertical();
    // The thumb of position 50 lies in the middle of the bar.
    Run(Mouse("down", h, 10, 100) + Move(h, 10, 80) + Move(h, 10, 60) + Mouse("up", h, 10, 60));
    std::vector<Rec> recs = Recorded(WM_VSCROLL);
    // Two moves give at least two track messages, followed by the final position and SB_ENDSCROLL.
    ASSERT_GE(recs.size(), 4u);
    SHORT last = 50;
    // Written as i + 2 < size because the last two messages are not tracking ones and are checked
    // separately.
    for (size_t i = 0; i + 2 < recs.size(); i++) {
        EXPECT_EQ(HIUSHORT(recs[i].mp2), SB_SLIDERTRACK) << i;
        SHORT pos = SHORT(LOUSHORT(recs[i].mp2));
        EXPECT_GT(pos, last) << "moving down goes towards the last position";
        last = pos;
    }
    EXPECT_EQ(HIUSHORT(recs[recs.size() - 2].mp2), SB_SLIDERPOSITION);
    // The button is released where the last move ended, so the final position equals the last one
    // tracked.
    EXPECT_EQ(SHORT(LOUSHORT(recs[recs.size() - 2].mp2)), last);
    EXPECT_EQ(HIUSHORT(recs.back().mp2), SB_ENDSCROLL);
}

TEST_F(ScrollBarTest, DraggingPastTheEndsStopsAtTheRange) {
    struct Case {
        // The targets lie far outside the 200 pixel bar. Below the bottom edge means the last
        // position, 100, and above the top edge the first, 0.
        LONG yTo;
        SHORT want;
    } cases[] = {{-300, 100}, {600, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.yTo);
        HWND h = Vertical();
        Run(Mouse("down", h, 10, 100) + Move(h, 10, c.yTo) + Mouse("up", h, 10, c.yTo));
        std::vector<Rec> recs = Recorded(WM_VSCROLL);
        ASSERT_GE(recs.size(), 2u);
        EXPECT_EQ(recs[recs.size() - 2].mp2, Pack(USHORT(c.want), SB_SLIDERPOSITION));
        WinDestroyWindow(h);
        Log().clear();
    }
}

TEST_F(ScrollBarTest, AnEmptyRangeOrADisabledBarSendsNothing) {
    HWND h = Vertical();
    WinSendMsg(h, SBM_SETSCROLLBAR, MPFROMSHORT(0), MPFROM2SHORT(0, 0));
    Run(Mouse("click", h, 10, 2) + Mouse("click", h, 10, 165));
    EXPECT_TRUE(Recorded(WM_VSCROLL).empty());
    // The bar gets a real range again, so that only its being disabled can explain the silence
    // that follows.
    WinSendMsg(h, SBM_SETSCROLLBAR, MPFROMSHORT(5), MPFROM2SHORT(0, 10));
    WinEnableWindow(h, FALSE);
    Run(Mouse("click", h, 10, 2));
    EXPECT_TRUE(Recorded(WM_VSCROLL).empty());
    WinEnableWindow(h, TRUE);
    Run(Mouse("click", h, 10, 2));
    // The same click works once the bar is enabled, which shows that the point was well chosen in
    // the silent cases.
    EXPECT_EQ(Commands(WM_VSCROLL), (std::vector<USHORT>{SB_LINEDOWN, SB_ENDSCROLL}));
}

TEST_F(ScrollBarTest, AHeldArrowLooksPressed) {
    HWND h = Vertical();
    // The top left corner of the up arrow: light when raised, dark when pressed.
    uint32_t raised = Pixel(h, 0, 199);
    Run(Mouse("down", h, 10, 197));
    // Read between press and release, while the button is still down.
    uint32_t pressed = Pixel(h, 0, 199);
    Run(Mouse("up", h, 10, 197));
    EXPECT_EQ(raised, 0xFFFFFFu);
    EXPECT_NE(pressed, raised);
    EXPECT_EQ(Pixel(h, 0, 199), raised) << "raised again after the release";
}

TEST_F(ScrollBarTest, KeysScrollWhenTheBarHasTheFocus) {
    struct Case {
        const char* key;
        USHORT cmd;
    } cases[] = {{"Down", SB_LINEDOWN}, {"Up", SB_LINEUP}, {"PageDown", SB_PAGEDOWN}, {"PageUp", SB_PAGEUP}};
    HWND h = Vertical();
    WinSetFocus(HWND_DESKTOP, h);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        Log().clear();
        Run(std::string("key ") + c.key + "\n");
        // A key press gives the command and its SB_ENDSCROLL, just as a click does.
        EXPECT_EQ(Commands(WM_VSCROLL), (std::vector<USHORT>{c.cmd, SB_ENDSCROLL}));
    }
}

TEST_F(ScrollBarTest, AnswersTheDialogManagerAsAScrollBar) {
    HWND h = Vertical();
    EXPECT_EQ(LONGFROMMR(WinSendMsg(h, WM_QUERYDLGCODE, 0, 0)), ULONG(DLGC_SCROLLBAR));
}

}  // namespace
}  // namespace ctltest
