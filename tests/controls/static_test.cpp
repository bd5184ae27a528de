// Statics: text with alignment, word breaks and mnemonics, repainting on a
// text or colour change, frames and rectangles, icons and bitmaps from
// "#n" texts, group boxes, and that a static takes neither the focus nor
// the mouse.
#include "gpi.h"
#include "harness.h"

namespace ctltest {
namespace {

// Each test makes static controls through one helper, then judges them from outside: by the pixels
// they leave, the text lines they report as drawn, and their answers to messages. Colours are
// mostly looked up as system colours, so that a changed scheme does not break the text tests,
// while frames, pictures and presentation parameters are checked against fixed RGB values.
// Coordinates are window coordinates with the origin at the lower left, so a larger y is higher
// up. A static has to exist, with its text and state set, before its pixels are read.
class StaticTest : public ControlTest {
protected:
    // Empties the log once the control exists, so that a later check does not count messages from
    // its creation. A test that makes several statics loses the earlier entries at each call.
    HWND Static(ULONG style, PCSZ text, LONG cx = 160, LONG cy = 40, LONG x = 20, LONG y = 20) {
        HWND h = Create(WC_STATIC, text, style, x, y, cx, cy, 4000);
        Log().clear();
        return h;
    }
};

TEST_F(StaticTest, TextIsAlignedAsItsFlagsSay) {
    struct Case {
        const char* name;
        ULONG fl;
        int where;  // horizontal: -1 left, 0 centre, 1 right
        int vwhere;  // vertical: 1 top, 0 centre, -1 bottom
    } cases[] = {
        {"left top", DT_LEFT | DT_TOP, -1, 1},
        {"centre", DT_CENTER | DT_VCENTER, 0, 0},
        {"right bottom", DT_RIGHT | DT_BOTTOM, 1, -1},
    };
    uint32_t ink = SysRgb(SYSCLR_WINDOWSTATICTEXT);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HWND h = Static(SS_TEXT | c.fl, "Wexa", 160, 40);
        // The box is inclusive on all sides. The assertion after it relies on an empty box having
        // its left edge beyond its right one, and stops before margins are computed from nothing.
        RECTL box = InkBox(h, {0, 0, 160, 40}, ink);
        ASSERT_LE(box.xLeft, box.xRight) << "the text is drawn";
        // Free pixels on each side of the ink, with 159 and 39 as the last column and row of the
        // 160 x 40 control. Ink from x 60 to 99 gives left 60 and right 159 - 99 = 60, which is
        // centred.
        LONG left = box.xLeft, right = 159 - box.xRight, bottom = box.yBottom, top = 39 - box.yTop;
        if (c.where < 0) {
            EXPECT_LT(left, right);
        } else if (c.where > 0) {
            EXPECT_GT(left, right);
        } else {
            EXPECT_LE(std::abs(left - right), 2);
        }
        if (c.vwhere > 0) {
            EXPECT_LT(top, bottom);
        } else if (c.vwhere < 0) {
            EXPECT_GT(top, bottom);
        } else {
            // Looser than the horizontal check because "Wexa" has no descenders: the line is
            // centred by its font height, so the ink itself sits somewhat off the middle.
            EXPECT_LE(std::abs(top - bottom), 6);
        }
        // Every case uses the same place, so the old control must go before the next one is made
        // there.
        WinDestroyWindow(h);
    }
}

TEST_F(StaticTest, WordBreakWrapsAtBlanksWithinTheWidth) {
    const char* text = "Bitte das Ziellaufwerk und das Zielverzeichnis angeben. Nur ein Verzeichnis !";
    HWND h = Static(SS_TEXT | DT_WORDBREAK, text, 160, 100);
    std::vector<std::string> lines = Drawn(h);
    ASSERT_GT(lines.size(), 1u);
    std::string joined;
    HPS hps = WinGetPS(h);
    // Widths depend on the font selected into the presentation space, so the control's own font
    // has to be selected before measuring.
    pm::gpi::SelectWindowFont(hps, h);
    for (const std::string& l : lines) {
        EXPECT_LE(pm::gpi::TextWidth(hps, l.data(), int(l.size())), 160) << l;
        EXPECT_NE(l.front(), ' ');
        EXPECT_NE(l.back(), ' ');
        // The blank at a break belongs to neither line, so putting one back between lines must
        // restore the text exactly.
        joined += (joined.empty() ? "" : " ") + l;
    }
    WinReleasePS(hps);
    EXPECT_EQ(joined, text) << "nothing lost, nothing added";
    // Starts at x 200, clear of the first control, which ends at 20 + 160 = 180.
    HWND one = Static(SS_TEXT, text, 160, 100, 200);
    EXPECT_EQ(Drawn(one).size(), 1u) << "without the flag: one line";
}

TEST_F(StaticTest, MnemonicsAreUnderlinedNotDrawn) {
    uint32_t ink = SysRgb(SYSCLR_WINDOWSTATICTEXT);
    RECTL all = {0, 0, 160, 40};
    // The three controls are 40 high and stand 60 apart, so none covers another's pixels.
    HWND plain = Static(SS_TEXT, "Ziel:", 160, 40, 20, 20);
    HWND marked = Static(SS_TEXT | DT_MNEMONIC, "~Ziel:", 160, 40, 20, 80);
    HWND raw = Static(SS_TEXT, "~Ziel:", 160, 40, 20, 140);
    RECTL bp = InkBox(plain, all, ink), bm = InkBox(marked, all, ink), br = InkBox(raw, all, ink);
    // The underline may reach under the Z's side bearing, the text itself
    // ends where the plain one does.
    EXPECT_LE(bp.xLeft - bm.xLeft, 1) << "the marker takes no room";
    EXPECT_EQ(bm.xRight, bp.xRight);
    EXPECT_GT(CountColor(marked, all, ink), CountColor(plain, all, ink)) << "the Z is underlined";
    EXPECT_LT(bm.yBottom, bp.yBottom) << "the underline lies below the letters";
    EXPECT_GT(br.xRight - br.xLeft, bp.xRight - bp.xLeft) << "without DT_MNEMONIC the tilde is shown";
}

TEST_F(StaticTest, ANewTextOrColourRepaints) {
    HWND h = Static(SS_TEXT | DT_CENTER | DT_VCENTER, "Wexa");
    EXPECT_EQ(Drawn(h), (std::vector<std::string>{"Wexa"}));
    WinSetWindowText(h, "Farben");
    EXPECT_EQ(Drawn(h), (std::vector<std::string>{"Farben"}));
    EXPECT_EQ(Text(h), "Farben");
    // The sample of the colours dialog: index colours as presentation parameters.
    LONG fore = CLR_RED, back = CLR_DARKBLUE;
    WinSetPresParam(h, PP_FOREGROUNDCOLORINDEX, sizeof fore, &fore);
    WinSetPresParam(h, PP_BACKGROUNDCOLORINDEX, sizeof back, &back);
    // A corner pixel, well away from the centred text, shows only background.
    EXPECT_EQ(Pixel(h, 1, 1), 0x000080u) << "the background is the new one";
    EXPECT_GT(CountColor(h, {0, 0, 160, 40}, 0xFF0000), 0) << "the text is red";
    ULONG rgb = 0x800080;
    // The colour index set above is still there, so this also checks that the later RGB value wins
    // over it.
    WinSetPresParam(h, PP_FOREGROUNDCOLOR, sizeof rgb, &rgb);
    EXPECT_GT(CountColor(h, {0, 0, 160, 40}, 0x800080), 0);
}

TEST_F(StaticTest, FramesAndRectangles) {
    struct Case {
        const char* name;
        ULONG style;
        uint32_t edge;  // colour of the outermost pixel
        uint32_t inside;  // colour in the middle
    } cases[] = {
        // A frame is hollow: its inside stays as the window below painted it
        // (the test's owner, white).
        {"foreground frame", SS_FGNDFRAME, 0x000000, 0xFFFFFF},
        {"background frame", SS_BKGNDFRAME, 0xFFFFFF, 0xFFFFFF},
        {"foreground rectangle", SS_FGNDRECT, 0x000000, 0x000000},
        {"background rectangle", SS_BKGNDRECT, 0xCCCCCC, 0xCCCCCC},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HWND h = Static(c.style, "", 60, 30);
        // The four edge samples lie in the first and last column and row of the 60 x 30 control,
        // each at the middle of its side.
        EXPECT_EQ(Pixel(h, 0, 15), c.edge);
        EXPECT_EQ(Pixel(h, 59, 15), c.edge);
        EXPECT_EQ(Pixel(h, 30, 0), c.edge);
        EXPECT_EQ(Pixel(h, 30, 29), c.edge);
        EXPECT_EQ(Pixel(h, 30, 15), c.inside);
        WinDestroyWindow(h);
    }
}

TEST_F(StaticTest, IconsAndBitmapsComeFromTheirResourceNumber) {
    HWND icon = Static(SS_ICON, "#112", 40, 40);
    EXPECT_EQ(Pixel(icon, 20, 20), 0xFF0000u) << "the red test icon";
    EXPECT_NE(LONGFROMMR(WinSendMsg(icon, SM_QUERYHANDLE, 0, 0)), 0u);
    HWND bitmap = Static(SS_BITMAP, "#300", 40, 40, 100);
    EXPECT_EQ(Pixel(bitmap, 20, 20), 0x0000FFu) << "the blue test bitmap";
    HWND none = Static(SS_ICON, "#999", 40, 40, 200);
    EXPECT_EQ(LONGFROMMR(WinSendMsg(none, SM_QUERYHANDLE, 0, 0)), 0u) << "no such icon: nothing shown";
    // A new text names another picture.
    WinSetWindowText(bitmap, "#112");
    EXPECT_EQ(LONGFROMMR(WinSendMsg(bitmap, SM_QUERYHANDLE, 0, 0)), 0u) << "a bitmap static loads bitmaps only";
    // The blue must be gone too: a failed load may not leave the former picture on show.
    EXPECT_NE(Pixel(bitmap, 20, 20), 0x0000FFu);
}

TEST_F(StaticTest, AGroupBoxDrawsItsTitleOnTheFrame) {
    HWND h = Static(SS_GROUPBOX, "~Optionen", 150, 80);
    EXPECT_EQ(Drawn(h), (std::vector<std::string>{"~Optionen"})) << "the dump keeps the marker";
    // Sampled low on the side, far from the title at the top.
    EXPECT_EQ(Pixel(h, 0, 20), SysRgb(SYSCLR_BUTTONDARK)) << "the frame's left side";
    EXPECT_EQ(Pixel(h, 75, 40), SysRgb(SYSCLR_DIALOGBACKGROUND)) << "the inside is the background";
}

TEST_F(StaticTest, NeitherTabStopNorMouseTarget) {
    // The style is asked for on purpose, to show that the control drops it.
    HWND h = Static(SS_TEXT | WS_TABSTOP, "Ziel:");
    EXPECT_EQ(WinQueryWindowULong(h, QWL_STYLE) & WS_TABSTOP, 0u);
    EXPECT_EQ(LONG(LONGFROMMR(WinSendMsg(h, WM_HITTEST, MPFROM2SHORT(5, 5), 0))), HT_TRANSPARENT);
    EXPECT_EQ(LONGFROMMR(WinSendMsg(h, WM_QUERYDLGCODE, 0, 0)), ULONG(DLGC_STATIC));
    // A click on the static reaches the window below it, the owner.
    Run(Mouse("click", h, 10, 10));
    EXPECT_EQ(Recorded(WM_BUTTON1DOWN).size(), 1u);
}

TEST_F(StaticTest, ADisabledTextIsGrey) {
    HWND h = Static(SS_TEXT, "MMMM");
    // Disabled only after creation, so the grey must come from a repaint with the new state and no
    // pixel may keep the normal ink.
    WinEnableWindow(h, FALSE);
    EXPECT_EQ(CountColor(h, {0, 0, 160, 40}, SysRgb(SYSCLR_WINDOWSTATICTEXT)), 0);
    EXPECT_GT(CountColor(h, {0, 0, 160, 40}, SysRgb(SYSCLR_MENUDISABLEDTEXT)), 0);
}

}  // namespace
}  // namespace ctltest
