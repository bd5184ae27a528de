// Presentation spaces: the handle table, the attributes a presentation
// space carries (colours, mixes, line type, current position, clipping) and
// the pixel primitives through which every drawing call reaches a surface.
#include <algorithm>
#include <cstdlib>

#include "gpi/gpi_impl.h"
#include "core.h"

namespace pm::gpi {

namespace {

// Handles: a tag in the top bits so that a window or bitmap handle is not
// mistaken for a presentation space, a generation so that a destroyed
// handle stays invalid, and the slot in the low 16 bits (never 0).
constexpr ULONG kTag = 0x50000000u;
constexpr ULONG kTagMask = 0xF0000000u;

// The generation outlives the presentation space: destroying one empties ps but keeps the number,
// which the next user of the slot then raises.
struct Slot {
    std::unique_ptr<PresSpace> ps;
    ULONG generation = 0;
};
// A function-local static, so the table exists as soon as anything asks for it, even during static
// initialisation. Growth may move the slots, but the presentation spaces are separate heap objects
// and pointers to them stay valid.
std::vector<Slot>& Slots() {
    static std::vector<Slot> slots(1);  // slot 0 is never used
    return slots;
}
// Counts occupied slots only; the table itself does not shrink when presentation spaces are
// destroyed.
const pm::core::LiveCount kPs("ps", [] {
    return size_t(std::count_if(Slots().begin(), Slots().end(), [](const Slot& s) { return s.ps != nullptr; }));
});

// Rectangles that do not meet give an inverted result, such as 6 to 4 for spans 0 to 4 and 6 to 9,
// so callers must test it with Empty before use.
RECTL Intersect(const RECTL& a, const RECTL& b) {
    return RECTL{std::max(a.xLeft, b.xLeft), std::max(a.yBottom, b.yBottom), std::min(a.xRight, b.xRight),
                 std::min(a.yTop, b.yTop)};
}
// Right and top are exclusive, so equal sides already mean no pixels.
bool Empty(const RECTL& r) { return r.xLeft >= r.xRight || r.yBottom >= r.yTop; }

// Combines one pixel. The mask keeps results to 24 bits, which matters most for Invert, where the
// complement would otherwise set the top byte. Invert ignores src.
inline uint32_t Apply(uint32_t dst, uint32_t src, Mix mix) {
    switch (mix) {
        case Mix::Overpaint: return src;
        case Mix::Xor: return (dst ^ src) & 0xFFFFFF;
        case Mix::Or: return (dst | src) & 0xFFFFFF;
        case Mix::Invert: return (~dst) & 0xFFFFFF;
        case Mix::LeaveAlone: return dst;
    }
    return src;
}

// Counting is enough because the code that builds clip lists drops empty rectangles. An empty list
// means that nothing is visible, not that clipping is off.
LONG Complexity(const PresSpace& ps) {
    if (ps.clip.empty()) return RGN_NULL;
    return ps.clip.size() == 1 ? RGN_RECT : RGN_COMPLEX;
}

// Gives a presentation space a handle: a free slot with its next generation.
HPS Register(std::unique_ptr<PresSpace> ps) {
    auto& slots = Slots();
    size_t slot = 1;
    while (slot < slots.size() && slots[slot].ps) ++slot;
    // Checked before the table grows, because a larger slot number would run into the generation
    // bits. The presentation space is then freed with the unique_ptr.
    if (slot > 0xFFFF) return NULLHANDLE;
    if (slot == slots.size()) slots.emplace_back();
    // The generation has 12 bits and skips 0, so a slot goes through 4095 values before a handle
    // value can recur.
    slots[slot].generation = (slots[slot].generation + 1) & 0x0FFF;
    if (slots[slot].generation == 0) slots[slot].generation = 1;
    slots[slot].ps = std::move(ps);
    // The first presentation space in slot 1 gets 0x50010001. After it is destroyed, the next one
    // there gets 0x50020001, and the old handle no longer matches.
    return kTag | (slots[slot].generation << 16) | ULONG(slot);
}

}  // namespace

// Turns a handle into a pointer, or null if the tag, slot or generation does not fit. The table
// keeps ownership, so the pointer must not be used after DestroyPS.
PresSpace* Lookup(HPS hps) {
    if ((hps & kTagMask) != kTag) return nullptr;
    ULONG slot = hps & 0xFFFF;
    ULONG gen = (hps >> 16) & 0x0FFF;
    auto& slots = Slots();
    if (slot == 0 || slot >= slots.size() || !slots[slot].ps || slots[slot].generation != gen) return nullptr;
    return slots[slot].ps.get();
}

// Builds a presentation space on a pixel surface. The surface is only pointed to, so it must
// outlive the presentation space. The clip rectangles are in surface coordinates; an empty list
// gives a valid handle that draws nothing.
HPS CreatePS(HWND hwnd, Surface* surf, POINTL origin, const std::vector<RECTL>& clip) {
    if (!surf) return NULLHANDLE;
    auto ps = std::make_unique<PresSpace>();
    ps->hwnd = hwnd;
    ps->surf = surf;
    ps->origin = ClampPoint(origin);
    const RECTL bounds{0, 0, surf->cx, surf->cy};
    for (const RECTL& r : clip) {
        // Trimming to the surface here is what lets the pixel loops write without bounds checks of
        // their own, since later clipping calls only make the list smaller.
        RECTL c = Intersect(r, bounds);
        if (!Empty(c)) ps->clip.push_back(c);
    }
    return Register(std::move(ps));
}

// A presentation space whose output goes to a sink instead of pixels. No surface is set, so each
// primitive has to test sink before it touches surf.
HPS CreateDevicePS(DeviceSink* sink, LONG cx, LONG cy) {
    if (!sink || cx <= 0 || cy <= 0) return NULLHANDLE;
    auto ps = std::make_unique<PresSpace>();
    ps->sink = sink;
    ps->clip.push_back(RECTL{0, 0, ClampCoord(cx), ClampCoord(cy)});
    return Register(std::move(ps));
}

DeviceSink* SinkOfPS(HPS hps) {
    PresSpace* ps = Lookup(hps);
    return ps ? ps->sink : nullptr;
}

void DestroyPS(HPS hps) {
    if (!Lookup(hps)) return;
    // Only the object goes. The empty slot makes Lookup refuse the old handle at once, and the new
    // generation does so after the slot is reused.
    Slots()[hps & 0xFFFF].ps.reset();
}

bool IsPS(HPS hps) { return Lookup(hps) != nullptr; }

HWND WindowOfPS(HPS hps) {
    PresSpace* ps = Lookup(hps);
    return ps ? ps->hwnd : NULLHANDLE;
}

// Reports the bounding box of what was drawn since the last reset, in surface coordinates. The
// rectangle is written even when the result is false because nothing was drawn.
bool DamageOfPS(HPS hps, RECTL* prcl) {
    PresSpace* ps = Lookup(hps);
    if (!ps || !prcl) return false;
    *prcl = ps->damage;
    return !Empty(ps->damage);
}

void ResetDamageOfPS(HPS hps) {
    if (PresSpace* ps = Lookup(hps)) ps->damage = RECTL{0, 0, 0, 0};
}

// The rectangle is clamped before the origin is added, and CreatePS clamps the origin, which keeps
// the sums in range.
RECTL ToSurface(const PresSpace& ps, const RECTL& w) {
    const RECTL c = ClampRect(w);
    return RECTL{c.xLeft + ps.origin.x, c.yBottom + ps.origin.y, c.xRight + ps.origin.x, c.yTop + ps.origin.y};
}

// The box around the whole clip list, moved back to window coordinates. It can include hidden gaps
// between clip rectangles, so it serves to shorten loops while the per-rectangle clipping still
// decides.
bool VisibleBox(const PresSpace& ps, RECTL* out) {
    if (ps.clip.empty()) return false;
    RECTL b = ps.clip.front();
    for (const RECTL& c : ps.clip) {
        b.xLeft = std::min(b.xLeft, c.xLeft);
        b.yBottom = std::min(b.yBottom, c.yBottom);
        b.xRight = std::max(b.xRight, c.xRight);
        b.yTop = std::max(b.yTop, c.yTop);
    }
    *out = RECTL{b.xLeft - ps.origin.x, b.yBottom - ps.origin.y, b.xRight - ps.origin.x, b.yTop - ps.origin.y};
    return true;
}

// Unlisted values, FM_DEFAULT among them, draw as overpaint.
Mix MixOf(LONG fm) {
    switch (fm) {
        case FM_XOR: return Mix::Xor;
        case FM_OR: return Mix::Or;
        case FM_INVERT: return Mix::Invert;
        case FM_LEAVEALONE: return Mix::LeaveAlone;
        default: return Mix::Overpaint;
    }
}

void NoteDamage(PresSpace& ps, const RECTL& w) { NoteDamageSurface(ps, ToSurface(ps, w)); }

void NoteDamageSurface(PresSpace& ps, const RECTL& s) {
    if (Empty(s)) return;
    // An empty damage rectangle must be replaced, not joined: merging 10 to 20 with the reset
    // value 0 to 0 would report 0 to 20.
    if (Empty(ps.damage)) {
        ps.damage = s;
    } else {
        ps.damage.xLeft = std::min(ps.damage.xLeft, s.xLeft);
        ps.damage.yBottom = std::min(ps.damage.yBottom, s.yBottom);
        ps.damage.xRight = std::max(ps.damage.xRight, s.xRight);
        ps.damage.yTop = std::max(ps.damage.yTop, s.yTop);
    }
}

// Fills a window rectangle through each clip rectangle in turn. Clip rectangles must not overlap,
// or a pixel in two of them would be mixed twice and Xor or Invert would cancel out.
void FillRectPx(PresSpace& ps, RECTL rcl, uint32_t rgb, Mix mix) {
    if (Empty(rcl) || mix == Mix::LeaveAlone) return;
    RECTL s = ToSurface(ps, rcl);
    // A sink receives the clipped pieces as plain fills: the mix is not passed on and no damage is
    // noted.
    if (ps.sink) {
        for (const RECTL& c : ps.clip)
            if (RECTL r = Intersect(s, c); !Empty(r)) ps.sink->FillRect(r, rgb);
        return;
    }
    Surface& surf = *ps.surf;
    for (const RECTL& c : ps.clip) {
        RECTL r = Intersect(s, c);
        if (Empty(r)) continue;
        // Damage covers only the clipped part, so hidden drawing does not enlarge it.
        NoteDamageSurface(ps, r);
        for (int y = r.yBottom; y < r.yTop; ++y) {
            uint32_t* row = surf.At(r.xLeft, y);
            int n = r.xRight - r.xLeft;
            if (mix == Mix::Overpaint) {
                std::fill(row, row + n, rgb);
            } else {
                for (int i = 0; i < n; ++i) row[i] = Apply(row[i], rgb, mix);
            }
        }
    }
}

bool Visible(const PresSpace& ps, int x, int y) {
    // Widened to 64 bits because x and y come unclamped and adding the origin could overflow an
    // int.
    const int64_t sx = int64_t(x) + ps.origin.x, sy = int64_t(y) + ps.origin.y;
    for (const RECTL& c : ps.clip)
        if (sx >= c.xLeft && sx < c.xRight && sy >= c.yBottom && sy < c.yTop) return true;
    return false;
}

void SetPx(PresSpace& ps, int x, int y, uint32_t rgb, Mix mix) {
    if (mix == Mix::LeaveAlone || !Visible(ps, x, y)) return;
    if (ps.sink) {
        ps.sink->FillRect(RECTL{x, y, x + 1, y + 1}, rgb);
        return;
    }
    // Visible has already placed the point inside a clip rectangle, so the sums fit an int and lie
    // on the surface.
    uint32_t* p = ps.surf->At(int(int64_t(x) + ps.origin.x), int(int64_t(y) + ps.origin.y));
    *p = Apply(*p, rgb, mix);
    NoteDamage(ps, RECTL{x, y, x + 1, y + 1});
}

}  // namespace pm::gpi

using namespace pm::gpi;

// ---- Attributes ---------------------------------------------------------

extern "C" {

// Stores the colour as given; the text calls resolve it only when they draw, so a later change in
// its meaning affects later text. A rejected colour leaves the old one in force.
BOOL GpiSetColor(HPS hps, LONG lColor) {
    PresSpace* ps = Lookup(hps);
    if (!ps || !IsValidColor(*ps, lColor)) return FALSE;
    ps->color = lColor;
    return TRUE;
}

LONG GpiQueryColor(HPS hps) {
    PresSpace* ps = Lookup(hps);
    return ps ? ps->color : CLR_ERROR;
}

BOOL GpiSetBackColor(HPS hps, LONG lColor) {
    PresSpace* ps = Lookup(hps);
    if (!ps || !IsValidColor(*ps, lColor)) return FALSE;
    ps->backColor = lColor;
    return TRUE;
}

LONG GpiQueryBackColor(HPS hps) {
    PresSpace* ps = Lookup(hps);
    return ps ? ps->backColor : CLR_ERROR;
}

BOOL GpiSetMix(HPS hps, LONG lMixMode) {
    PresSpace* ps = Lookup(hps);
    if (!ps) return FALSE;
    switch (lMixMode) {
        // The default is stored as the mode it stands for, so code that reads ps->mix does not
        // have to handle FM_DEFAULT.
        case FM_DEFAULT: ps->mix = FM_OVERPAINT; return TRUE;
        case FM_OR:
        case FM_OVERPAINT:
        case FM_XOR:
        case FM_LEAVEALONE:
        case FM_INVERT: ps->mix = lMixMode; return TRUE;
        default: return FALSE;
    }
}

BOOL GpiSetBackMix(HPS hps, LONG lMixMode) {
    PresSpace* ps = Lookup(hps);
    if (!ps) return FALSE;
    switch (lMixMode) {
        // By default the background is left alone. Text paints its background only under
        // BM_OVERPAINT.
        case BM_DEFAULT: ps->backMix = BM_LEAVEALONE; return TRUE;
        case BM_OR:
        case BM_OVERPAINT:
        case BM_LEAVEALONE: ps->backMix = lMixMode; return TRUE;
        default: return FALSE;
    }
}

BOOL GpiSetLineType(HPS hps, LONG lLineType) {
    PresSpace* ps = Lookup(hps);
    // A range test is enough only while the line type constants run without gaps from
    // LINETYPE_DEFAULT to LINETYPE_ALTERNATE.
    if (!ps || lLineType < LINETYPE_DEFAULT || lLineType > LINETYPE_ALTERNATE) return FALSE;
    ps->lineType = lLineType == LINETYPE_DEFAULT ? LINETYPE_SOLID : lLineType;
    // A new line type starts its pattern from the beginning, as does a move of the current
    // position.
    ps->linePhase = 0;
    return TRUE;
}

BOOL GpiMove(HPS hps, const POINTL* pptl) {
    PresSpace* ps = Lookup(hps);
    if (!ps || !pptl) return FALSE;
    ps->pos = *pptl;
    ps->linePhase = 0;
    return TRUE;
}

BOOL GpiSetCurrentPosition(HPS hps, const POINTL* pptl) { return GpiMove(hps, pptl); }

BOOL GpiQueryCurrentPosition(HPS hps, PPOINTL pptl) {
    PresSpace* ps = Lookup(hps);
    if (!ps || !pptl) return FALSE;
    *pptl = ps->pos;
    return TRUE;
}

// ---- Clipping -----------------------------------------------------------
// The clip list is kept in surface coordinates; the rectangles given here
// are window coordinates with exclusive right and top edges.

LONG GpiIntersectClipRectangle(HPS hps, const RECTL* prcl) {
    // Narrows the clip list; it cannot make hidden pixels visible again. To undo it, a caller
    // saves ps->clip and puts it back, as DrawTextRgb does.
    PresSpace* ps = Lookup(hps);
    if (!ps || !prcl) return RGN_ERROR;
    RECTL s = ToSurface(*ps, *prcl);
    std::vector<RECTL> out;
    for (const RECTL& c : ps->clip) {
        RECTL r{std::max(c.xLeft, s.xLeft), std::max(c.yBottom, s.yBottom), std::min(c.xRight, s.xRight),
                std::min(c.yTop, s.yTop)};
        // Empty pieces are dropped so that Complexity can judge by the size of the list.
        if (r.xLeft < r.xRight && r.yBottom < r.yTop) out.push_back(r);
    }
    ps->clip = std::move(out);
    return Complexity(*ps);
}

// Cuts a hole by replacing each clip rectangle it touches with up to four smaller ones that do not
// overlap.
LONG GpiExcludeClipRectangle(HPS hps, const RECTL* prcl) {
    PresSpace* ps = Lookup(hps);
    if (!ps || !prcl) return RGN_ERROR;
    RECTL s = ToSurface(*ps, *prcl);
    if (s.xLeft >= s.xRight || s.yBottom >= s.yTop) return Complexity(*ps);
    std::vector<RECTL> out;
    for (const RECTL& c : ps->clip) {
        RECTL i{std::max(c.xLeft, s.xLeft), std::max(c.yBottom, s.yBottom), std::min(c.xRight, s.xRight),
                std::min(c.yTop, s.yTop)};
        // A clip rectangle the hole misses is kept whole.
        if (i.xLeft >= i.xRight || i.yBottom >= i.yTop) {
            out.push_back(c);
            continue;
        }
        // What remains of c: the bands below and above the hole at full
        // width, and the parts left and right of it at the hole's height.
        if (c.yBottom < i.yBottom) out.push_back(RECTL{c.xLeft, c.yBottom, c.xRight, i.yBottom});
        // For a clip of 0 to 10 both ways and a hole of x 3 to 6, y 4 to 8, the bands are y 0 to 4
        // and 8 to 10 at full width, and the side parts x 0 to 3 and 6 to 10 at y 4 to 8. Their
        // areas, 40 + 20 + 12 + 16 = 88, are the 100 pixels less the 12 of the hole.
        if (i.yTop < c.yTop) out.push_back(RECTL{c.xLeft, i.yTop, c.xRight, c.yTop});
        if (c.xLeft < i.xLeft) out.push_back(RECTL{c.xLeft, i.yBottom, i.xLeft, i.yTop});
        if (i.xRight < c.xRight) out.push_back(RECTL{i.xRight, i.yBottom, c.xRight, i.yTop});
    }
    ps->clip = std::move(out);
    return Complexity(*ps);
}

}  // extern "C"
