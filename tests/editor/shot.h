// Screenshots of a headless run (the `shot` step's PNG files) read back
// for pixel checks at chosen points, and window places read from a dump.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace wexatest {

struct Shot {
    int cx = 0, cy = 0;
    std::vector<uint8_t> rgb;
    // Pixel 0xRRGGBB at screen coordinates (origin bottom left).
    uint32_t At(int x, int y) const {
        const uint8_t* p = &rgb[(size_t(cy - 1 - y) * size_t(cx) + size_t(x)) * 3];
        return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    }
};

bool ReadShot(const std::string& file, Shot* s);

// x, y, cx, cy of the first dump line with all the fragments.
bool WindowRect(const std::string& dump, const std::vector<std::string>& fragments, int r[4]);

}  // namespace wexatest
