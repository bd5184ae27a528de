// Text: code page 850 glyphs, WinDrawText placement, mnemonics, word
// breaking, the font names and their metrics, logical fonts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "gpi_fixture.h"

namespace {

using gpitest::GpiSurface;
using gpitest::kUntouched;

// Draws text with WinDrawText, GpiCharStringAt and DrawTextU onto the fixture's in-memory surface
// and checks it through pixels, ink boxes, extents and font metrics. Make replaces the
// presentation space, so a test that needs a certain font selects it again afterwards. Many tests
// compare two drawings: the first surface is copied, Make clears it, and the second drawing is
// held against the copy. Expected widths and heights largely come from the selected font itself
// through Width and Fm. The smoothing mode is set without a presentation space and outlives one,
// so SmoothScope restores it.
constexpr uint32_t kInk = 0x000000;

// The helpers work on the current hps, so their answers depend on the font selected last and must
// be asked for again after Make or another Select.
class Text : public GpiSurface {
protected:
    // A failed ASSERT leaves only this helper, not the calling test, which then runs on with the
    // font it had before.
    void Select(const char* name) { ASSERT_TRUE(pm::gpi::SelectFontByName(hps, name)) << name; }
    // The rectangle WinDrawText would cover.
    RECTL Extent(const char* text, RECTL r, ULONG fl) {
        // r is a copy: DT_QUERYEXTENT writes the text box into it and draws nothing, while the
        // caller's rectangle keeps its value. The length -1 means that the text ends at its zero
        // byte.
        WinDrawText(hps, -1, text, &r, CLR_BLACK, CLR_WHITE, fl | DT_QUERYEXTENT);
        return r;
    }
    // One byte is one character in the code page, so strlen gives the character count.
    int Width(const char* text) { return pm::gpi::TextWidth(hps, text, int(std::strlen(text))); }
    FONTMETRICS Fm() {
        // Zeroed first, so that a failed query does not hand random numbers to the caller's
        // checks.
        FONTMETRICS fm{};
        EXPECT_TRUE(GpiQueryFontMetrics(hps, sizeof fm, &fm));
        return fm;
    }
};

// ---- Code page 850 ---------------------------------------------------------

TEST_F(Text, UmlautCellDiffersAndNothingElse) {
    // "Geändert" against "Geandert": the same advances (a and ä are equally
    // wide in the font), and pixels differ only in the third character's cell.
    Select("10.Helv");
    const char* plain = "Geandert";
    // The hex escape ends at the n because that is no hex digit. Both strings are therefore 8
    // bytes long, as the draw calls below state.
    const char* umlaut = "Ge\x84ndert";  // 0x84 is ä in code page 850
    LONG wa = 0, wu = 0;
    GpiQueryWidthTable(hps, 'a', 1, &wa);
    GpiQueryWidthTable(hps, 0x84, 1, &wu);
    // Equal advances are a precondition of the pixel comparison: a wider umlaut would shift the
    // letters after it and spread differences to the end of the word.
    ASSERT_EQ(wa, wu);
    ASSERT_EQ(Width(plain), Width(umlaut));
    pm::Surface a, b;
    POINTL at{10, 40};
    GpiCharStringAt(hps, &at, 8, plain);
    // Copied before Make refills surf for the second drawing.
    a = surf;
    Make(240, 120);
    Select("10.Helv");
    GpiCharStringAt(hps, &at, 8, umlaut);
    b = surf;
    // The third character starts after "Ge" and ends after "Gea". Measuring the plain a serves
    // both words, since the widths were found equal above.
    const int cellLeft = 10 + Width("Ge"), cellRight = 10 + Width("Gea");
    int diffs = 0;
    for (int y = 0; y < a.cy; ++y)
        for (int x = 0; x < a.cx; ++x)
            if (a.Get(x, y) != b.Get(x, y)) {
                ++diffs;
                EXPECT_GE(x, cellLeft) << x << "," << y;
                EXPECT_LT(x, cellRight) << x << "," << y;
                // The dots sit above the x-height of the a.
                EXPECT_GT(y, 40 + Fm().lXHeight / 2) << x << "," << y;
            }
    // Without this the test would also pass if byte 0x84 were drawn as a plain a.
    EXPECT_GT(diffs, 0);
}

TEST_F(Text, Cp850BytesDrawTheirUnicodeGlyphs) {
    // Each byte drawn through WinDrawText looks like its character drawn as
    // Unicode: ß, ä, Ä, é, the box corner.
    struct Case {
        unsigned char byte;
        char32_t cp;
    } cases[] = {{0xE1, U'ß'}, {0x84, U'ä'}, {0x8E, U'Ä'}, {0x82, U'é'},
                 {0xDA, U'┌'}, {0x9C, U'£'}, {0x01, U'☺'}, {0x7F, U'⌂'}};
    for (const Case& c : cases) {
        Make(60, 40);
        Select("20.Helv");
        char text[2] = {char(c.byte), 0};
        RECTL r{0, 0, 60, 40};
        // Left and bottom alignment in a rectangle at the origin puts the baseline descent rows
        // above row 0. The Unicode drawing below starts at that same point, so the surfaces can be
        // compared pel by pel.
        WinDrawText(hps, -1, text, &r, CLR_BLACK, CLR_WHITE, DT_LEFT | DT_BOTTOM);
        pm::Surface viaCp850 = surf;
        Make(60, 40);
        Select("20.Helv");
        pm::gpi::DrawTextU(hps, 0, pm::gpi::Metrics(hps).descent, &c.cp, 1, 0x000000);
        // Guards the comparison below, which two blank surfaces would pass as well.
        EXPECT_GT(Count(kInk, RECTL{0, 0, 60, 40}), 0) << int(c.byte);
        EXPECT_EQ(viaCp850.px, surf.px) << "byte " << int(c.byte);
    }
}

TEST_F(Text, CharactersTheFaceLacksComeFromTheFallbackSans) {
    // The snowman is not in the Helvetica-metric face; it is drawn as the
    // system font (the fallback face, at the same pixel size) draws it.
    const char32_t snowman = U'\u2603';
    Select("10.Helv");
    pm::gpi::DrawTextU(hps, 10, 10, &snowman, 1, 0x000000);
    // The whole surface is kept, so the second drawing has to match in position as well as in
    // shape.
    const std::vector<uint32_t> viaHelv = surf.px;
    EXPECT_GT(Count(kInk, RECTL{0, 0, surf.cx, surf.cy}), 10);
    Make(240, 120);
    Select("10.System Proportional");
    pm::gpi::DrawTextU(hps, 10, 10, &snowman, 1, 0x000000);
    EXPECT_EQ(viaHelv, surf.px);
    EXPECT_GT(pm::gpi::TextWidthU(hps, &snowman, 1), 0);
    // A monospaced face keeps its cell width for a borrowed glyph.
    Select("10.Courier");
    const char32_t m = U'M';
    // The M stands for the cell width here, as all characters of this face share one advance.
    EXPECT_EQ(pm::gpi::TextWidthU(hps, &snowman, 1), pm::gpi::TextWidthU(hps, &m, 1));
}

TEST_F(Text, SharpSDiffersFromTheLettersNearIt) {
    Select("20.Helv");
    // Draws one character at a fixed place on a fresh surface and returns a copy of the pixels, so
    // two results differ only if the glyphs do.
    auto draw = [&](const char* t) {
        Make(60, 40);
        Select("20.Helv");
        POINTL at{5, 10};
        GpiCharStringAt(hps, &at, 1, t);
        return surf.px;
    };
    auto ss = draw("\xE1"), s = draw("s"), b = draw("B"), q = draw("?");
    EXPECT_NE(ss, s);
    EXPECT_NE(ss, b);
    EXPECT_NE(ss, q);
}

// ---- WinDrawText placement ------------------------------------------------

TEST_F(Text, AlignmentFlagsPlaceTheTextBox) {
    Select("8.Helv");
    const RECTL r{20, 10, 220, 50};
    const char* text = "Zeile: 1";
    struct Case {
        ULONG fl;
        const char* what;
    } cases[] = {{DT_LEFT | DT_TOP, "left top"},
                 {DT_CENTER | DT_VCENTER, "centre"},
                 {DT_RIGHT | DT_BOTTOM, "right bottom"},
                 {DT_LEFT | DT_VCENTER, "left vcentre"}};
    const int cx = Width(text);
    const FONTMETRICS fm = Fm();
    // The height of the text box is the full cell of the font, whatever letters the text holds.
    const int cy = fm.lMaxAscender + fm.lMaxDescender;
    for (const Case& c : cases) {
        RECTL e = Extent(text, r, c.fl);
        EXPECT_EQ(e.xRight - e.xLeft, cx) << c.what;
        EXPECT_EQ(e.yTop - e.yBottom, cy) << c.what;
        // DT_LEFT and DT_TOP are zero and cannot be tested as bits, so they are what remains in
        // the last branch. Centring may be off by one pel because an odd remainder cannot be
        // halved: a text 41 wide in these 200 pels leaves 159, split into 79 and 80.
        if (c.fl & DT_CENTER)
            EXPECT_LE(std::abs((e.xLeft - r.xLeft) - (r.xRight - e.xRight)), 1) << c.what;
        else if (c.fl & DT_RIGHT)
            EXPECT_EQ(e.xRight, r.xRight) << c.what;
        else
            EXPECT_EQ(e.xLeft, r.xLeft) << c.what;
        if (c.fl & DT_VCENTER)
            EXPECT_LE(std::abs((e.yBottom - r.yBottom) - (r.yTop - e.yTop)), 1) << c.what;
        else if (c.fl & DT_BOTTOM)
            EXPECT_EQ(e.yBottom, r.yBottom) << c.what;
        else
            EXPECT_EQ(e.yTop, r.yTop) << c.what;
    }
}

TEST_F(Text, InkLiesInsideTheCentredBox) {
    Select("10.Helv");
    RECTL r{0, 0, 240, 120};
    // Asked with the same flags as the drawing below, so this is the box the ink has to stay in.
    RECTL e = Extent("Mitte", r, DT_CENTER | DT_VCENTER);
    // The return value is the number of characters handled, here the five of "Mitte".
    ASSERT_EQ(WinDrawText(hps, -1, "Mitte", &r, CLR_BLACK, CLR_WHITE, DT_CENTER | DT_VCENTER), 5);
    RECTL ink = InkBox(kInk, r);
    ASSERT_LT(ink.xLeft, ink.xRight);
    EXPECT_GE(ink.xLeft, e.xLeft);
    // One pel of overhang past the last advance is allowed on the right.
    EXPECT_LE(ink.xRight, e.xRight + 1);
    EXPECT_GE(ink.yBottom, e.yBottom);
    EXPECT_LE(ink.yTop, e.yTop);
    // The ink is about in the middle of the rectangle.
    EXPECT_LE(std::abs((ink.xLeft + ink.xRight) / 2 - 120), 3);
    // The tolerance is wider than for the columns: no letter of "Mitte" descends, so the ink sits
    // above the middle of a cell that includes the descender.
    EXPECT_LE(std::abs((ink.yBottom + ink.yTop) / 2 - 60), 4);
}

TEST_F(Text, TextIsClippedToItsRectangle) {
    Select("20.Helv");
    // Only 20 pels wide, while the font has an em height of 27, so six W cannot fit.
    RECTL r{10, 10, 30, 60};
    WinDrawText(hps, -1, "WWWWWW", &r, CLR_BLACK, CLR_WHITE, DT_LEFT | DT_VCENTER);
    // Searched over the whole surface, since ink outside r is what the test looks for.
    RECTL ink = InkBox(kInk, RECTL{0, 0, surf.cx, surf.cy});
    EXPECT_GE(ink.xLeft, 10);
    EXPECT_LE(ink.xRight, 30);
    // With no ink at all the box would be reversed and pass both checks above, so some ink is
    // demanded.
    EXPECT_GT(Count(kInk, r), 0);
}

TEST_F(Text, EraseRectFillsTheBackgroundFirst) {
    RECTL r{0, 0, 50, 20};
    WinDrawText(hps, -1, "x", &r, CLR_BLACK, CLR_PALEGRAY, DT_ERASERECT);
    // Column 49 is the last one inside r, and column 50 the first one outside, where the erasing
    // must have stopped.
    EXPECT_EQ(Px(49, 0), 0xCCCCCCu);
    EXPECT_EQ(Px(50, 0), kUntouched);
    Make(60, 30);
    WinDrawText(hps, -1, "x", &r, CLR_BLACK, CLR_PALEGRAY, DT_LEFT);
    EXPECT_EQ(Px(49, 0), kUntouched);  // without it only the glyphs are drawn
}

TEST_F(Text, HalftoneDrawsNoTwoNeighbouringPels) {
    Select("20.Helv");
    RECTL r{0, 0, 240, 120};
    WinDrawText(hps, -1, "HALBTON", &r, CLR_BLACK, CLR_WHITE, DT_CENTER | DT_VCENTER | DT_HALFTONE);
    int ink = 0;
    for (int y = 0; y < surf.cy; ++y)
        for (int x = 0; x + 1 < surf.cx; ++x)
            if (Px(x, y) == kInk) {
                ++ink;
                EXPECT_NE(Px(x + 1, y), kInk) << x << "," << y;
            }
    // Without ink the loop would have compared nothing.
    EXPECT_GT(ink, 20);
}

TEST_F(Text, CharStringUsesThePresentationSpaceAttributes) {
    // Colour, background mix and back colour of the presentation space.
    struct Case {
        LONG backMix;
        bool cellFilled;
    } cases[] = {{BM_LEAVEALONE, false}, {BM_OVERPAINT, true}, {BM_DEFAULT, false}};
    // The attributes belong to the presentation space, so after each Make the font, both colours
    // and the back mix are set anew.
    for (const Case& c : cases) {
        Make(100, 40);
        Select("10.Helv");
        GpiSetColor(hps, CLR_RED);
        GpiSetBackColor(hps, CLR_YELLOW);
        ASSERT_TRUE(GpiSetBackMix(hps, c.backMix));
        POINTL at{10, 15};
        GpiCharStringAt(hps, &at, 3, "iii");
        EXPECT_GT(Count(0xFF0000, RECTL{0, 0, 100, 40}), 5) << c.backMix;
        // Between the narrow letters the cell shows the back colour or
        // stays as it was.
        const int yellow = Count(0xFFFF00, RECTL{0, 0, 100, 40});
        EXPECT_EQ(yellow > 0, c.cellFilled) << c.backMix;
        if (c.cellFilled) {
            const FONTMETRICS fm = Fm();
            RECTL box = InkBox(0xFFFF00, RECTL{0, 0, 100, 40});
            // The back colour fills the cells and not just the ink: from the start point over the
            // sum of the advances, and from the descender below baseline 15 up to the ascender
            // above it, the upper bound being exclusive.
            EXPECT_EQ(box.xLeft, 10);
            EXPECT_EQ(box.xRight, 10 + Width("iii"));
            EXPECT_EQ(box.yBottom, 15 - fm.lMaxDescender);
            EXPECT_EQ(box.yTop, 15 + fm.lMaxAscender);
        }
    }
    // A mix that does not exist is reported as failure.
    EXPECT_FALSE(GpiSetBackMix(hps, 99));
    EXPECT_FALSE(GpiSetMix(hps, 99));
}

TEST_F(Text, TextAttrsFlagTakesThePresentationSpaceColours) {
    Select("10.Helv");
    GpiSetColor(hps, CLR_BLUE);
    RECTL r{0, 0, 100, 30};
    // CLR_RED is passed on purpose: with DT_TEXTATTRS the blue set in the presentation space has
    // to win, and no red pel may appear.
    WinDrawText(hps, -1, "Blau", &r, CLR_RED, CLR_WHITE, DT_TEXTATTRS);
    EXPECT_GT(Count(0x0000FF, r), 5);
    EXPECT_EQ(Count(0xFF0000, r), 0);
}

TEST_F(Text, XorTextDrawnTwiceVanishes) {
    Select("10.Helv");
    GpiSetColor(hps, CLR_WHITE);
    GpiSetMix(hps, FM_XOR);
    POINTL at{5, 20};
    GpiCharStringAt(hps, &at, 4, "Wexa");
    // White XORed into the untouched colour 0x123456 gives 0xEDCBA9, the one colour the ink can
    // have here.
    EXPECT_GT(Count((kUntouched ^ 0xFFFFFF) & 0xFFFFFF, RECTL{0, 0, surf.cx, surf.cy}), 5);
    GpiCharStringAt(hps, &at, 4, "Wexa");
    // Counts the whole surface, so the second drawing must hit the same pels as the first. The
    // start point is given explicitly each time, so the moved current position does not matter.
    EXPECT_EQ(Count(kUntouched, RECTL{0, 0, surf.cx, surf.cy}), surf.cx * surf.cy);
}

// ---- Mnemonics -------------------------------------------------------------

TEST_F(Text, MnemonicHidesTheTildeAndUnderlinesTheNextCharacter) {
    Select("10.Helv");
    RECTL r{10, 10, 200, 40};
    RECTL withTilde = Extent("~Datei", r, DT_LEFT | DT_BOTTOM);
    // With the flag the tilde takes no room, so the box is as wide as "Datei" alone; without it
    // the tilde is measured like any character.
    RECTL mnemonic = Extent("~Datei", r, DT_LEFT | DT_BOTTOM | DT_MNEMONIC);
    EXPECT_EQ(mnemonic.xRight - mnemonic.xLeft, Width("Datei"));
    EXPECT_GT(withTilde.xRight - withTilde.xLeft, Width("Datei"));

    WinDrawText(hps, -1, "~Datei", &r, CLR_BLACK, CLR_WHITE, DT_LEFT | DT_BOTTOM | DT_MNEMONIC);
    // DT_BOTTOM rests the cell on row 10, which puts the baseline one descender above it.
    const int baseline = 10 + Fm().lMaxDescender;
    const int wD = Width("D");
    // An underline row below the baseline under the D, and none under "atei".
    int under = -1;
    // Walks down from the row below the baseline to the bottom of the rectangle. A row counts as
    // underline if at most one of the wD columns lacks ink, and the lowest such row wins. If there
    // is none, under stays -1 and the next check fails.
    for (int y = baseline - 1; y >= 10; --y)
        if (Count(kInk, RECTL{10, y, 10 + wD, y + 1}) >= wD - 1) under = y;
    ASSERT_GE(under, 10) << "no underline below the D";
    // Starts one pel after the D's cell, and works because none of the letters "atei" descends
    // into that row.
    EXPECT_EQ(Count(kInk, RECTL{10 + wD + 1, under, 10 + Width("Datei"), under + 1}), 0);
    // The pels of "Datei" are those of the plain text plus the underline.
    pm::Surface drawn = surf;
    Make(240, 120);
    Select("10.Helv");
    WinDrawText(hps, -1, "Datei", &r, CLR_BLACK, CLR_WHITE, DT_LEFT | DT_BOTTOM);
    // Any difference outside the underline row would mean that the mnemonic moved or changed a
    // glyph.
    for (int y = 0; y < surf.cy; ++y)
        for (int x = 0; x < surf.cx; ++x)
            if (drawn.Get(x, y) != Px(x, y)) {
                EXPECT_EQ(y, under) << x << "," << y;
            }
}

TEST_F(Text, DoubleTildeShowsOnePlainTilde) {
    // With DT_MNEMONIC a text must look exactly like its plain counterpart
    // drawn without the flag: "~~" a plain tilde, no underline anywhere.
    struct Case {
        const char* mnemonic;
        const char* plain;
    } cases[] = {
        {"A~~B", "A~B"},
        {"~~Datei", "~Datei"},
        {"Ende~~", "Ende~"},
    };
    for (const Case& c : cases) {
        RECTL r{10, 10, 200, 40};
        Make(240, 60);
        Select("10.Helv");
        WinDrawText(hps, -1, c.mnemonic, &r, CLR_BLACK, CLR_WHITE, DT_LEFT | DT_BOTTOM | DT_MNEMONIC);
        pm::Surface withFlag = surf;
        Make(240, 60);
        Select("10.Helv");
        // The plain text is drawn without DT_MNEMONIC, so its tilde is an ordinary character and
        // the result can serve as reference.
        WinDrawText(hps, -1, c.plain, &r, CLR_BLACK, CLR_WHITE, DT_LEFT | DT_BOTTOM);
        int diffs = 0;
        for (int y = 0; y < surf.cy; ++y)
            for (int x = 0; x < surf.cx; ++x)
                if (withFlag.Get(x, y) != Px(x, y)) ++diffs;
        // Zero differences also rule out a stray underline, since the reference has none.
        EXPECT_EQ(diffs, 0) << c.mnemonic;
        EXPECT_GT(Count(kInk, RECTL{0, 0, surf.cx, surf.cy}), 10) << c.plain << " was drawn";
    }
    // A tilde pair followed by a mnemonic still underlines that character.
    Make(240, 60);
    Select("10.Helv");
    RECTL r{10, 10, 200, 40};
    // The first two tildes make one visible tilde, and the third marks the D. What appears is
    // "~D".
    WinDrawText(hps, -1, "~~~D", &r, CLR_BLACK, CLR_WHITE, DT_LEFT | DT_BOTTOM | DT_MNEMONIC);
    const int baseline = 10 + Fm().lMaxDescender;
    // The D starts after the width of the one visible tilde, so the search for the underline
    // begins there.
    const int x0 = 10 + Width("~"), wD = Width("D");
    int under = -1;
    // The same search as for "~Datei", limited to the columns of the D.
    for (int y = baseline - 1; y >= 10; --y)
        if (Count(kInk, RECTL{x0, y, x0 + wD, y + 1}) >= wD - 1) under = y;
    EXPECT_GE(under, 10) << "the D after the tilde is underlined";
}

// ---- Word breaking -----------------------------------------------------------

TEST_F(Text, WordBreakReturnsTheCharactersOfTheFirstLine) {
    Select("8.Helv");
    // Measured without the blank after "zwei". A blank at the break does not need room on the line
    // but is counted, so this width yields 4 + 1 + 4 + 1 = 10 characters, and one pel less yields
    // only "eins " with 5.
    const int fit = Width("eins zwei");
    struct Case {
        const char* text;
        int cx;
        ULONG fl;
        LONG want;
    } cases[] = {
        {"eins zwei drei", fit, DT_WORDBREAK, 10},  // exact fit: two words and their blank
        {"eins zwei drei", fit - 1, DT_WORDBREAK, 5},  // one short: one word
        {"eins zwei drei", 1000, DT_WORDBREAK, 14},  // everything fits
        {"eins\r\nzwei", 1000, DT_WORDBREAK, 6},  // a line end ends the line and is counted
        {"eins\nzwei", 1000, DT_WORDBREAK, 5},
        {"eins zwei drei", fit - 1, 0, 14},  // without word breaking one clipped line
        {"Donaudampfschiff", 20, DT_WORDBREAK, -1},  // a word wider than the line is cut
        {"", 100, DT_WORDBREAK, 0},
    };
    for (const Case& c : cases) {
        RECTL r{0, 0, c.cx, 30};
        // DT_QUERYEXTENT still returns the character count, so nothing has to be drawn.
        LONG n = WinDrawText(hps, -1, c.text, &r, CLR_BLACK, CLR_WHITE, c.fl | DT_QUERYEXTENT);
        // A want of -1 marks the case whose count depends on the font's widths and is therefore
        // checked by measuring.
        if (c.want >= 0) {
            EXPECT_EQ(n, c.want) << c.text << " in " << c.cx;
        } else {
            EXPECT_GT(n, 0) << c.text;
            EXPECT_LE(Width(std::string(c.text, size_t(n)).c_str()), c.cx) << c.text;
            // Together with the check before, this pins the cut: n characters fit into the width,
            // and one more would not.
            EXPECT_GT(Width(std::string(c.text, size_t(n) + 1).c_str()), c.cx) << c.text;
        }
    }
}

TEST_F(Text, CountedTextStopsAtTheCount) {
    Select("8.Helv");
    RECTL r{0, 0, 200, 30};
    RECTL e = r;
    // The count ends the text before the blank although the string goes on. The call overwrites e
    // with the text box, which is why it is a copy of r.
    EXPECT_EQ(WinDrawText(hps, 4, "eins zwei", &e, CLR_BLACK, CLR_WHITE, DT_QUERYEXTENT), 4);
    EXPECT_EQ(e.xRight - e.xLeft, Width("eins"));
    // A zero handle and a null rectangle both give 0 characters.
    EXPECT_EQ(WinDrawText(0, -1, "x", &r, CLR_BLACK, CLR_WHITE, 0), 0);
    EXPECT_EQ(WinDrawText(hps, -1, "x", nullptr, CLR_BLACK, CLR_WHITE, 0), 0);
}

// ---- Fonts -----------------------------------------------------------------

TEST_F(Text, FontNamesMapToSizesAt96Dpi) {
    struct Case {
        const char* name;
        const char* family;
        int emHeight;  // points * 96 / 72, rounded
        int decipoints;
        bool fixed;
    } cases[] = {
        {"8.Helv", "Helv", 11, 80, false},
        {"10.System Proportional", "System Proportional", 13, 100, false},
        {"20.Helv", "Helv", 27, 200, false},
        {"12.Tms Rmn", "Tms Rmn", 16, 120, false},
        {"10.Courier", "Courier", 13, 100, true},
        {"9.System Monospaced", "System Monospaced", 12, 90, true},
        {"10.Keine Schrift", "System Proportional", 13, 100, false},  // unknown: the default family
    };
    // The em heights follow from the formula above: 8 points give 10.67 and so 11, 10 points give
    // 13.33 and so 13, 20 points give 26.67 and so 27. The nominal size is in tenths of a point.
    for (const Case& c : cases) {
        Select(c.name);
        FONTMETRICS fm = Fm();
        EXPECT_STREQ(fm.szFamilyname, c.family) << c.name;
        EXPECT_EQ(fm.lEmHeight, c.emHeight) << c.name;
        EXPECT_EQ(fm.sNominalPointSize, c.decipoints) << c.name;
        EXPECT_EQ((fm.fsType & FM_TYPE_FIXED) != 0, c.fixed) << c.name;
        EXPECT_GE(fm.lMaxBaselineExt, fm.lEmHeight) << c.name;
        EXPECT_EQ(fm.lMaxBaselineExt, fm.lMaxAscender + fm.lMaxDescender) << c.name;
        // The internal metrics and the API structure must agree, because drawing code and callers
        // place text by one or the other.
        EXPECT_EQ(pm::gpi::Metrics(hps).ascent, fm.lMaxAscender) << c.name;
    }
    // 20.Helv is taller than 8.Helv.
    Select("8.Helv");
    LONG small = Fm().lMaxBaselineExt;
    Select("20.Helv");
    // The em heights 27 and 11 stand in a ratio of about 2.45, which leaves room for rounding
    // above the factor 2.
    EXPECT_GT(Fm().lMaxBaselineExt, 2 * small);
}

TEST_F(Text, NameSizeAttributesAfterTheFace) {
    struct Case {
        const char* name;
        const char* face;
        USHORT sel;
    } cases[] = {
        {"14.Helv.Bold", "Helv Bold", FM_SEL_BOLD},
        {"10.Tms Rmn.Italic", "Tms Rmn Italic", FM_SEL_ITALIC},
        {"10.Courier.Bold.Italic", "Courier Bold Italic", FM_SEL_BOLD | FM_SEL_ITALIC},
        {"8.Helv Bold", "Helv Bold", FM_SEL_BOLD},
        {"8.Helv.Underscore", "Helv", FM_SEL_UNDERSCORE},
    };
    // Bold and italic show up in both the face name and the selection bits, whether written after
    // a dot or after a blank. Underscore is a selection bit only and leaves the face name as it
    // is.
    for (const Case& c : cases) {
        Select(c.name);
        FONTMETRICS fm = Fm();
        EXPECT_STREQ(fm.szFacename, c.face) << c.name;
        EXPECT_EQ(fm.fsSelection, c.sel) << c.name;
    }
}

TEST_F(Text, UnderscoreAndStrikeoutDrawLines) {
    Select("20.Helv");
    // Taken before the loop and still valid in it, since each round selects the same font again.
    const int w = Width("ooo");
    struct Case {
        ULONG fl;
        bool below, through;
    } cases[] = {{0, false, false}, {DT_UNDERSCORE, true, false}, {DT_STRIKEOUT, false, true}};
    for (const Case& c : cases) {
        Make(240, 120);
        Select("20.Helv");
        RECTL r{10, 10, 200, 100};
        WinDrawText(hps, -1, "ooo", &r, CLR_BLACK, CLR_WHITE, DT_LEFT | DT_BOTTOM | c.fl);
        const int base = 10 + Fm().lMaxDescender;
        bool fullBelow = false, fullThrough = false;
        // A row is a line only if every one of the w pels has ink, which the round letters with
        // their gaps do not reach. Rows below the baseline show the underscore, rows from the
        // baseline upwards the strikeout.
        for (int y = 10; y < base; ++y) fullBelow |= Count(0, RECTL{10, y, 10 + w, y + 1}) == w;
        for (int y = base; y < 100; ++y) fullThrough |= Count(0, RECTL{10, y, 10 + w, y + 1}) == w;
        EXPECT_EQ(fullBelow, c.below) << c.fl;
        EXPECT_EQ(fullThrough, c.through) << c.fl;
    }
}

TEST_F(Text, CharBoxSizesTheSelectedOutlineFont) {
    FATTRS fat{};
    fat.usRecordLength = sizeof fat;
    std::strcpy(fat.szFacename, "Helv");
    // The attributes name a face but no size. Identifier 3 is local to this presentation space,
    // and the null pointer leaves out the optional name.
    ASSERT_NE(GpiCreateLogFont(hps, nullptr, 3, &fat), GPI_ERROR);
    ASSERT_TRUE(GpiSetCharSet(hps, 3));
    EXPECT_EQ(Fm().lEmHeight, 13);  // no size given: 10 points
    // The box is in 16.16 fixed point, so this is 30 by 30, and its height becomes the em height.
    SIZEF box{MAKEFIXED(30, 0), MAKEFIXED(30, 0)};
    ASSERT_TRUE(GpiSetCharBox(hps, &box));
    EXPECT_EQ(Fm().lEmHeight, 30);
    EXPECT_STREQ(Fm().szFamilyname, "Helv");
    // As a fixed point number -1 is just 1/65536 below zero, so even the smallest negative height
    // must be refused.
    SIZEF bad{MAKEFIXED(1, 0), -1};
    EXPECT_FALSE(GpiSetCharBox(hps, &bad));
}

TEST_F(Text, OtherFamiliesGoThroughFontconfig) {
    // An installed family by its own name, and a metric alias the
    // configuration maps to the face behind "Helv": both keep the name the
    // caller gave; an unknown name gets the system font.
    auto widths = [&](const char* name) {
        Select(name);
        std::vector<LONG> w(256);
        GpiQueryWidthTable(hps, 0, 256, w.data());
        return w;
    };
    // Needs this family to be installed where the test runs.
    Select("10.DejaVu Serif");
    EXPECT_STREQ(Fm().szFamilyname, "DejaVu Serif");
    EXPECT_NE(widths("10.DejaVu Serif"), widths("10.System Proportional"));
    Select("10.Arial");
    EXPECT_STREQ(Fm().szFamilyname, "Arial");
    // All 256 advances must agree, since the alias leads to the same face.
    EXPECT_EQ(widths("10.Arial"), widths("10.Helv"));
    Select("10.Gibt Es Nicht");
    EXPECT_STREQ(Fm().szFamilyname, "System Proportional");
    EXPECT_EQ(widths("10.Gibt Es Nicht"), widths("10.System Proportional"));
}

TEST_F(Text, BadFontNamesAreRefused) {
    // In turn: no size, an empty size, an empty face, no dot, an empty string, a size that is no
    // number, and a size out of range.
    for (const char* bad : {"Helv", ".Helv", "8.", "8Helv", "", "x.Helv", "99999.Helv"})
        EXPECT_FALSE(pm::gpi::SelectFontByName(hps, bad)) << bad;
    EXPECT_FALSE(pm::gpi::SelectFontByName(hps, nullptr));
}

TEST_F(Text, MonospacedFontHasEqualWidths) {
    Select("10.Courier");
    FONTMETRICS fm = Fm();
    EXPECT_TRUE(fm.fsType & FM_TYPE_FIXED);
    LONG widths[256];
    ASSERT_TRUE(GpiQueryWidthTable(hps, 0, 256, widths));
    // Starts at the blank, so the 32 control codes are left out of the comparison.
    for (int c = 32; c < 256; ++c) EXPECT_EQ(widths[c], widths['M']) << c;
    EXPECT_EQ(fm.lAveCharWidth, widths['M']);
    // A proportional font does not.
    Select("10.Helv");
    GpiQueryWidthTable(hps, 0, 256, widths);
    EXPECT_LT(widths['i'], widths['W']);
    // Starting at 200, 57 entries would reach code 256, one past the last. 56 entries would end
    // exactly at 255.
    EXPECT_FALSE(GpiQueryWidthTable(hps, 200, 57, widths));
}

TEST_F(Text, LogicalFontFromFattrsAsTheFontDialogPreparesIt) {
    // Metrics of the font the attributes name, through a local identifier.
    Select("12.Helv");
    // Read before Make replaces the presentation space. These numbers are all that carries the
    // size over.
    FONTMETRICS want = Fm();
    FATTRS fat{};
    fat.usRecordLength = sizeof fat;
    std::strcpy(fat.szFacename, "Helv");
    // No point size is given anywhere. Baseline extent and average width must be enough to find
    // the 12 points again, which the nominal size of 120 below confirms.
    fat.lMaxBaselineExt = want.lMaxBaselineExt;
    fat.lAveCharWidth = want.lAveCharWidth;
    STR8 name{};
    // The name field is eight bytes; the four after "Helv" remain zero.
    std::memcpy(name.str8, "Helv", 4);
    Make(100, 50);  // a fresh presentation space with the default font
    ASSERT_EQ(GpiCreateLogFont(hps, &name, 1, &fat), FONT_MATCH);
    ASSERT_TRUE(GpiSetCharSet(hps, 1));
    EXPECT_EQ(GpiQueryCharSet(hps), 1);
    FONTMETRICS got = Fm();
    EXPECT_STREQ(got.szFamilyname, "Helv");
    EXPECT_EQ(got.lMaxBaselineExt, want.lMaxBaselineExt);
    EXPECT_EQ(got.sNominalPointSize, 120);
    EXPECT_EQ(got.usWeightClass, 5);
    // Identifier 0 stands for the default font. Selecting it first means that the logical font is
    // no longer in use when it is deleted.
    ASSERT_TRUE(GpiSetCharSet(hps, 0));
    EXPECT_STREQ(Fm().szFamilyname, "System Proportional");
    ASSERT_TRUE(GpiDeleteSetId(hps, 1));
    // After deletion the identifier can neither be selected nor deleted a second time.
    EXPECT_FALSE(GpiSetCharSet(hps, 1));
    EXPECT_FALSE(GpiDeleteSetId(hps, 1));
    // Identifier 0 is taken by the default font and so cannot be given to a logical font.
    EXPECT_EQ(GpiCreateLogFont(hps, &name, 0, &fat), GPI_ERROR);
    EXPECT_EQ(GpiCreateLogFont(hps, &name, 1, nullptr), GPI_ERROR);
}

TEST_F(Text, AttributesFromMetricsSelectTheSameFontAgain) {
    // What the font dialog and the editing control do: a FATTRS filled
    // from a font's metrics (face, baseline extent, average width) must
    // give back that very font, at every size and style.
    for (const char* family : {"Helv", "Tms Rmn", "Courier", "System Proportional", "System Monospaced"}) {
        for (const char* style : {"", " Bold", " Italic"}) {
            // With five families, three styles and the 37 sizes from 4 to 40 points this makes 555
            // fonts. Neighbouring sizes are the hard part, because their extents may differ by
            // little or nothing.
            for (int pts = 4; pts <= 40; ++pts) {
                const std::string name = std::to_string(pts) + "." + family + style;
                Select(name.c_str());
                const FONTMETRICS want = Fm();
                FATTRS fat{};
                fat.usRecordLength = sizeof fat;
                // Copies at most FACESIZE - 1 bytes into the zeroed structure, so the name stays
                // terminated.
                std::memcpy(fat.szFacename, want.szFacename, strnlen(want.szFacename, FACESIZE - 1));
                fat.lMaxBaselineExt = want.lMaxBaselineExt;
                fat.lAveCharWidth = want.lAveCharWidth;
                ASSERT_EQ(GpiCreateLogFont(hps, nullptr, 1, &fat), FONT_MATCH) << name;
                GpiSetCharSet(hps, 1);
                const FONTMETRICS got = Fm();
                EXPECT_EQ(got.lEmHeight, want.lEmHeight) << name;
                EXPECT_EQ(got.sNominalPointSize, want.sNominalPointSize) << name;
                EXPECT_STREQ(got.szFacename, want.szFacename) << name;
                // The identifier is deselected and freed, so that the next round can create its
                // font under 1 again.
                GpiSetCharSet(hps, 0);
                GpiDeleteSetId(hps, 1);
            }
        }
    }
}

TEST_F(Text, BoldAndItalicThroughFaceNameOrSelection) {
    struct Case {
        const char* face;
        USHORT sel;
        USHORT wantSel;
        const char* wantFace;
    } cases[] = {
        {"Helv Bold", 0, FM_SEL_BOLD, "Helv Bold"},
        {"Helv", FATTR_SEL_BOLD, FM_SEL_BOLD, "Helv Bold"},
        {"Tms Rmn Italic", 0, FM_SEL_ITALIC, "Tms Rmn Italic"},
        {"Courier", FATTR_SEL_BOLD | FATTR_SEL_ITALIC, FM_SEL_BOLD | FM_SEL_ITALIC, "Courier Bold Italic"},
        {"Helv", 0, 0, "Helv"},
    };
    for (const Case& c : cases) {
        FATTRS fat{};
        fat.usRecordLength = sizeof fat;
        std::strcpy(fat.szFacename, c.face);
        fat.fsSelection = c.sel;
        // Acts as an upper limit: the font found may be smaller but not taller, as checked below.
        fat.lMaxBaselineExt = 16;
        ASSERT_NE(GpiCreateLogFont(hps, nullptr, 2, &fat), GPI_ERROR) << c.face;
        GpiSetCharSet(hps, 2);
        FONTMETRICS fm = Fm();
        // Masked, because only the bold and italic bits are compared here.
        EXPECT_EQ(fm.fsSelection & (FM_SEL_BOLD | FM_SEL_ITALIC), c.wantSel) << c.face;
        EXPECT_STREQ(fm.szFacename, c.wantFace) << c.face;
        EXPECT_LE(fm.lMaxBaselineExt, 16) << c.face;
        // The weight class must follow the style: 7 and above for bold faces, below that for the
        // others.
        EXPECT_EQ(fm.usWeightClass >= 7, (c.wantSel & FM_SEL_BOLD) != 0) << c.face;
        GpiSetCharSet(hps, 0);
        GpiDeleteSetId(hps, 2);
    }
}

TEST_F(Text, QueryFontsListsTheFixedFamilies) {
    LONG count = 0;
    // With a count of 0 no record is written, and the return value is the number of fonts left
    // over, which is all of them. That is the way to learn the size of the buffer.
    LONG total = GpiQueryFonts(hps, QF_PUBLIC, nullptr, &count, sizeof(FONTMETRICS), nullptr);
    ASSERT_GT(total, 0);
    std::vector<FONTMETRICS> all(static_cast<size_t>(total));
    // count goes in as the room in the buffer and comes back as the number of records written.
    count = total;
    EXPECT_EQ(GpiQueryFonts(hps, QF_PUBLIC, nullptr, &count, sizeof(FONTMETRICS), all.data()), 0);
    EXPECT_EQ(count, total);
    for (const char* family : {"Helv", "Tms Rmn", "Courier", "System Proportional", "System Monospaced"}) {
        int n = 0;
        for (const FONTMETRICS& fm : all) n += std::strcmp(fm.szFamilyname, family) == 0;
        EXPECT_GT(n, 0) << family;
        LONG only = 0;
        LONG c = GpiQueryFonts(hps, QF_PUBLIC, family, &only, sizeof(FONTMETRICS), nullptr);
        // Asking for one family must report as many fonts as the full list holds under that name.
        EXPECT_EQ(c, n) << family;
    }
    // One record short: one is left over.
    std::vector<FONTMETRICS> fewer(static_cast<size_t>(total - 1));
    count = total - 1;
    EXPECT_EQ(GpiQueryFonts(hps, QF_PUBLIC, nullptr, &count, sizeof(FONTMETRICS), fewer.data()), 1);
    EXPECT_EQ(count, total - 1);
}

TEST_F(Text, TextBoxMatchesWidthsAndMetrics) {
    Select("10.Helv");
    POINTL box[TXTBOX_COUNT];
    ASSERT_TRUE(GpiQueryTextBox(hps, 5, "Zeile", TXTBOX_COUNT, box));
    LONG w[256];
    GpiQueryWidthTable(hps, 0, 256, w);
    // The e occurs twice in "Zeile" and is therefore added twice.
    const LONG sum = w['Z'] + w['e'] + w['i'] + w['l'] + w['e'];
    FONTMETRICS fm = Fm();
    EXPECT_EQ(box[TXTBOX_CONCAT].x, sum);
    EXPECT_EQ(box[TXTBOX_CONCAT].y, 0);
    EXPECT_EQ(box[TXTBOX_TOPRIGHT].x, sum);
    EXPECT_EQ(box[TXTBOX_TOPLEFT].y, fm.lMaxAscender);
    // The box is relative to the starting point on the baseline, so the lower edge is negative.
    EXPECT_EQ(box[TXTBOX_BOTTOMLEFT].y, -fm.lMaxDescender);
    // GpiCharStringAt moves the current position by the same amount.
    POINTL at{3, 30}, pos{};
    GpiCharStringAt(hps, &at, 5, "Zeile");
    GpiQueryCurrentPosition(hps, &pos);
    // The string started at x = 3, so the position ends at 3 plus the sum of the advances, ready
    // for the next string on the same baseline.
    EXPECT_EQ(pos.x, 3 + sum);
    EXPECT_EQ(pos.y, 30);
}

TEST_F(Text, CharStringSitsOnTheBaseline) {
    Select("20.Helv");
    POINTL at{10, 40};
    GpiCharStringAt(hps, &at, 1, "H");
    RECTL ink = InkBox(kInk, RECTL{0, 0, surf.cx, surf.cy});
    // yBottom is inclusive, so the lowest ink lies exactly on the row given as the start point.
    EXPECT_EQ(ink.yBottom, 40);  // H stands on the baseline row
    EXPECT_GT(ink.yTop, 50);
    Make(240, 120);
    Select("20.Helv");
    GpiCharStringAt(hps, &at, 1, "p");
    EXPECT_LT(InkBox(kInk, RECTL{0, 0, surf.cx, surf.cy}).yBottom, 40);  // p descends below it
}

}  // namespace

// ---- Smoothed text ---------------------------------------------------------

namespace {

// The text mode for one test, put back afterwards.
struct SmoothScope {
    // was is initialised before the body runs, so it holds the mode from before the change.
    explicit SmoothScope(bool smooth) : was(pm::gpi::SmoothText()) { pm::gpi::SetSmoothText(smooth); }
    // Runs on each way out of the scope, including the return of a failed ASSERT, so the mode does
    // not leak into later tests.
    ~SmoothScope() { pm::gpi::SetSmoothText(was); }
    bool was;
};

// Pixels of r that are neither the background nor the text colour.
int Blended(const pm::Surface& s, RECTL r, uint32_t bg, uint32_t fg) {
    int n = 0;
    for (int y = r.yBottom; y < r.yTop; ++y)
        for (int x = r.xLeft; x < r.xRight; ++x) {
            uint32_t p = s.Get(x, y);
            // A pel must differ from both colours to count, so a crisp drawing on a filled
            // background gives 0.
            if (p != bg && p != fg) ++n;
        }
    return n;
}

}  // namespace

// Smoothed text blends the text colour with what lies below, per channel,
// in shades between the two; crisp text has no shade. Both take the same
// room, so that no layout changes with the mode.
TEST_F(Text, SmoothedTextBlendsWithTheBackgroundAndKeepsItsWidth) {
    struct Case {
        const char* font;
        uint32_t bg, fg;
    } cases[] = {
        {"10.Helv", 0xFFFFFF, 0x000000},
        {"8.Helv", 0xCCCCCC, 0x000080},
        {"10.System Monospaced", 0x000080, 0xFFFFFF},
    };
    const RECTL all{0, 0, 240, 120};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.font);
        int widths[2] = {};
        int shades[2] = {};
        // smooth also serves as index below: 0 holds the crisp results, 1 the smoothed ones.
        for (bool smooth : {false, true}) {
            SmoothScope mode(smooth);
            Make(240, 120);
            Select(c.font);
            // Covers the whole surface, so that no untouched pel is mistaken for a shade.
            pm::gpi::FillRgb(hps, all, c.bg);
            const char32_t text[] = U"Wexa Grüße 0Oo";
            // The text has 14 characters; the array also holds the closing zero, which must not be
            // measured.
            widths[smooth] = pm::gpi::TextWidthU(hps, text, 14);
            pm::gpi::DrawTextU(hps, 5, 50, text, 14, c.fg);
            shades[smooth] = Blended(surf, all, c.bg, c.fg);
            EXPECT_GT(Count(c.fg, all), 20) << "full ink where a glyph covers a pixel whole";
            if (smooth) {
                // Every shade lies between background and text colour.
                for (int y = 0; y < 120; ++y)
                    for (int x = 0; x < 240; ++x)
                        for (int shift : {16, 8, 0}) {
                            int p = int((surf.Get(x, y) >> shift) & 0xFF);
                            // The background may be lighter or darker than the text, so the bounds
                            // are sorted for each channel. With 0xCCCCCC and 0x000080, blue must
                            // lie between 0x80 and 0xCC, red and green between 0x00 and 0xCC.
                            int lo = int(std::min((c.bg >> shift) & 0xFF, (c.fg >> shift) & 0xFF));
                            int hi = int(std::max((c.bg >> shift) & 0xFF, (c.fg >> shift) & 0xFF));
                            ASSERT_TRUE(p >= lo && p <= hi) << x << "," << y;
                        }
            }
        }
        EXPECT_EQ(shades[0], 0);
        EXPECT_GT(shades[1], 20);
        // Equal widths are what allows the mode to change without a new layout.
        EXPECT_EQ(widths[0], widths[1]);
    }
}

// Other mixes than overpaint take a smoothed pixel as ink or not, so XOR
// text still vanishes when drawn twice.
TEST_F(Text, SmoothedXorTextDrawnTwiceVanishes) {
    SmoothScope mode(true);
    Make(240, 120);
    Select("10.Helv");
    GpiSetColor(hps, CLR_WHITE);
    GpiSetMix(hps, FM_XOR);
    POINTL at{5, 20};
    GpiCharStringAt(hps, &at, 4, "Wexa");
    EXPECT_GT(Count((kUntouched ^ 0xFFFFFF) & 0xFFFFFF, RECTL{0, 0, surf.cx, surf.cy}), 5);
    GpiCharStringAt(hps, &at, 4, "Wexa");
    // A pel that was left blended or changed only once would be missing from this count.
    EXPECT_EQ(Count(kUntouched, RECTL{0, 0, surf.cx, surf.cy}), surf.cx * surf.cy);
}

// The caret column between two characters lies in the gap between their
// ink: never on the letter before it, and on the letter after it only when
// the two touch.
TEST_F(Text, CaretColumnLiesBetweenTheInkOfItsNeighbours) {
    const RECTL all{0, 0, 240, 120};
    for (const char* font : {"10.System Monospaced", "10.Helv", "8.Helv", "12.Courier"}) {
        SCOPED_TRACE(font);
        for (const char32_t* pair : {U"UU", U"Ul", U"mW", U"Wm", U"ll", U"iU", U"Z ", U" Z", U"MM", U"rn"}) {
            for (bool smooth : {false, true}) {
                SmoothScope mode(smooth);
                Make(240, 120);
                Select(font);
                pm::gpi::FillRgb(hps, all, 0xFFFFFF);
                // The second letter starts where the advance of the first ends, just as in running
                // text.
                int xBoundary = 20 + pm::gpi::TextWidthU(hps, pair, 1);
                // The letter before alone, then the letter after alone.
                pm::gpi::DrawTextU(hps, 20, 50, pair, 1, 0x000000);
                // Each letter is drawn alone because the two ink boxes could not be told apart in
                // one drawing. InkBox takes only pels in the full text colour, so pale smoothed
                // edges do not count as ink.
                RECTL before = InkBox(0x000000, all);
                pm::gpi::FillRgb(hps, all, 0xFFFFFF);
                pm::gpi::DrawTextU(hps, xBoundary, 50, pair + 1, 1, 0x000000);
                RECTL after = InkBox(0x000000, all);
                // A blank is passed as 0, meaning that there is no ink on that side.
                char32_t b = pair[0] == U' ' ? 0 : pair[0], a = pair[1] == U' ' ? 0 : pair[1];
                int x = pm::gpi::CaretColumn(hps, b, a, xBoundary);
                std::string what = std::string(smooth ? "smooth " : "crisp ") + char(pair[0]) + char(pair[1]);
                // A blank leaves a reversed box, which would make the comparison meaningless.
                if (before.xRight > before.xLeft) {
                    // xRight is exclusive and thus the first free column, so the caret may stand
                    // right on it.
                    EXPECT_GE(x, before.xRight) << what;
                }
                // There is a gap if one side has no ink or at least one column is free. With
                // before.xRight 27 and after.xLeft 28 only column 27 remains; if both are 27 the
                // letters touch, and the caret may cover the second one.
                bool gap = after.xRight <= after.xLeft || before.xRight <= before.xLeft || after.xLeft > before.xRight;
                if (gap && after.xRight > after.xLeft) {
                    EXPECT_LT(x, after.xLeft) << what;
                }
                EXPECT_LE(std::abs(x - xBoundary), 2) << what << ": the caret stays at the boundary";
            }
        }
    }
}

#ifdef PM_TEST_SEAMS
// The sizes of one font file share the file's face. Each draws and measures
// as it does when it is the only font ever made, whatever other sizes of the
// file were made after it and whichever was drawn last: every font of the
// table is made first, then each draws its text piece by piece, taking
// turns, so that every glyph is loaded between glyphs of other sizes.
TEST_F(Text, SizesOfOneFileDrawAsEachDoesAlone) {
    const char* fonts[] = {
        "10.System Monospaced",
        "8.System Monospaced",
        "12.System Monospaced",
        "24.System Monospaced",
        "9.System Monospaced.Bold",
        "10.System Monospaced.Italic",
        "10.System Proportional",
        "8.System Proportional",
        "14.System Proportional",
        "10.System Proportional.Bold",
        "12.System Proportional.Italic",
        "10.Helv",
        "8.Helv",
        "18.Helv",
        "10.Courier",
        "14.Courier.Bold.Italic",
        "6.Tms Rmn",
        "20.Tms Rmn",
    };
    // ASCII, code page 850 letters, a control character's display symbol
    // and characters that come from the fallback face.
    const std::u32string pieces[] = {U"Wexa 0Oo", U"\u00c4\u00d6\u00dc\u00e4\u00f6\u00fc\u00df", U"\u0001{}|",
                                     U"\u2603\u263a", U"mWil,;"};
    const size_t n = std::size(fonts);
    struct Drawn {
        std::vector<uint32_t> px;
        std::vector<int> widths;
        FONTMETRICS fm;
    };
    // Draws the fonts in the given order, one surface and presentation space each, and returns
    // pixels, widths and metrics by table index. With alone set, each font is made after all
    // others are forgotten and draws its pieces at once. Otherwise all fonts are made first and
    // then take turns. order is a copy because it is reversed on the way.
    auto drawAll = [&](std::vector<size_t> order, bool alone) {
        std::vector<pm::Surface> surfs(n);
        std::vector<HPS> pss(n);
        std::vector<Drawn> drawn(n);
        std::vector<int> x(n, 2);
        for (size_t i : order) {
            if (alone) pm::gpi::ForgetFontInstances();
            // The presentation space keeps working on this surface. The vector has its full size
            // from the start, so the address stays valid.
            surfs[i].Resize(600, 48, kUntouched);
            pss[i] = pm::gpi::CreatePS(0, &surfs[i], POINTL{0, 0}, {RECTL{0, 0, 600, 48}});
            EXPECT_TRUE(pm::gpi::SelectFontByName(pss[i], fonts[i])) << fonts[i];
            EXPECT_TRUE(GpiQueryFontMetrics(pss[i], sizeof(FONTMETRICS), &drawn[i].fm));
            if (alone)
                for (const std::u32string& p : pieces) {
                    drawn[i].widths.push_back(pm::gpi::TextWidthU(pss[i], p.data(), int(p.size())));
                    pm::gpi::DrawTextU(pss[i], x[i], 12, p.data(), int(p.size()), kInk);
                    // The next piece starts where the measured width ends, so a wrong width shows
                    // in the pixels as well.
                    x[i] += drawn[i].widths.back();
                }
        }
        if (!alone)
            for (const std::u32string& p : pieces) {
                for (size_t i : order) {
                    drawn[i].widths.push_back(pm::gpi::TextWidthU(pss[i], p.data(), int(p.size())));
                    pm::gpi::DrawTextU(pss[i], x[i], 12, p.data(), int(p.size()), kInk);
                    x[i] += drawn[i].widths.back();
                }
                // Turning the order round after each piece changes which font was drawn just
                // before.
                std::reverse(order.begin(), order.end());
            }
        for (size_t i = 0; i < n; ++i) {
            // The pixels are copied out because the surfaces end with this call.
            drawn[i].px = surfs[i].px;
            pm::gpi::DestroyPS(pss[i]);
        }
        return drawn;
    };
    std::vector<size_t> forward(n);
    for (size_t i = 0; i < n; ++i) forward[i] = i;
    std::vector<size_t> backward(forward.rbegin(), forward.rend());
    for (bool smooth : {false, true}) {
        SmoothScope mode(smooth);
        // The reference is made anew for each mode, as crisp and smoothed pixels differ.
        const std::vector<Drawn> alone = drawAll(forward, true);
        for (const std::vector<size_t>& order : {forward, backward}) {
            // Clears what the reference run or the previous order left behind, so that the fonts
            // are made in exactly this order.
            pm::gpi::ForgetFontInstances();
            const std::vector<Drawn> shared = drawAll(order, false);
            for (size_t i = 0; i < n; ++i) {
                SCOPED_TRACE(std::string(fonts[i]) + (smooth ? " smooth" : " crisp") +
                             (order == forward ? ", made in table order" : ", made in reverse order"));
                // A bytewise comparison is possible because the structures start out zeroed, so
                // bytes that the query leaves alone are equal too.
                EXPECT_EQ(std::memcmp(&shared[i].fm, &alone[i].fm, sizeof(FONTMETRICS)), 0);
                EXPECT_EQ(shared[i].widths, alone[i].widths);
                EXPECT_TRUE(shared[i].px == alone[i].px) << "the pixels differ";
            }
        }
        for (size_t i = 0; i < n; ++i) {
            int ink = 0;
            // Counts each changed pel, smoothed shades included. It shows that the comparisons
            // above did not merely match empty surfaces.
            for (uint32_t p : alone[i].px) ink += p != kUntouched;
            EXPECT_GT(ink, 50) << fonts[i] << ": the text is drawn";
        }
    }
}
#endif
