// Extreme coordinates and sizes: every drawing call takes them without
// overflow, stays inside the clip and draws what lies in the window.
#include <gtest/gtest.h>

#include <climits>

#include "gpi_fixture.h"
#include "look.h"

namespace {

using gpitest::GpiSurface;
using gpitest::kUntouched;

constexpr LONG kMin = INT32_MIN, kMax = INT32_MAX;

TEST_F(GpiSurface, HugeRectanglesFillTheVisiblePart) {
    Make(40, 30, POINTL{5, 5}, {RECTL{5, 5, 35, 25}});
    const RECTL rects[] = {{kMin, kMin, kMax, kMax}, {kMin, 0, 10, kMax}, {kMax - 1, kMax - 1, kMax, kMax}};
    for (const RECTL& r : rects) {
        EXPECT_TRUE(WinFillRect(hps, &r, CLR_RED));
        EXPECT_TRUE(WinDrawBorder(hps, &r, kMax, kMax, CLR_DARKGRAY, CLR_WHITE, DB_RAISED | DB_INTERIOR));
        EXPECT_TRUE(WinDrawBorder(hps, &r, 3, 3, CLR_DARKGRAY, CLR_WHITE, DB_DEPRESSED));
        EXPECT_TRUE(WinInvertRect(hps, &r));
        RECTL t = r;
        WinDrawText(hps, -1, "Text", &t, CLR_BLACK, CLR_WHITE, DT_CENTER | DT_VCENTER | DT_WORDBREAK | DT_ERASERECT);
        pm::look::PushButton(hps, r, "~OK", pm::look::kDefault | pm::look::kFocus);
        pm::look::ScrollArrow(hps, r, pm::look::Arrow::Up, 0);
        pm::look::MenuCheckMark(hps, r, 0);
        pm::look::FrameCtlButton(hps, r, pm::look::FrameButton::Close, 0);
        pm::look::FocusRect(hps, r);
        pm::look::SizingBorder(hps, r, 4, 4, 0);
    }
    // Outside the clip nothing changed.
    EXPECT_EQ(Px(0, 0), kUntouched);
    EXPECT_EQ(Px(39, 29), kUntouched);
    EXPECT_EQ(Px(4, 10), kUntouched);
    EXPECT_EQ(Px(35, 10), kUntouched);
}

TEST_F(GpiSurface, HugeLinesAndBoxesAreCutToTheWindow) {
    Make(50, 50);
    GpiSetColor(hps, CLR_BLUE);
    // A line from far left to far right through y = 20 crosses the window.
    POINTL a{kMin, 20}, b{kMax, 20};
    GpiMove(hps, &a);
    ASSERT_EQ(GpiLine(hps, &b), GPI_OK);
    for (int x = 0; x < 50; ++x) EXPECT_EQ(Px(x, 20), 0x0000FFu) << x;
    EXPECT_EQ(Px(10, 21), kUntouched);
    // A diagonal through the whole plane still hits (i, i).
    Make(50, 50);
    GpiSetColor(hps, CLR_BLUE);
    POINTL c{-1000000, -1000000}, d{1000000, 1000000};
    GpiMove(hps, &c);
    GpiLine(hps, &d);
    for (int i = 0; i < 50; ++i) EXPECT_EQ(Px(i, i), 0x0000FFu) << i;
    // Boxes with huge corners and rounding.
    POINTL e{kMin, kMin}, f{kMax, kMax};
    GpiMove(hps, &e);
    EXPECT_EQ(GpiBox(hps, DRO_OUTLINEFILL, &f, kMax, kMax), GPI_OK);
    GpiMove(hps, &e);
    EXPECT_EQ(GpiBox(hps, DRO_OUTLINE, &f, 0, 0), GPI_OK);
    POINTL pel{kMax, kMin};
    EXPECT_EQ(GpiSetPel(hps, &pel), GPI_OK);
    EXPECT_EQ(GpiQueryPel(hps, &pel), CLR_ERROR);
}

TEST_F(GpiSurface, TextFarAwayAndBitmapsStretchedHugely) {
    POINTL far{kMax, kMax};
    EXPECT_EQ(GpiCharStringAt(hps, &far, 4, "Text"), GPI_OK);
    POINTL nearLeft{kMin, 10};
    EXPECT_EQ(GpiCharStringAt(hps, &nearLeft, 4, "Text"), GPI_OK);
    EXPECT_EQ(Count(kUntouched, RECTL{0, 0, surf.cx, surf.cy}), surf.cx * surf.cy);
    HBITMAP hbm = pm::gpi::CreateBitmapFromImage(2, 2, {0xFFFF0000, 0xFFFF0000, 0xFFFF0000, 0xFFFF0000});
    RECTL dst{kMin, kMin, kMax, kMax};
    EXPECT_TRUE(WinDrawBitmap(hps, hbm, nullptr, reinterpret_cast<POINTL*>(&dst), 0, 0, DBM_STRETCH));
    EXPECT_EQ(Px(5, 5), 0xFF0000u);
    RECTL src{kMin, kMin, kMax, kMax};
    POINTL at{kMax, kMax};
    EXPECT_TRUE(WinDrawBitmap(hps, hbm, &src, &at, 0, 0, DBM_NORMAL));
    POINTL pts[4] = {{kMin, kMin}, {kMax, kMax}, {kMin, kMin}, {kMax, kMax}};
    EXPECT_EQ(GpiWCBitBlt(hps, hbm, 4, pts, ROP_SRCCOPY, 0), GPI_OK);
    EXPECT_EQ(pm::gpi::CreateBitmapFromImage(100000, 1, std::vector<uint32_t>(100000)), 0u);
    GpiDeleteBitmap(hbm);
}

TEST_F(GpiSurface, LongTextIsMeasuredInOnePass) {
    // A single line of 200000 characters with word breaking: the first
    // words that fit are found without measuring every prefix again.
    std::string text;
    for (int i = 0; i < 40000; ++i) text += "wort ";
    RECTL r{0, 0, 100, 20};
    LONG n = WinDrawText(hps, LONG(text.size()), text.c_str(), &r, CLR_BLACK, CLR_WHITE, DT_WORDBREAK);
    EXPECT_GT(n, 0);
    EXPECT_LT(n, 100);
    EXPECT_EQ(n % 5, 0);  // whole words with their blanks
}

}  // namespace
