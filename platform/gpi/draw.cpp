// Area and line drawing: filled rectangles, 3D borders, inversion, lines
// with line types, boxes, single pels and erasing.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "gpi/gpi_impl.h"

// The window core answers system values; referenced weakly so that the
// graphics also work on a bare surface without it.
extern "C" LONG WinQuerySysValue(HWND hwndDesktop, LONG iSysValue) __attribute__((weak));

namespace pm::gpi {

namespace {

// Dash patterns, one character a pel: '1' draws, '0' leaves the pel. The
// alternate type draws every other pel, which is what focus rectangles use.
const char* PatternOf(LONG lineType) {
    switch (lineType) {
        case LINETYPE_DOT: return "100";
        case LINETYPE_SHORTDASH: return "11110000";
        case LINETYPE_DASHDOT: return "11111111001100";
        case LINETYPE_DOUBLEDOT: return "1010000";
        case LINETYPE_LONGDASH: return "111111111111000";
        case LINETYPE_DASHDOUBLEDOT: return "1111111100101000";
        case LINETYPE_INVISIBLE: return "0";
        case LINETYPE_ALTERNATE: return "10";
        default: return "1";
    }
}

// One pel of a line in the presentation space's colour, mix and line type.
void LinePel(PresSpace& ps, int x, int y, uint32_t rgb, Mix mix, const char* pat, size_t patLen) {
    bool on = pat[ps.linePhase % patLen] == '1';
    ++ps.linePhase;
    if (on) SetPx(ps, x, y, rgb, mix);
}

// Bresenham from a to b, both ends included unless skipFirst.
// Cuts the line a-b to the box (Liang-Barsky); false when it misses it.
// *skipped is the number of pels of the line before the new start.
bool CutLine(POINTL* a, POINTL* b, const RECTL& box, long* skipped) {
    const double x0 = a->x, y0 = a->y, dx = double(b->x) - a->x, dy = double(b->y) - a->y;
    double t0 = 0, t1 = 1;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {x0 - box.xLeft, box.xRight - 1 - x0, y0 - box.yBottom, box.yTop - 1 - y0};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            if (q[i] < 0) return false;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        if (t0 > t1) return false;
    }
    const long steps = std::max(std::labs(long(b->x) - a->x), std::labs(long(b->y) - a->y));
    *skipped = std::lround(t0 * double(steps));
    const POINTL na{LONG(std::lround(x0 + t0 * dx)), LONG(std::lround(y0 + t0 * dy))};
    const POINTL nb{LONG(std::lround(x0 + t1 * dx)), LONG(std::lround(y0 + t1 * dy))};
    *a = na;
    *b = nb;
    return true;
}

bool Inside(const POINTL& p, const RECTL& r) {
    return p.x >= r.xLeft && p.x < r.xRight && p.y >= r.yBottom && p.y < r.yTop;
}

void DrawLine(PresSpace& ps, POINTL a, POINTL b, bool skipFirst) {
    a = ClampPoint(a);
    b = ClampPoint(b);
    RECTL vis;
    if (!VisibleBox(ps, &vis)) return;
    // A line reaching far outside the visible area is cut to it first, so
    // that a huge line costs no more than one across the window. Lines that
    // stay near it are drawn exactly as given.
    const RECTL near{vis.xLeft - 2, vis.yBottom - 2, vis.xRight + 2, vis.yTop + 2};
    if (!Inside(a, near) || !Inside(b, near)) {
        long skipped = 0;
        POINTL ca = a, cb = b;
        if (!CutLine(&ca, &cb, near, &skipped)) return;
        if (skipped > 0) {
            ps.linePhase += unsigned(skipped % 1000000);
            skipFirst = false;
        }
        a = ca;
        b = cb;
    }
    uint32_t rgb = ResolveColor(ps, ps.color);
    if (ps.sink) {
        // A device draws the line as a line; its dash pattern is not kept.
        ps.sink->Line(a, b, rgb);
        return;
    }
    Mix mix = MixOf(ps.mix);
    const char* pat = PatternOf(ps.lineType);
    size_t patLen = std::char_traits<char>::length(pat);
    long dx = std::labs(long(b.x) - a.x), dy = -std::labs(long(b.y) - a.y);
    int sx = a.x < b.x ? 1 : -1, sy = a.y < b.y ? 1 : -1;
    long err = dx + dy;
    long x = a.x, y = a.y;
    bool first = true;
    for (;;) {
        if (!(first && skipFirst)) LinePel(ps, int(x), int(y), rgb, mix, pat, patLen);
        first = false;
        if (x == b.x && y == b.y) break;
        long e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
}

enum Edge { kNone, kTop, kBottom, kLeft, kRight };

// Which edge of a border of widths cx (left and right) and cy (top and
// bottom) a pel belongs to, from its distances to the four sides. The
// corners where a light and a dark edge meet are split along the diagonal,
// the diagonal pel going to the right and bottom edges.
Edge EdgeOf(long dxL, long dxR, long dyT, long dyB, long cx, long cy) {
    bool inT = dyT < cy, inB = dyB < cy, inL = dxL < cx, inR = dxR < cx;
    if (inT && inB) (dyT <= dyB ? inB : inT) = false;
    if (inL && inR) (dxL <= dxR ? inR : inL) = false;
    if (inT && inR) return dyT * cx < dxR * cy ? kTop : kRight;
    if (inB && inL) return dxL * cy < dyB * cx ? kLeft : kBottom;
    if (inT) return kTop;
    if (inB) return kBottom;
    if (inL) return kLeft;
    if (inR) return kRight;
    return kNone;
}

// A box with rounded corners: each corner a quarter of an ellipse whose
// axes are lHRound and lVRound (at most the box's own size). Rows are
// handled one at a time: the fill spans the row between the curves, the
// outline draws, at each side, from the curve in this row to the curve in
// the next row towards the edge, so that flat parts of a curve have no gaps.
void RoundBox(PresSpace& ps, LONG lControl, LONG x0, LONG y0, LONG x1, LONG y1, LONG lHRound, LONG lVRound,
              uint32_t rgb, Mix mix) {
    const double rx = std::min<double>(lHRound / 2.0, (x1 - x0) / 2.0);
    const double ry = std::min<double>(lVRound / 2.0, (y1 - y0) / 2.0);
    auto inset = [&](LONG y) -> LONG {
        // Distance of the row from the nearer of the top and bottom edges.
        const double d = double(std::min(y - y0, y1 - y));
        if (d >= ry) return 0;
        const double t = (ry - d) / ry;  // 1 at the edge, 0 where the curve ends
        return LONG(std::lround(rx - rx * std::sqrt(std::max(0.0, 1.0 - t * t))));
    };
    RECTL vis;
    if (!VisibleBox(ps, &vis)) return;
    for (LONG y = std::max(y0, vis.yBottom); y <= std::min(y1, vis.yTop - 1); ++y) {
        const LONG in = inset(y);
        const bool edgeRow = y == y0 || y == y1;
        if ((lControl & DRO_FILL) && !((lControl & DRO_OUTLINE) && edgeRow)) {
            const LONG a = x0 + in + ((lControl & DRO_OUTLINE) ? 1 : 0),
                       b = x1 - in - ((lControl & DRO_OUTLINE) ? 1 : 0);
            FillRectPx(ps, RECTL{a, y, b + 1, y + 1}, rgb, mix);
        }
        if (lControl & DRO_OUTLINE) {
            if (edgeRow) {
                FillRectPx(ps, RECTL{x0 + in, y, x1 - in + 1, y + 1}, rgb, mix);
                continue;
            }
            const LONG next = inset(y - y0 < y1 - y ? y - 1 : y + 1);
            const LONG reach = std::max(in, next - 1);
            FillRectPx(ps, RECTL{x0 + in, y, x0 + reach + 1, y + 1}, rgb, mix);
            FillRectPx(ps, RECTL{x1 - reach, y, x1 - in + 1, y + 1}, rgb, mix);
        }
    }
}

}  // namespace

void DrawEdgesPx(PresSpace& ps, const RECTL& rIn, long cx, long cy, uint32_t cTop, uint32_t cLeft, uint32_t cBottom,
                 uint32_t cRight, Mix mix) {
    const RECTL r = ClampRect(rIn);
    if (r.xLeft >= r.xRight || r.yBottom >= r.yTop || cx < 0 || cy < 0) return;
    RECTL vis;
    if (!VisibleBox(ps, &vis)) return;
    const long w = long(r.xRight) - r.xLeft, h = long(r.yTop) - r.yBottom;
    const long bx = std::min<long>(cx, w), by = std::min<long>(cy, h);
    auto colourOf = [&](Edge e) {
        switch (e) {
            case kTop: return cTop;
            case kBottom: return cBottom;
            case kLeft: return cLeft;
            default: return cRight;
        }
    };
    // The middle rows have only the side edges: one block each.
    if (h > 2 * by) {
        const long l = std::min(bx, w), rr = std::min(bx, w - l);
        const LONG y0 = LONG(r.yBottom + by), y1 = LONG(r.yTop - by);
        if (l > 0) FillRectPx(ps, RECTL{r.xLeft, y0, LONG(r.xLeft + l), y1}, cLeft, mix);
        if (rr > 0) FillRectPx(ps, RECTL{LONG(r.xRight - rr), y0, r.xRight, y1}, cRight, mix);
    }
    // The rows of the top and bottom bands, as far as they are visible:
    // runs of equal colour.
    const long colFrom = std::max<long>(0, long(vis.xLeft) - r.xLeft);
    const long colTo = std::min<long>(w, long(vis.xRight) - r.xLeft);
    if (colFrom >= colTo) return;
    for (long row = std::max<long>(0, long(vis.yBottom) - r.yBottom);
         row < std::min<long>(h, long(vis.yTop) - r.yBottom); ++row) {
        const long dyB = row, dyT = h - 1 - row;
        if (dyT >= by && dyB >= by) {
            row = h - by - 1;  // skip the middle rows
            continue;
        }
        const LONG y = LONG(r.yBottom + row);
        long runStart = colFrom;
        uint32_t runColour = colourOf(EdgeOf(colFrom, w - 1 - colFrom, dyT, dyB, bx, by));
        for (long col = colFrom + 1; col <= colTo; ++col) {
            uint32_t c = col < colTo ? colourOf(EdgeOf(col, w - 1 - col, dyT, dyB, bx, by)) : ~0u;
            if (c != runColour) {
                FillRectPx(ps, RECTL{LONG(r.xLeft + runStart), y, LONG(r.xLeft + col), y + 1}, runColour, mix);
                runStart = col;
                runColour = c;
            }
        }
    }
}

void FillRgb(HPS hps, const RECTL& rcl, uint32_t rgb) {
    if (PresSpace* ps = Lookup(hps)) FillRectPx(*ps, rcl, rgb & 0xFFFFFF);
}

void InvertRect(HPS hps, const RECTL& rcl) {
    if (PresSpace* ps = Lookup(hps)) FillRectPx(*ps, rcl, 0, Mix::Invert);
}

}  // namespace pm::gpi

using namespace pm::gpi;

extern "C" {

BOOL WinFillRect(HPS hps, const RECTL* prcl, LONG lColor) {
    PresSpace* ps = Lookup(hps);
    if (!ps || !prcl || !IsValidColor(*ps, lColor)) return FALSE;
    FillRectPx(*ps, *prcl, ResolveColor(*ps, lColor, true));
    return TRUE;
}

BOOL WinInvertRect(HPS hps, const RECTL* prcl) {
    PresSpace* ps = Lookup(hps);
    if (!ps || !prcl) return FALSE;
    FillRectPx(*ps, *prcl, 0, Mix::Invert);
    return TRUE;
}

BOOL WinDrawBorder(HPS hps, const RECTL* prcl, LONG cx, LONG cy, LONG clrFore, LONG clrBack, ULONG flCmd) {
    PresSpace* ps = Lookup(hps);
    if (!ps || !prcl || cx < 0 || cy < 0) return FALSE;
    if (!IsValidColor(*ps, clrFore) || !IsValidColor(*ps, clrBack)) return FALSE;
    const RECTL r = ClampRect(*prcl);
    if (r.xLeft >= r.xRight || r.yBottom >= r.yTop) return TRUE;
    if ((flCmd & DB_STANDARD) && WinQuerySysValue) {
        // The widths count in units of the system's border width.
        cx = ClampCoord(int64_t(cx) * std::max<LONG>(1, WinQuerySysValue(HWND_DESKTOP, SV_CXBORDER)));
        cy = ClampCoord(int64_t(cy) * std::max<LONG>(1, WinQuerySysValue(HWND_DESKTOP, SV_CYBORDER)));
    }
    const uint32_t fore = ResolveColor(*ps, clrFore, false);
    const uint32_t back = ResolveColor(*ps, clrBack, true);
    // Raised: light (background colour) top and left, dark (foreground)
    // bottom and right; depressed the reverse; otherwise all in foreground.
    uint32_t cTop = fore, cLeft = fore, cBottom = fore, cRight = fore;
    if (flCmd & DB_DEPRESSED) {
        cBottom = cRight = back;
    } else if (flCmd & (DB_RAISED | DB_DLGBORDER)) {
        cTop = cLeft = back;
    }
    Mix mix = Mix::Overpaint;
    switch (flCmd & DB_ROP) {
        case DB_PATINVERT: mix = Mix::Xor; break;
        case DB_DESTINVERT: mix = Mix::Invert; break;
        case DB_AREAMIXMODE: mix = MixOf(ps->mix); break;
        default: break;
    }
    DrawEdgesPx(*ps, r, cx, cy, cTop, cLeft, cBottom, cRight, mix);
    const long bx = std::min<long>(cx, r.xRight - r.xLeft), by = std::min<long>(cy, r.yTop - r.yBottom);
    if (flCmd & DB_INTERIOR) {
        RECTL in{LONG(r.xLeft + bx), LONG(r.yBottom + by), LONG(r.xRight - bx), LONG(r.yTop - by)};
        FillRectPx(*ps, in, back);
    }
    return TRUE;
}

LONG GpiLine(HPS hps, const POINTL* pptl) {
    PresSpace* ps = Lookup(hps);
    if (!ps || !pptl) return GPI_ERROR;
    DrawLine(*ps, ps->pos, *pptl, false);
    ps->pos = *pptl;
    return GPI_OK;
}

LONG GpiPolyLine(HPS hps, LONG lCount, const POINTL* aptl) {
    PresSpace* ps = Lookup(hps);
    if (!ps || lCount < 0 || (lCount > 0 && !aptl)) return GPI_ERROR;
    // The joints are drawn once, so an exclusive-or polyline leaves no gaps.
    for (LONG i = 0; i < lCount; ++i) {
        DrawLine(*ps, ps->pos, aptl[i], i > 0);
        ps->pos = aptl[i];
    }
    return GPI_OK;
}

LONG GpiBox(HPS hps, LONG lControl, const POINTL* pptl, LONG lHRound, LONG lVRound) {
    PresSpace* ps = Lookup(hps);
    if (!ps || !pptl) return GPI_ERROR;
    if (lControl != DRO_FILL && lControl != DRO_OUTLINE && lControl != DRO_OUTLINEFILL) return GPI_ERROR;
    // Both corner points belong to the box.
    const POINTL p0 = ClampPoint(ps->pos), p1 = ClampPoint(*pptl);
    const LONG x0 = std::min(p0.x, p1.x), x1 = std::max(p0.x, p1.x);
    const LONG y0 = std::min(p0.y, p1.y), y1 = std::max(p0.y, p1.y);
    const uint32_t rgb = ResolveColor(*ps, ps->color);
    const Mix mix = MixOf(ps->mix);
    if (lHRound > 1 && lVRound > 1 && x1 > x0 && y1 > y0) {
        RoundBox(*ps, lControl, x0, y0, x1, y1, lHRound, lVRound, rgb, mix);
        return GPI_OK;
    }
    if (lControl & DRO_FILL) {
        // With an outline the fill stays inside it, so no pel is drawn twice.
        if (lControl & DRO_OUTLINE)
            FillRectPx(*ps, RECTL{x0 + 1, y0 + 1, x1, y1}, rgb, mix);
        else
            FillRectPx(*ps, RECTL{x0, y0, x1 + 1, y1 + 1}, rgb, mix);
    }
    if (lControl & DRO_OUTLINE) {
        const POINTL save = ps->pos;
        const unsigned phase = ps->linePhase;
        ps->linePhase = 0;
        const POINTL corners[5] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
        if (x0 == x1 || y0 == y1) {
            DrawLine(*ps, corners[0], corners[2], false);
        } else {
            for (int i = 0; i < 4; ++i) DrawLine(*ps, corners[i], corners[i + 1], true);
        }
        ps->pos = save;
        ps->linePhase = phase;
    }
    return GPI_OK;
}

LONG GpiSetPel(HPS hps, const POINTL* pptl) {
    PresSpace* ps = Lookup(hps);
    if (!ps || !pptl) return GPI_ERROR;
    SetPx(*ps, pptl->x, pptl->y, ResolveColor(*ps, ps->color), MixOf(ps->mix));
    return GPI_OK;
}

LONG GpiQueryPel(HPS hps, const POINTL* pptl) {
    PresSpace* ps = Lookup(hps);
    if (!ps || !pptl) return CLR_ERROR;
    const int sx = pptl->x + ps->origin.x, sy = pptl->y + ps->origin.y;
    if (!ps->surf->Contains(sx, sy)) return CLR_ERROR;
    const uint32_t rgb = ps->surf->Get(sx, sy) & 0xFFFFFF;
    if (ps->rgbMode) return LONG(rgb);
    for (const auto& [index, value] : ps->colorTable)
        if (value == rgb) return index;
    // The first index of the default table with that colour; otherwise the
    // nearest one.
    static const LONG order[] = {CLR_WHITE, CLR_BLACK, 1, 2, 3, 4, 5, 6, 8, 9, 10, 11, 12, 13, 14, 15};
    LONG best = CLR_BLACK;
    long bestDist = -1;
    for (LONG i : order) {
        uint32_t c = ResolveColor(*ps, i);
        long dr = long(c >> 16) - long(rgb >> 16), dg = long((c >> 8) & 0xFF) - long((rgb >> 8) & 0xFF),
             db = long(c & 0xFF) - long(rgb & 0xFF);
        long d = dr * dr + dg * dg + db * db;
        if (bestDist < 0 || d < bestDist) {
            bestDist = d;
            best = i;
        }
    }
    return best;
}

BOOL GpiErase(HPS hps) {
    PresSpace* ps = Lookup(hps);
    if (!ps) return FALSE;
    auto it = ps->colorTable.find(CLR_BACKGROUND);
    uint32_t rgb = it != ps->colorTable.end() ? it->second : 0xFFFFFF;
    for (const RECTL& c : std::vector<RECTL>(ps->clip)) {
        RECTL w{c.xLeft - ps->origin.x, c.yBottom - ps->origin.y, c.xRight - ps->origin.x, c.yTop - ps->origin.y};
        FillRectPx(*ps, w, rgb);
    }
    return TRUE;
}

}  // extern "C"
