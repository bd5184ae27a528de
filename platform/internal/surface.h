// A block of pixels that the PM layer draws into: one per top-level window
// (frames, dialogs, menus), plus bitmaps. Pixels are 0x00RRGGBB; rows are
// stored top row first (as PNG and the host expect), while every function
// of the PM layer speaks PM coordinates (origin bottom left).
#pragma once

#include <cstdint>
#include <vector>

namespace pm {

struct Surface {
    int cx = 0;
    int cy = 0;
    std::vector<uint32_t> px;  // cx * cy pixels, row 0 is the top row

    void Resize(int w, int h, uint32_t fill = 0xC0C0C0) {
        cx = w < 0 ? 0 : w;
        cy = h < 0 ? 0 : h;
        px.assign(size_t(cx) * size_t(cy), fill);
    }
    // Pixel at PM coordinates (x, y), y counted from the bottom edge.
    uint32_t* At(int x, int y) { return &px[size_t(cy - 1 - y) * size_t(cx) + size_t(x)]; }
    uint32_t Get(int x, int y) const { return px[size_t(cy - 1 - y) * size_t(cx) + size_t(x)]; }
    bool Contains(int x, int y) const { return x >= 0 && y >= 0 && x < cx && y < cy; }
};

}  // namespace pm
