// Bitmaps: ARGB images held under HBITMAP handles, loaded from a program's
// resources, drawn into presentation spaces (stretched when the sizes
// differ, transparent where alpha is 0), and the images of pointers and
// icons for WinDrawPointer.
#include <algorithm>
#include <unordered_map>

#include "gpi/gpi_impl.h"
#include "resources.h"
#include "core.h"

// The resource engineer's loader; referenced weakly so that the graphics
// link and run (without resources) where it is not built in.
namespace pm::res {
bool LoadImage(HMODULE hmod, uint32_t type, uint32_t id, Image* out) __attribute__((weak));
}

namespace pm::gpi {

namespace {

struct Bitmap {
    int cx = 0, cy = 0;
    std::vector<uint32_t> argb;  // top row first
    // Only reported back by GpiQueryBitmapInfoHeader; the pixels are held as 32-bit ARGB whatever
    // this says.
    int bitCount = 24;
};

// A handle has the tag in its top 4 bits, the slot's generation in the next 12 and the slot number
// in the low 16: slot 1 in generation 1 gives 0x60010001.
constexpr ULONG kTag = 0x60000000u;
constexpr ULONG kTagMask = 0xF0000000u;

// The generation outlives the bitmap, so a handle to a deleted bitmap no longer matches once its
// slot is taken again.
struct Slot {
    std::unique_ptr<Bitmap> bm;
    ULONG generation = 0;
};
std::vector<Slot>& Slots() {
    // Entry 0 is a placeholder that is never filled; real bitmaps start at slot 1.
    static std::vector<Slot> slots(1);
    return slots;
}
// Freed slots stay in the vector, so the occupied ones are counted rather than its size.
const pm::core::LiveCount kBitmaps("bitmaps", [] {
    return size_t(std::count_if(Slots().begin(), Slots().end(), [](const Slot& s) { return s.bm != nullptr; }));
});

// Null for a foreign, deleted or outdated handle. The pointer stays good while the vector grows,
// since slots own their bitmaps through unique_ptr, but not past GpiDeleteBitmap.
Bitmap* Find(HBITMAP hbm) {
    if ((hbm & kTagMask) != kTag) return nullptr;
    ULONG slot = hbm & 0xFFFF, gen = (hbm >> 16) & 0x0FFF;
    auto& slots = Slots();
    if (slot == 0 || slot >= slots.size() || !slots[slot].bm || slots[slot].generation != gen) return nullptr;
    return slots[slot].bm.get();
}

// Takes the lowest free slot, or appends one; NULLHANDLE when all 65535 are in use, as the slot
// number must fit in 16 bits.
HBITMAP Register(std::unique_ptr<Bitmap> bm) {
    auto& slots = Slots();
    size_t slot = 1;
    while (slot < slots.size() && slots[slot].bm) ++slot;
    if (slot > 0xFFFF) return NULLHANDLE;
    if (slot == slots.size()) slots.emplace_back();
    // Generations run from 1 to 0xFFF and then start at 1 again, so that they fit their 12 bits
    // and never match a slot not yet used.
    slots[slot].generation = (slots[slot].generation + 1) & 0x0FFF;
    if (slots[slot].generation == 0) slots[slot].generation = 1;
    slots[slot].bm = std::move(bm);
    return kTag | (slots[slot].generation << 16) | ULONG(slot);
}

std::unordered_map<HPOINTER, Bitmap>& PointerImages() {
    static std::unordered_map<HPOINTER, Bitmap> map;
    return map;
}
const pm::core::LiveCount kPointerImages("pointer-images", [] { return PointerImages().size(); });

struct BlitOpts {
    bool invert = false;
    bool halftone = false;
};

// Draws the source rectangle (bitmap coordinates, origin bottom left,
// right and top exclusive) of bm into the target rectangle (window
// coordinates, exclusive), scaling by nearest neighbour.
void Blit(PresSpace& ps, const Bitmap& bm, RECTL src, RECTL dst, const BlitOpts& o) {
    dst = ClampRect(dst);
    // The source is held inside the bitmap because the pixel lookups below do no bounds check of
    // their own.
    src.xLeft = std::clamp<LONG>(src.xLeft, 0, bm.cx);
    src.xRight = std::clamp<LONG>(src.xRight, 0, bm.cx);
    src.yBottom = std::clamp<LONG>(src.yBottom, 0, bm.cy);
    src.yTop = std::clamp<LONG>(src.yTop, 0, bm.cy);
    const long sw = long(src.xRight) - src.xLeft, sh = long(src.yTop) - src.yBottom;
    const long dw = long(dst.xRight) - dst.xLeft, dh = long(dst.yTop) - dst.yBottom;
    // Empty or reversed rectangles draw nothing; this also keeps dw and dh from being 0 in the
    // divisions below.
    if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) return;
    Surface& s = *ps.surf;
    for (const RECTL& c : ps.clip) {
        // The target moves by the origin into the coordinates of the clip rectangles and is cut to
        // this one. Scaling still counts from the uncut target, so pieces drawn through
        // neighbouring clip rectangles join without a seam.
        const long l = std::max<long>(long(dst.xLeft) + ps.origin.x, c.xLeft);
        const long r = std::min<long>(long(dst.xRight) + ps.origin.x, c.xRight);
        const long b = std::max<long>(long(dst.yBottom) + ps.origin.y, c.yBottom);
        const long t = std::min<long>(long(dst.yTop) + ps.origin.y, c.yTop);
        if (l >= r || b >= t) continue;
        NoteDamageSurface(ps, RECTL{LONG(l), LONG(b), LONG(r), LONG(t)});
        for (long sy = b; sy < t; ++sy) {
            const long dy = sy - (long(dst.yBottom) + ps.origin.y);
            // With sh 10 and dh 20, dy 0 and 1 both give row 0 and dy 19 gives row 9; dy is below
            // dh, so the result stays below sh.
            const long by = src.yBottom + dy * sh / dh;  // bitmap row from the bottom
            // Rows are stored top first while by counts from the bottom: in a bitmap 10 high, by 0
            // is stored row 9.
            const uint32_t* srow = &bm.argb[size_t(bm.cy - 1 - by) * size_t(bm.cx)];
            uint32_t* drow = s.At(0, int(sy));
            for (long sx = l; sx < r; ++sx) {
                // Leaves out every other pixel in a checkerboard. It goes by surface coordinates,
                // so the pattern is the same across clip pieces.
                if (o.halftone && ((sx + sy) & 1)) continue;
                const long dx = sx - (long(dst.xLeft) + ps.origin.x);
                const uint32_t p = srow[src.xLeft + dx * sw / dw];
                // Alpha is a threshold, not a blend: 0x7F is skipped, 0x80 is drawn solid.
                if ((p >> 24) < 0x80) continue;  // transparent
                // Inverting flips the 24 colour bits only, 0x0000FF becoming 0xFFFF00; the top
                // byte is written as 0 either way.
                drow[sx] = o.invert ? (~p & 0xFFFFFF) : (p & 0xFFFFFF);
            }
        }
    }
}

}  // namespace

// The pixels are copied, top row first, and their count must be exactly cx * cy, which Blit relies
// on.
HBITMAP CreateBitmapFromImage(int cx, int cy, const std::vector<uint32_t>& argb) {
    if (cx <= 0 || cy <= 0 || cx > 16384 || cy > 16384 || argb.size() != size_t(cx) * size_t(cy)) return NULLHANDLE;
    auto bm = std::make_unique<Bitmap>();
    bm->cx = cx;
    bm->cy = cy;
    bm->argb = argb;
    return Register(std::move(bm));
}

// Scales the whole bitmap to cx by cy with its bottom left corner at x, y. A size of 0 succeeds
// and draws nothing.
bool DrawImage(HPS hps, HBITMAP hbm, int x, int y, int cx, int cy) {
    PresSpace* ps = Lookup(hps);
    Bitmap* bm = Find(hbm);
    if (!ps || !bm || cx < 0 || cy < 0) return false;
    x = ClampCoord(x);
    y = ClampCoord(y);
    // The far edges are added in 64 bits, so a large cx or cy cannot overflow before the clamp.
    Blit(*ps, *bm, RECTL{0, 0, bm->cx, bm->cy}, RECTL{x, y, ClampCoord(int64_t(x) + cx), ClampCoord(int64_t(y) + cy)},
         BlitOpts{});
    return true;
}

// A second call for the same pointer replaces its image; bad arguments leave the old one in place.
void RegisterPointerImage(HPOINTER hptr, int cx, int cy, const std::vector<uint32_t>& argb) {
    if (!hptr || cx <= 0 || cy <= 0 || argb.size() != size_t(cx) * size_t(cy)) return;
    Bitmap& b = PointerImages()[hptr];
    b.cx = cx;
    b.cy = cy;
    b.argb = argb;
}

void ForgetPointerImage(HPOINTER hptr) { PointerImages().erase(hptr); }

}  // namespace pm::gpi

using namespace pm::gpi;

extern "C" {

HBITMAP GpiLoadBitmap(HPS /*hps*/, HMODULE hmod, ULONG idBitmap, LONG lWidth, LONG lHeight) {
    // Sizes beyond any screen are refused rather than allocated.
    if (!pm::res::LoadImage || lWidth < 0 || lHeight < 0 || lWidth > 16384 || lHeight > 16384) return NULLHANDLE;
    pm::res::Image img;
    // An image whose pixel count does not match its size is refused, as the copy loop and Blit
    // index by that size.
    if (!pm::res::LoadImage(hmod, pm::res::kBitmap, idBitmap, &img) || img.cx <= 0 || img.cy <= 0 ||
        img.argb.size() != size_t(img.cx) * size_t(img.cy))
        return NULLHANDLE;
    auto bm = std::make_unique<Bitmap>();
    bm->bitCount = img.bitCount;
    if ((lWidth == 0 && lHeight == 0) || (lWidth == img.cx && lHeight == img.cy)) {
        bm->cx = img.cx;
        bm->cy = img.cy;
        bm->argb = std::move(img.argb);
    } else {
        // Stretched to the asked size when loaded (a 0 keeps that side).
        bm->cx = lWidth ? lWidth : img.cx;
        // For a 32 by 32 image, asking for 0 by 64 gives 32 by 64.
        bm->cy = lHeight ? lHeight : img.cy;
        bm->argb.resize(size_t(bm->cx) * size_t(bm->cy));
        // Nearest neighbour, with both images top row first, so no flip is needed: from 32 rows to
        // 64, row 63 reads row 31.
        for (int y = 0; y < bm->cy; ++y)
            for (int x = 0; x < bm->cx; ++x)
                bm->argb[size_t(y) * size_t(bm->cx) + size_t(x)] =
                    img.argb[size_t(y * img.cy / bm->cy) * size_t(img.cx) + size_t(x * img.cx / bm->cx)];
    }
    return Register(std::move(bm));
}

BOOL GpiDeleteBitmap(HBITMAP hbm) {
    if (!Find(hbm)) return FALSE;
    // Only the image is freed; the slot keeps its generation, which Register raises on the next
    // use.
    Slots()[hbm & 0xFFFF].bm.reset();
    return TRUE;
}

BOOL GpiQueryBitmapInfoHeader(HBITMAP hbm, PBITMAPINFOHEADER2 pbmpData) {
    Bitmap* bm = Find(hbm);
    if (!bm || !pbmpData) return FALSE;
    pbmpData->cbFix = sizeof(BITMAPINFOHEADER2);
    pbmpData->cx = ULONG(bm->cx);
    pbmpData->cy = ULONG(bm->cy);
    pbmpData->cPlanes = 1;
    pbmpData->cBitCount = USHORT(bm->bitCount);
    return TRUE;
}

BOOL WinDrawBitmap(HPS hpsDst, HBITMAP hbm, const RECTL* pwrcSrc, const POINTL* pptlDst, LONG /*clrFore*/,
                   LONG /*clrBack*/, ULONG fl) {
    PresSpace* ps = Lookup(hpsDst);
    Bitmap* bm = Find(hbm);
    if (!ps || !bm || !pptlDst) return FALSE;
    // Clamped before the width and height are taken from it below, which keeps those differences
    // in range.
    RECTL src = pwrcSrc ? ClampRect(*pwrcSrc) : RECTL{0, 0, bm->cx, bm->cy};
    RECTL dst;
    if (fl & DBM_STRETCH) {
        // With DBM_STRETCH the destination is a rectangle.
        dst = ClampRect(*reinterpret_cast<const RECTL*>(pptlDst));
    } else {
        const POINTL at = ClampPoint(*pptlDst);
        // Without DBM_STRETCH only a point is read, and the target takes the size of the source
        // rectangle.
        dst = RECTL{at.x, at.y, at.x + (src.xRight - src.xLeft), at.y + (src.yTop - src.yBottom)};
    }
    BlitOpts o;
    o.invert = fl & DBM_INVERT;
    o.halftone = fl & DBM_HALFTONE;
    Blit(*ps, *bm, src, dst, o);
    return TRUE;
}

// Three points give the target corners and the source's bottom left, copied at the target's size;
// a fourth gives the source's top right and allows scaling.
LONG GpiWCBitBlt(HPS hpsTarget, HBITMAP hbmSource, LONG lCount, const POINTL* aptlPoints, LONG lRop,
                 ULONG /*flOptions*/) {
    PresSpace* ps = Lookup(hpsTarget);
    Bitmap* bm = Find(hbmSource);
    if (!ps || !bm || !aptlPoints || (lCount != 3 && lCount != 4)) return GPI_ERROR;
    // Target corners are both inside the target; the source rectangle's
    // right and top edges are exclusive.
    const POINTL t0 = ClampPoint(aptlPoints[0]), t1 = ClampPoint(aptlPoints[1]);
    // The corners may come in either order. Adding 1 makes the far edges exclusive: x from 10 to
    // 19 becomes 10 to 20, ten pixels wide.
    RECTL dst{std::min(t0.x, t1.x), std::min(t0.y, t1.y), std::max(t0.x, t1.x) + 1, std::max(t0.y, t1.y) + 1};
    RECTL src;
    const POINTL s0 = ClampPoint(aptlPoints[2]);
    if (lCount == 4) {
        const POINTL s1 = ClampPoint(aptlPoints[3]);
        src = RECTL{s0.x, s0.y, s1.x, s1.y};
    } else {
        src = RECTL{s0.x, s0.y, s0.x + (dst.xRight - dst.xLeft), s0.y + (dst.yTop - dst.yBottom)};
    }
    BlitOpts o;
    o.invert = lRop == 0x0033;  // ROP_NOTSRCCOPY
    Blit(*ps, *bm, src, dst, o);
    return GPI_OK;
}

// Draws only pointers given an image through RegisterPointerImage, with x, y as the bottom left
// corner. At half size a side never falls below 1, so a one-pixel side still shows.
BOOL WinDrawPointer(HPS hps, LONG x, LONG y, HPOINTER hptr, ULONG fs) {
    PresSpace* ps = Lookup(hps);
    if (!ps) return FALSE;
    auto it = PointerImages().find(hptr);
    if (it == PointerImages().end()) return FALSE;
    const Bitmap& b = it->second;
    // DP_MINI draws the icon at half size.
    const int cx = (fs & DP_MINI) ? std::max(1, b.cx / 2) : b.cx, cy = (fs & DP_MINI) ? std::max(1, b.cy / 2) : b.cy;
    BlitOpts o;
    o.halftone = fs & DP_HALFTONED;
    o.invert = fs & DP_INVERTED;
    x = ClampCoord(x);
    y = ClampCoord(y);
    Blit(*ps, b, RECTL{0, 0, b.cx, b.cy}, RECTL{x, y, x + cx, y + cy}, o);
    return TRUE;
}

}  // extern "C"
