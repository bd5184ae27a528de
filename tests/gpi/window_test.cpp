// The graphics with the rest of the layer: fonts and colours from inherited
// presentation parameters, texts noted for the dump, pixels on the screen,
// bitmaps loaded from resources.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "gpi.h"
#include "pm/pm.h"
#include "resources.h"
#include "testing.h"

namespace {

// These tests draw through presentation spaces and check the results as font metrics, colour
// values, dump text or pixels read back from a surface. The fixture builds a queue, a window class
// and two nested windows, so a font or colour set on the outer window can reach the inner one.
// Some tests paint into the inner window, while others create a space straight on a surface in
// memory. Pixel rows count from the bottom, as in Presentation Manager, so the top row of an image
// has the highest y.
class Windows : public ::testing::Test {
protected:
    void SetUp() override {
        hab = WinInitialize(0);
        ASSERT_NE(hab, 0u);
        hmq = WinCreateMsgQueue(hab, 0);
        ASSERT_TRUE(WinRegisterClass(hab, "GpiTestWindow", WinDefWindowProc, 0, 0));
        top = WinCreateWindow(HWND_DESKTOP, "GpiTestWindow", "", WS_VISIBLE, 100, 100, 300, 200, 0, HWND_TOP, 1,
                              nullptr, nullptr);
        // The outer window is passed twice, as parent and as owner. The tests of inherited fonts
        // and colours need the owner link, and the pixel test relies on the 20, 20 offset.
        kid =
            WinCreateWindow(top, "GpiTestWindow", "", WS_VISIBLE, 20, 20, 200, 100, top, HWND_TOP, 2, nullptr, nullptr);
        ASSERT_NE(top, 0u);
        ASSERT_NE(kid, 0u);
    }
    void TearDown() override {
        // Destroying the parent destroys its child too, so kid needs no call. Windows go before
        // the queue, and the queue before the anchor block.
        WinDestroyWindow(top);
        WinDestroyMsgQueue(hmq);
        WinTerminate(hab);
    }
    static void SetFont(HWND hwnd, const char* name) {
        // The size includes the terminating zero. A failed assertion here leaves just this helper,
        // and the calling test runs on.
        ASSERT_TRUE(WinSetPresParam(hwnd, PP_FONTNAMESIZE, ULONG(std::strlen(name) + 1), const_cast<char*>(name)));
    }
    static void SetColour(HWND hwnd, ULONG id, LONG value) {
        ASSERT_TRUE(WinSetPresParam(hwnd, id, sizeof value, &value));
    }
    HAB hab = 0;
    HMQ hmq = 0;
    HWND top = 0, kid = 0;
};

// The expected heights agree with points * 96 / 72, rounded: 10 gives 13, 20 gives 27 and 8 gives
// 11.
TEST_F(Windows, WindowFontComesFromTheNearestPresentationParameter) {
    struct Case {
        const char* onTop;
        const char* onKid;
        LONG emHeight;
    } cases[] = {
        {nullptr, nullptr, 13},  // the system font, 10 points
        {"20.Helv", nullptr, 27},  // inherited from the owner
        {"20.Helv", "8.Helv", 11},  // the window's own wins
    };
    for (const Case& c : cases) {
        // Both windows serve all cases, so a font left by the previous case would otherwise decide
        // the next one.
        WinRemovePresParam(top, PP_FONTNAMESIZE);
        WinRemovePresParam(kid, PP_FONTNAMESIZE);
        if (c.onTop) SetFont(top, c.onTop);
        if (c.onKid) SetFont(kid, c.onKid);
        HPS hps = WinGetPS(kid);
        ASSERT_NE(hps, 0u);
        pm::gpi::SelectWindowFont(hps, kid);
        FONTMETRICS fm{};
        GpiQueryFontMetrics(hps, sizeof fm, &fm);
        EXPECT_EQ(fm.lEmHeight, c.emHeight) << (c.onTop ? c.onTop : "-") << " / " << (c.onKid ? c.onKid : "-");
        WinReleasePS(hps);
    }
}

TEST_F(Windows, WindowColourTakesRgbOrIndexForms) {
    const uint32_t dflt = 0x123456;
    EXPECT_EQ(pm::gpi::WindowColor(kid, PP_FOREGROUNDCOLOR, PP_FOREGROUNDCOLORINDEX, dflt), dflt);
    SetColour(top, PP_FOREGROUNDCOLORINDEX, CLR_DARKBLUE);
    EXPECT_EQ(pm::gpi::WindowColor(kid, PP_FOREGROUNDCOLOR, PP_FOREGROUNDCOLORINDEX, dflt), 0x000080u);
    // The owner's index colour is still set here. The window's own RGB value wins because it is
    // nearer, although it has the other form.
    SetColour(kid, PP_FOREGROUNDCOLOR, 0x800080);
    EXPECT_EQ(pm::gpi::WindowColor(kid, PP_FOREGROUNDCOLOR, PP_FOREGROUNDCOLORINDEX, dflt), 0x800080u);
    // Without a window there is nothing to search, so the default comes back.
    EXPECT_EQ(pm::gpi::WindowColor(0, PP_FOREGROUNDCOLOR, PP_FOREGROUNDCOLORINDEX, dflt), dflt);
}

TEST_F(Windows, DrawnTextIsNotedAndShownOnTheScreen) {
    // The first painting of the new windows is done before, since a paint
    // starts a window's list of drawn texts afresh.
    pm::test::RunUntilIdle(hab);
    HPS hps = WinGetPS(kid);
    ASSERT_NE(hps, 0u);
    EXPECT_EQ(pm::gpi::WindowOfPS(hps), kid);
    pm::gpi::SelectFontByName(hps, "20.Helv");
    RECTL r{0, 0, 200, 100};
    WinFillRect(hps, &r, CLR_PALEGRAY);
    // The text is in code page 850, where 0x84 is "ä", while the dump is searched for the UTF-8
    // form. A length of -1 means that the string ends at its zero.
    WinDrawText(hps, -1, "Ge\x84ndert", &r, CLR_NEUTRAL, CLR_PALEGRAY, DT_CENTER | DT_VCENTER);
    WinReleasePS(hps);
    const std::string dump = pm::test::Dump();
    EXPECT_NE(dump.find("drawn \"Geändert\""), std::string::npos) << dump;
    // The window's pixels on the screen: the face and black ink in it.
    const pm::Surface& screen = pm::test::Screen();
    SWP swp{};
    WinQueryWindowPos(top, &swp);
    const int x0 = swp.x + 20, y0 = swp.y + 20;
    // This point near the corner lies clear of the centred text, so it shows the fill colour.
    EXPECT_EQ(screen.Get(x0 + 2, y0 + 2), 0xCCCCCCu);
    int ink = 0;
    for (int y = y0; y < y0 + 100; ++y)
        for (int x = x0; x < x0 + 200; ++x) ink += screen.Get(x, y) == 0x000000;
    // A loose lower limit proves that text was painted without tying the test to exact glyph
    // shapes.
    EXPECT_GT(ink, 50);
}

TEST_F(Windows, StandardBorderCountsInSystemBorderWidths) {
    // System values outlive the presentation space, so the old widths are kept and put back at the
    // end.
    const LONG cxWas = WinQuerySysValue(HWND_DESKTOP, SV_CXBORDER);
    const LONG cyWas = WinQuerySysValue(HWND_DESKTOP, SV_CYBORDER);
    ASSERT_TRUE(WinSetSysValue(HWND_DESKTOP, SV_CXBORDER, 3));
    ASSERT_TRUE(WinSetSysValue(HWND_DESKTOP, SV_CYBORDER, 2));
    pm::Surface surf;
    surf.Resize(40, 40, 0x123456);
    HPS hps = pm::gpi::CreatePS(0, &surf, POINTL{0, 0}, {RECTL{0, 0, 40, 40}});
    RECTL r{0, 0, 40, 40};
    // The widths of 1 are multiplied by the system border widths: 1 * 3 columns at the sides and 1
    // * 2 rows at top and bottom. Columns 0 to 2 and rows 38 and 39 are therefore red, while
    // column 3 and row 37 keep the background.
    ASSERT_TRUE(WinDrawBorder(hps, &r, 1, 1, CLR_RED, CLR_RED, DB_STANDARD));
    EXPECT_EQ(surf.Get(2, 20), 0xFF0000u);
    EXPECT_EQ(surf.Get(3, 20), 0x123456u);
    EXPECT_EQ(surf.Get(20, 38), 0xFF0000u);
    EXPECT_EQ(surf.Get(20, 37), 0x123456u);
    pm::gpi::DestroyPS(hps);
    WinSetSysValue(HWND_DESKTOP, SV_CXBORDER, cxWas);
    WinSetSysValue(HWND_DESKTOP, SV_CYBORDER, cyWas);
}

// A 2x2 bitmap resource of 16 colours: blue and yellow, top row first.
const uint8_t kBitmapBlock[] = {
    2,    0,    2,    0,  // cx, cy
    0,    0,    0,    0,  // hot spot
    4,    0,  // bit count, reserved
    2,    0,  // palette entries
    0xFF, 0x00, 0x00, 0xFF,  // 0xFF0000FF blue
    0x00, 0xFF, 0xFF, 0xFF,  // 0xFFFFFF00 yellow
    0,    1,  // top row: blue yellow
    1,    0,  // bottom row: yellow blue
};

TEST(ResourceBitmaps, LoadedAtTheirSizeOrStretched) {
    constexpr HMODULE kModule = 0x4711;
    const pm::res::RawResource table[] = {{pm::res::kBitmap, 5, kBitmapBlock, sizeof kBitmapBlock}};
    pm::res::RegisterModule(kModule, table, 1);
    pm::Surface surf;
    surf.Resize(20, 20, 0x123456);
    HPS hps = pm::gpi::CreatePS(0, &surf, POINTL{0, 0}, {RECTL{0, 0, 20, 20}});
    struct Case {
        LONG cx, cy;
        ULONG wantCx, wantCy;
    } cases[] = {{0, 0, 2, 2}, {4, 6, 4, 6}, {2, 2, 2, 2}};
    for (const Case& c : cases) {
        // Repainting the background matters for the last case: the 4x6 image before it covers
        // pixel 2, 0, which the 2x2 case expects untouched.
        surf.Resize(20, 20, 0x123456);
        HBITMAP hbm = GpiLoadBitmap(hps, kModule, 5, c.cx, c.cy);
        ASSERT_NE(hbm, 0u) << c.cx;
        BITMAPINFOHEADER2 bih{};
        ASSERT_TRUE(GpiQueryBitmapInfoHeader(hbm, &bih));
        EXPECT_EQ(bih.cx, c.wantCx);
        EXPECT_EQ(bih.cy, c.wantCy);
        EXPECT_EQ(bih.cBitCount, 4);
        POINTL at{0, 0};
        ASSERT_TRUE(WinDrawBitmap(hps, hbm, nullptr, &at, 0, 0, DBM_NORMAL));
        // Top left blue, top right yellow, bottom left yellow.
        EXPECT_EQ(surf.Get(0, int(c.wantCy) - 1), 0x0000FFu) << c.cx;
        EXPECT_EQ(surf.Get(int(c.wantCx) - 1, int(c.wantCy) - 1), 0xFFFF00u) << c.cx;
        EXPECT_EQ(surf.Get(0, 0), 0xFFFF00u) << c.cx;
        // The first column to the right of the image must stay background, which shows that
        // drawing stops at the wanted width.
        EXPECT_EQ(surf.Get(int(c.wantCx), 0), 0x123456u) << c.cx;
        GpiDeleteBitmap(hbm);
    }
    // An id that is not in the table and a negative size both give a null handle.
    EXPECT_EQ(GpiLoadBitmap(hps, kModule, 6, 0, 0), 0u);
    EXPECT_EQ(GpiLoadBitmap(hps, kModule, 5, -1, 0), 0u);
    pm::gpi::DestroyPS(hps);
}

}  // namespace
