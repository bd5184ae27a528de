// WC_SCROLLBAR: a horizontal or vertical scroll bar with two arrows, a page
// area and a thumb. The bar never moves itself for line and page commands:
// it tells its owner (WM_VSCROLL / WM_HSCROLL, mp1 = id, mp2 = position and
// command) and the owner sets the new position with SBM_SETPOS. Holding an
// arrow or a page area repeats the command through a timer; dragging the
// thumb reports SB_SLIDERTRACK positions and SB_SLIDERPOSITION at release.
#include <algorithm>
#include <cstdlib>
#include <new>

#include "core.h"
#include "gpi.h"
#include "look.h"
#include "pm/pmdrag.h"
#include "pm/pmgpi.h"
#include "pm/pmwin.h"

namespace {

// The parts of a scroll bar a press can land on.
enum Part { kNone, kLineUp, kLineDown, kPageUp, kPageDown, kThumb };

struct ScrollBar {
    HWND hwnd = 0;
    bool fVert = false;
    SHORT sPos = 0, sFirst = 0, sLast = 0;
    USHORT cVisible = 0, cTotal = 0;  // thumb size as SBM_SETTHUMBSIZE gave it; 0 = default
    Part partTrack = kNone;  // the part held down with button 1
    bool fInside = false;  // the pointer is still over the held part
    POINTL ptlLast{};  // last pointer position while held
    LONG dThumbGrab = 0;  // pointer offset inside the thumb while dragging
    SHORT sTrackPos = 0;  // position the dragged thumb stands for
    bool fKeyScroll = false;  // a key sent a command; SB_ENDSCROLL follows on release
};

// Window words: the first slot is left to the application (QWL_USER),
// the control's own record sits behind it.
constexpr LONG kSlot = sizeof(void*);

// Timers belong to the bar's window; one thread, one anchor block.
constexpr HAB kHab = NULLHANDLE;

ScrollBar* Data(HWND hwnd) { return static_cast<ScrollBar*>(WinQueryWindowPtr(hwnd, kSlot)); }

// ---- Geometry --------------------------------------------------------
// All rectangles are window coordinates. For a vertical bar "up" is the top
// arrow (towards sFirst); for a horizontal bar it is the left arrow.

struct Layout {
    RECTL rclUp, rclDown, rclTrack, rclThumb;
    bool fThumb;  // a thumb is shown (the range is not empty and there is room)
};

LONG Extent(const ScrollBar* p, const RECTL& rcl) { return p->fVert ? rcl.yTop - rcl.yBottom : rcl.xRight - rcl.xLeft; }

bool RangeEmpty(const ScrollBar* p) { return p->sLast <= p->sFirst; }

Layout Measure(const ScrollBar* p) {
    Layout lo{};
    RECTL rcl;
    WinQueryWindowRect(p->hwnd, &rcl);
    LONG cxBar = rcl.xRight - rcl.xLeft, cyBar = rcl.yTop - rcl.yBottom;
    LONG len = p->fVert ? cyBar : cxBar;
    LONG thick = p->fVert ? cxBar : cyBar;
    LONG arrow = WinQuerySysValue(HWND_DESKTOP, p->fVert ? SV_CYVSCROLLARROW : SV_CXHSCROLLARROW);
    if (arrow <= 0) arrow = thick;
    arrow = std::min(arrow, len / 2);
    if (p->fVert) {
        lo.rclUp = {0, cyBar - arrow, cxBar, cyBar};
        lo.rclDown = {0, 0, cxBar, arrow};
        lo.rclTrack = {0, arrow, cxBar, cyBar - arrow};
    } else {
        lo.rclUp = {0, 0, arrow, cyBar};
        lo.rclDown = {cxBar - arrow, 0, cxBar, cyBar};
        lo.rclTrack = {arrow, 0, cxBar - arrow, cyBar};
    }
    LONG track = Extent(p, lo.rclTrack);
    LONG minThumb = WinQuerySysValue(HWND_DESKTOP, p->fVert ? SV_CYVSLIDER : SV_CXHSLIDER);
    if (minThumb <= 0) minThumb = std::max<LONG>(thick / 2, 6);
    LONG range = LONG(p->sLast) - LONG(p->sFirst);
    lo.fThumb = !RangeEmpty(p) && track >= minThumb && WinIsWindowEnabled(p->hwnd);
    if (!lo.fThumb) return lo;
    LONG thumb;
    if (p->cTotal > 0 && p->cVisible > 0)
        thumb = LONG((long long)track * std::min(p->cVisible, p->cTotal) / p->cTotal);
    else
        thumb = thick;
    thumb = std::clamp(thumb, minThumb, track);
    SHORT sShown = p->partTrack == kThumb ? p->sTrackPos : p->sPos;
    LONG off = LONG((long long)(track - thumb) * (LONG(sShown) - p->sFirst) / range);
    if (p->fVert) {
        LONG top = lo.rclTrack.yTop - off;
        lo.rclThumb = {0, top - thumb, cxBar, top};
    } else {
        LONG left = lo.rclTrack.xLeft + off;
        lo.rclThumb = {left, 0, left + thumb, cyBar};
    }
    return lo;
}

bool In(const RECTL& rcl, const POINTL& ptl) {
    return ptl.x >= rcl.xLeft && ptl.x < rcl.xRight && ptl.y >= rcl.yBottom && ptl.y < rcl.yTop;
}

Part PartAt(const ScrollBar* p, const Layout& lo, POINTL ptl) {
    if (In(lo.rclUp, ptl)) return kLineUp;
    if (In(lo.rclDown, ptl)) return kLineDown;
    if (!In(lo.rclTrack, ptl) || !lo.fThumb) return kNone;
    if (In(lo.rclThumb, ptl)) return kThumb;
    bool fBefore = p->fVert ? ptl.y >= lo.rclThumb.yTop : ptl.x < lo.rclThumb.xLeft;
    return fBefore ? kPageUp : kPageDown;
}

// The position a thumb whose leading edge stands at `lead` pixels into the
// track represents (rounded to the nearest step).
SHORT PosFromThumb(const ScrollBar* p, const Layout& lo, LONG lead) {
    LONG track = Extent(p, lo.rclTrack), thumb = Extent(p, lo.rclThumb);
    LONG room = track - thumb;
    if (room <= 0) return p->sFirst;
    lead = std::clamp<LONG>(lead, 0, room);
    LONG range = LONG(p->sLast) - p->sFirst;
    return SHORT(p->sFirst + (lead * range + room / 2) / room);
}

// ---- Looks -----------------------------------------------------------

void PaintBar(ScrollBar* p, HPS hps) {
    using namespace pm::look;
    Layout lo = Measure(p);
    bool fEnabled = WinIsWindowEnabled(p->hwnd) && !RangeEmpty(p);
    unsigned flDisabled = fEnabled ? 0 : kDisabled;
    ScrollTrack(hps, lo.rclTrack, 0);
    // A held page area is shown darker up to the thumb.
    if (lo.fThumb && p->fInside && (p->partTrack == kPageUp || p->partTrack == kPageDown)) {
        RECTL rcl = lo.rclTrack;
        bool fUp = p->partTrack == kPageUp;
        if (p->fVert)
            (fUp ? rcl.yBottom : rcl.yTop) = fUp ? lo.rclThumb.yTop : lo.rclThumb.yBottom;
        else
            (fUp ? rcl.xRight : rcl.xLeft) = fUp ? lo.rclThumb.xLeft : lo.rclThumb.xRight;
        ScrollTrack(hps, rcl, kHilite);
    }
    unsigned flUp = flDisabled | ((p->partTrack == kLineUp && p->fInside) ? kPressed : 0);
    unsigned flDown = flDisabled | ((p->partTrack == kLineDown && p->fInside) ? kPressed : 0);
    ScrollArrow(hps, lo.rclUp, p->fVert ? pm::look::Arrow::Up : pm::look::Arrow::Left, flUp);
    ScrollArrow(hps, lo.rclDown, p->fVert ? pm::look::Arrow::Down : pm::look::Arrow::Right, flDown);
    if (lo.fThumb) ScrollThumb(hps, lo.rclThumb, 0);
}

// ---- Behaviour -------------------------------------------------------

// Tells the owner; answers whether the bar still exists afterwards (an
// owner may destroy it in answer), so that callers touch nothing of a gone
// bar.
bool Notify(ScrollBar* p, USHORT cmd, SHORT sPos) {
    HWND hwnd = p->hwnd;
    HWND hwndOwner = WinQueryWindow(hwnd, QW_OWNER);
    if (!hwndOwner) return true;
    WinSendMsg(hwndOwner, p->fVert ? WM_VSCROLL : WM_HSCROLL, MPFROMSHORT(WinQueryWindowUShort(hwnd, QWS_ID)),
               MPFROM2SHORT(sPos, cmd));
    return WinIsWindow(kHab, hwnd) && Data(hwnd) == p;
}

USHORT CommandOf(Part part) {
    switch (part) {
        case kLineUp: return SB_LINEUP;
        case kLineDown: return SB_LINEDOWN;
        case kPageUp: return SB_PAGEUP;
        case kPageDown: return SB_PAGEDOWN;
        default: return 0;
    }
}

void Redraw(ScrollBar* p) { WinInvalidateRect(p->hwnd, nullptr, FALSE); }

// Sends the command of the held part once, while the pointer is over it.
// A held page area stops repeating when the thumb has reached the pointer.
bool RepeatHeld(ScrollBar* p) {
    Layout lo = Measure(p);
    Part now = PartAt(p, lo, p->ptlLast);
    p->fInside = now == p->partTrack;
    return !p->fInside || Notify(p, CommandOf(p->partTrack), p->sPos);
}

MRESULT OnCreate(HWND hwnd, MPARAM) {
    auto* p = new (std::nothrow) ScrollBar;
    if (!p) return MRFROMLONG(TRUE);  // refuse the creation
    p->hwnd = hwnd;
    p->fVert = (WinQueryWindowULong(hwnd, QWL_STYLE) & SBS_VERT) != 0;
    WinSetWindowPtr(hwnd, kSlot, p);
    return MRFROMLONG(FALSE);
}

void OnDestroy(HWND hwnd) {
    ScrollBar* p = Data(hwnd);
    if (!p) return;
    WinStopTimer(kHab, hwnd, TID_SCROLL);
    if (WinQueryCapture(HWND_DESKTOP) == hwnd) WinSetCapture(HWND_DESKTOP, NULLHANDLE);
    WinSetWindowPtr(hwnd, kSlot, nullptr);
    delete p;
}

void OnPaint(HWND hwnd) {
    HPS hps = WinBeginPaint(hwnd, NULLHANDLE, nullptr);
    if (ScrollBar* p = Data(hwnd)) PaintBar(p, hps);
    WinEndPaint(hps);
}

MRESULT OnButton1Down(ScrollBar* p, MPARAM mp1) {
    if (!WinIsWindowEnabled(p->hwnd) || RangeEmpty(p)) return MRFROMLONG(TRUE);
    POINTL ptl = {SHORT(SHORT1FROMMP(mp1)), SHORT(SHORT2FROMMP(mp1))};
    Layout lo = Measure(p);
    Part part = PartAt(p, lo, ptl);
    if (part == kNone) return MRFROMLONG(TRUE);
    p->partTrack = part;
    p->fInside = true;
    p->ptlLast = ptl;
    WinSetCapture(HWND_DESKTOP, p->hwnd);
    if (part == kThumb) {
        p->sTrackPos = p->sPos;
        p->dThumbGrab = p->fVert ? lo.rclThumb.yTop - ptl.y : ptl.x - lo.rclThumb.xLeft;
    } else {
        if (!Notify(p, CommandOf(part), p->sPos)) return MRFROMLONG(TRUE);
        LONG first = WinQuerySysValue(HWND_DESKTOP, SV_FIRSTSCROLLRATE);
        WinStartTimer(kHab, p->hwnd, TID_SCROLL, first > 0 ? ULONG(first) : 200);
    }
    Redraw(p);
    return MRFROMLONG(TRUE);
}

MRESULT OnMouseMove(ScrollBar* p, MPARAM mp1, HWND hwnd, ULONG msg, MPARAM mp2) {
    if (p->partTrack == kNone) return WinDefWindowProc(hwnd, msg, mp1, mp2);
    POINTL ptl = {SHORT(SHORT1FROMMP(mp1)), SHORT(SHORT2FROMMP(mp1))};
    p->ptlLast = ptl;
    if (p->partTrack == kThumb) {
        Layout lo = Measure(p);
        LONG lead = p->fVert ? lo.rclTrack.yTop - (ptl.y + p->dThumbGrab) : ptl.x - p->dThumbGrab - lo.rclTrack.xLeft;
        SHORT sNew = PosFromThumb(p, lo, lead);
        if (sNew != p->sTrackPos) {
            p->sTrackPos = sNew;
            if (Notify(p, SB_SLIDERTRACK, sNew)) Redraw(p);
        }
    } else {
        Layout lo = Measure(p);
        bool fInside = PartAt(p, lo, ptl) == p->partTrack;
        if (fInside != p->fInside) {
            p->fInside = fInside;
            Redraw(p);
        }
    }
    return MRFROMLONG(TRUE);
}

MRESULT OnButton1Up(ScrollBar* p) {
    if (p->partTrack == kNone) return MRFROMLONG(TRUE);
    Part part = p->partTrack;
    SHORT sTrack = p->sTrackPos;
    p->partTrack = kNone;
    p->fInside = false;
    WinStopTimer(kHab, p->hwnd, TID_SCROLL);
    if (WinQueryCapture(HWND_DESKTOP) == p->hwnd) WinSetCapture(HWND_DESKTOP, NULLHANDLE);
    if (part == kThumb && !Notify(p, SB_SLIDERPOSITION, sTrack)) return MRFROMLONG(TRUE);
    if (Notify(p, SB_ENDSCROLL, part == kThumb ? sTrack : p->sPos)) Redraw(p);
    return MRFROMLONG(TRUE);
}

MRESULT OnTimer(ScrollBar* p, MPARAM mp1, HWND hwnd, ULONG msg, MPARAM mp2) {
    if (SHORT1FROMMP(mp1) != TID_SCROLL) return WinDefWindowProc(hwnd, msg, mp1, mp2);
    if (p->partTrack == kNone || p->partTrack == kThumb) {
        WinStopTimer(kHab, hwnd, TID_SCROLL);
        return 0;
    }
    LONG rate = WinQuerySysValue(HWND_DESKTOP, SV_SCROLLRATE);
    WinStartTimer(kHab, hwnd, TID_SCROLL, rate > 0 ? ULONG(rate) : 50);
    bool fWasInside = p->fInside;
    if (RepeatHeld(p) && fWasInside != p->fInside) Redraw(p);
    return 0;
}

// Arrow and page keys scroll when the bar itself has the focus.
MRESULT OnChar(ScrollBar* p, HWND hwnd, MPARAM mp1, MPARAM mp2) {
    USHORT fs = SHORT1FROMMP(mp1);
    if (!(fs & KC_VIRTUALKEY) || RangeEmpty(p)) return WinDefWindowProc(hwnd, WM_CHAR, mp1, mp2);
    USHORT cmd = 0;
    switch (SHORT2FROMMP(mp2)) {
        case VK_UP: cmd = p->fVert ? SB_LINEUP : 0; break;
        case VK_DOWN: cmd = p->fVert ? SB_LINEDOWN : 0; break;
        case VK_LEFT: cmd = p->fVert ? 0 : SB_LINELEFT; break;
        case VK_RIGHT: cmd = p->fVert ? 0 : SB_LINERIGHT; break;
        case VK_PAGEUP: cmd = SB_PAGEUP; break;
        case VK_PAGEDOWN: cmd = SB_PAGEDOWN; break;
        default: break;
    }
    if (!cmd) return WinDefWindowProc(hwnd, WM_CHAR, mp1, mp2);
    bool fEnd = (fs & KC_KEYUP) && p->fKeyScroll;
    p->fKeyScroll = !(fs & KC_KEYUP);
    if (fs & KC_KEYUP) {
        if (fEnd) Notify(p, SB_ENDSCROLL, p->sPos);
    } else {
        Notify(p, cmd, p->sPos);
    }
    return MRFROMLONG(TRUE);
}

// The owner's settings: every change that moves the thumb repaints.
MRESULT OnSetScrollBar(ScrollBar* p, MPARAM mp1, MPARAM mp2) {
    SHORT sFirst = SHORT(SHORT1FROMMP(mp2)), sLast = SHORT(SHORT2FROMMP(mp2));
    if (sLast < sFirst) std::swap(sFirst, sLast);
    p->sFirst = sFirst;
    p->sLast = sLast;
    p->sPos = std::clamp<SHORT>(SHORT(SHORT1FROMMP(mp1)), sFirst, sLast);
    Redraw(p);
    return MRFROMLONG(TRUE);
}

MRESULT OnSetPos(ScrollBar* p, MPARAM mp1) {
    SHORT sNew = std::clamp<SHORT>(SHORT(SHORT1FROMMP(mp1)), p->sFirst, p->sLast);
    if (sNew != p->sPos) {
        p->sPos = sNew;
        Redraw(p);
    }
    return MRFROMLONG(TRUE);
}

MRESULT OnSetThumbSize(ScrollBar* p, MPARAM mp1) {
    p->cVisible = SHORT1FROMMP(mp1);
    p->cTotal = SHORT2FROMMP(mp1);
    Redraw(p);
    return MRFROMLONG(TRUE);
}

// A scroll bar that is part of another control (its parent is its owner,
// as an editing control's bars are) leaves drags to that control: a file
// dropped on the bars of a text is dropped on the text.
MRESULT ToParentControl(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    HWND hwndParent = WinQueryWindow(hwnd, QW_PARENT);
    if (hwndParent && hwndParent != HWND_DESKTOP && hwndParent == WinQueryWindow(hwnd, QW_OWNER))
        return WinSendMsg(hwndParent, msg, mp1, mp2);
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

MRESULT EXPENTRY ScrollBarProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_CREATE) return OnCreate(hwnd, mp1);
    if (msg == DM_DRAGOVER || msg == DM_DRAGLEAVE || msg == DM_DROP) return ToParentControl(hwnd, msg, mp1, mp2);
    ScrollBar* p = Data(hwnd);
    if (!p) return WinDefWindowProc(hwnd, msg, mp1, mp2);
    switch (msg) {
        case WM_DESTROY: OnDestroy(hwnd); return 0;
        case WM_PAINT: OnPaint(hwnd); return 0;
        case WM_BUTTON1DOWN:
        case WM_BUTTON1DBLCLK: return OnButton1Down(p, mp1);
        case WM_MOUSEMOVE: return OnMouseMove(p, mp1, hwnd, msg, mp2);
        case WM_BUTTON1UP: return OnButton1Up(p);
        case WM_TIMER: return OnTimer(p, mp1, hwnd, msg, mp2);
        case WM_CHAR: return OnChar(p, hwnd, mp1, mp2);
        case WM_ENABLE:
        case WM_SIZE:
        case WM_PRESPARAMCHANGED: Redraw(p); return WinDefWindowProc(hwnd, msg, mp1, mp2);
        case WM_QUERYDLGCODE: return MRFROMLONG(DLGC_SCROLLBAR);
        case SBM_SETSCROLLBAR: return OnSetScrollBar(p, mp1, mp2);
        case SBM_SETPOS: return OnSetPos(p, mp1);
        case SBM_QUERYPOS: return MRFROMSHORT(p->sPos);
        case SBM_QUERYRANGE: return MRFROM2SHORT(p->sFirst, p->sLast);
        case SBM_SETTHUMBSIZE: return OnSetThumbSize(p, mp1);
        default: return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

pm::core::ClassRegistrar registrar(WC_SCROLLBAR, ScrollBarProc, CS_SIZEREDRAW, 2 * sizeof(void*));

}  // namespace
