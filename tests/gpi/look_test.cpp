// The look routines, checked at chosen pixels.
#include <gtest/gtest.h>

#include "gpi_fixture.h"
#include "look.h"

namespace {

using gpitest::GpiSurface;
using gpitest::kUntouched;
namespace look = pm::look;

// Draws push buttons, check boxes, radio buttons, focus rectangles, title bars, arrows and
// separators onto the fixture's in-memory surface, then reads single pels or colour counts back.
// The fixture gives each test a fresh 240 by 120 surface. A test calls Make again where ink of an
// earlier drawing would spoil the next check. Rows count upwards, and the right and top edges of a
// rectangle are exclusive, so the top left pel of {10, 10, 70, 30} is (10, 29).
constexpr uint32_t kWhite = 0xFFFFFF, kDark = 0x808080, kPale = 0xCCCCCC, kBlack = 0;

TEST_F(GpiSurface, PushButtonStates) {
    struct Case {
        unsigned fl;
        uint32_t outerTopLeft, outerBottomRight;
    } cases[] = {
        {0, kWhite, kBlack},
        {look::kPressed, kDark, kDark},
        {look::kDefault, kBlack, kBlack},  // the dark outline of the default button
    };
    for (const Case& c : cases) {
        Make(100, 40);
        RECTL r{10, 10, 70, 30};
        look::PushButton(hps, r, "OK", c.fl);
        EXPECT_EQ(Px(10, 29), c.outerTopLeft) << c.fl;
        EXPECT_EQ(Px(69, 10), c.outerBottomRight) << c.fl;
        EXPECT_EQ(Px(14, 14), kPale) << c.fl;  // the face
        EXPECT_EQ(Px(9, 9), kUntouched) << c.fl;
        // The counted area is the button shrunk by 4 pels on each side, which keeps its black
        // edges out of the count.
        EXPECT_GT(Count(kBlack, RECTL{14, 14, 66, 26}), 5) << "text of state " << c.fl;
    }
}

// A disabled push button draws its text whole in the disabled text colour
// (no dotted halftone, which reads badly): the same pixels as the enabled
// text, in the other colour.
TEST_F(GpiSurface, DisabledPushButtonDrawsItsTextInTheDisabledColour) {
    RECTL r{10, 10, 90, 40};
    const RECTL inner{13, 13, 87, 37};
    look::PushButton(hps, r, "Abbruch", 0);
    // Taken now because the next Make wipes the surface.
    const int enabled = Count(kBlack, inner);
    // Without a minimum, two empty drawings would give equal counts and the last check would prove
    // nothing.
    ASSERT_GT(enabled, 20);
    Make(240, 120);
    const uint32_t grey = look::DisabledColor();
    look::PushButton(hps, r, "Abbruch", look::kDisabled, grey);
    EXPECT_EQ(Count(kBlack, inner), 0);
    EXPECT_EQ(Count(grey, inner), enabled);
}

TEST_F(GpiSurface, CheckBoxShowsTheMarkOnlyWhenChecked) {
    RECTL box{20, 20, 20 + look::kCheckBoxSize, 20 + look::kCheckBoxSize};
    // Shrunk by 3 pels on each side so that the sunken edge is not counted as part of the mark.
    RECTL inner{23, 23, 20 + look::kCheckBoxSize - 3, 20 + look::kCheckBoxSize - 3};
    look::CheckBox(hps, box, 0);
    EXPECT_EQ(Count(kBlack, inner), 0);
    EXPECT_EQ(Px(26, 26), kWhite);
    EXPECT_EQ(Px(20, 20 + look::kCheckBoxSize - 1), kDark);  // sunken: dark top left
    look::CheckBox(hps, box, look::kChecked);
    EXPECT_GT(Count(kBlack, inner), 5);
}

TEST_F(GpiSurface, RadioButtonShowsTheDotOnlyWhenSelected) {
    RECTL box{20, 20, 20 + look::kCheckBoxSize, 20 + look::kCheckBoxSize};
    const int mid = 20 + look::kCheckBoxSize / 2;
    look::RadioButton(hps, box, 0);
    EXPECT_EQ(Px(mid, mid), kWhite);
    EXPECT_EQ(Px(20, 20), kUntouched);  // outside the circle
    look::RadioButton(hps, box, look::kChecked);
    EXPECT_EQ(Px(mid, mid), kBlack);
}

TEST_F(GpiSurface, FocusRectangleDrawnTwiceDisappears) {
    RECTL face{0, 0, 100, 50};
    // The focus rectangle needs a known background here, so that a changed pel can be told from a
    // restored one.
    WinFillRect(hps, &face, CLR_PALEGRAY);
    RECTL r{10, 10, 40, 30};
    look::FocusRect(hps, r);
    EXPECT_NE(Px(10, 10), kPale);
    EXPECT_EQ(Px(11, 10), kPale);  // dotted: every other pel
    EXPECT_NE(Px(12, 10), kPale);
    EXPECT_EQ(Px(20, 20), kPale);
    look::FocusRect(hps, r);
    EXPECT_EQ(Count(kPale, face), 100 * 50);
}

TEST_F(GpiSurface, TitleBarColoursFollowActivation) {
    RECTL r{0, 80, 240, 100};
    look::TitleBar(hps, r, "Wexa", look::kActive);
    EXPECT_EQ(Px(5, 90), 0x000080u);
    EXPECT_GT(Count(kWhite, RECTL{100, 82, 140, 98}), 5);  // centred white text
    // Drawn over the active bar without a new surface, so the inactive state must cover the old
    // background itself.
    look::TitleBar(hps, r, "Wexa", 0);
    EXPECT_EQ(Px(5, 90), kPale);
    EXPECT_GT(Count(kBlack, RECTL{100, 82, 140, 98}), 5);
}

TEST_F(GpiSurface, ArrowsPointTheirWay) {
    struct Case {
        look::Arrow dir;
    } cases[] = {{look::Arrow::Up}, {look::Arrow::Down}, {look::Arrow::Left}, {look::Arrow::Right}};
    for (const Case& c : cases) {
        Make(40, 40);
        RECTL r{0, 0, 20, 20};
        look::ScrollArrow(hps, r, c.dir, 0);
        RECTL ink = InkBox(kBlack, RECTL{2, 2, 18, 18});
        // InkBox returns a reversed box when it finds no ink, here xLeft 18 and xRight 2, so this
        // stops before the rows and columns are indexed.
        ASSERT_LT(ink.xLeft, ink.xRight);
        // The tip is one pel; the base the widest row or column.
        auto rowInk = [&](int y) { return Count(kBlack, RECTL{2, y, 18, y + 1}); };
        auto colInk = [&](int x) { return Count(kBlack, RECTL{x, 2, x + 1, 18}); };
        switch (c.dir) {
            // yTop is exclusive, so the topmost inked row is yTop - 1.
            case look::Arrow::Up: EXPECT_LT(rowInk(ink.yTop - 1), rowInk(ink.yBottom)); break;
            case look::Arrow::Down: EXPECT_GT(rowInk(ink.yTop - 1), rowInk(ink.yBottom)); break;
            case look::Arrow::Left: EXPECT_LT(colInk(ink.xLeft), colInk(ink.xRight - 1)); break;
            case look::Arrow::Right: EXPECT_GT(colInk(ink.xLeft), colInk(ink.xRight - 1)); break;
        }
    }
}

TEST_F(GpiSurface, SeparatorIsDarkOverLight) {
    RECTL r{0, 10, 50, 20};
    look::Separator(hps, r);
    // The middle of rows 10 to 20 is 15: dark there, light one row below, nothing above.
    EXPECT_EQ(Px(25, 15), kDark);
    EXPECT_EQ(Px(25, 14), kWhite);
    EXPECT_EQ(Px(25, 16), kUntouched);
}

TEST_F(GpiSurface, LookRoutinesIgnoreABadHandle) {
    RECTL r{0, 0, 20, 20};
    look::PushButton(0, r, "x", 0);
    // hps + 1 stands for a handle that this test did not create.
    look::TitleBar(hps + 1, r, "x", look::kActive);
    look::SizingBorder(0, r, 4, 4, 0);
    EXPECT_EQ(Count(kUntouched, RECTL{0, 0, 20, 20}), 400);
}

}  // namespace
