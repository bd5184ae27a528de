// Area and line drawing: filled rectangles, 3D borders, inversion, lines
// with line types, boxes, single pels and erasing.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "gpi/gpi_impl.h"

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
void DrawLine(PresSpace& ps, POINTL a, POINTL b, bool skipFirst) {
    uint32_t rgb = ResolveColor(ps, ps.color);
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
    for (LONG y = y0; y <= y1; ++y) {
        const LONG in = inset(y);
        const bool edgeRow = y == y0 || y == y1;
        if ((lControl & DRO_FILL) && !((lControl & DRO_OUTLINE) && edgeRow)) {
            const LONG a = x0 + in + ((lControl & DRO_OUTLINE) ? 1 : 0), b = x1 - in - ((lControl & DRO_OUTLINE) ? 1 : 0);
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

void DrawEdgesPx(PresSpace& ps, const RECTL& r, long cx, long cy, uint32_t cTop, uint32_t cLeft, uint32_t cBottom,
                 uint32_t cRight, Mix mix) {
    if (r.xLeft >= r.xRight || r.yBottom >= r.yTop || cx < 0 || cy < 0) return;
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
    for (long row = 0; row < h; ++row) {
        const long y = r.yBottom + row;
        const long dyB = row, dyT = h - 1 - row;
        const bool band = dyT < by || dyB < by;
        if (!band) {
            // The middle rows have only the side edges: one block each.
            const long yEnd = r.yTop - by;
            const long l = std::min(bx, w), rr = std::min(bx, w - l);
            if (l > 0) FillRectPx(ps, RECTL{r.xLeft, LONG(y), LONG(r.xLeft + l), LONG(yEnd)}, cLeft, mix);
            if (rr > 0) FillRectPx(ps, RECTL{LONG(r.xRight - rr), LONG(y), r.xRight, LONG(yEnd)}, cRight, mix);
            row = h - by - 1;
            continue;
        }
        // A row of the top or bottom band: runs of equal colour.
        long runStart = 0;
        uint32_t runColour = colourOf(EdgeOf(0, w - 1, dyT, dyB, bx, by));
        for (long col = 1; col <= w; ++col) {
            uint32_t c = col < w ? colourOf(EdgeOf(col, w - 1 - col, dyT, dyB, bx, by)) : ~0u;
            if (c != runColour) {
                FillRectPx(ps, RECTL{LONG(r.xLeft + runStart), LONG(y), LONG(r.xLeft + col), LONG(y + 1)}, runColour,
                           mix);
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
    const RECTL r = *prcl;
    if (r.xLeft >= r.xRight || r.yBottom >= r.yTop) return TRUE;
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
    const LONG x0 = std::min(ps->pos.x, pptl->x), x1 = std::max(ps->pos.x, pptl->x);
    const LONG y0 = std::min(ps->pos.y, pptl->y), y1 = std::max(ps->pos.y, pptl->y);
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
