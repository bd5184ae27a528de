// Small helpers the controls share: a window's whole text and the resource
// id a "#n" text names.
#include <algorithm>
#include <cstdlib>

#include "core.h"

namespace pm::core {

std::string WindowTextOf(HWND hwnd) {
    LONG cch = WinQueryWindowTextLength(hwnd);
    if (cch <= 0) return std::string();
    std::string s(size_t(cch) + 1, '\0');
    LONG got = WinQueryWindowText(hwnd, cch + 1, s.data());
    s.resize(size_t(std::clamp<LONG>(got, 0, cch)));
    return s;
}

ULONG ResourceIdOfText(const std::string& text) {
    if (text.size() < 2 || text[0] != '#') return 0;
    char* end = nullptr;
    unsigned long v = std::strtoul(text.c_str() + 1, &end, 10);
    return (end && *end == 0 && v <= 0xffff) ? ULONG(v) : 0;
}

}  // namespace pm::core
