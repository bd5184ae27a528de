// Painting: update regions, WM_PAINT when nothing else waits, presentation
// spaces clipped to what of a window shows (its rectangle inside its
// ancestors, less its children and the siblings above it and above each
// ancestor), damage reported to the backend, and the composed screen.
#include <algorithm>
#include <map>

#include "gpi.h"
#include "wm.h"

namespace pm::core {
namespace {

using Region = std::vector<RECTL>;

bool Empty(const RECTL& r) { return r.xRight <= r.xLeft || r.yTop <= r.yBottom; }

RECTL Intersect(const RECTL& a, const RECTL& b) {
    return RECTL{std::max(a.xLeft, b.xLeft), std::max(a.yBottom, b.yBottom), std::min(a.xRight, b.xRight),
                 std::min(a.yTop, b.yTop)};
}

// Rectangles from callers are first brought into a range where offsets
// cannot overflow.
RECTL Tame(const RECTL& r) {
    auto c = [](LONG v) { return v < -4000000 ? -4000000 : v > 4000000 ? 4000000 : v; };
    return RECTL{c(r.xLeft), c(r.yBottom), c(r.xRight), c(r.yTop)};
}

RECTL Offset(RECTL r, LONG dx, LONG dy) {
    r.xLeft += dx;
    r.xRight += dx;
    r.yBottom += dy;
    r.yTop += dy;
    return r;
}

RECTL Bounds(const Region& rg) {
    RECTL b{0, 0, 0, 0};
    bool first = true;
    for (const auto& r : rg) {
        if (Empty(r)) continue;
        if (first) {
            b = r;
            first = false;
        } else {
            b.xLeft = std::min(b.xLeft, r.xLeft);
            b.yBottom = std::min(b.yBottom, r.yBottom);
            b.xRight = std::max(b.xRight, r.xRight);
            b.yTop = std::max(b.yTop, r.yTop);
        }
    }
    return b;
}

void IntersectRegion(Region* rg, const RECTL& clip) {
    Region out;
    for (const auto& r : *rg) {
        RECTL i = Intersect(r, clip);
        if (!Empty(i)) out.push_back(i);
    }
    *rg = std::move(out);
}

// Removes `cut` from every rectangle, leaving up to four pieces of each.
void SubtractRect(Region* rg, const RECTL& cut) {
    if (Empty(cut)) return;
    Region out;
    for (const auto& r : *rg) {
        RECTL i = Intersect(r, cut);
        if (Empty(i)) {
            out.push_back(r);
            continue;
        }
        if (r.yTop > i.yTop) out.push_back(RECTL{r.xLeft, i.yTop, r.xRight, r.yTop});
        if (i.yBottom > r.yBottom) out.push_back(RECTL{r.xLeft, r.yBottom, r.xRight, i.yBottom});
        if (i.xLeft > r.xLeft) out.push_back(RECTL{r.xLeft, i.yBottom, i.xLeft, i.yTop});
        if (r.xRight > i.xRight) out.push_back(RECTL{i.xRight, i.yBottom, r.xRight, i.yTop});
    }
    *rg = std::move(out);
}

Region IntersectRegions(const Region& a, const Region& b) {
    Region out;
    for (const auto& r : a)
        for (const auto& s : b) {
            RECTL i = Intersect(r, s);
            if (!Empty(i)) out.push_back(i);
        }
    return out;
}

// Where a window's lower left corner lies in its top-level's surface.
Window* SurfaceOrigin(Window* w, LONG* px, LONG* py) {
    LONG x = 0, y = 0;
    while (w && !IsTopLevel(w)) {
        x += w->x;
        y += w->y;
        w = Win(w->parent);
        if (w && (w->hwnd == HWND_OBJECT || w->hwnd == HWND_DESKTOP)) return nullptr;
    }
    *px = x;
    *py = y;
    return w;
}

// The clipping styles of a window: its own style bits and those of its
// class (CS_CLIPCHILDREN, CS_CLIPSIBLINGS and CS_PARENTCLIP are the same
// bits as WS_CLIPCHILDREN, WS_CLIPSIBLINGS and WS_PARENTCLIP).
ULONG ClipStyle(const Window* w) {
    ULONG fl = w->style | (w->cls ? w->cls->style : 0);
    return fl & (WS_CLIPCHILDREN | WS_CLIPSIBLINGS | WS_PARENTCLIP);
}

// Removes from rg the visible siblings above `w` (rg in the coordinates
// where w's parent has its lower left corner at px, py).
void SubtractSiblingsAbove(Region* rg, const Window* w, const Window* p, LONG px, LONG py) {
    for (HWND s : p->children) {
        if (s == w->hwnd) break;
        Window* sw = Win(s);
        if (sw && (sw->style & WS_VISIBLE))
            SubtractRect(rg, RECTL{px + sw->x, py + sw->y, px + sw->x + sw->cx, py + sw->y + sw->cy});
    }
}

// What of `w`'s rectangle, clipped to its ancestors, may be drawn on: a
// window covers its children unless it clips them (WS_CLIPCHILDREN) and the
// siblings above it unless it clips those (WS_CLIPSIBLINGS), and so do its
// ancestors each by their own style. A window with WS_PARENTCLIP draws on
// all that its parent may draw on. In surface coordinates; ox, oy: w's
// lower left corner there.
Region DrawableRegion(Window* w, Window* top, LONG ox, LONG oy, bool fOwnChildren) {
    Region rg;
    ULONG clip = ClipStyle(w);
    if (w != top && (clip & WS_PARENTCLIP)) {
        Window* p = Win(w->parent);
        rg = DrawableRegion(p, top, ox - w->x, oy - w->y, false);
    } else {
        rg.push_back(Intersect(RECTL{ox, oy, ox + w->cx, oy + w->cy},
                               RECTL{0, 0, top->surface ? top->surface->cx : 0, top->surface ? top->surface->cy : 0}));
        if (Empty(rg[0])) return Region{};
        Window* cur = w;
        LONG cx = ox, cy = oy;  // origin of cur
        while (cur != top) {
            Window* p = Win(cur->parent);
            LONG px = cx - cur->x, py = cy - cur->y;
            IntersectRegion(&rg, RECTL{px, py, px + p->cx, py + p->cy});
            if (ClipStyle(cur) & WS_CLIPSIBLINGS) SubtractSiblingsAbove(&rg, cur, p, px, py);
            cur = p;
            cx = px;
            cy = py;
        }
    }
    if (fOwnChildren && (clip & WS_CLIPCHILDREN)) {
        for (HWND c : w->children) {
            Window* cw = Win(c);
            if (cw && (cw->style & WS_VISIBLE))
                SubtractRect(&rg, RECTL{ox + cw->x, oy + cw->y, ox + cw->x + cw->cx, oy + cw->y + cw->cy});
        }
    }
    return rg;
}

// The part of a window that its painting reaches, in its top-level's
// surface coordinates.
Region VisibleRegion(Window* w, Window** pTop, POINTL* pOrigin) {
    LONG ox = 0, oy = 0;
    Window* top = SurfaceOrigin(w, &ox, &oy);
    *pTop = top;
    *pOrigin = POINTL{ox, oy};
    if (!top || !IsVisibleOnScreen(w)) return Region{};
    return DrawableRegion(w, top, ox, oy, true);
}

// Windows that a paint of `w` inside rcl (w's coordinates) draws over and
// that therefore paint again after it: its children when it does not clip
// them, the siblings above it when it does not clip those.
void InvalidateCovered(Window* w, const RECTL& rcl) {
    ULONG clip = ClipStyle(w);
    if (!(clip & WS_CLIPSIBLINGS) && !IsTopLevel(w)) {
        if (Window* p = Win(w->parent)) {
            for (HWND s : std::vector<HWND>(p->children)) {
                if (s == w->hwnd) break;
                Window* sw = Win(s);
                if (!sw || !(sw->style & WS_VISIBLE)) continue;
                RECTL r = Intersect(Offset(rcl, w->x - sw->x, w->y - sw->y), RECTL{0, 0, sw->cx, sw->cy});
                if (!Empty(r)) WinInvalidateRect(s, &r, TRUE);
            }
        }
    }
}

struct PaintPS {
    HWND hwnd;
    HWND top;
    RECTL bounds;  // surface coordinates
    bool fromBeginPaint;
};
std::map<HPS, PaintPS> g_ps;
std::map<HWND, Region> g_damage;  // per top-level window, in the order drawn
const LiveCount kWindowPs("window-ps", [] { return g_ps.size(); });
const LiveCount kDamage("damaged-tops", [] { return g_damage.size(); });
Surface g_scratch;

}  // namespace

void AddUpdate(Window* w, const RECTL& rcl) {
    RECTL r = Intersect(rcl, RECTL{0, 0, w->cx, w->cy});
    if (Empty(r)) return;
    Region piece{r};
    for (const auto& u : w->update) SubtractRect(&piece, u);
    for (const auto& p : piece) w->update.push_back(p);
    if (w->update.size() > 64) w->update = Region{Bounds(w->update)};
}

bool NeedsPaint(const Window* w) { return !w->update.empty(); }

// Parents paint before their children, and siblings from the bottom of
// the z-order up, so that where windows paint over each other the one on
// top is drawn last.
static HWND FindPaint(HWND h) {
    Window* w = Win(h);
    if (!w || !(w->style & WS_VISIBLE)) return 0;
    if (!w->update.empty()) return h;
    for (auto it = w->children.rbegin(); it != w->children.rend(); ++it)
        if (HWND f = FindPaint(*it)) return f;
    return 0;
}

HWND NextWindowToPaint() {
    Window* d = Desktop();
    if (!d) return 0;
    for (HWND c : d->children)
        if (HWND f = FindPaint(c)) return f;
    return 0;
}

void PaintAll() {
    for (int guard = 0; guard < 100000; ++guard) {
        HWND h = NextWindowToPaint();
        if (!h) break;
        QMSG q{};
        q.hwnd = h;
        q.msg = WM_PAINT;
        WinDispatchMsg(1, &q);
    }
    FlushDamage();
}

void FlushDamage() {
    if (g_damage.empty()) return;
    BackendFuncs* b = CurrentBackend();
    auto damage = std::move(g_damage);
    g_damage.clear();
    for (auto& [hwnd, rg] : damage) {
        Window* w = Win(hwnd);
        if (!w || !w->surface || !w->host) continue;
        for (const RECTL& r : rg) {
            RECTL c = Intersect(r, RECTL{0, 0, w->surface->cx, w->surface->cy});
            if (Empty(c)) continue;
            b->present(w->host, *w->surface, c.xLeft, c.yBottom, c.xRight - c.xLeft, c.yTop - c.yBottom);
        }
    }
}

// Drawn pixels wait in a few rectangles per top-level window until they
// are presented; a rectangle inside one already waiting adds nothing, and
// many become their bounds.
void Damage(HWND hwndTopLevel, const RECTL& rcl) {
    if (Empty(rcl) || !Win(hwndTopLevel)) return;
    Region& rg = g_damage[hwndTopLevel];
    for (const RECTL& r : rg)
        if (rcl.xLeft >= r.xLeft && rcl.yBottom >= r.yBottom && rcl.xRight <= r.xRight && rcl.yTop <= r.yTop) return;
    rg.push_back(rcl);
    if (rg.size() > 16) rg = Region{Bounds(rg)};
}

void InvalidateScreenArea(Window* parent, const RECTL& rclInParent) {
    if (!parent || parent->hwnd == HWND_DESKTOP || parent->hwnd == HWND_OBJECT) return;
    WinInvalidateRect(parent->hwnd, &rclInParent, TRUE);
}

void SurfaceResized(Window* w) {
    // A window may be larger than any screen; its pixels stop at a size
    // that fits in memory, and drawing beyond is clipped away.
    if (!w->surface) return;
    LONG maxCx = std::min<LONG>(kMaxSurface, std::max<LONG>(2048, 2 * WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN)));
    LONG maxCy = std::min<LONG>(kMaxSurface, std::max<LONG>(2048, 2 * WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN)));
    w->surface->Resize(std::clamp<LONG>(w->cx, 0, maxCx), std::clamp<LONG>(w->cy, 0, maxCy));
}

void ForgetPaintState(HWND hwnd) {
    for (auto it = g_ps.begin(); it != g_ps.end();) {
        if (it->second.hwnd == hwnd) {
            gpi::DestroyPS(it->first);
            it = g_ps.erase(it);
        } else {
            ++it;
        }
    }
    g_damage.erase(hwnd);
}

void ComposeScreen(Surface* out) {
    int cx = int(WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN));
    int cy = int(WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN));
    out->Resize(cx, cy, gpi::ColorToRgb(SYSCLR_BACKGROUND));
    Window* d = Desktop();
    if (!d) return;
    for (auto it = d->children.rbegin(); it != d->children.rend(); ++it) {
        Window* w = Win(*it);
        if (!w || !(w->style & WS_VISIBLE) || !w->surface) continue;
        const Surface& s = *w->surface;
        for (int j = 0; j < s.cy; ++j) {
            int sy = w->y + j;
            if (sy < 0 || sy >= cy) continue;
            for (int i = 0; i < s.cx; ++i) {
                int sx = w->x + i;
                if (sx < 0 || sx >= cx) continue;
                *out->At(sx, sy) = s.Get(i, j);
            }
        }
    }
}

Surface* SurfaceOf(HWND hwnd, POINTL* originInSurface) {
    Window* w = Win(hwnd);
    if (!w) return nullptr;
    LONG x, y;
    Window* top = SurfaceOrigin(w, &x, &y);
    if (!top || !top->surface) return nullptr;
    if (originInSurface) *originInSurface = POINTL{x, y};
    return top->surface.get();
}

void NoteDrawnText(HWND hwnd, std::string_view cp850) {
    Window* w = Win(hwnd);
    if (!w) return;
    // Texts drawn outside WM_PAINT (through WinGetPS) add up until the next
    // WinBeginPaint; a window that never paints keeps only its latest ones.
    if (w->drawn.size() >= 4096) w->drawn.erase(w->drawn.begin(), w->drawn.begin() + 1024);
    w->drawn.emplace_back(cp850);
}

}  // namespace pm::core

using namespace pm::core;
using pm::BackendFuncs;
using pm::Event;
using pm::EventType;
using pm::HostWindow;
using pm::Surface;

namespace {

HPS MakePS(Window* w, bool fPaint, PRECTL prclPaint) {
    Window* top = nullptr;
    POINTL origin{0, 0};
    Region vis = VisibleRegion(w, &top, &origin);
    if (fPaint) {
        Region upd;
        for (const auto& r : w->update) upd.push_back(Offset(r, origin.x, origin.y));
        vis = IntersectRegions(vis, upd);
        w->update.clear();
    }
    RECTL b = Bounds(vis);
    if (prclPaint) *prclPaint = Empty(b) ? RECTL{0, 0, 0, 0} : Offset(b, -origin.x, -origin.y);
    Surface* surf = top && top->surface ? top->surface.get() : &g_scratch;
    HPS hps = pm::gpi::CreatePS(w->hwnd, surf, origin, vis);
    if (hps) g_ps[hps] = PaintPS{w->hwnd, top ? top->hwnd : 0, b, fPaint};
    return hps;
}

bool ReleasePS(HPS hps, bool fPaint) {
    auto it = g_ps.find(hps);
    if (it == g_ps.end() || it->second.fromBeginPaint != fPaint) return false;
    PaintPS p = it->second;
    g_ps.erase(it);
    RECTL drawn;
    bool any = pm::gpi::DamageOfPS(hps, &drawn);
    pm::gpi::DestroyPS(hps);
    // What was drawn shows at once: a program may paint and then work for a
    // while before it asks for its next message. While other windows of the
    // same top-level window still wait to paint (the children a parent has
    // just painted over), it shows once they are done, so that nothing
    // flickers.
    if (p.top && any) Damage(p.top, drawn);
    if (fPaint && p.top && FindPaint(p.top)) return true;
    FlushDamage();
    return true;
}

}  // namespace

extern "C" {

BOOL WinInvalidateRect(HWND hwnd, const RECTL* prcl, BOOL fIncludeChildren) {
    Window* w = Win(hwnd ? hwnd : HWND_DESKTOP);
    if (!w) return FALSE;
    if (w->hwnd == HWND_DESKTOP) {
        // The desktop: every top-level window under the rectangle (screen
        // coordinates) paints again.
        for (HWND c : std::vector<HWND>(w->children)) {
            Window* cw = Win(c);
            if (!cw) continue;
            if (!prcl) {
                WinInvalidateRect(c, nullptr, fIncludeChildren);
            } else {
                RECTL r = Offset(Tame(*prcl), -cw->x, -cw->y);
                WinInvalidateRect(c, &r, fIncludeChildren);
            }
        }
        return TRUE;
    }
    if (!IsVisibleOnScreen(w)) return TRUE;
    RECTL r = prcl ? Tame(*prcl) : RECTL{0, 0, w->cx, w->cy};
    r = Intersect(r, RECTL{0, 0, w->cx, w->cy});
    if (Empty(r)) return TRUE;
    AddUpdate(w, r);
    // A window that does not clip its children paints over them, so they
    // paint again after it; the same for the siblings above one that does
    // not clip its siblings.
    if (!(ClipStyle(w) & WS_CLIPCHILDREN)) fIncludeChildren = TRUE;
    InvalidateCovered(w, r);
    if (fIncludeChildren) {
        for (HWND c : std::vector<HWND>(w->children)) {
            Window* cw = Win(c);
            if (!cw || !(cw->style & WS_VISIBLE)) continue;
            RECTL cr = Offset(r, -cw->x, -cw->y);
            WinInvalidateRect(c, &cr, TRUE);
        }
    }
    return TRUE;
}

BOOL WinValidateRect(HWND hwnd, const RECTL* prcl, BOOL fIncludeChildren) {
    Window* w = Win(hwnd);
    if (!w) return FALSE;
    RECTL r = prcl ? Tame(*prcl) : RECTL{0, 0, w->cx, w->cy};
    SubtractRect(&w->update, r);
    if (fIncludeChildren) {
        for (HWND c : std::vector<HWND>(w->children)) {
            Window* cw = Win(c);
            if (!cw) continue;
            RECTL cr = Offset(r, -cw->x, -cw->y);
            WinValidateRect(c, &cr, TRUE);
        }
    }
    return TRUE;
}

BOOL WinQueryUpdateRect(HWND hwnd, PRECTL prcl) {
    Window* w = Win(hwnd);
    if (!w) return FALSE;
    RECTL b = Bounds(w->update);
    if (prcl) *prcl = w->update.empty() ? RECTL{0, 0, 0, 0} : b;
    return w->update.empty() ? FALSE : TRUE;
}

BOOL WinUpdateWindow(HWND hwnd) {
    Window* w = Win(hwnd);
    if (!w) return FALSE;
    // Paints the window and its children now, parents first.
    std::vector<HWND> order;
    std::vector<HWND> stack{hwnd};
    while (!stack.empty()) {
        HWND h = stack.back();
        stack.pop_back();
        order.push_back(h);
        if (Window* x = Win(h))
            for (HWND c : x->children) stack.push_back(c);  // the bottom one comes off first
    }
    for (HWND h : order) {
        Window* x = Win(h);
        if (!x || x->update.empty() || !IsVisibleOnScreen(x)) continue;
        QMSG q{};
        q.hwnd = h;
        q.msg = WM_PAINT;
        WinDispatchMsg(1, &q);
    }
    FlushDamage();
    return TRUE;
}

HPS WinBeginPaint(HWND hwnd, HPS, PRECTL prclPaint) {
    Window* w = Win(hwnd);
    if (!w) return NULLHANDLE;
    ++w->paintSerial;
    w->drawn.clear();
    CursorPaintBegin(hwnd);
    HPS hps = MakePS(w, true, prclPaint);
    if (!hps) CursorPaintEnd(hwnd);
    return hps;
}

BOOL WinEndPaint(HPS hps) {
    auto it = g_ps.find(hps);
    HWND hwnd = it != g_ps.end() && it->second.fromBeginPaint ? it->second.hwnd : 0;
    if (!ReleasePS(hps, true)) return FALSE;
    if (hwnd) CursorPaintEnd(hwnd);
    return TRUE;
}

HPS WinGetPS(HWND hwnd) {
    Window* w = Win(hwnd ? hwnd : HWND_DESKTOP);
    if (!w) return NULLHANDLE;
    if (w->hwnd == HWND_DESKTOP) return WinGetScreenPS(HWND_DESKTOP);
    return MakePS(w, false, nullptr);
}

BOOL WinReleasePS(HPS hps) { return ReleasePS(hps, false) ? TRUE : FALSE; }

HPS WinGetScreenPS(HWND) {
    if (!Desktop()) return NULLHANDLE;
    // The screen has no pixels of its own here (each top-level window keeps
    // its own); a screen PS draws into a scratch surface of the screen's
    // size, which serves measuring and off-screen drawing.
    int cx = int(WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN));
    int cy = int(WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN));
    if (g_scratch.cx != cx || g_scratch.cy != cy) g_scratch.Resize(cx, cy);
    HPS hps = pm::gpi::CreatePS(0, &g_scratch, POINTL{0, 0}, std::vector<RECTL>{RECTL{0, 0, cx, cy}});
    if (hps) g_ps[hps] = PaintPS{HWND_DESKTOP, 0, RECTL{0, 0, 0, 0}, false};
    return hps;
}

BOOL WinScrollWindow(HWND hwnd, LONG, LONG, const RECTL* prclScroll, const RECTL*, HRGN, PRECTL prclUpdate, ULONG fs) {
    // Scrolling repaints the scrolled area: the pixels are drawn again
    // rather than moved, which gives the same picture.
    Window* w = Win(hwnd);
    if (!w) return FALSE;
    RECTL r = prclScroll ? *prclScroll : RECTL{0, 0, w->cx, w->cy};
    if (prclUpdate) *prclUpdate = r;
    WinInvalidateRect(hwnd, &r, (fs & SW_SCROLLCHILDREN) ? TRUE : FALSE);
    return TRUE;
}

}  // extern "C"
