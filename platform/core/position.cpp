// Window positions: WinSetWindowPos with the SWP flags, z-order, showing
// and hiding, enabling, rectangles and the mapping of points between
// windows.
#include <algorithm>

#include "wm.h"

using namespace pm::core;
using pm::BackendFuncs;
using pm::Event;
using pm::EventType;
using pm::HostWindow;
using pm::Surface;

namespace {

// Moves a window within its parent's children, which are kept topmost first, so HWND_TOP means the
// front of the list and HWND_BOTTOM its end.
void Restack(Window* w, HWND hwndBehind) {
    Window* p = Win(w->parent);
    if (!p) return;
    auto& v = p->children;
    // Tested before anything is erased, so that a refused request cannot drop the window from the
    // list. Naming the window itself is refused too, as it would no longer be found after the
    // erase.
    if (hwndBehind != HWND_TOP && hwndBehind != HWND_BOTTOM &&
        (hwndBehind == w->hwnd || std::find(v.begin(), v.end(), hwndBehind) == v.end()))
        return;  // not a sibling: the z-order stays
    v.erase(std::remove(v.begin(), v.end(), w->hwnd), v.end());
    if (hwndBehind == HWND_TOP) {
        v.insert(v.begin(), w->hwnd);
    } else if (hwndBehind == HWND_BOTTOM) {
        v.push_back(w->hwnd);
    } else {
        // Searched again because the erase has shifted the list. With children A, B, C, putting A
        // behind B leaves B, C and then gives B, A, C.
        v.insert(std::find(v.begin(), v.end(), hwndBehind) + 1, w->hwnd);
    }
}

// Hides the owned windows of a top-level window that is being minimised,
// and shows those again when it is restored or maximised, above it.
void FollowOwnerState(HWND hwndOwner, bool fMinimized) {
    // A list of handles, not of Window pointers: the calls below send messages whose handlers may
    // destroy windows, so each handle is looked up again.
    std::vector<HWND> owned = OwnedTopLevels(hwndOwner);
    if (fMinimized) {
        for (HWND h : owned) {
            Window* o = Win(h);
            if (!o || !(o->style & WS_VISIBLE)) continue;
            WinSetWindowPos(h, 0, 0, 0, 0, 0, SWP_HIDE);
            // Set after the call, because WinSetWindowPos clears the mark whenever it is given
            // SWP_HIDE. Windows that were already hidden are skipped above and get no mark, so
            // restoring the owner does not show them.
            if ((o = Win(h))) o->hiddenWithOwner = true;
        }
        return;
    }
    for (HWND h : owned) {
        Window* o = Win(h);
        if (!o || !o->hiddenWithOwner) continue;
        WinSetWindowPos(h, 0, 0, 0, 0, 0, SWP_SHOW);
    }
    RaiseOwnedAbove(hwndOwner);
}

}  // namespace

namespace pm::core {

// Returns the windows owned by `top` directly or through other owners, topmost first. If A owns B
// and B owns C, asking for A gives both B and C. Popup surfaces are left out.
std::vector<HWND> OwnedTopLevels(HWND top) {
    std::vector<HWND> out;
    Window* d = Desktop();
    if (!d || !Win(top)) return out;
    for (HWND c : d->children) {
        Window* w = Win(c);
        if (!w || c == top || (w->hostFlags & kSurfacePopup)) continue;
        // Follow the owners from top-level window to top-level window; the
        // count bounds a chain that comes back to where it started.
        HWND o = TopLevelOf(w->owner);
        for (size_t n = 0; o && o != top && o != c && n < d->children.size(); ++n) {
            Window* ow = Win(o);
            o = ow ? TopLevelOf(ow->owner) : 0;
        }
        if (o == top) out.push_back(c);
    }
    return out;
}

// Puts the owned windows directly above `top` and keeps their order among themselves. With X, A, D
// from the top down and D owned by A, the result is X, D, A.
void RaiseOwnedAbove(HWND top) {
    std::vector<HWND> owned = OwnedTopLevels(top);
    if (owned.empty()) return;
    auto& v = Desktop()->children;
    for (HWND h : owned) v.erase(std::remove(v.begin(), v.end(), h), v.end());
    // Looked up after the erasing, which would have made an earlier iterator invalid.
    auto at = std::find(v.begin(), v.end(), top);
    v.insert(at, owned.begin(), owned.end());
}

}  // namespace pm::core

extern "C" {

// Works in a fixed order: let the window adjust the request, change its fields and z-order, tell
// the host, invalidate, then send the notifications. Handlers thus find the new state in place.
// Once the change is made, a window destroyed by a handler still counts as success.
BOOL WinSetWindowPos(HWND hwnd, HWND hwndInsertBehind, LONG x, LONG y, LONG cx, LONG cy, ULONG fl) {
    Window* w = Win(hwnd);
    if (!w || hwnd == HWND_DESKTOP || hwnd == HWND_OBJECT) return FALSE;
    // Shown or hidden by the program itself: no longer waiting for its
    // owner to come back from minimised.
    if (fl & (SWP_SHOW | SWP_HIDE)) w->hiddenWithOwner = false;
    SWP swp{};
    swp.fl = fl;
    swp.x = x;
    swp.y = y;
    swp.cx = cx;
    swp.cy = cy;
    swp.hwndInsertBehind = hwndInsertBehind;
    swp.hwnd = hwnd;
    // Values the caller did not ask to change are replaced by the current ones, so the adjusting
    // window sees a full rectangle and the arguments passed as 0 have no effect.
    if (!(fl & SWP_MOVE)) {
        swp.x = w->x;
        swp.y = w->y;
    }
    if (!(fl & SWP_SIZE)) {
        swp.cx = w->cx;
        swp.cy = w->cy;
    }
    // Read before WM_ADJUSTWINDOWPOS, whose handler may change these style bits; the difference is
    // what the host is told below.
    const ULONG flStateBefore = w->style & (WS_MINIMIZED | WS_MAXIMIZED);
    if (!(fl & SWP_NOADJUST) && (fl & (SWP_SIZE | SWP_MOVE | SWP_MINIMIZE | SWP_MAXIMIZE | SWP_RESTORE))) {
        // The window may adjust the new position (a frame keeps its minimum
        // size and handles minimising and maximising).
        Send(hwnd, WM_ADJUSTWINDOWPOS, &swp, 0);
        // The handler may have destroyed the window, so the old pointer cannot be trusted.
        w = Win(hwnd);
        if (!w) return FALSE;
    }
    // The handler may change the flags as well as the numbers; the steps below follow its version.
    // A new x or y without SWP_MOVE is not applied.
    fl = swp.fl;
    swp.x = ClampPos(swp.x);
    swp.y = ClampPos(swp.y);
    swp.cx = ClampSize(swp.cx);
    swp.cy = ClampSize(swp.cy);

    // Visibility, rectangle and size are saved before any field changes, since the repaint of the
    // uncovered area and the notifications need the old values.
    bool wasVisible = IsVisibleOnScreen(w);
    RECTL oldRect{w->x, w->y, w->x + w->cx, w->y + w->cy};
    LONG oldCx = w->cx, oldCy = w->cy;
    // Only a real difference counts: asking for the position a window already has causes no
    // repaint and no WM_MOVE.
    bool moved = (fl & SWP_MOVE) && (swp.x != w->x || swp.y != w->y);
    bool sized = (fl & SWP_SIZE) && (swp.cx != w->cx || swp.cy != w->cy);
    // Show and hide require opposite states of WS_VISIBLE, so at most one is true even if both
    // flags are given.
    bool show = (fl & SWP_SHOW) && !(w->style & WS_VISIBLE);
    bool hide = (fl & SWP_HIDE) && (w->style & WS_VISIBLE);
    bool zorder = (fl & SWP_ZORDER) != 0;
    bool top = IsTopLevel(w);

    if (moved) {
        w->x = swp.x;
        w->y = swp.y;
    }
    if (sized) {
        w->cx = swp.cx;
        w->cy = swp.cy;
        if (top) SurfaceResized(w);
    }
    if (zorder) Restack(w, swp.hwndInsertBehind);
    // Restacking an owner could leave its owned windows beneath it, so they are lifted again.
    if (zorder && top) RaiseOwnedAbove(hwnd);
    if (show) w->style |= WS_VISIBLE;
    if (hide) w->style &= ~WS_VISIBLE;

    BackendFuncs* b = CurrentBackend();
    if (top && w->host) {
        // A new state first, so that the host's window manager has taken
        // it before the rectangle of that state arrives.
        const ULONG flState = w->style & (WS_MINIMIZED | WS_MAXIMIZED);
        if (flState != flStateBefore)
            b->setWindowState(w->host, (flState & WS_MINIMIZED)   ? pm::kHostMinimized
                                       : (flState & WS_MAXIMIZED) ? pm::kHostMaximized
                                                                  : pm::kHostRestored);
        if (moved || sized) b->setWindowPos(w->host, w->x, w->y, w->cx, w->cy);
        // The host is asked to raise the window only for HWND_TOP; other z-order changes stay in
        // the children list.
        if (zorder && swp.hwndInsertBehind == HWND_TOP && (w->style & WS_VISIBLE)) b->raiseWindow(w->host);
        if (show || hide) b->showWindow(w->host, show);
    }

    bool nowVisible = IsVisibleOnScreen(w);
    if (!(fl & SWP_NOREDRAW) && (moved || sized || show || hide || zorder)) {
        if (top) {
            // A top-level window has its own surface, so moving or restacking it alone needs no
            // painting.
            if (nowVisible && (show || sized)) WinInvalidateRect(hwnd, nullptr, TRUE);
        } else if (Window* p = Win(w->parent)) {
            // A child's pixels live in its top-level's surface: what it
            // uncovered and where it is now are painted again.
            if (wasVisible) InvalidateScreenArea(p, oldRect);
            if (nowVisible) InvalidateScreenArea(p, RECTL{w->x, w->y, w->x + w->cx, w->y + w->cy});
        }
    }

    if (show || hide) {
        Send(hwnd, WM_SHOW, (MPARAM)(uintptr_t)(show ? TRUE : FALSE), 0);
        // Repeated after each message, because any handler may destroy the window and w would then
        // dangle.
        if (!Win(hwnd)) return TRUE;
        if (hide) {
            HWND focus = FocusWindow();
            if (focus && IsDescendant(focus, hwnd)) FocusAfterDestroy(w->parent, 0, top, w->owner);
        }
    }
    if (sized) {
        // The old size travels in the first parameter and the new one in the second.
        Send(hwnd, WM_SIZE, MPFROM2SHORT(oldCx, oldCy), MPFROM2SHORT(swp.cx, swp.cy));
        if (!Win(hwnd)) return TRUE;
    }
    if (moved) {
        Send(hwnd, WM_MOVE, 0, 0);
        if (!Win(hwnd)) return TRUE;
    }
    if (moved || sized || show || hide || zorder) {
        // The first entry holds the new position, the second the old rectangle with the same
        // flags.
        SWP aswp[2] = {swp, swp};
        aswp[1].x = oldRect.xLeft;
        aswp[1].y = oldRect.yBottom;
        aswp[1].cx = oldCx;
        aswp[1].cy = oldCy;
        Send(hwnd, WM_WINDOWPOSCHANGED, aswp, 0);
        if (!Win(hwnd)) return TRUE;
    }
    if (top && (fl & (SWP_MINIMIZE | SWP_MAXIMIZE | SWP_RESTORE))) {
        // Comes after the window's own messages, and reads the style afresh since their handlers
        // may have changed it.
        FollowOwnerState(hwnd, (Win(hwnd)->style & WS_MINIMIZED) != 0);
        if (!Win(hwnd)) return TRUE;
    }
    if (fl & SWP_ACTIVATE) WinSetActiveWindow(HWND_DESKTOP, hwnd);
    return TRUE;
}

// Applies the entries one after another, not as a unit: a failure makes the result FALSE, but
// later entries are still tried and earlier ones stay in effect.
BOOL WinSetMultWindowPos(HAB, PSWP pswp, ULONG cswp) {
    if (!pswp) return FALSE;
    BOOL ok = TRUE;
    for (ULONG i = 0; i < cswp; ++i) {
        const SWP& s = pswp[i];
        if (!WinSetWindowPos(s.hwnd, s.hwndInsertBehind, s.x, s.y, s.cx, s.cy, s.fl)) ok = FALSE;
    }
    return ok;
}

BOOL WinQueryWindowPos(HWND hwnd, PSWP pswp) {
    Window* w = Win(hwnd);
    if (!w || !pswp) return FALSE;
    *pswp = SWP{};
    pswp->x = w->x;
    pswp->y = w->y;
    pswp->cx = w->cx;
    pswp->cy = w->cy;
    pswp->hwnd = hwnd;
    // Reports state alone: SWP_MOVE, SWP_SIZE and SWP_ZORDER are not set, so a caller that passes
    // this back to WinSetWindowPos must add them.
    ULONG fl = (w->style & WS_VISIBLE) ? SWP_SHOW : SWP_HIDE;
    if (w->style & WS_MINIMIZED) fl |= SWP_MINIMIZE;
    if (w->style & WS_MAXIMIZED) fl |= SWP_MAXIMIZE;
    pswp->fl = fl;
    HWND above = WinQueryWindow(hwnd, QW_PREV);
    pswp->hwndInsertBehind = above ? above : HWND_TOP;
    return TRUE;
}

BOOL WinQueryWindowRect(HWND hwnd, PRECTL prcl) {
    Window* w = Win(hwnd);
    if (!w || !prcl) return FALSE;
    *prcl = RECTL{0, 0, w->cx, w->cy};
    return TRUE;
}

// Shifts points by the distance between the two windows' screen origins; handle 0 stands for the
// desktop. With origins at x 100 and 30, a point at 5 becomes 5 + 70 = 75.
BOOL WinMapWindowPoints(HWND hwndFrom, HWND hwndTo, PPOINTL prgptl, LONG cwpt) {
    Window* from = Win(hwndFrom ? hwndFrom : HWND_DESKTOP);
    Window* to = Win(hwndTo ? hwndTo : HWND_DESKTOP);
    if (!from || !to || (!prgptl && cwpt > 0) || cwpt < 0) return FALSE;
    LONG fx, fy, tx, ty;
    ScreenOrigin(from, &fx, &fy);
    ScreenOrigin(to, &tx, &ty);
    for (LONG i = 0; i < cwpt; ++i) {
        // Added as unsigned numbers, so extreme coordinates from the caller wrap round instead of
        // overflowing a signed type.
        prgptl[i].x = LONG(ULONG(prgptl[i].x) + ULONG(fx - tx));
        prgptl[i].y = LONG(ULONG(prgptl[i].y) + ULONG(fy - ty));
    }
    return TRUE;
}

BOOL WinShowWindow(HWND hwnd, BOOL fShow) {
    if (!Win(hwnd) || hwnd == HWND_DESKTOP || hwnd == HWND_OBJECT) return FALSE;
    return WinSetWindowPos(hwnd, 0, 0, 0, 0, 0, fShow ? SWP_SHOW : SWP_HIDE);
}

BOOL WinEnableWindow(HWND hwnd, BOOL fEnable) {
    Window* w = Win(hwnd);
    if (!w) return FALSE;
    bool enabled = !(w->style & WS_DISABLED);
    if (enabled == bool(fEnable)) return TRUE;
    if (fEnable)
        w->style &= ~WS_DISABLED;
    else
        w->style |= WS_DISABLED;
    // Sent after the style has changed, and not at all when the state was already as asked.
    Send(hwnd, WM_ENABLE, (MPARAM)(uintptr_t)(fEnable ? TRUE : FALSE), 0);
    return TRUE;
}

BOOL WinIsWindowVisible(HWND hwnd) {
    Window* w = Win(hwnd);
    return w && IsVisibleOnScreen(w) ? TRUE : FALSE;
}

// Looks at the window's own bit; a disabled parent does not count.
BOOL WinIsWindowEnabled(HWND hwnd) {
    Window* w = Win(hwnd);
    return w && !(w->style & WS_DISABLED) ? TRUE : FALSE;
}

BOOL WinEnableWindowUpdate(HWND hwnd, BOOL fEnable) {
    // Drawing is never deferred here, so this only shows or hides the
    // window's pixels as PM's visibility bit does.
    Window* w = Win(hwnd);
    if (!w) return FALSE;
    // Goes the full way of showing, with messages and repainting, whereas turning updates off just
    // clears the bit and leaves the drawn pixels as they are.
    if (fEnable && !(w->style & WS_VISIBLE)) return WinShowWindow(hwnd, TRUE);
    if (!fEnable) w->style &= ~WS_VISIBLE;
    return TRUE;
}

// The point is in hwnd's own coordinates. The search goes down through the topmost visible child
// under it, so a part of a child outside its parent is not found. Disabled windows are found like
// others.
HWND WinWindowFromPoint(HWND hwnd, PPOINTL pptl, BOOL fChildren) {
    Window* w = Win(hwnd);
    if (!w || !pptl) return NULLHANDLE;
    LONG x = pptl->x, y = pptl->y;
    if (hwnd != HWND_DESKTOP && (x < 0 || y < 0 || x >= w->cx || y >= w->cy)) return NULLHANDLE;
    for (;;) {
        HWND found = 0;
        for (HWND c : w->children) {
            Window* cw = Win(c);
            if (!cw || !(cw->style & WS_VISIBLE)) continue;
            if (x >= cw->x && y >= cw->y && x < cw->x + cw->cx && y < cw->y + cw->cy) {
                found = c;
                break;
            }
        }
        if (!found) return w->hwnd == HWND_DESKTOP && hwnd == HWND_DESKTOP ? HWND_DESKTOP : w->hwnd;
        Window* cw = Win(found);
        // The point moves into the child's coordinates before the next level: 50, 40 over a child
        // at 30, 10 becomes 20, 30.
        x -= cw->x;
        y -= cw->y;
        w = cw;
        if (!fChildren) return found;
    }
}

}  // extern "C"
