// Pixel tests of rectangles, borders, boxes, lines, clipping and colours.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gpi_fixture.h"

namespace {

using gpitest::GpiSurface;
using gpitest::kUntouched;

// Draws with the Win and Gpi calls on a surface in memory and reads single pixels back with Px,
// where kUntouched marks a pixel that nothing has drawn. The fixture shares the surface surf and
// the presentation space hps, and Make replaces them with a chosen size, origin and clip.
// Coordinates grow upwards. Two rules run through the tests: a rectangle leaves out its right and
// top edges, while boxes and lines include their end points. Tables of points put pixels on both
// sides of an edge, so that an error of one pixel shows.
constexpr uint32_t kWhite = 0xFFFFFF, kDark = 0x808080, kPale = 0xCCCCCC, kBlack = 0x000000;

// ---- WinFillRect ---------------------------------------------------------

TEST_F(GpiSurface, FillRectCoversLeftAndBottomButNotRightAndTop) {
    // Covers columns 10 to 29 and rows 20 to 39. The cases take the last pixel inside and the
    // first one outside at the edges.
    RECTL r{10, 20, 30, 40};
    ASSERT_TRUE(WinFillRect(hps, &r, CLR_PALEGRAY));
    struct Case {
        int x, y;
        bool filled;
    } cases[] = {
        {10, 20, true},  {29, 39, true},  {29, 20, true}, {10, 39, true},  {20, 30, true},
        {30, 30, false}, {20, 40, false}, {9, 30, false}, {20, 19, false}, {30, 40, false},
    };
    for (const Case& c : cases) EXPECT_EQ(Px(c.x, c.y), c.filled ? kPale : kUntouched) << "pixel " << c.x << "," << c.y;
}

TEST_F(GpiSurface, FillRectRefusesBadHandleColourAndRect) {
    RECTL r{0, 0, 5, 5};
    EXPECT_FALSE(WinFillRect(0, &r, CLR_RED));
    EXPECT_FALSE(WinFillRect(hps + 1, &r, CLR_RED));
    EXPECT_FALSE(WinFillRect(hps, nullptr, CLR_RED));
    EXPECT_FALSE(WinFillRect(hps, &r, 0x123456));  // an RGB value outside RGB mode
    // A rectangle turned inside out counts as empty: the call succeeds but draws nothing. (7,7)
    // would be filled if the corners were swapped instead.
    RECTL inverted{10, 10, 5, 5};
    EXPECT_TRUE(WinFillRect(hps, &inverted, CLR_RED));
    EXPECT_EQ(Px(7, 7), kUntouched);
}

TEST_F(GpiSurface, DestroyedHandleIsRefused) {
    // A second space on the fixture's surface, so that a stray fill through the dead handle would
    // show in Px.
    HPS other = pm::gpi::CreatePS(0, &surf, POINTL{0, 0}, {RECTL{0, 0, 10, 10}});
    ASSERT_TRUE(pm::gpi::IsPS(other));
    pm::gpi::DestroyPS(other);
    EXPECT_FALSE(pm::gpi::IsPS(other));
    RECTL r{0, 0, 5, 5};
    EXPECT_FALSE(WinFillRect(other, &r, CLR_RED));
    EXPECT_EQ(Px(1, 1), kUntouched);
    // A new presentation space in the same slot gets another handle.
    HPS again = pm::gpi::CreatePS(0, &surf, POINTL{0, 0}, {RECTL{0, 0, 10, 10}});
    // If handles were reused, a caller still holding the old one would draw into the new space.
    EXPECT_NE(again, other);
    pm::gpi::DestroyPS(again);
}

// ---- WinDrawBorder -------------------------------------------------------

// A border in the rectangle (10,10)-(30,25): 3 pixels wide on the left and
// right, 2 high at top and bottom. Each case names the edge colour a pixel
// must get: L the light edges (top, left), D the dark ones (bottom, right),
// '-' untouched. Where a top or bottom edge meets a side edge of the other
// colour, the corner is split on the diagonal that runs from the outer to
// the inner corner, the diagonal itself going to the side/bottom edge.
struct BorderPel {
    int x, y;
    char role;
};
// Shared by the three border tests below, each of which maps the roles to its own colours. The
// corners show the diagonal crossing 3 columns in 2 rows: at the top right the outer row has one
// dark pixel, x = 29, and the inner row has two, x = 28 and 29.
constexpr BorderPel kBorderPels[] = {
    {15, 24, 'L'}, {15, 23, 'L'}, {15, 22, '-'},  // top edge, two rows
    {10, 17, 'L'}, {12, 17, 'L'}, {13, 17, '-'},  // left edge, three columns
    {29, 17, 'D'}, {27, 17, 'D'}, {26, 17, '-'},  // right edge
    {15, 10, 'D'}, {15, 11, 'D'}, {15, 12, '-'},  // bottom edge
    {10, 24, 'L'}, {12, 23, 'L'},  // top left corner, all light
    {29, 10, 'D'}, {27, 11, 'D'},  // bottom right corner, all dark
    {29, 24, 'D'}, {28, 24, 'L'}, {27, 24, 'L'},  // top right corner, outer row
    {29, 23, 'D'}, {28, 23, 'D'}, {27, 23, 'L'},  // top right corner, inner row
    {10, 10, 'D'}, {11, 10, 'D'}, {12, 10, 'D'},  // bottom left corner, outer row
    {10, 11, 'L'}, {11, 11, 'L'}, {12, 11, 'D'},  // bottom left corner, inner row
    {9, 17, '-'},  {30, 17, '-'}, {15, 25, '-'}, {15, 9, '-'},  // outside
};

TEST_F(GpiSurface, RaisedBorderIsLightTopLeftAndDarkBottomRight) {
    RECTL r{10, 10, 30, 25};
    // The 3 is the width of the side edges and the 2 the height of the top and bottom ones. The
    // first colour is the foreground, used for the dark edges, and the second the background, used
    // for the light ones.
    ASSERT_TRUE(WinDrawBorder(hps, &r, 3, 2, CLR_DARKGRAY, CLR_WHITE, DB_RAISED));
    for (const BorderPel& p : kBorderPels) {
        uint32_t want = p.role == 'L' ? kWhite : p.role == 'D' ? kDark : kUntouched;
        EXPECT_EQ(Px(p.x, p.y), want) << "pixel " << p.x << "," << p.y;
    }
}

TEST_F(GpiSurface, DepressedBorderSwapsTheColoursOfRaised) {
    RECTL r{10, 10, 30, 25};
    // The colours are passed in the same order as for the raised border; the flag alone swaps
    // them.
    ASSERT_TRUE(WinDrawBorder(hps, &r, 3, 2, CLR_DARKGRAY, CLR_WHITE, DB_DEPRESSED));
    for (const BorderPel& p : kBorderPels) {
        uint32_t want = p.role == 'L' ? kDark : p.role == 'D' ? kWhite : kUntouched;
        EXPECT_EQ(Px(p.x, p.y), want) << "pixel " << p.x << "," << p.y;
    }
}

TEST_F(GpiSurface, PlainBorderUsesForegroundAndInteriorTakesBackground) {
    RECTL r{10, 10, 30, 25};
    ASSERT_TRUE(WinDrawBorder(hps, &r, 3, 2, CLR_RED, CLR_YELLOW, DB_PATCOPY | DB_INTERIOR));
    for (const BorderPel& p : kBorderPels) {
        // The table marks both the interior and the surroundings with '-', but here only the
        // interior is filled, so the position has to tell them apart.
        bool outside = p.x < 10 || p.x >= 30 || p.y < 10 || p.y >= 25;
        uint32_t want = outside ? kUntouched : p.role == '-' ? 0xFFFF00 : 0xFF0000;
        EXPECT_EQ(Px(p.x, p.y), want) << "pixel " << p.x << "," << p.y;
    }
}

TEST_F(GpiSurface, OnePixelSunkenFrameAroundAnItem) {
    // An item at (40,30) of size 20x10, framed one pixel outside itself.
    RECTL r{39, 29, 61, 41};
    // The item covers 40 to 59 by 30 to 39. The rectangle is one larger on each side, and as its
    // right and top are left out, the frame's last column is 60 and its top row 40.
    ASSERT_TRUE(WinDrawBorder(hps, &r, 1, 1, CLR_DARKGRAY, CLR_WHITE, DB_DEPRESSED));
    EXPECT_EQ(Px(39, 35), kDark);  // left
    EXPECT_EQ(Px(50, 40), kDark);  // top
    EXPECT_EQ(Px(60, 35), kWhite);  // right
    EXPECT_EQ(Px(50, 29), kWhite);  // bottom
    EXPECT_EQ(Px(40, 30), kUntouched);  // the item's own pixels stay
    EXPECT_EQ(Px(59, 39), kUntouched);
}

TEST_F(GpiSurface, BorderWiderThanTheRectangleFillsIt) {
    RECTL r{0, 0, 4, 3};
    // Two edges of 5 need 10 pixels, but the rectangle has 4 by 3. The edges must be cut to fit;
    // which colour wins where they overlap is left open.
    ASSERT_TRUE(WinDrawBorder(hps, &r, 5, 5, CLR_DARKGRAY, CLR_WHITE, DB_RAISED));
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_NE(Px(x, y), kUntouched) << x << "," << y;
    EXPECT_EQ(Px(4, 1), kUntouched);
    EXPECT_EQ(Px(1, 3), kUntouched);
}

TEST_F(GpiSurface, BorderRefusesNegativeWidths) {
    RECTL r{0, 0, 10, 10};
    EXPECT_FALSE(WinDrawBorder(hps, &r, -1, 1, CLR_DARKGRAY, CLR_WHITE, DB_RAISED));
    EXPECT_FALSE(WinDrawBorder(0, &r, 1, 1, CLR_DARKGRAY, CLR_WHITE, DB_RAISED));
    // Checked after both refusals: a refused border must not have drawn part of itself.
    EXPECT_EQ(Px(0, 0), kUntouched);
}

// ---- GpiBox, GpiLine, pels ----------------------------------------------

TEST_F(GpiSurface, BoxOutlineIncludesBothCornerPoints) {
    // The box spans 11 columns and 6 rows, from 10 to 20 and from 10 to 15, because both points
    // belong to it. A filled rectangle with the same numbers would be one less each way.
    POINTL a{10, 10}, b{20, 15};
    ASSERT_TRUE(GpiMove(hps, &a));
    ASSERT_EQ(GpiBox(hps, DRO_OUTLINE, &b, 0, 0), GPI_OK);
    struct Case {
        int x, y;
        bool ink;
    } cases[] = {
        {10, 10, true},  {20, 10, true},  {10, 15, true},  {20, 15, true},  {15, 10, true},
        {15, 15, true},  {10, 12, true},  {20, 12, true},  {15, 12, false}, {11, 11, false},
        {19, 14, false}, {21, 15, false}, {20, 16, false}, {9, 10, false},  {10, 9, false},
    };
    for (const Case& c : cases) EXPECT_EQ(Px(c.x, c.y), c.ink ? kBlack : kUntouched) << c.x << "," << c.y;
}

TEST_F(GpiSurface, DialogOutlineCoversTheOutermostPixels) {
    // GpiMove to (0,0) and a box to (width-1, height-1) in the default colour.
    POINTL a{0, 0}, b{surf.cx - 1, surf.cy - 1};
    GpiMove(hps, &a);
    ASSERT_EQ(GpiBox(hps, DRO_OUTLINE, &b, 0, 0), GPI_OK);
    EXPECT_EQ(Px(0, 0), kBlack);
    EXPECT_EQ(Px(surf.cx - 1, surf.cy - 1), kBlack);
    EXPECT_EQ(Px(surf.cx / 2, 0), kBlack);
    EXPECT_EQ(Px(0, surf.cy / 2), kBlack);
    EXPECT_EQ(Px(1, 1), kUntouched);
}

TEST_F(GpiSurface, BoxFillAndOutlineFillInTheCurrentColour) {
    struct Case {
        LONG control;
        uint32_t inside, edge;
    } cases[] = {
        {DRO_FILL, 0x0000FF, 0x0000FF},
        {DRO_OUTLINEFILL, 0x0000FF, 0x0000FF},
        {DRO_OUTLINE, kUntouched, 0x0000FF},
    };
    for (const Case& c : cases) {
        // A fresh surface for each case, so that ink of an earlier one can't stand in for missing
        // ink. The colour and the position are set again for the new space.
        Make(40, 40);
        GpiSetColor(hps, CLR_BLUE);
        POINTL a{5, 5}, b{15, 12};
        GpiMove(hps, &a);
        ASSERT_EQ(GpiBox(hps, c.control, &b, 0, 0), GPI_OK);
        EXPECT_EQ(Px(10, 8), c.inside) << c.control;
        // With DRO_FILL no outline is drawn, yet the far corner must be inked: the fill alone
        // includes the last row and column.
        EXPECT_EQ(Px(15, 12), c.edge) << c.control;
        EXPECT_EQ(Px(5, 5), c.edge) << c.control;
        EXPECT_EQ(Px(16, 12), kUntouched) << c.control;
    }
    POINTL p{1, 1};
    // A control value that asks for neither outline nor fill is an error.
    EXPECT_EQ(GpiBox(hps, 0, &p, 0, 0), GPI_ERROR);
}

TEST_F(GpiSurface, RoundedBoxCutsTheCornersAndStaysClosed) {
    struct Case {
        // The width and height of the rounding. {100, 100} is larger than the box, which runs from
        // 10 to 40 and 10 to 35, so the rounding must be limited to it.
        LONG hRound, vRound;
    } cases[] = {{8, 8}, {20, 6}, {4, 12}, {100, 100}};
    for (const Case& c : cases) {
        Make(60, 50);
        POINTL a{10, 10}, b{40, 35};
        GpiMove(hps, &a);
        ASSERT_EQ(GpiBox(hps, DRO_OUTLINE, &b, c.hRound, c.vRound), GPI_OK);
        EXPECT_EQ(Px(10, 10), kUntouched) << c.hRound << "x" << c.vRound;  // corners cut off
        EXPECT_EQ(Px(40, 35), kUntouched) << c.hRound << "x" << c.vRound;
        EXPECT_EQ(Px(25, 10), kBlack) << c.hRound << "x" << c.vRound;  // middles of the sides stay
        EXPECT_EQ(Px(25, 35), kBlack) << c.hRound << "x" << c.vRound;
        // 22 is about half way between the rows 10 and 35. Even the largest rounding leaves the
        // outline touching the box's sides there.
        EXPECT_EQ(Px(10, 22), kBlack) << c.hRound << "x" << c.vRound;
        EXPECT_EQ(Px(40, 22), kBlack) << c.hRound << "x" << c.vRound;
        // A fill from the middle through untouched pixels (4-connected)
        // never gets out: the outline has no gaps.
        std::vector<POINTL> todo{{25, 22}};
        // One flag per pixel, at y * cx + x. Each pixel is expanded at most once, so the loop
        // ends.
        std::vector<bool> seen(size_t(surf.cx * surf.cy));
        bool escaped = false;
        while (!todo.empty()) {
            POINTL p = todo.back();
            todo.pop_back();
            // Must come before the index is worked out: neighbours are pushed unchecked, and those
            // beyond the edge would index outside the vector.
            if (p.x < 0 || p.y < 0 || p.x >= surf.cx || p.y >= surf.cy) continue;
            size_t i = size_t(p.y * surf.cx + p.x);
            // Ink stops the fill as a wall does. Since it moves only sideways, up and down,
            // outline pixels that touch at their corners still count as closed.
            if (seen[i] || Px(p.x, p.y) != kUntouched) continue;
            seen[i] = true;
            // The search goes on after an escape; only the flag matters, and it is never cleared
            // within a case.
            if (p.x < 10 || p.x > 40 || p.y < 10 || p.y > 35) escaped = true;
            todo.push_back({p.x + 1, p.y});
            todo.push_back({p.x - 1, p.y});
            todo.push_back({p.x, p.y + 1});
            todo.push_back({p.x, p.y - 1});
        }
        EXPECT_FALSE(escaped) << c.hRound << "x" << c.vRound;
        // Filled, the middle is drawn and the corners are not.
        Make(60, 50);
        // The new space has lost the earlier position, so the first corner is set again. The fresh
        // surface keeps the outline's ink from passing for the fill's.
        GpiMove(hps, &a);
        ASSERT_EQ(GpiBox(hps, DRO_FILL, &b, c.hRound, c.vRound), GPI_OK);
        EXPECT_EQ(Px(25, 22), kBlack);
        EXPECT_EQ(Px(10, 10), kUntouched);
        EXPECT_EQ(Px(25, 10), kBlack);
    }
}

TEST_F(GpiSurface, LinesIncludeBothEndsAndMoveTheCurrentPosition) {
    GpiSetColor(hps, CLR_RED);
    POINTL a{5, 5}, b{15, 5}, c{15, 15};
    GpiMove(hps, &a);
    // Each line starts at the current position and leaves it at its own end, so the second call
    // needs no move in between.
    ASSERT_EQ(GpiLine(hps, &b), GPI_OK);
    ASSERT_EQ(GpiLine(hps, &c), GPI_OK);
    POINTL pos{};
    GpiQueryCurrentPosition(hps, &pos);
    EXPECT_EQ(pos.x, 15);
    EXPECT_EQ(pos.y, 15);
    for (int x = 5; x <= 15; ++x) EXPECT_EQ(Px(x, 5), 0xFF0000u) << x;
    for (int y = 5; y <= 15; ++y) EXPECT_EQ(Px(15, y), 0xFF0000u) << y;
    EXPECT_EQ(Px(4, 5), kUntouched);
    EXPECT_EQ(Px(16, 5), kUntouched);
    EXPECT_EQ(Px(15, 16), kUntouched);
    // A diagonal goes through every point (i, i).
    POINTL d0{30, 10}, d1{40, 20};
    GpiMove(hps, &d0);
    GpiLine(hps, &d1);
    // Equal steps both ways: eleven pixels from (30,10) to (40,20), both ends included.
    for (int i = 0; i <= 10; ++i) EXPECT_EQ(Px(30 + i, 10 + i), 0xFF0000u) << i;
    // The pixel beside the start stays clear, so the diagonal is one pixel wide there.
    EXPECT_EQ(Px(31, 10), kUntouched);
}

TEST_F(GpiSurface, XorPolylineDrawsEachJointOnce) {
    GpiSetColor(hps, CLR_WHITE);
    GpiSetMix(hps, FM_XOR);
    // The start point is the current position and not part of the array: two points make two
    // segments, which meet at (10,5).
    POINTL start{5, 5}, pts[] = {{10, 5}, {10, 10}};
    GpiMove(hps, &start);
    ASSERT_EQ(GpiPolyLine(hps, 2, pts), GPI_OK);
    // Drawn twice, the joint would be inverted and inverted back, and so look untouched. The mask
    // keeps the comparison to the 24 bits of colour.
    EXPECT_EQ(Px(10, 5), (kUntouched ^ kWhite) & 0xFFFFFF);
    EXPECT_EQ(Px(10, 8), (kUntouched ^ kWhite) & 0xFFFFFF);
}

TEST_F(GpiSurface, AlternateLineTypeDrawsEveryOtherPel) {
    GpiSetLineType(hps, LINETYPE_ALTERNATE);
    POINTL a{0, 3}, b{9, 3};
    GpiMove(hps, &a);
    GpiLine(hps, &b);
    // Counting begins with ink at the line's start: 0, 2, 4, 6 and 8 are drawn. The end point 9
    // falls on a gap, although lines otherwise include their ends.
    for (int x = 0; x <= 9; ++x) EXPECT_EQ(Px(x, 3), x % 2 == 0 ? kBlack : kUntouched) << x;
}

TEST_F(GpiSurface, SetPelAndQueryPel) {
    GpiSetColor(hps, CLR_DARKGREEN);
    POINTL p{7, 8};
    ASSERT_EQ(GpiSetPel(hps, &p), GPI_OK);
    EXPECT_EQ(Px(7, 8), 0x008000u);
    // In index mode the colour comes back as its index, not as the RGB value that Px sees.
    EXPECT_EQ(GpiQueryPel(hps, &p), CLR_DARKGREEN);
    POINTL outside{-1, 0};
    EXPECT_EQ(GpiQueryPel(hps, &outside), CLR_ERROR);
    // The switch to RGB mode changes only how colours are named: the same pixel now answers with
    // its RGB value.
    GpiCreateLogColorTable(hps, 0, LCOLF_RGB, 0, 0, nullptr);
    EXPECT_EQ(GpiQueryPel(hps, &p), 0x008000);
}

TEST_F(GpiSurface, EraseFillsWithWhite) {
    ASSERT_TRUE(GpiErase(hps));
    EXPECT_EQ(Px(0, 0), kWhite);
    EXPECT_EQ(Px(surf.cx - 1, surf.cy - 1), kWhite);
}

// ---- Clipping and origin -------------------------------------------------

TEST_F(GpiSurface, DrawingStaysInsideSeveralClipRectangles) {
    // Two separate pieces, columns 0 to 19 over the full height and columns 60 to 79 in rows 10 to
    // 19. The point (40,25) lies between them and would be drawn if the clip were taken as one
    // enclosing rectangle.
    Make(100, 50, POINTL{0, 0}, {RECTL{0, 0, 20, 50}, RECTL{60, 10, 80, 20}});
    RECTL all{0, 0, 100, 50};
    WinFillRect(hps, &all, CLR_RED);
    struct Case {
        int x, y;
        bool drawn;
    } cases[] = {{0, 0, true},    {19, 49, true},  {20, 0, false}, {60, 10, true}, {79, 19, true},
                 {80, 15, false}, {70, 20, false}, {70, 9, false}, {40, 25, false}};
    for (const Case& c : cases) EXPECT_EQ(Px(c.x, c.y), c.drawn ? 0xFF0000u : kUntouched) << c.x << "," << c.y;
}

// Every way of drawing honours each clip rectangle's edges: the left and
// bottom edges are inside, the right and top edges are not. Each primitive
// draws over the whole surface; the pixels it changed must be exactly
// those inside the clip (text: none outside, and ink along each inner edge).
TEST_F(GpiSurface, EveryPrimitiveStopsAtTheRightAndTopEdgesOfTheClip) {
    // Both rectangles lie well inside the 240 by 120 surface used below, so drawing beyond an edge
    // lands on pixels that can be counted.
    const std::vector<RECTL> clip = {RECTL{40, 30, 60, 50}, RECTL{101, 61, 130, 91}};
    struct Case {
        const char* name;
        // False for text, whose glyphs need not cover each pixel.
        bool exact;  // every pixel inside the clip is drawn
        // A plain function pointer: the lambdas capture nothing, so the space and the surface's
        // size are passed in.
        void (*draw)(HPS hps, int cx, int cy);
    } cases[] = {
        {"fill", true,
         [](HPS hps, int cx, int cy) {
             RECTL r{0, 0, cx, cy};
             WinFillRect(hps, &r, CLR_RED);
         }},
        {"filled box", true,
         [](HPS hps, int cx, int cy) {
             GpiSetColor(hps, CLR_RED);
             // A box includes its far corner, hence the minus one that the rectangles of the other
             // cases do without.
             POINTL a{0, 0}, b{cx - 1, cy - 1};
             GpiMove(hps, &a);
             GpiBox(hps, DRO_FILL, &b, 0, 0);
         }},
        {"horizontal lines", true,
         [](HPS hps, int cx, int cy) {
             GpiSetColor(hps, CLR_RED);
             for (int y = 0; y < cy; ++y) {
                 POINTL a{0, y}, b{cx - 1, y};
                 GpiMove(hps, &a);
                 GpiLine(hps, &b);
             }
         }},
        {"vertical lines", true,
         [](HPS hps, int cx, int cy) {
             GpiSetColor(hps, CLR_RED);
             for (int x = 0; x < cx; ++x) {
                 POINTL a{x, 0}, b{x, cy - 1};
                 GpiMove(hps, &a);
                 GpiLine(hps, &b);
             }
         }},
        {"pels", true,
         [](HPS hps, int cx, int cy) {
             GpiSetColor(hps, CLR_RED);
             for (int y = 0; y < cy; ++y)
                 for (int x = 0; x < cx; ++x) {
                     POINTL p{x, y};
                     GpiSetPel(hps, &p);
                 }
         }},
        {"inverted rectangle", true,
         [](HPS hps, int cx, int cy) {
             RECTL r{0, 0, cx, cy};
             WinInvertRect(hps, &r);
         }},
        {"border wider than the rectangle", true,
         [](HPS hps, int cx, int cy) {
             RECTL r{0, 0, cx, cy};
             // Edges as wide and high as the surface leave no interior, and with both colours red
             // the split of the corners doesn't matter.
             WinDrawBorder(hps, &r, cx, cy, CLR_RED, CLR_RED, DB_RAISED);
         }},
        {"erase", true, [](HPS hps, int, int) { GpiErase(hps); }},
        {"stretched bitmap", true,
         [](HPS hps, int cx, int cy) {
             // One opaque red pixel, stretched over the whole surface. Each edge of the clip then
             // cuts through the stretched image.
             HBITMAP hbm = pm::gpi::CreateBitmapFromImage(1, 1, {0xFFFF0000});
             RECTL r{0, 0, cx, cy};
             // With DBM_STRETCH the point argument is read as a whole rectangle, hence the cast.
             WinDrawBitmap(hps, hbm, nullptr, reinterpret_cast<POINTL*>(&r), 0, 0, DBM_STRETCH);
             GpiDeleteBitmap(hbm);
         }},
        {"text of full blocks", false,
         [](HPS hps, int cx, int cy) {
             GpiSetColor(hps, CLR_RED);
             // One character for each pixel of the surface's width, so that the line runs past the
             // right edge although it starts at -5.
             std::string blocks(size_t(cx), '\xDB');  // the full block of code page 850
             // Steps of 3 let the top edges of the clip cut the characters at different heights,
             // and the rows above the surface are tried as well.
             for (int y = 0; y < cy + 20; y += 3) {
                 POINTL at{-5, y};
                 GpiCharStringAt(hps, &at, LONG(blocks.size()), blocks.c_str());
             }
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each primitive gets a new surface and a new space with the same clip, so neither ink nor
        // colour carries over.
        Make(240, 120, POINTL{0, 0}, clip);
        c.draw(hps, surf.cx, surf.cy);
        // States the rule by itself, with left and bottom included and right and top not, instead
        // of asking the drawing code for its clip.
        auto inside = [&](int x, int y) {
            for (const RECTL& r : clip)
                if (x >= r.xLeft && x < r.xRight && y >= r.yBottom && y < r.yTop) return true;
            return false;
        };
        // Counted and reported once: a check per pixel could give thousands of messages for one
        // wrong edge.
        int outside = 0, missing = 0;
        for (int y = 0; y < surf.cy; ++y)
            for (int x = 0; x < surf.cx; ++x) {
                bool drawn = Px(x, y) != kUntouched;
                if (drawn && !inside(x, y)) ++outside;
                if (!drawn && inside(x, y)) ++missing;
            }
        EXPECT_EQ(outside, 0) << "pixels drawn outside the clip";
        if (c.exact) {
            EXPECT_EQ(missing, 0) << "pixels of the clip left out";
        }
        for (const RECTL& r : clip) {
            // Ink reaches the last column and the last row inside, so an
            // edge drawn one too far would show beside them.
            int inkRight = 0, inkTop = 0;
            // Each comparison adds 1 or 0, so the sum is the number of inked pixels in the last
            // column inside. For text this is what proves that the edge was reached at all; a
            // count of 0 outside would also hold for text that ended far from it.
            for (LONG y = r.yBottom; y < r.yTop; ++y) inkRight += Px(r.xRight - 1, y) != kUntouched;
            for (LONG x = r.xLeft; x < r.xRight; ++x) inkTop += Px(x, r.yTop - 1) != kUntouched;
            EXPECT_GT(inkRight, 0) << "no ink in the last column inside " << r.xLeft << "," << r.yBottom;
            EXPECT_GT(inkTop, 0) << "no ink in the last row inside " << r.xLeft << "," << r.yBottom;
        }
    }
}

TEST_F(GpiSurface, ExcludeAndIntersectNarrowTheClip) {
    RECTL hole{10, 10, 20, 20};
    // A hole leaves a region that is no longer one rectangle, hence RGN_COMPLEX.
    EXPECT_EQ(GpiExcludeClipRectangle(hps, &hole), RGN_COMPLEX);
    RECTL keep{0, 0, 30, 30};
    // The new rectangle contains the hole, so the result stays complex: 30 by 30 pixels less 10 by
    // 10, or 800.
    EXPECT_EQ(GpiIntersectClipRectangle(hps, &keep), RGN_COMPLEX);
    RECTL all{0, 0, surf.cx, surf.cy};
    WinFillRect(hps, &all, CLR_GREEN);
    struct Case {
        int x, y;
        bool drawn;
    } cases[] = {{9, 9, true},   {10, 10, false}, {19, 19, false}, {20, 20, true}, {15, 25, true},
                 {25, 15, true}, {29, 29, true},  {30, 5, false},  {5, 30, false}};
    for (const Case& c : cases) EXPECT_EQ(Px(c.x, c.y), c.drawn ? 0x00FF00u : kUntouched) << c.x << "," << c.y;
    // Shares no pixel with what the clip still holds, which ends at 30 both ways, so the region
    // becomes empty.
    RECTL none{200, 100, 210, 110};
    EXPECT_EQ(GpiIntersectClipRectangle(hps, &none), RGN_NULL);
}

TEST_F(GpiSurface, WindowOriginShiftsDrawingAndClipsToTheSurface) {
    // The origin is added to each coordinate: the rectangle (0,0)-(5,5) lands on columns 20 to 24
    // and rows 10 to 14 of the surface.
    Make(50, 50, POINTL{20, 10});
    RECTL r{0, 0, 5, 5};
    WinFillRect(hps, &r, CLR_BLUE);
    EXPECT_EQ(Px(20, 10), 0x0000FFu);
    EXPECT_EQ(Px(24, 14), 0x0000FFu);
    EXPECT_EQ(Px(25, 10), kUntouched);
    EXPECT_EQ(Px(0, 0), kUntouched);
    // Partly outside the surface: only the part inside is drawn, no crash.
    RECTL big{-100, -100, 1000, 1000};
    EXPECT_TRUE(WinFillRect(hps, &big, CLR_BLUE));
    // The surface's corner is (-20,-10) in the space's own coordinates. Drawing at negative
    // coordinates is thus allowed as long as it falls on the surface.
    EXPECT_EQ(Px(0, 0), 0x0000FFu);
    RECTL damage;
    ASSERT_TRUE(pm::gpi::DamageOfPS(hps, &damage));
    // The damage box holds what was drawn, in surface coordinates.
    EXPECT_EQ(damage.xLeft, 0);
    EXPECT_EQ(damage.yBottom, 0);
    // The right and top of the damage are exclusive, as in other rectangles. They are cut to the
    // surface: the fill would otherwise reach 1000 + 20 = 1020.
    EXPECT_EQ(damage.xRight, 50);
    EXPECT_EQ(damage.yTop, 50);
}

// ---- Colours -------------------------------------------------------------

struct ColourCase {
    LONG index;
    uint32_t rgb;
};
// Different indexes may share a colour, such as CLR_WHITE and CLR_BACKGROUND, so the table can be
// read only from index to colour.
constexpr ColourCase kIndexColours[] = {
    {CLR_WHITE, 0xFFFFFF},   {CLR_BLACK, 0x000000},    {CLR_BACKGROUND, 0xFFFFFF}, {CLR_BLUE, 0x0000FF},
    {CLR_RED, 0xFF0000},     {CLR_PINK, 0xFF00FF},     {CLR_GREEN, 0x00FF00},      {CLR_CYAN, 0x00FFFF},
    {CLR_YELLOW, 0xFFFF00},  {CLR_NEUTRAL, 0x000000},  {CLR_DARKGRAY, 0x808080},   {CLR_DARKBLUE, 0x000080},
    {CLR_DARKRED, 0x800000}, {CLR_DARKPINK, 0x800080}, {CLR_DARKGREEN, 0x008000},  {CLR_DARKCYAN, 0x008080},
    {CLR_BROWN, 0x808000},   {CLR_PALEGRAY, 0xCCCCCC},
};

TEST_F(GpiSurface, ColourIndexesDrawTheirPaletteColours) {
    // Each index gets a pixel of its own in row 0, so one colour can't hide that the next was not
    // drawn.
    int x = 0;
    for (const ColourCase& c : kIndexColours) {
        ASSERT_TRUE(GpiSetColor(hps, c.index)) << c.index;
        POINTL p{x, 0};
        GpiSetPel(hps, &p);
        EXPECT_EQ(Px(x, 0), c.rgb) << "index " << c.index;
        // The query must agree with what was drawn, so both are held against the same table.
        EXPECT_EQ(GpiQueryRGBColor(hps, 0, c.index), LONG(c.rgb)) << "index " << c.index;
        ++x;
    }
    // 16 is one past the last index of the default table, CLR_PALEGRAY.
    EXPECT_FALSE(GpiSetColor(hps, 16));
    EXPECT_FALSE(GpiSetColor(hps, CLR_NOINDEX));
}

TEST_F(GpiSurface, DefaultColoursAreBlackOnWhite) {
    // The query gives back the symbolic default and not the black it stands for; the next line
    // resolves it.
    EXPECT_EQ(GpiQueryColor(hps), CLR_DEFAULT);
    EXPECT_EQ(GpiQueryRGBColor(hps, 0, CLR_DEFAULT), 0x000000);
    RECTL r{0, 0, 2, 2};
    // The default must be resolved when drawing too: the border's foreground comes out black.
    WinDrawBorder(hps, &r, 1, 1, CLR_DEFAULT, CLR_DEFAULT, DB_PATCOPY);
    EXPECT_EQ(Px(0, 0), kBlack);
}

TEST_F(GpiSurface, RgbModeTakesRgbValues) {
    ASSERT_TRUE(GpiCreateLogColorTable(hps, 0, LCOLF_RGB, 0, 0, nullptr));
    RECTL r{0, 0, 3, 3};
    // The same value is refused in index mode, as the last check of this test shows after the
    // reset.
    ASSERT_TRUE(WinFillRect(hps, &r, 0x00804020));
    EXPECT_EQ(Px(1, 1), 0x804020u);
    // The negative indexes keep their meaning.
    ASSERT_TRUE(WinFillRect(hps, &r, CLR_WHITE));
    EXPECT_EQ(Px(1, 1), kWhite);
    // A reset brings back the index table.
    ASSERT_TRUE(GpiCreateLogColorTable(hps, LCOL_RESET, LCOLF_CONSECRGB, 0, 0, nullptr));
    EXPECT_FALSE(WinFillRect(hps, &r, 0x00804020));
}

TEST_F(GpiSurface, ConsecutiveTableRedefinesIndexes) {
    const LONG table[] = {0x112233, 0x445566};
    // Loads two entries from index 1 on. Index 3 was not named and keeps its pink, so the call
    // changes the table and does not replace it.
    ASSERT_TRUE(GpiCreateLogColorTable(hps, 0, LCOLF_CONSECRGB, 1, 2, table));
    EXPECT_EQ(GpiQueryRGBColor(hps, 0, 1), 0x112233);
    EXPECT_EQ(GpiQueryRGBColor(hps, 0, 2), 0x445566);
    EXPECT_EQ(GpiQueryRGBColor(hps, 0, 3), 0xFF00FF);
    // LCOLF_INDRGB takes pairs of index and colour, so a count of 1 can't hold a whole pair and is
    // refused.
    const LONG odd[] = {1};
    EXPECT_FALSE(GpiCreateLogColorTable(hps, 0, LCOLF_INDRGB, 0, 1, odd));
}

TEST(SystemColours, SchemeIsPaleGreyWithDarkBlueTitle) {
    struct Case {
        LONG clr;
        LONG rgb;
    } cases[] = {
        {SYSCLR_DIALOGBACKGROUND, 0xCCCCCC}, {SYSCLR_ACTIVETITLE, 0x000080}, {SYSCLR_ACTIVETITLETEXT, 0xFFFFFF},
        {SYSCLR_BUTTONLIGHT, 0xFFFFFF},      {SYSCLR_BUTTONDARK, 0x808080},  {SYSCLR_WINDOW, 0xFFFFFF},
        {SYSCLR_WINDOWTEXT, 0x000000},       {CLR_PALEGRAY, 0xCCCCCC},
    };
    // The query takes plain colour indexes as well as system colours, as the CLR_PALEGRAY case
    // shows.
    for (const Case& c : cases) EXPECT_EQ(WinQuerySysColor(HWND_DESKTOP, c.clr, 0), c.rgb) << c.clr;
    // These two values name no colour, and the answer must be the error value, not some default
    // colour.
    EXPECT_EQ(WinQuerySysColor(HWND_DESKTOP, -101, 0), RGB_ERROR);
    EXPECT_EQ(WinQuerySysColor(HWND_DESKTOP, -59, 0), RGB_ERROR);
}

TEST_F(GpiSurface, InvertRectTwiceRestores) {
    RECTL r{2, 2, 6, 6};
    WinFillRect(hps, &r, CLR_PALEGRAY);
    ASSERT_TRUE(WinInvertRect(hps, &r));
    // Each byte is inverted: 0xFF - 0xCC = 0x33. Doing it again gives 0xCC, so a second call
    // restores the picture without a saved copy.
    EXPECT_EQ(Px(3, 3), 0x333333u);
    WinInvertRect(hps, &r);
    EXPECT_EQ(Px(3, 3), kPale);
}

}  // namespace
