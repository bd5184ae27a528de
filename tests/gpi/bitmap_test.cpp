// Bitmaps: images drawn at their size and stretched, transparency, the
// info header, GpiWCBitBlt, pointers drawn from their registered images.
#include <gtest/gtest.h>

#include "gpi_fixture.h"

namespace {

using gpitest::GpiSurface;
using gpitest::kUntouched;

// A 4x2 image, top row first: red green blue transparent / white black
// grey yellow (opaque alpha 0xFF, transparent 0).
std::vector<uint32_t> Image4x2() {
    return {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0x00FFFFFF, 0xFFFFFFFF, 0xFF000000, 0xFF808080, 0xFFFFFF00};
}

TEST_F(GpiSurface, BitmapDrawsTopRowAboveAndSkipsTransparentPels) {
    HBITMAP hbm = pm::gpi::CreateBitmapFromImage(4, 2, Image4x2());
    ASSERT_NE(hbm, 0u);
    POINTL at{10, 20};
    ASSERT_TRUE(WinDrawBitmap(hps, hbm, nullptr, &at, 0, 0, DBM_NORMAL));
    struct Case {
        int x, y;
        uint32_t rgb;
    } cases[] = {{10, 21, 0xFF0000}, {11, 21, 0x00FF00}, {12, 21, 0x0000FF},   {13, 21, kUntouched}, {10, 20, 0xFFFFFF},
                 {11, 20, 0x000000}, {13, 20, 0xFFFF00}, {14, 20, kUntouched}, {10, 22, kUntouched}};
    for (const Case& c : cases) EXPECT_EQ(Px(c.x, c.y), c.rgb) << c.x << "," << c.y;
    BITMAPINFOHEADER2 bih{};
    ASSERT_TRUE(GpiQueryBitmapInfoHeader(hbm, &bih));
    EXPECT_EQ(bih.cx, 4u);
    EXPECT_EQ(bih.cy, 2u);
    EXPECT_TRUE(GpiDeleteBitmap(hbm));
    EXPECT_FALSE(GpiDeleteBitmap(hbm));
    EXPECT_FALSE(GpiQueryBitmapInfoHeader(hbm, &bih));
    EXPECT_FALSE(WinDrawBitmap(hps, hbm, nullptr, &at, 0, 0, DBM_NORMAL));
}

TEST_F(GpiSurface, BitmapStretchesToTheTargetRectangle) {
    HBITMAP hbm = pm::gpi::CreateBitmapFromImage(4, 2, Image4x2());
    RECTL dst{0, 0, 8, 6};  // twice as wide, three times as high
    ASSERT_TRUE(WinDrawBitmap(hps, hbm, nullptr, reinterpret_cast<POINTL*>(&dst), 0, 0, DBM_STRETCH));
    EXPECT_EQ(Px(0, 5), 0xFF0000u);
    EXPECT_EQ(Px(1, 3), 0xFF0000u);
    EXPECT_EQ(Px(2, 3), 0x00FF00u);
    EXPECT_EQ(Px(0, 2), 0xFFFFFFu);
    EXPECT_EQ(Px(7, 0), 0xFFFF00u);
    EXPECT_EQ(Px(7, 5), kUntouched);
    EXPECT_EQ(Px(8, 0), kUntouched);
    // The same through GpiWCBitBlt, whose target corners are both inside.
    Make(40, 40);
    POINTL pts[4] = {{0, 0}, {7, 5}, {0, 0}, {4, 2}};
    ASSERT_EQ(GpiWCBitBlt(hps, hbm, 4, pts, ROP_SRCCOPY, BBO_IGNORE), GPI_OK);
    EXPECT_EQ(Px(0, 5), 0xFF0000u);
    EXPECT_EQ(Px(7, 0), 0xFFFF00u);
    EXPECT_EQ(Px(8, 0), kUntouched);
    EXPECT_EQ(GpiWCBitBlt(hps, hbm, 2, pts, ROP_SRCCOPY, BBO_IGNORE), GPI_ERROR);
    GpiDeleteBitmap(hbm);
}

TEST_F(GpiSurface, SourceRectangleSelectsPartOfTheBitmap) {
    HBITMAP hbm = pm::gpi::CreateBitmapFromImage(4, 2, Image4x2());
    RECTL src{1, 0, 3, 1};  // bottom row, black and grey
    POINTL at{5, 5};
    ASSERT_TRUE(WinDrawBitmap(hps, hbm, &src, &at, 0, 0, DBM_NORMAL));
    EXPECT_EQ(Px(5, 5), 0x000000u);
    EXPECT_EQ(Px(6, 5), 0x808080u);
    EXPECT_EQ(Px(7, 5), kUntouched);
    EXPECT_EQ(Px(5, 6), kUntouched);
    GpiDeleteBitmap(hbm);
}

TEST(Bitmaps, BadImagesAreRefused) {
    EXPECT_EQ(pm::gpi::CreateBitmapFromImage(0, 2, {}), 0u);
    EXPECT_EQ(pm::gpi::CreateBitmapFromImage(2, 2, {1, 2, 3}), 0u);
    EXPECT_FALSE(GpiDeleteBitmap(0));
}

TEST_F(GpiSurface, PointerDrawsItsRegisteredImage) {
    const HPOINTER hptr = 0x7001;
    pm::gpi::RegisterPointerImage(hptr, 4, 2, Image4x2());
    ASSERT_TRUE(WinDrawPointer(hps, 30, 30, hptr, DP_NORMAL));
    EXPECT_EQ(Px(30, 31), 0xFF0000u);
    EXPECT_EQ(Px(33, 30), 0xFFFF00u);
    // DP_MINI draws it at half size: 2x1, the image's left half shrunk.
    Make(240, 120);
    ASSERT_TRUE(WinDrawPointer(hps, 30, 30, hptr, DP_MINI));
    EXPECT_NE(Px(30, 30), kUntouched);
    EXPECT_NE(Px(31, 30), kUntouched);
    EXPECT_EQ(Px(32, 30), kUntouched);
    EXPECT_EQ(Px(30, 31), kUntouched);
    // DP_INVERTED inverts the colours.
    Make(240, 120);
    ASSERT_TRUE(WinDrawPointer(hps, 30, 30, hptr, DP_INVERTED));
    EXPECT_EQ(Px(30, 31), 0x00FFFFu);
    pm::gpi::ForgetPointerImage(hptr);
    EXPECT_FALSE(WinDrawPointer(hps, 30, 30, hptr, DP_NORMAL));
    EXPECT_FALSE(WinDrawPointer(0, 30, 30, hptr, DP_NORMAL));
}

}  // namespace
