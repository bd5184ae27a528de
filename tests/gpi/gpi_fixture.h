// A presentation space on an in-memory surface for pixel tests of the
// graphics, without any window: the surface is filled with a colour that
// no drawing under test uses, so untouched pixels are recognisable.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "gpi.h"
#include "surface.h"

namespace gpitest {

constexpr uint32_t kUntouched = 0x123456;

class GpiSurface : public ::testing::Test {
protected:
    void SetUp() override { Make(240, 120); }
    void TearDown() override { pm::gpi::DestroyPS(hps); }

    void Make(int cx, int cy, POINTL origin = {0, 0}, std::vector<RECTL> clip = {}) {
        if (hps) pm::gpi::DestroyPS(hps);
        surf.Resize(cx, cy, kUntouched);
        if (clip.empty()) clip.push_back(RECTL{0, 0, cx, cy});
        hps = pm::gpi::CreatePS(0, &surf, origin, clip);
        ASSERT_NE(hps, 0u);
    }
    uint32_t Px(int x, int y) const { return surf.Get(x, y); }

    // Bounding box of the pixels of colour rgb inside r; empty if none.
    RECTL InkBox(uint32_t rgb, RECTL r) const {
        RECTL box{r.xRight, r.yTop, r.xLeft, r.yBottom};
        for (int y = r.yBottom; y < r.yTop; ++y)
            for (int x = r.xLeft; x < r.xRight; ++x)
                if (surf.Get(x, y) == rgb) {
                    box.xLeft = std::min<LONG>(box.xLeft, x);
                    box.yBottom = std::min<LONG>(box.yBottom, y);
                    box.xRight = std::max<LONG>(box.xRight, x + 1);
                    box.yTop = std::max<LONG>(box.yTop, y + 1);
                }
        return box;
    }
    int Count(uint32_t rgb, RECTL r) const {
        int n = 0;
        for (int y = r.yBottom; y < r.yTop; ++y)
            for (int x = r.xLeft; x < r.xRight; ++x) n += surf.Get(x, y) == rgb;
        return n;
    }

    pm::Surface surf;
    HPS hps = 0;
};

}  // namespace gpitest
