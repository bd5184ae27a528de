// The value set: a grid from VSCDATA, colour items drawn in their colour,
// selection by message, mouse and arrows with VN_SELECT / VN_ENTER, the
// selection frame, and cells that do not exist.
#include "harness.h"

namespace ctltest {
namespace {

constexpr USHORT kId = 10001;

// The colours dialog's choices, row by row.
const LONG kColors[3][4] = {{CLR_WHITE, CLR_PALEGRAY, CLR_DARKGRAY, CLR_BLUE},
                            {CLR_DARKBLUE, CLR_RED, CLR_DARKRED, CLR_PINK},
                            {CLR_DARKPINK, CLR_GREEN, CLR_DARKGREEN, CLR_NEUTRAL}};

class ValueSetTest : public ControlTest {
protected:
    // 3 rows x 4 columns, 160 x 90: cells of 40 x 30.
    HWND Grid(ULONG style = VS_COLORINDEX) {
        VSCDATA vs{sizeof(VSCDATA), 3, 4};
        HWND h = Create(WC_VALUESET, "", style, 20, 20, 160, 90, kId, &vs);
        for (USHORT r = 1; r <= 3; r++)
            for (USHORT c = 1; c <= 4; c++)
                WinSendMsg(h, VM_SETITEM, MPFROM2SHORT(r, c), MPFROMLONG(kColors[r - 1][c - 1]));
        Idle();
        Log().clear();
        return h;
    }
    static LONG CellX(USHORT col) { return (col - 1) * 40 + 20; }
    static LONG CellY(USHORT row) { return 90 - (row - 1) * 30 - 15; }
    static ULONG Selected(HWND h) { return LONGFROMMR(WinSendMsg(h, VM_QUERYSELECTEDITEM, 0, 0)); }
};

TEST_F(ValueSetTest, ColourItemsAreFilledWithTheirColour) {
    HWND h = Grid();
    for (USHORT r = 1; r <= 3; r++)
        for (USHORT c = 1; c <= 4; c++) {
            SCOPED_TRACE(testing::Message() << "row " << r << " column " << c);
            uint32_t want = uint32_t(WinQuerySysColor(HWND_DESKTOP, kColors[r - 1][c - 1], 0));
            EXPECT_EQ(Pixel(h, CellX(c), CellY(r)), want);
            EXPECT_EQ(LONG(LONGFROMMR(WinSendMsg(h, VM_QUERYITEM, MPFROM2SHORT(r, c), 0))), kColors[r - 1][c - 1]);
        }
    // An RGB value set takes the values as they are.
    VSCDATA vs{sizeof(VSCDATA), 1, 2};
    HWND rgb = Create(WC_VALUESET, "", VS_RGB, 200, 20, 80, 30, 2, &vs);
    WinSendMsg(rgb, VM_SETITEM, MPFROM2SHORT(1, 2), MPFROMLONG(0x123456));
    EXPECT_EQ(Pixel(rgb, 60, 15), 0x123456u);
}

// Each colour item has a thin dark frame on its edge (two pixels in from
// its cell), so that the pale gray one shows against the pale gray set;
// the ring outside it stays the background, for the selection frame.
TEST_F(ValueSetTest, ColourItemsHaveAThinFrame) {
    HWND h = Grid();
    const uint32_t kDark = 0x808080, kBack = uint32_t(WinQuerySysColor(HWND_DESKTOP, SYSCLR_DIALOGBACKGROUND, 0));
    for (USHORT r = 1; r <= 3; r++)
        for (USHORT c = 1; c <= 4; c++) {
            SCOPED_TRACE(testing::Message() << "row " << r << " column " << c);
            LONG x0 = CellX(c) - 20, y0 = CellY(r) - 15;  // the cell's lower left corner
            EXPECT_EQ(Pixel(h, x0 + 2, y0 + 15), kDark) << "left";
            EXPECT_EQ(Pixel(h, x0 + 37, y0 + 15), kDark) << "right";
            EXPECT_EQ(Pixel(h, x0 + 20, y0 + 2), kDark) << "bottom";
            EXPECT_EQ(Pixel(h, x0 + 20, y0 + 27), kDark) << "top";
            EXPECT_EQ(Pixel(h, x0 + 1, y0 + 15), kBack) << "the ring for the selection";
            EXPECT_EQ(Pixel(h, x0 + 3, y0 + 15), uint32_t(WinQuerySysColor(HWND_DESKTOP, kColors[r - 1][c - 1], 0)));
        }
}

TEST_F(ValueSetTest, CellsOutsideTheGridAreRefused) {
    struct Case {
        USHORT row, col;
    } cases[] = {{0, 1}, {1, 0}, {4, 1}, {1, 5}, {0xffff, 0xffff}};
    HWND h = Grid();
    WinSendMsg(h, VM_SELECTITEM, MPFROM2SHORT(2, 2), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.row << "," << c.col);
        EXPECT_FALSE(LONGFROMMR(WinSendMsg(h, VM_SETITEM, MPFROM2SHORT(c.row, c.col), MPFROMLONG(1))));
        EXPECT_FALSE(LONGFROMMR(WinSendMsg(h, VM_SELECTITEM, MPFROM2SHORT(c.row, c.col), 0)));
        EXPECT_EQ(Selected(h), Pack(2, 2)) << "the selection stays";
    }
}

TEST_F(ValueSetTest, SelectingByMessageIsQuietAndFramed) {
    HWND h = Grid();
    EXPECT_EQ(Selected(h), 0u);
    EXPECT_TRUE(LONGFROMMR(WinSendMsg(h, VM_SELECTITEM, MPFROM2SHORT(1, 1), 0)));
    EXPECT_EQ(Selected(h), Pack(1, 1)) << "row in the low word, column in the high word";
    EXPECT_TRUE(Recorded(WM_CONTROL).empty());
    // The frame round the selected cell is in the text colour; the cell's own colour inside.
    EXPECT_EQ(Pixel(h, 0, CellY(1)), SysRgb(SYSCLR_WINDOWTEXT));
    EXPECT_EQ(Pixel(h, CellX(1), CellY(1)), 0xFFFFFFu);
    EXPECT_NE(Pixel(h, 40, CellY(2)), SysRgb(SYSCLR_WINDOWTEXT)) << "cell 2,1 is not framed";
    WinSendMsg(h, VM_SELECTITEM, MPFROM2SHORT(3, 4), 0);
    EXPECT_NE(Pixel(h, 0, CellY(1)), SysRgb(SYSCLR_WINDOWTEXT)) << "the old frame is gone";
    EXPECT_EQ(Pixel(h, 159, CellY(3)), SysRgb(SYSCLR_WINDOWTEXT));
}

TEST_F(ValueSetTest, ClickSelectsAndDoubleClickEnters) {
    HWND h = Grid();
    Run(Mouse("click", h, CellX(3), CellY(2)));
    EXPECT_EQ(Selected(h), Pack(2, 3));
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), h);
    Run(Mouse("dblclick", h, CellX(4), CellY(1)));
    EXPECT_SUBSEQUENCE({{"owner", WM_CONTROL, kParams, Pack(kId, VN_SETFOCUS), h},
                        {"owner", WM_CONTROL, kParams, Pack(kId, VN_SELECT), Pack(2, 3)},
                        {"owner", WM_CONTROL, kParams, Pack(kId, VN_SELECT), Pack(1, 4)},
                        {"owner", WM_CONTROL, kParams, Pack(kId, VN_ENTER), Pack(1, 4)}});
}

TEST_F(ValueSetTest, ArrowsMoveTheSelectionWithinTheGrid) {
    struct Case {
        const char* keys;
        ULONG want;
    } cases[] = {
        {"key Right\n", Pack(1, 2)},
        {"key Down\nkey Down\n", Pack(3, 1)},
        {"key Down\nkey Down\nkey Down\n", Pack(3, 1)},  // stays in the last row
        {"key Left\nkey Up\n", Pack(1, 1)},
        {"key End\n", Pack(1, 4)},
        {"key End\nkey Home\n", Pack(1, 1)},
    };
    HWND h = Grid();
    WinSetFocus(HWND_DESKTOP, h);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        WinSendMsg(h, VM_SELECTITEM, MPFROM2SHORT(1, 1), 0);
        Log().clear();
        Run(c.keys);
        EXPECT_EQ(Selected(h), c.want);
        std::vector<Rec> sel = Recorded(WM_CONTROL);
        if (c.want != Pack(1, 1)) {
            ASSERT_FALSE(sel.empty());
            EXPECT_EQ(sel.back().mp2, c.want);
        }
    }
    Log().clear();
    Run("key Enter\n");
    EXPECT_SUBSEQUENCE({{"owner", WM_CONTROL, kParams, Pack(kId, VN_ENTER), Pack(1, 1)}});
}

TEST_F(ValueSetTest, DisabledItemsCannotBeChosen) {
    HWND h = Grid();
    WinSendMsg(h, VM_SETITEMATTR, MPFROM2SHORT(2, 2), MPFROM2SHORT(VIA_DISABLED, TRUE));
    Run(Mouse("click", h, CellX(2), CellY(2)));
    EXPECT_EQ(Selected(h), 0u);
    WinSendMsg(h, VM_SETITEMATTR, MPFROM2SHORT(2, 2), MPFROM2SHORT(VIA_DISABLED, FALSE));
    Run(Mouse("click", h, CellX(2), CellY(2)));
    EXPECT_EQ(Selected(h), Pack(2, 2));
}

}  // namespace
}  // namespace ctltest
