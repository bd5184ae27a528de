// Text: glyph runs drawn through the clip list, WinDrawText with its
// alignment, word breaking and mnemonics, the character-string calls and
// text measuring. Texts arrive in code page 850 and are drawn as the glyphs
// of that code page.
#include <algorithm>
#include <cstring>
#include <string_view>

#include "codepage.h"
#include "core.h"
#include "gpi/gpi_impl.h"

// The core records drawn texts for the dump; referenced weakly so that the
// graphics work on a bare surface without the core.
namespace pm::core {
void NoteDrawnText(HWND hwnd, std::string_view cp850) __attribute__((weak));
}

namespace pm::gpi {

namespace {

void NoteText(const PresSpace& ps, const char* pch, int cch) {
    if (ps.hwnd && cch > 0 && pm::core::NoteDrawnText)
        pm::core::NoteDrawnText(ps.hwnd, std::string_view(pch, size_t(cch)));
}

inline uint32_t Mixed(uint32_t dst, uint32_t src, Mix mix) {
    switch (mix) {
        case Mix::Xor: return (dst ^ src) & 0xFFFFFF;
        case Mix::Or: return (dst | src) & 0xFFFFFF;
        case Mix::Invert: return (~dst) & 0xFFFFFF;
        case Mix::LeaveAlone: return dst;
        default: return src;
    }
}

// One colour channel of fg laid over dst with a coverage of a/255.
inline uint32_t BlendChannel(uint32_t dst, uint32_t fg, uint32_t a, int shift) {
    uint32_t d = (dst >> shift) & 0xFF, f = (fg >> shift) & 0xFF;
    return ((d * (255 - a) + f * a + 127) / 255) << shift;
}

// A smoothed pixel: the text colour blended with what lies below.
inline uint32_t Blend(uint32_t dst, uint32_t fg, uint32_t a) {
    return BlendChannel(dst, fg, a, 16) | BlendChannel(dst, fg, a, 8) | BlendChannel(dst, fg, a, 0);
}

// Draws the ink of one glyph with its pen at (x, y) (window coordinates,
// y the baseline), through every clip rectangle. Partly covered pixels of
// a smoothed glyph are blended when the text overpaints; the other mixes
// (and halftoned text) take a pixel as ink when it is at least half covered.
void BlitGlyph(PresSpace& ps, const Glyph& g, int x, int y, const TextStyle& st) {
    if (g.width == 0 || g.rows == 0) return;
    // Surface coordinates of the glyph box: columns [x0, x0+w), rows
    // [yTop - rows + 1, yTop] counted upwards.
    const int64_t x0 = int64_t(x) + g.left + ps.origin.x;
    const int64_t yTop = int64_t(y) + g.top - 1 + ps.origin.y;
    const int64_t bx0 = x0, bx1 = x0 + g.width, by0 = yTop - g.rows + 1, by1 = yTop + 1;
    Surface& s = *ps.surf;
    for (const RECTL& c : ps.clip) {
        const int l = int(std::max<int64_t>(bx0, c.xLeft)), r = int(std::min<int64_t>(bx1, c.xRight));
        const int b = int(std::max<int64_t>(by0, c.yBottom)), t = int(std::min<int64_t>(by1, c.yTop));
        if (l >= r || b >= t) continue;
        NoteDamageSurface(ps, RECTL{l, b, r, t});
        for (int sy = b; sy < t; ++sy) {
            const int64_t row = yTop - sy;
            const uint8_t* bits = &g.bits[size_t(row) * size_t(g.width)];
            uint32_t* dst = s.At(0, sy);
            for (int sx = l; sx < r; ++sx) {
                const uint32_t a = bits[sx - x0];
                if (!a) continue;
                if (a < 255 && (st.mix != Mix::Overpaint || st.halftone)) {
                    if (a < 128) continue;
                } else if (a < 255) {
                    dst[sx] = Blend(dst[sx], st.fg, a);
                    continue;
                }
                if (st.halftone && ((sx + sy) & 1)) continue;
                dst[sx] = Mixed(dst[sx], st.fg, st.mix);
            }
        }
    }
}

void HLine(PresSpace& ps, int x0, int x1, int y, int thick, const TextStyle& st) {
    if (x1 <= x0) return;
    if (!st.halftone) {
        FillRectPx(ps, RECTL{x0, y - thick + 1, x1, y + 1}, st.fg, st.mix);
        return;
    }
    RECTL vis;
    if (!VisibleBox(ps, &vis)) return;
    x0 = std::max<int>(x0, vis.xLeft);
    x1 = std::min<int>(x1, vis.xRight);
    for (int yy = y - thick + 1; yy <= y; ++yy)
        for (int x = x0; x < x1; ++x)
            if (!((int64_t(x) + ps.origin.x + yy + ps.origin.y) & 1)) SetPx(ps, x, yy, st.fg, st.mix);
}

struct Line {
    int drawEnd = 0;  // bytes of the text that are drawn
    int consumed = 0;  // bytes the call accounts for (drawn, blanks after, line end)
};

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

std::u32string FromCp850(const char* pch, int cch) {
    std::u32string u;
    u.reserve(size_t(std::max(cch, 0)));
    for (int i = 0; i < cch; ++i) u.push_back(pm::cp850::GlyphOf(uint8_t(pch[i])));
    return u;
}

std::u32string DecodeText(const PresSpace& ps, const char* pch, int cch) {
    if (ps.codePage != 1208) return FromCp850(pch, cch);
    std::u32string u;
    const std::string_view sv(pch, size_t(std::max(cch, 0)));
    u.reserve(sv.size());
    for (size_t i = 0; i < sv.size();) {
        char32_t cp;
        int n = pm::cp850::DecodeUtf8(sv, i, &cp);
        if (n == 0) {
            u.push_back(pm::cp850::ToUnicode(uint8_t(sv[i])));
            ++i;
        } else {
            u.push_back(cp);
            i += size_t(n);
        }
    }
    return u;
}

int RunWidth(const LogFont& lf, const char32_t* pch, int cch) {
    if (!lf.inst) return 0;
    int64_t w = 0;
    for (int i = 0; i < cch; ++i) w += GlyphFor(lf.inst, pch[i]).advance;
    return ClampCoord(w);
}

// A run drawn on a device: its background, its glyphs with the pen moved
// by the same advances the screen uses, so that what was measured fits.
void DrawRunOnDevice(PresSpace& ps, const LogFont& lf, int x, int y, const char32_t* pch, int cch,
                     const TextStyle& st) {
    const TextMetrics m = InstanceMetrics(lf.inst);
    std::vector<DeviceSink::Glyph> glyphs;
    glyphs.reserve(size_t(cch));
    int64_t pen = x;
    for (int i = 0; i < cch; ++i) {
        const char32_t cp = pch[i] < 0x20 ? pm::cp850::GlyphOf(uint8_t(pch[i])) : pch[i];
        DeviceSink::Glyph g{cp, nullptr, 0, 0, ClampCoord(pen)};
        g.file = FontFileOf(FaceFor(lf.inst, cp), &g.faceIndex, &g.px);
        if (cp != U' ') glyphs.push_back(g);
        pen += GlyphFor(lf.inst, pch[i]).advance;
    }
    const int end = ClampCoord(pen);
    if (st.fillBg) ps.sink->FillRect(ToSurface(ps, RECTL{x, y - m.descent, end, y + m.ascent}), st.bg);
    const int ulY = y - InstanceUnderlinePos(lf.inst);
    if (!glyphs.empty()) ps.sink->Text(glyphs.data(), int(glyphs.size()), y, st.fg);
    if (st.underscore || lf.underscore) ps.sink->FillRect(RECTL{x, ulY, end, ulY + 1}, st.fg);
    if (st.strikeout || lf.strikeout) {
        const int sy = y + std::max(1, m.ascent / 3);
        ps.sink->FillRect(RECTL{x, sy, end, sy + 1}, st.fg);
    }
}

int DrawRun(PresSpace& ps, const LogFont& lf, int x, int y, const char32_t* pch, int cch, const TextStyle& st,
            const std::vector<bool>* underline) {
    if (!lf.inst || cch <= 0) return 0;
    x = ClampCoord(x);
    y = ClampCoord(y);
    const TextMetrics m = InstanceMetrics(lf.inst);
    const int width = RunWidth(lf, pch, cch);
    RECTL vis;
    if (!VisibleBox(ps, &vis)) return width;
    if (ps.sink) return DrawRunOnDevice(ps, lf, x, y, pch, cch, st), width;
    if (st.fillBg) FillRectPx(ps, RECTL{x, y - m.descent, ClampCoord(int64_t(x) + width), y + m.ascent}, st.bg);
    // Glyphs wholly left or right of the visible area are only counted.
    int64_t pen = x;
    const int ulY = y - InstanceUnderlinePos(lf.inst);
    for (int i = 0; i < cch && pen < vis.xRight + m.maxWidth; ++i) {
        const Glyph& g = GlyphFor(lf.inst, pch[i]);
        if (pen + g.advance + m.maxWidth >= vis.xLeft) {
            BlitGlyph(ps, g, int(pen), y, st);
            if (underline && size_t(i) < underline->size() && (*underline)[size_t(i)])
                HLine(ps, int(pen), int(pen + g.advance), ulY, 1, st);
        }
        pen += g.advance;
    }
    const int end = ClampCoord(int64_t(x) + width);
    if (st.underscore || lf.underscore) HLine(ps, x, end, ulY, 1, st);
    if (st.strikeout || lf.strikeout) HLine(ps, x, end, y + std::max(1, m.ascent / 3), 1, st);
    return width;
}

int TextWidth(HPS hps, const char* pch, int cch) {
    PresSpace* ps = Lookup(hps);
    if (!ps || !pch || cch <= 0) return 0;
    const LogFont& lf = CurrentFont(*ps);
    if (!lf.inst) return 0;
    int64_t w = 0;
    for (int i = 0; i < cch; ++i) w += GlyphFor(lf.inst, pm::cp850::GlyphOf(uint8_t(pch[i]))).advance;
    return ClampCoord(w);
}

int TextWidthU(HPS hps, const char32_t* pch, int cch) {
    PresSpace* ps = Lookup(hps);
    if (!ps || !pch || cch <= 0) return 0;
    return RunWidth(CurrentFont(*ps), pch, cch);
}

int CaretColumn(HPS hps, char32_t before, char32_t after, int xBoundary) {
    PresSpace* ps = Lookup(hps);
    if (!ps) return xBoundary;
    const LogFont& lf = CurrentFont(*ps);
    if (!lf.inst) return xBoundary;
    int64_t inkEnd = INT64_MIN, inkStart = INT64_MAX;  // ink of the character before ends, after starts
    if (before) {
        const Glyph& g = GlyphFor(lf.inst, before);
        if (g.width > 0) inkEnd = int64_t(xBoundary) - g.advance + g.left + g.width;
    }
    if (after) {
        const Glyph& g = GlyphFor(lf.inst, after);
        if (g.width > 0) inkStart = int64_t(xBoundary) + g.left;
    }
    int64_t x = xBoundary;
    if (x >= inkStart) x = inkStart - 1;
    if (x < inkEnd) x = inkEnd;
    return ClampCoord(x);
}

void DrawTextU(HPS hps, int x, int yBaseline, const char32_t* pch, int cch, uint32_t rgb) {
    PresSpace* ps = Lookup(hps);
    if (!ps || !pch || cch <= 0) return;
    TextStyle st;
    st.fg = rgb & 0xFFFFFF;
    DrawRun(*ps, CurrentFont(*ps), x, yBaseline, pch, cch, st);
}

namespace {

// The text a line shows: "~" removed before a mnemonic character, which is
// marked for underlining; "~~" shows one plain "~".
struct Shown {
    std::u32string text;
    std::vector<bool> underline;
};
Shown ShownText(const char* pch, int cch, bool mnemonic) {
    Shown s;
    bool mark = false;
    for (int i = 0; i < cch; ++i) {
        if (mnemonic && pch[i] == '~' && !mark) {
            mark = true;
            continue;
        }
        s.text.push_back(pm::cp850::GlyphOf(uint8_t(pch[i])));
        s.underline.push_back(mark && pch[i] != '~');
        mark = false;
    }
    return s;
}

// Finds what one call of WinDrawText draws: the text up to the first line
// end, and with word breaking only as many whole words as fit in cxMax (a
// word wider than the whole line is cut where it no longer fits).
Line BreakLine(const LogFont& lf, const char* pch, int cch, bool wordbreak, bool mnemonic, int cxMax) {
    int lineEnd = 0;
    while (lineEnd < cch && pch[lineEnd] != '\r' && pch[lineEnd] != '\n') ++lineEnd;
    // Widths of every prefix of the line, in one pass (a "~" before a
    // mnemonic character takes no room).
    std::vector<int64_t> prefix(size_t(lineEnd) + 1, 0);
    bool mark = false;
    for (int i = 0; i < lineEnd; ++i) {
        int64_t adv = 0;
        if (mnemonic && pch[i] == '~' && !mark) {
            mark = true;
        } else {
            mark = false;
            if (lf.inst) adv = GlyphFor(lf.inst, pm::cp850::GlyphOf(uint8_t(pch[i]))).advance;
        }
        prefix[size_t(i) + 1] = prefix[size_t(i)] + adv;
    }
    auto width = [&](int n) { return prefix[size_t(n)]; };
    Line ln;
    ln.drawEnd = lineEnd;
    if (wordbreak && width(lineEnd) > cxMax) {
        int pos = 0, fit = 0;
        while (pos < lineEnd) {
            while (pos < lineEnd && IsBlank(pch[pos])) ++pos;
            int wordEnd = pos;
            while (wordEnd < lineEnd && !IsBlank(pch[wordEnd])) ++wordEnd;
            if (wordEnd == pos) break;
            if (width(wordEnd) > cxMax) break;
            fit = wordEnd;
            pos = wordEnd;
        }
        if (fit == 0) {
            // Not even the first word fits: as many of its characters as do,
            // at least one, so that a caller's loop always advances.
            int n = 1;
            while (n < lineEnd && width(n + 1) <= cxMax) ++n;
            if (mnemonic && n < lineEnd && pch[n - 1] == '~') ++n;
            fit = n;
        }
        ln.drawEnd = fit;
        int after = fit;
        while (after < lineEnd && IsBlank(pch[after])) ++after;
        ln.consumed = after;
        if (after < lineEnd) return ln;
    }
    ln.consumed = lineEnd;
    if (ln.consumed < cch) {
        if (pch[ln.consumed] == '\r' && ln.consumed + 1 < cch && pch[ln.consumed + 1] == '\n')
            ln.consumed += 2;
        else
            ln.consumed += 1;
    }
    return ln;
}

}  // namespace

LONG DrawTextRgb(HPS hps, LONG cchText, const char* lpchText, RECTL* prcl, uint32_t fore, uint32_t back, ULONG flCmd) {
    PresSpace* ps = Lookup(hps);
    if (!ps || !prcl || (!lpchText && cchText != 0)) return 0;
    if (cchText < 0) cchText = lpchText ? LONG(std::strlen(lpchText)) : 0;
    const LogFont& lf = CurrentFont(*ps);
    const RECTL r = ClampRect(*prcl);
    const bool mnemonic = flCmd & DT_MNEMONIC;
    Line ln = BreakLine(lf, lpchText, cchText, flCmd & DT_WORDBREAK, mnemonic, r.xRight - r.xLeft);
    Shown shown = ShownText(lpchText, ln.drawEnd, mnemonic);
    const TextMetrics m = InstanceMetrics(lf.inst);
    const int cx = RunWidth(lf, shown.text.data(), int(shown.text.size()));
    const int cy =
        m.ascent + m.descent + ((flCmd & DT_EXTERNALLEADING) ? std::max(0, m.height - m.ascent - m.descent) : 0);
    int x = r.xLeft;
    if (flCmd & DT_RIGHT)
        x = r.xRight - cx;
    else if (flCmd & DT_CENTER)
        x = r.xLeft + ((r.xRight - r.xLeft) - cx) / 2;
    int yBase;
    if (flCmd & DT_BOTTOM)
        yBase = r.yBottom + m.descent;
    else if (flCmd & DT_VCENTER)
        yBase = r.yBottom + ((r.yTop - r.yBottom) - cy) / 2 + m.descent;
    else
        yBase = r.yTop - (cy - m.descent);
    if (flCmd & DT_QUERYEXTENT) {
        *prcl = RECTL{x, yBase - m.descent, x + cx, yBase - m.descent + cy};
        return ln.consumed;
    }
    fore &= 0xFFFFFF;
    back &= 0xFFFFFF;
    if (flCmd & DT_ERASERECT) FillRectPx(*ps, r, back);
    // The text is clipped to the rectangle.
    std::vector<RECTL> saved = ps->clip;
    GpiIntersectClipRectangle(hps, &r);
    TextStyle st;
    st.fg = fore;
    st.bg = back;
    st.fillBg = ps->backMix == BM_OVERPAINT;
    st.halftone = flCmd & DT_HALFTONE;
    st.underscore = flCmd & DT_UNDERSCORE;
    st.strikeout = flCmd & DT_STRIKEOUT;
    DrawRun(*ps, lf, x, yBase, shown.text.data(), int(shown.text.size()), st, mnemonic ? &shown.underline : nullptr);
    ps->clip = std::move(saved);
    NoteText(*ps, lpchText, ln.drawEnd);
    return ln.consumed;
}

}  // namespace pm::gpi

using namespace pm::gpi;

extern "C" {

LONG WinDrawText(HPS hps, LONG cchText, PCSZ lpchText, PRECTL prcl, LONG clrFore, LONG clrBack, ULONG flCmd) {
    PresSpace* ps = Lookup(hps);
    if (!ps) return 0;
    if (flCmd & DT_TEXTATTRS) {
        clrFore = ps->color;
        clrBack = ps->backColor;
    }
    if (!IsValidColor(*ps, clrFore) || !IsValidColor(*ps, clrBack)) return 0;
    return pm::gpi::DrawTextRgb(hps, cchText, lpchText, prcl, ResolveColor(*ps, clrFore, false),
                                ResolveColor(*ps, clrBack, true), flCmd);
}

LONG GpiCharStringAt(HPS hps, const POINTL* pptlStart, LONG lCount, PCSZ pchString) {
    PresSpace* ps = Lookup(hps);
    if (!ps || !pptlStart || lCount < 0 || (lCount > 0 && !pchString)) return GPI_ERROR;
    ps->pos = ClampPoint(*pptlStart);
    std::u32string u = DecodeText(*ps, pchString, lCount);
    const LogFont& lf = CurrentFont(*ps);
    TextStyle st;
    st.fg = ResolveColor(*ps, ps->color, false);
    st.mix = MixOf(ps->mix);
    st.fillBg = ps->backMix == BM_OVERPAINT;
    st.bg = ResolveColor(*ps, ps->backColor, true);
    int w = DrawRun(*ps, lf, ps->pos.x, ps->pos.y, u.data(), int(u.size()), st);
    ps->pos.x = ClampCoord(int64_t(ps->pos.x) + w);
    NoteText(*ps, pchString, lCount);
    return GPI_OK;
}

LONG GpiCharString(HPS hps, LONG lCount, PCSZ pchString) {
    PresSpace* ps = Lookup(hps);
    if (!ps) return GPI_ERROR;
    POINTL at = ps->pos;
    return GpiCharStringAt(hps, &at, lCount, pchString);
}

BOOL GpiQueryTextBox(HPS hps, LONG lCount1, PCSZ pchString, LONG lCount2, PPOINTL aptlPoints) {
    PresSpace* ps = Lookup(hps);
    if (!ps || lCount1 < 0 || (lCount1 > 0 && !pchString) || lCount2 < 0 || (lCount2 > 0 && !aptlPoints)) return FALSE;
    const LogFont& lf = CurrentFont(*ps);
    std::u32string u = DecodeText(*ps, pchString, lCount1);
    const LONG w = RunWidth(lf, u.data(), int(u.size()));
    const TextMetrics m = InstanceMetrics(lf.inst);
    const POINTL box[TXTBOX_COUNT] = {{0, m.ascent}, {0, -m.descent}, {w, m.ascent}, {w, -m.descent}, {w, 0}};
    for (LONG i = 0; i < std::min<LONG>(lCount2, TXTBOX_COUNT); ++i) aptlPoints[i] = box[i];
    return TRUE;
}

BOOL GpiSetCp(HPS hps, USHORT usCodePage) {
    PresSpace* ps = Lookup(hps);
    if (!ps || (usCodePage != 850 && usCodePage != 1208)) return FALSE;
    ps->codePage = usCodePage;
    return TRUE;
}

USHORT GpiQueryCp(HPS hps) {
    PresSpace* ps = Lookup(hps);
    return ps ? ps->codePage : 0;
}

BOOL GpiQueryWidthTable(HPS hps, LONG lFirstChar, LONG lCount, PLONG alData) {
    PresSpace* ps = Lookup(hps);
    if (!ps || lFirstChar < 0 || lCount < 0 || lFirstChar + lCount > 256 || (lCount > 0 && !alData)) return FALSE;
    const LogFont& lf = CurrentFont(*ps);
    for (LONG i = 0; i < lCount; ++i) {
        char32_t cp = pm::cp850::GlyphOf(uint8_t(lFirstChar + i));
        alData[i] = lf.inst ? GlyphFor(lf.inst, cp).advance : 0;
    }
    return TRUE;
}

}  // extern "C"
