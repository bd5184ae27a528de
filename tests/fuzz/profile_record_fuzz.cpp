// The decoder of the editor's stored settings on any bytes: only a whole
// record is taken, and what it gives the start-up is always sound (a tab
// width of 1 to 12, a place that fits the screen, touches it and keeps its
// top edge on it, only the placing flags) whatever the stored values are.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "editor.h"

namespace {

[[noreturn]] void Wrong(const char* what, LONG cxScreen, LONG cyScreen) {
    fprintf(stderr, "settings decoded for a %ldx%ld screen: %s\n", (long)cxScreen, (long)cyScreen, what);
    abort();
}

ULONG LongAt(const uint8_t* p, size_t ofs) {
    return ULONG(p[ofs]) | ULONG(p[ofs + 1]) << 8 | ULONG(p[ofs + 2]) << 16 | ULONG(p[ofs + 3]) << 24;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const struct { LONG cx, cy; } kScreens[] = {{1024, 768}, {640, 480}, {3840, 2160}, {1, 1}};
    for (const auto& scr : kScreens) {
        PROFILESETTINGS ps;
        BOOL fTaken = DecodeProfileRecord(data, ULONG(size), scr.cx, scr.cy, &ps);
        if (size != 108) {
            if (fTaken) Wrong("a record that is not 108 bytes long was taken", scr.cx, scr.cy);
            continue;
        }
        if (!fTaken) Wrong("a record of 108 bytes was refused", scr.cx, scr.cy);
        if (ps.ulBackColor != LongAt(data, 0) || ps.ulTextColor != LongAt(data, 4))
            Wrong("the colours are not the stored ones", scr.cx, scr.cy);
        LONG cTab = LONG(LongAt(data, 8));
        if (ps.cTabChars != (cTab >= 1 && cTab <= 12 ? cTab : 5)) Wrong("the tab width", scr.cx, scr.cy);
        ULONG flStored = LongAt(data, 12);
        if ((ps.flPlace & ~ULONG(SWP_MINIMIZE | SWP_MAXIMIZE | SWP_MOVE | SWP_SIZE)) != 0)
            Wrong("flags beyond the placing ones", scr.cx, scr.cy);
        if ((ps.flPlace & (SWP_MINIMIZE | SWP_MAXIMIZE)) != (flStored & (SWP_MINIMIZE | SWP_MAXIMIZE)))
            Wrong("minimised or maximised is not as stored", scr.cx, scr.cy);
        if (ps.flPlace & SWP_SIZE) {
            if (ps.swp.cx < 1 || ps.swp.cx > scr.cx || ps.swp.cy < 1 || ps.swp.cy > scr.cy)
                Wrong("a size that does not fit the screen", scr.cx, scr.cy);
        }
        if (ps.flPlace & SWP_MOVE) {
            if (!(ps.flPlace & SWP_SIZE)) Wrong("a place without its size", scr.cx, scr.cy);
            if (ps.swp.x >= scr.cx || ps.swp.y >= scr.cy || int64_t(ps.swp.x) + ps.swp.cx <= 0 ||
                int64_t(ps.swp.y) + ps.swp.cy <= 0)
                Wrong("a place wholly off the screen", scr.cx, scr.cy);
            if (int64_t(ps.swp.y) + ps.swp.cy > scr.cy) Wrong("a title bar above the screen", scr.cx, scr.cy);
        }
        if (memcmp(ps.fat.szFacename, data + 56, FACESIZE) != 0) Wrong("the face name", scr.cx, scr.cy);
    }
    return 0;
}
