// The cursor (text caret): one per queue, drawn by inverting its rectangle
// in its window. It does not blink, so that every picture is deterministic.
// Painting in the cursor's top-level window takes it off first and puts it
// back afterwards, so that an inverted caret never stays in fresh pixels.
#include "gpi.h"
#include "wm.h"

namespace pm::core {
namespace {

struct Cursor {
    HWND hwnd = 0;
    RECTL rcl{0, 0, 0, 0};  // window coordinates
    RECTL clip{0, 0, 0, 0};
    bool haveClip = false;
    bool shown = false;  // WinShowCursor state
    bool drawn = false;  // inverted on the surface now
    int hidden = 0;  // painting in progress
};
Cursor g_cursor;
bool g_inCursorDraw = false;

void Invert() {
    Window* w = Win(g_cursor.hwnd);
    if (!w) return;
    g_inCursorDraw = true;
    HPS hps = WinGetPS(g_cursor.hwnd);
    if (hps) {
        RECTL r = g_cursor.rcl;
        if (g_cursor.haveClip) {
            RECTL c;
            if (!WinIntersectRect(0, &c, &r, &g_cursor.clip)) c = RECTL{0, 0, 0, 0};
            r = c;
        }
        if (r.xRight > r.xLeft && r.yTop > r.yBottom) gpi::InvertRect(hps, r);
        WinReleasePS(hps);
    }
    g_inCursorDraw = false;
    g_cursor.drawn = !g_cursor.drawn;
}

void Update() {
    bool want = g_cursor.hwnd && g_cursor.shown && g_cursor.hidden == 0 && Win(g_cursor.hwnd) &&
                IsVisibleOnScreen(Win(g_cursor.hwnd));
    if (want != g_cursor.drawn) Invert();
}

}  // namespace

// Called around painting of a window (WinBeginPaint … WinEndPaint).
void CursorPaintBegin(HWND hwnd) {
    if (g_inCursorDraw || !g_cursor.hwnd || TopLevelOf(hwnd) != TopLevelOf(g_cursor.hwnd)) return;
    ++g_cursor.hidden;
    Update();
}

void CursorPaintEnd(HWND hwnd) {
    if (g_inCursorDraw || !g_cursor.hwnd || g_cursor.hidden == 0 || TopLevelOf(hwnd) != TopLevelOf(g_cursor.hwnd))
        return;
    --g_cursor.hidden;
    Update();
}

void CursorWindowGoing(HWND hwnd) {
    if (g_cursor.hwnd == hwnd) g_cursor = Cursor{};
}

}  // namespace pm::core

using namespace pm::core;

extern "C" {

BOOL WinCreateCursor(HWND hwnd, LONG x, LONG y, LONG cx, LONG cy, ULONG fs, const RECTL* prclClip) {
    Window* w = Win(hwnd);
    if (!w) return FALSE;
    if (fs & CURSOR_SETPOS) {
        if (g_cursor.hwnd != hwnd) return FALSE;
        bool was = g_cursor.drawn;
        if (was) Invert();
        LONG dx = g_cursor.rcl.xRight - g_cursor.rcl.xLeft, dy = g_cursor.rcl.yTop - g_cursor.rcl.yBottom;
        g_cursor.rcl = RECTL{x, y, x + dx, y + dy};
        Update();
        return TRUE;
    }
    if (g_cursor.drawn) Invert();
    int hidden = g_cursor.hwnd && TopLevelOf(g_cursor.hwnd) == TopLevelOf(hwnd) ? g_cursor.hidden : 0;
    g_cursor = Cursor{};
    g_cursor.hwnd = hwnd;
    g_cursor.hidden = hidden;
    if (cx == 0) cx = WinQuerySysValue(HWND_DESKTOP, SV_CXBORDER);
    if (cy == 0) cy = WinQuerySysValue(HWND_DESKTOP, SV_CYBORDER);
    g_cursor.rcl = RECTL{x, y, x + cx, y + cy};
    if (prclClip) {
        g_cursor.clip = *prclClip;
        g_cursor.haveClip = true;
    }
    return TRUE;
}

BOOL WinDestroyCursor(HWND hwnd) {
    if (!Win(hwnd) || g_cursor.hwnd != hwnd) return FALSE;
    if (g_cursor.drawn) Invert();
    g_cursor = Cursor{};
    return TRUE;
}

BOOL WinShowCursor(HWND hwnd, BOOL fShow) {
    if (!Win(hwnd) || g_cursor.hwnd != hwnd) return FALSE;
    g_cursor.shown = fShow != FALSE;
    Update();
    return TRUE;
}

}  // extern "C"
