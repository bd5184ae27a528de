// The frame window (WC_FRAME): its controls (title bar, system menu,
// minimise/maximise buttons, menus, scroll bars, client) as child windows
// with the FID_* ids, the standard layout through WM_QUERYFRAMECTLCOUNT and
// WM_FORMATFRAME (sent to itself, so a subclass can change them), minimise,
// maximise and restore with the restore position in the QWS_*RESTORE words,
// moving and sizing with the mouse, the system commands, the accelerator
// table, keyboard entry into the menu bar, activation and focus, the task
// list, and WinCreateStdWindow. Messages meant for the application go on to
// the client.
//
// Sections: records - layout - minimise and maximise - tracking - keys and
// focus - window procedure - public calls.
#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "controls/frame.h"
#include "controls/menu.h"
#include "core.h"
#include "gpi.h"
#include "look.h"
#include "pm/pmwin.h"
#include "resources.h"

#ifndef TF_LEFT
#define TF_LEFT 0x0001
#define TF_TOP 0x0002
#define TF_RIGHT 0x0004
#define TF_BOTTOM 0x0008
#define TF_MOVE 0x000F
#endif

namespace {

// ==== records ==========================================================

struct Frame {
    ULONG fcf = 0;  // FCF_* it was created with
    HACCEL haccelOwn = NULLHANDLE;  // loaded through FCF_ACCELTABLE: destroyed with the frame
    HBITMAP hbmIcon = NULLHANDLE;  // FCF_ICON: shown while minimised
    HWND hwndMenuLast = NULLHANDLE;  // the menu loaded last: the menu window of the layout
    HWND hwndFocusSave = NULLHANDLE;  // the window inside that last had the focus
    bool fMin = false, fMax = false;
    bool fTitleMoves = true;  // the title bar moves the frame (see SetTitleMoves)
    bool fTask = false;
    std::string taskTitle;
    bool fInFormat = false;
    bool fHandingFocus = false;
    std::vector<ULONG> passing;  // messages on their way to the client now
    // Mouse tracking (move or size) while the button is down.
    ULONG flTrack = 0;
    POINTL ptTrackStart{};
    SWP swpTrackStart{};
    bool fKeyTrack = false;  // started from the system menu: the keys move too
    HWND hwndFocusBeforeTrack = NULLHANDLE;
    POINTL ptKeyOffset{};  // how far the keys have moved or sized so far
};

std::unordered_map<HWND, Frame>& Frames() {
    static std::unordered_map<HWND, Frame> m;
    return m;
}
const pm::core::LiveCount kFrames("frame-records", [] { return Frames().size(); });

Frame* Get(HWND hwnd) {
    auto it = Frames().find(hwnd);
    return it == Frames().end() ? nullptr : &it->second;
}

LONG Sys(LONG sv) { return WinQuerySysValue(HWND_DESKTOP, sv); }

bool IsChildOf(HWND hwnd, HWND hwndParent) {
    return hwnd && WinIsWindow(0, hwnd) && WinQueryWindow(hwnd, QW_PARENT) == hwndParent;
}

// The frame's menu window: the menu loaded last while it is still one of
// the frame's controls, else any child with the menu identity.
HWND MenuWindow(HWND hwnd) {
    Frame* f = Get(hwnd);
    if (f && IsChildOf(f->hwndMenuLast, hwnd) && WinQueryWindowUShort(f->hwndMenuLast, QWS_ID) == FID_MENU)
        return f->hwndMenuLast;
    return WinWindowFromID(hwnd, FID_MENU);
}

int BorderWidth(HWND hwnd) {
    ULONG fl = WinQueryWindowULong(hwnd, QWL_STYLE);
    Frame* f = Get(hwnd);
    ULONG fcf = f ? f->fcf : 0;
    if ((fcf & FCF_SIZEBORDER) || (fl & FS_SIZEBORDER)) return Sys(SV_CXSIZEBORDER);
    if ((fcf & FCF_DLGBORDER) || (fl & FS_DLGBORDER)) return Sys(SV_CXDLGFRAME);
    if ((fcf & FCF_BORDER) || (fl & FS_BORDER)) return Sys(SV_CXBORDER);
    return 0;
}

// ==== layout ===========================================================

struct Controls {
    HWND sys, title, minmax, menu, vscroll, hscroll, client;
    int Count() const {
        int n = 0;
        for (HWND h : {sys, title, minmax, menu, vscroll, hscroll, client})
            if (h) n++;
        return n;
    }
};

Controls FindControls(HWND hwnd) {
    Controls c{};
    c.sys = WinWindowFromID(hwnd, FID_SYSMENU);
    c.title = WinWindowFromID(hwnd, FID_TITLEBAR);
    c.minmax = WinWindowFromID(hwnd, FID_MINMAX);
    c.menu = MenuWindow(hwnd);
    c.vscroll = WinWindowFromID(hwnd, FID_VERTSCROLL);
    c.hscroll = WinWindowFromID(hwnd, FID_HORZSCROLL);
    c.client = WinWindowFromID(hwnd, FID_CLIENT);
    return c;
}

void Record(PSWP p, HWND hwnd, LONG x, LONG y, LONG cx, LONG cy, ULONG fl) {
    *p = SWP{};
    p->fl = fl;
    p->x = x;
    p->y = y;
    p->cx = std::max<LONG>(cx, 0);
    p->cy = std::max<LONG>(cy, 0);
    p->hwnd = hwnd;
    p->hwndInsertBehind = HWND_TOP;
}

// WM_FORMATFRAME: one record per frame control, in frame coordinates;
// the client rectangle into *prclClient when asked. Returns the count.
int FormatFrame(HWND hwnd, PSWP aswp, PRECTL prclClient) {
    if (!aswp) return 0;
    Frame* f = Get(hwnd);
    Controls c = FindControls(hwnd);
    RECTL rcl{};
    WinQueryWindowRect(hwnd, &rcl);
    int n = 0;
    if (f && f->fMin) {
        // A minimised frame shows its icon only; the controls keep their size.
        for (HWND h : {c.sys, c.title, c.minmax, c.menu, c.vscroll, c.hscroll, c.client}) {
            if (!h) continue;
            aswp[n] = SWP{};
            aswp[n].fl = SWP_HIDE;
            aswp[n].hwnd = h;
            aswp[n].hwndInsertBehind = HWND_TOP;
            n++;
        }
        if (prclClient) *prclClient = RECTL{0, 0, 0, 0};
        return n;
    }
    const ULONG fl = SWP_SIZE | SWP_MOVE | SWP_SHOW;
    int b = BorderWidth(hwnd);
    LONG x0 = b, x1 = rcl.xRight - b, y0 = b, yTop = rcl.yTop - b;
    LONG cyTitle = (c.sys || c.title || c.minmax) ? Sys(SV_CYTITLEBAR) : 0;
    LONG xTitle0 = x0, xTitle1 = x1;
    if (c.sys) {
        Record(&aswp[n++], c.sys, x0, yTop - cyTitle, cyTitle, cyTitle, fl);
        xTitle0 += cyTitle;
    }
    if (c.minmax) {
        LONG cButtons = LONG(SHORT1FROMMR(WinSendMsg(c.minmax, MM_QUERYITEMCOUNT, MPVOID, MPVOID)));
        LONG cx = cButtons * Sys(SV_CXMINMAXBUTTON);
        Record(&aswp[n++], c.minmax, x1 - cx, yTop - cyTitle, cx, cyTitle, fl);
        xTitle1 -= cx;
    }
    if (c.title) Record(&aswp[n++], c.title, xTitle0, yTop - cyTitle, xTitle1 - xTitle0, cyTitle, fl);
    LONG yMenuBottom = yTop - cyTitle;
    if (c.menu) {
        SWP swp{};
        Record(&swp, c.menu, x0, 0, x1 - x0, Sys(SV_CYMENU), fl);
        WinSendMsg(c.menu, WM_ADJUSTWINDOWPOS, MPFROMP(&swp), MPVOID);
        yMenuBottom -= swp.cy;
        Record(&aswp[n++], c.menu, x0, yMenuBottom, x1 - x0, swp.cy, fl);
    }
    LONG cxV = c.vscroll ? Sys(SV_CXVSCROLL) : 0;
    LONG cyH = c.hscroll ? Sys(SV_CYHSCROLL) : 0;
    if (c.vscroll) Record(&aswp[n++], c.vscroll, x1 - cxV, y0 + cyH, cxV, yMenuBottom - y0 - cyH, fl);
    if (c.hscroll) Record(&aswp[n++], c.hscroll, x0, y0, x1 - x0 - cxV, cyH, fl);
    RECTL rc{x0, y0 + cyH, x1 - cxV, yMenuBottom};
    if (c.client) Record(&aswp[n++], c.client, rc.xLeft, rc.yBottom, rc.xRight - rc.xLeft, rc.yTop - rc.yBottom, fl);
    if (prclClient) *prclClient = rc;
    return n;
}

// Lays the frame out: asks itself (through any subclass) how many records
// to make room for and to fill them, then applies them.
void UpdateLayout(HWND hwnd) {
    Frame* f = Get(hwnd);
    if (!f || f->fInFormat) return;
    f->fInFormat = true;
    int cCtl = SHORT1FROMMR(WinSendMsg(hwnd, WM_QUERYFRAMECTLCOUNT, MPVOID, MPVOID));
    // Room for what the count promises and for every control present, so a
    // subclass that fills one record more than it counted stays inside.
    size_t room = size_t(std::max(cCtl, FindControls(hwnd).Count())) + 2;
    std::vector<SWP> aswp(room);
    RECTL rclClient{};
    int n = SHORT1FROMMR(WinSendMsg(hwnd, WM_FORMATFRAME, MPFROMP(aswp.data()), MPFROMP(&rclClient)));
    n = std::clamp(n, 0, int(room));
    std::vector<SWP> apply;
    for (int i = 0; i < n; i++) {
        SWP s = aswp[size_t(i)];
        if (!s.hwnd || !WinIsWindow(0, s.hwnd)) continue;
        // Placing a window behind itself means: leave it where it is.
        if (s.hwndInsertBehind == s.hwnd) s.fl &= ~ULONG(SWP_ZORDER);
        apply.push_back(s);
    }
    if (!apply.empty()) WinSetMultWindowPos(0, apply.data(), ULONG(apply.size()));
    if ((f = Get(hwnd))) f->fInFormat = false;
}

// ==== minimise and maximise ============================================

void SaveRestore(HWND hwnd, LONG x, LONG y, LONG cx, LONG cy) {
    WinSetWindowUShort(hwnd, QWS_XRESTORE, USHORT(SHORT(x)));
    WinSetWindowUShort(hwnd, QWS_YRESTORE, USHORT(SHORT(y)));
    WinSetWindowUShort(hwnd, QWS_CXRESTORE, USHORT(cx));
    WinSetWindowUShort(hwnd, QWS_CYRESTORE, USHORT(cy));
}

// Places for icons along the bottom of the screen: the frame minimised
// there, or 0 for a free place.
std::vector<HWND>& IconSlots() {
    static std::vector<HWND> v;
    return v;
}

void FreeIconSlot(HWND hwnd) {
    for (HWND& h : IconSlots())
        if (h == hwnd) h = NULLHANDLE;
}

int TakeIconSlot(HWND hwnd) {
    auto& v = IconSlots();
    for (size_t i = 0; i < v.size(); i++)
        if (v[i] == NULLHANDLE || v[i] == hwnd || !WinIsWindow(0, v[i])) {
            v[i] = hwnd;
            return int(i);
        }
    v.push_back(hwnd);
    return int(v.size() - 1);
}

// WM_ADJUSTWINDOWPOS of a frame: turns SWP_MINIMIZE, SWP_MAXIMIZE and
// SWP_RESTORE into the position of the new state. The client hears
// WM_MINMAXFRAME (through the frame, so a subclass sees it too) before
// the state changes. A position given together with SWP_MINIMIZE or
// SWP_MAXIMIZE (SWP_MOVE, SWP_SIZE) becomes the restore position.
void AdjustMinMax(HWND hwnd, PSWP pswp) {
    Frame* f = Get(hwnd);
    if (!f || !pswp) return;
    ULONG fl = pswp->fl;
    if (!(fl & (SWP_MINIMIZE | SWP_MAXIMIZE | SWP_RESTORE))) {
        if (f->fMin || f->fMax) return;
        return;
    }
    bool fToMin = (fl & SWP_MINIMIZE) != 0, fToMax = !fToMin && (fl & SWP_MAXIMIZE);
    bool fToNormal = !fToMin && !fToMax;
    if (fToMin == f->fMin && fToMax == f->fMax) {
        pswp->fl &= ~ULONG(SWP_MINIMIZE | SWP_MAXIMIZE | SWP_RESTORE);
        if (!fToNormal) pswp->fl &= ~ULONG(SWP_MOVE | SWP_SIZE);
        return;
    }
    SWP cur{};
    WinQueryWindowPos(hwnd, &cur);
    if (!f->fMin && !f->fMax) {
        LONG x = (fl & SWP_MOVE) ? pswp->x : cur.x, y = (fl & SWP_MOVE) ? pswp->y : cur.y;
        LONG cx = (fl & SWP_SIZE) ? pswp->cx : cur.cx, cy = (fl & SWP_SIZE) ? pswp->cy : cur.cy;
        SaveRestore(hwnd, x, y, cx, cy);
    } else if (!fToNormal && (fl & (SWP_MOVE | SWP_SIZE)) == (SWP_MOVE | SWP_SIZE)) {
        SaveRestore(hwnd, pswp->x, pswp->y, pswp->cx, pswp->cy);
    }
    SWP swpNew = *pswp;
    swpNew.hwnd = hwnd;
    swpNew.fl |= SWP_MOVE | SWP_SIZE;
    if (fToMin) {
        LONG cxIcon = Sys(SV_CXICON) + 8, cyIcon = Sys(SV_CYICON) + 8;
        int perRow = std::max<LONG>(1, (Sys(SV_CXSCREEN) - 8) / (cxIcon + 8));
        int slot = TakeIconSlot(hwnd);
        swpNew.y = 8 + (slot / perRow) * (cyIcon + 8);
        slot %= perRow;
        swpNew.x = 8 + slot * (cxIcon + 8);
        swpNew.cx = cxIcon;
        swpNew.cy = cyIcon;
        WinSetWindowUShort(hwnd, QWS_XMINIMIZE, USHORT(swpNew.x));
        WinSetWindowUShort(hwnd, QWS_YMINIMIZE, USHORT(swpNew.y));
    } else if (fToMax) {
        LONG b = BorderWidth(hwnd);
        swpNew.x = -b;
        swpNew.y = -b;
        swpNew.cx = Sys(SV_CXSCREEN) + 2 * b;
        swpNew.cy = Sys(SV_CYSCREEN) + 2 * b;
    } else {
        swpNew.x = SHORT(WinQueryWindowUShort(hwnd, QWS_XRESTORE));
        swpNew.y = SHORT(WinQueryWindowUShort(hwnd, QWS_YRESTORE));
        swpNew.cx = WinQueryWindowUShort(hwnd, QWS_CXRESTORE);
        swpNew.cy = WinQueryWindowUShort(hwnd, QWS_CYRESTORE);
    }
    swpNew.fl &= ~ULONG(SWP_MINIMIZE | SWP_MAXIMIZE | SWP_RESTORE);
    swpNew.fl |= fToMin ? SWP_MINIMIZE : fToMax ? SWP_MAXIMIZE : SWP_RESTORE;
    WinSendMsg(hwnd, WM_MINMAXFRAME, MPFROMP(&swpNew), MPVOID);
    if (!(f = Get(hwnd))) return;
    if (!fToMin) FreeIconSlot(hwnd);
    f->fMin = fToMin;
    f->fMax = fToMax;
    WinSetWindowBits(hwnd, QWL_STYLE, (fToMin ? WS_MINIMIZED : 0) | (fToMax ? WS_MAXIMIZED : 0),
                     WS_MINIMIZED | WS_MAXIMIZED);
    pm::menu::SetFrameState(hwnd, fToMin, fToMax);
    pswp->x = swpNew.x;
    pswp->y = swpNew.y;
    pswp->cx = swpNew.cx;
    pswp->cy = swpNew.cy;
    pswp->fl = swpNew.fl;
}

// ==== tracking =========================================================

POINTL PointerOnScreen(HWND hwnd, MPARAM mp1) {
    POINTL pt{SHORT(SHORT1FROMMP(mp1)), SHORT(SHORT2FROMMP(mp1))};
    WinMapWindowPoints(hwnd, HWND_DESKTOP, &pt, 1);
    return pt;
}

void StartTracking(HWND hwnd, ULONG flTrack) {
    Frame* f = Get(hwnd);
    if (!f || !flTrack) return;
    if (f->fMax) return;
    if (f->fMin) flTrack = TF_MOVE;
    f->flTrack = flTrack;
    WinQueryPointerPos(HWND_DESKTOP, &f->ptTrackStart);
    WinQueryWindowPos(hwnd, &f->swpTrackStart);
    WinSetCapture(HWND_DESKTOP, hwnd);
}

void Track(HWND hwnd, POINTL pt) {
    Frame* f = Get(hwnd);
    if (!f || !f->flTrack) return;
    LONG dx = pt.x - f->ptTrackStart.x, dy = pt.y - f->ptTrackStart.y;
    SWP s = f->swpTrackStart;
    LONG x = s.x, y = s.y, cx = s.cx, cy = s.cy;
    if (f->flTrack == TF_MOVE) {
        x += dx;
        y += dy;
        WinSetWindowPos(hwnd, NULLHANDLE, x, y, 0, 0, SWP_MOVE);
        return;
    }
    LONG cxMin = 3 * Sys(SV_CYTITLEBAR) + 2 * BorderWidth(hwnd);
    LONG cyMin = Sys(SV_CYTITLEBAR) + 2 * BorderWidth(hwnd);
    if (f->flTrack & TF_LEFT) {
        LONG d = std::min(dx, cx - cxMin);
        x += d;
        cx -= d;
    }
    if (f->flTrack & TF_RIGHT) cx = std::max(cxMin, cx + dx);
    if (f->flTrack & TF_BOTTOM) {
        LONG d = std::min(dy, cy - cyMin);
        y += d;
        cy -= d;
    }
    if (f->flTrack & TF_TOP) cy = std::max(cyMin, cy + dy);
    WinSetWindowPos(hwnd, NULLHANDLE, x, y, cx, cy, SWP_MOVE | SWP_SIZE);
}

void EndTracking(HWND hwnd) {
    Frame* f = Get(hwnd);
    if (!f || !f->flTrack) return;
    f->flTrack = 0;
    bool fKeys = f->fKeyTrack;
    HWND hwndFocus = f->hwndFocusBeforeTrack;
    f->fKeyTrack = false;
    f->hwndFocusBeforeTrack = NULLHANDLE;
    if (WinQueryCapture(HWND_DESKTOP) == hwnd) WinSetCapture(HWND_DESKTOP, NULLHANDLE);
    if (fKeys && hwndFocus && WinIsWindow(0, hwndFocus) && WinQueryFocus(HWND_DESKTOP) == hwnd)
        WinSetFocus(HWND_DESKTOP, hwndFocus);
}

// Moving or sizing chosen from the system menu: the arrow keys move the
// frame (or its right and lower edges) by 8 pixels, Enter keeps the new
// place, Escape goes back to the old one; the mouse works as well.
void StartKeyTracking(HWND hwnd, ULONG flTrack) {
    StartTracking(hwnd, flTrack);
    Frame* f = Get(hwnd);
    if (!f || !f->flTrack) return;
    f->fKeyTrack = true;
    f->ptKeyOffset = POINTL{0, 0};
    f->hwndFocusBeforeTrack = WinQueryFocus(HWND_DESKTOP);
    f->fHandingFocus = true;  // the frame keeps the focus itself while the keys track
    WinSetFocus(HWND_DESKTOP, hwnd);
    if ((f = Get(hwnd))) f->fHandingFocus = false;
}

bool TrackKey(HWND hwnd, USHORT fs, USHORT vk) {
    Frame* f = Get(hwnd);
    if (!f || !f->flTrack || !f->fKeyTrack || !(fs & KC_VIRTUALKEY)) return false;
    if (fs & KC_KEYUP) return true;
    const LONG step = 8;
    switch (vk) {
        case VK_LEFT: f->ptKeyOffset.x -= step; break;
        case VK_RIGHT: f->ptKeyOffset.x += step; break;
        case VK_UP: f->ptKeyOffset.y += step; break;
        case VK_DOWN: f->ptKeyOffset.y -= step; break;
        case VK_ENTER:
        case VK_NEWLINE: EndTracking(hwnd); return true;
        case VK_ESC: {
            SWP s = f->swpTrackStart;
            EndTracking(hwnd);
            WinSetWindowPos(hwnd, NULLHANDLE, s.x, s.y, s.cx, s.cy, SWP_MOVE | SWP_SIZE);
            return true;
        }
        default: return true;
    }
    Track(hwnd, POINTL{f->ptTrackStart.x + f->ptKeyOffset.x, f->ptTrackStart.y + f->ptKeyOffset.y});
    return true;
}

// Which edges of the sizing border the point (frame coordinates) is on.
ULONG BorderHit(HWND hwnd, POINTL pt) {
    Frame* f = Get(hwnd);
    if (!f || f->fMin || f->fMax || !(f->fcf & FCF_SIZEBORDER)) return 0;
    RECTL r{};
    WinQueryWindowRect(hwnd, &r);
    LONG b = BorderWidth(hwnd), corner = Sys(SV_CYTITLEBAR);
    ULONG fl = 0;
    bool fLeft = pt.x < b, fRight = pt.x >= r.xRight - b, fBottom = pt.y < b, fTop = pt.y >= r.yTop - b;
    if (!(fLeft || fRight || fBottom || fTop)) return 0;
    if (fLeft) fl |= TF_LEFT;
    if (fRight) fl |= TF_RIGHT;
    if (fBottom) fl |= TF_BOTTOM;
    if (fTop) fl |= TF_TOP;
    // Near a corner the border sizes both ways.
    if ((fBottom || fTop) && pt.x < corner) fl |= TF_LEFT;
    if ((fBottom || fTop) && pt.x >= r.xRight - corner) fl |= TF_RIGHT;
    if ((fLeft || fRight) && pt.y < corner) fl |= TF_BOTTOM;
    if ((fLeft || fRight) && pt.y >= r.yTop - corner) fl |= TF_TOP;
    return fl;
}

// The system pointer for sizing along the edges in fl (TF_*), 0 for none.
LONG SizingPointer(ULONG fl) {
    bool fHorz = fl & (TF_LEFT | TF_RIGHT), fVert = fl & (TF_TOP | TF_BOTTOM);
    if (fHorz && fVert) return ((fl & TF_LEFT) != 0) == ((fl & TF_TOP) != 0) ? SPTR_SIZENWSE : SPTR_SIZENESW;
    if (fHorz) return SPTR_SIZEWE;
    if (fVert) return SPTR_SIZENS;
    return 0;
}

}  // namespace

namespace pm::core {
// Offered by the window core when it can pass hit areas to the host; the
// frame works without it (then the host cannot move or size the window
// itself, while our own tracking still can).
void SetHitAreas(HWND hwndTopLevel, const RECTL& rclTitle, int cxBorder) __attribute__((weak));
}  // namespace pm::core

namespace {

// Tells the host where the title bar and the sizing border are (frame
// coordinates), so the window manager can move and size a real window.
void UpdateHitAreas(HWND hwnd) {
    if (!pm::core::SetHitAreas || WinQueryWindow(hwnd, QW_PARENT) != HWND_DESKTOP) return;
    Frame* f = Get(hwnd);
    if (!f) return;
    RECTL rclTitle{0, 0, 0, 0};
    HWND hwndTitle = WinWindowFromID(hwnd, FID_TITLEBAR);
    if (hwndTitle && f->fTitleMoves && !f->fMin && !f->fMax && WinIsWindowVisible(hwndTitle)) {
        SWP swp{};
        WinQueryWindowPos(hwndTitle, &swp);
        rclTitle = RECTL{swp.x, swp.y, swp.x + swp.cx, swp.y + swp.cy};
    }
    int border = (!f->fMin && !f->fMax && (f->fcf & FCF_SIZEBORDER)) ? BorderWidth(hwnd) : 0;
    pm::core::SetHitAreas(hwnd, rclTitle, border);
}

// ==== keys and focus ===================================================

// The frame's text menu bar: among its menu-identity controls, the one
// with text items (a bitmap toolbar does not take the keyboard).
HWND TextMenuBar(HWND hwnd) {
    HWND hwndLast = MenuWindow(hwnd);
    if (hwndLast && pm::menu::HasTextItems(hwndLast)) return hwndLast;
    HWND found = NULLHANDLE;
    HENUM henum = WinBeginEnumWindows(hwnd);
    for (HWND h; (h = WinGetNextWindow(henum)) != NULLHANDLE;) {
        if (WinQueryWindowUShort(h, QWS_ID) == FID_MENU && pm::menu::HasTextItems(h)) {
            found = h;
            break;
        }
    }
    WinEndEnumWindows(henum);
    return found;
}

// WM_CHAR that no window below took: F10 and a lone Alt enter the menu
// bar, Alt with a letter opens the submenu of that mnemonic, Alt+Space
// the system menu.
MRESULT FrameChar(HWND hwnd, MPARAM mp1, MPARAM mp2) {
    USHORT fs = SHORT1FROMMP(mp1);
    USHORT ch = SHORT1FROMMP(mp2), vk = SHORT2FROMMP(mp2);
    if (pm::menu::InMenuMode()) return MRFROMLONG(FALSE);
    if (TrackKey(hwnd, fs, vk)) return MRFROMLONG(TRUE);
    bool fVk = (fs & KC_VIRTUALKEY) != 0;
    bool fMods = (fs & (KC_ALT | KC_CTRL | KC_SHIFT)) != 0;
    if (fVk && (fs & KC_KEYUP) && (fs & KC_LONEKEY) && vk == VK_ALT) {
        HWND hwndBar = TextMenuBar(hwnd);
        if (!hwndBar) return MRFROMLONG(FALSE);
        WinSendMsg(hwndBar, MM_STARTMENUMODE, MPFROM2SHORT(FALSE, FALSE), MPVOID);
        return MRFROMLONG(TRUE);
    }
    if (fs & KC_KEYUP) return MRFROMLONG(FALSE);
    if (fVk && vk == VK_F10 && !fMods) {
        HWND hwndBar = TextMenuBar(hwnd);
        if (!hwndBar) return MRFROMLONG(FALSE);
        WinSendMsg(hwndBar, MM_STARTMENUMODE, MPFROM2SHORT(FALSE, FALSE), MPVOID);
        return MRFROMLONG(TRUE);
    }
    if ((fs & KC_ALT) && !(fs & KC_CTRL)) {
        if ((fVk && vk == VK_SPACE) || ch == ' ') return MRFROMLONG(pm::menu::OpenSysMenu(hwnd));
        if (ch) {
            HWND hwndBar = TextMenuBar(hwnd);
            if (hwndBar && WinSendMsg(hwndBar, WM_MATCHMNEMONIC, MPFROMSHORT(ch), MPVOID)) {
                WinSendMsg(hwndBar, MM_STARTMENUMODE, MPFROM2SHORT(FALSE, FALSE), MPVOID);
                // The key itself picks the item, as inside menu mode.
                WinSendMsg(hwndBar, WM_CHAR, MPFROMSH2CH(KC_CHAR, 1, 0), MPFROM2SHORT(ch, 0));
                return MRFROMLONG(TRUE);
            }
        }
    }
    return MRFROMLONG(FALSE);
}

MRESULT TranslateAccel(HWND hwnd, PQMSG pqmsg) {
    if (!pqmsg || pqmsg->msg != WM_CHAR) return MRFROMLONG(FALSE);
    HACCEL haccel = WinQueryAccelTable(0, hwnd);
    if (haccel && WinTranslateAccel(0, hwnd, haccel, pqmsg)) return MRFROMLONG(TRUE);
    // The system's own accelerator: Alt+F4 closes the frame.
    USHORT fs = SHORT1FROMMP(pqmsg->mp1), vk = SHORT2FROMMP(pqmsg->mp2);
    if ((fs & KC_VIRTUALKEY) && !(fs & KC_KEYUP) && vk == VK_F4 && (fs & (KC_ALT | KC_CTRL | KC_SHIFT)) == KC_ALT &&
        (Get(hwnd) && (Get(hwnd)->fcf & FCF_SYSMENU))) {
        pqmsg->hwnd = hwnd;
        pqmsg->msg = WM_SYSCOMMAND;
        pqmsg->mp1 = MPFROMSHORT(SC_CLOSE);
        pqmsg->mp2 = MPFROM2SHORT(CMDSRC_ACCELERATOR, FALSE);
        return MRFROMLONG(TRUE);
    }
    return MRFROMLONG(FALSE);
}

bool FocusInside(HWND hwnd, HWND hwndFocus) { return hwndFocus && hwndFocus != hwnd && WinIsChild(hwndFocus, hwnd); }

// The frame got the focus: hand it on to the window inside that had it
// last, or else to the client.
void HandFocusOn(HWND hwnd) {
    Frame* f = Get(hwnd);
    if (!f || f->fHandingFocus) return;
    HWND target = NULLHANDLE;
    if (f->hwndFocusSave && WinIsWindow(0, f->hwndFocusSave) && WinIsChild(f->hwndFocusSave, hwnd))
        target = f->hwndFocusSave;
    if (!target) target = WinWindowFromID(hwnd, FID_CLIENT);
    if (!target || !WinIsWindowEnabled(target)) return;
    f->fHandingFocus = true;
    WinSetFocus(HWND_DESKTOP, target);
    if ((f = Get(hwnd))) f->fHandingFocus = false;
}

void Activate(HWND hwnd, bool fActive) {
    Frame* f = Get(hwnd);
    if (!f) return;
    HWND hwndTitle = WinWindowFromID(hwnd, FID_TITLEBAR);
    if (hwndTitle) WinSendMsg(hwndTitle, TBM_SETHILITE, MPFROMSHORT(fActive), MPVOID);
    WinInvalidateRect(hwnd, nullptr, FALSE);  // the border shows the state too
    HWND hwndFocus = WinQueryFocus(HWND_DESKTOP);
    if (fActive) {
        if (!FocusInside(hwnd, hwndFocus) && hwndFocus != hwnd && !pm::menu::InMenuMode())
            WinSetFocus(HWND_DESKTOP, hwnd);
        else if (hwndFocus == hwnd)
            HandFocusOn(hwnd);
    } else if (FocusInside(hwnd, hwndFocus)) {
        f->hwndFocusSave = hwndFocus;
    }
}

// ==== painting =========================================================

void PaintFrame(HWND hwnd) {
    RECTL rclUpd{};
    HPS hps = WinBeginPaint(hwnd, NULLHANDLE, &rclUpd);
    if (!hps) return;
    RECTL r{};
    WinQueryWindowRect(hwnd, &r);
    Frame* f = Get(hwnd);
    uint32_t face = pm::gpi::ColorToRgb(SYSCLR_DIALOGBACKGROUND);
    pm::gpi::FillRgb(hps, r, face);
    if (f && f->fMin) {
        LONG cxI = Sys(SV_CXICON), cyI = Sys(SV_CYICON);
        LONG x = (r.xRight - cxI) / 2, y = (r.yTop - cyI) / 2;
        if (!f->hbmIcon || !pm::gpi::DrawImage(hps, f->hbmIcon, x, y, cxI, cyI)) {
            // No icon: a small picture of a window.
            pm::gpi::FillRgb(hps, RECTL{x, y, x + cxI, y + cyI}, pm::gpi::ColorToRgb(CLR_WHITE));
            pm::gpi::FillRgb(hps, RECTL{x, y + cyI - 6, x + cxI, y + cyI}, pm::gpi::ColorToRgb(SYSCLR_ACTIVETITLE));
        }
    } else if (f) {
        int b = BorderWidth(hwnd);
        HWND hwndTitle = WinWindowFromID(hwnd, FID_TITLEBAR);
        bool fActive = hwndTitle ? WinSendMsg(hwndTitle, TBM_QUERYHILITE, MPVOID, MPVOID) != 0
                                 : WinQueryActiveWindow(HWND_DESKTOP) == hwnd;
        unsigned fl = fActive ? pm::look::kActive : 0;
        ULONG flStyle = WinQueryWindowULong(hwnd, QWL_STYLE);
        if ((f->fcf & FCF_SIZEBORDER) || (flStyle & FS_SIZEBORDER))
            pm::look::SizingBorder(hps, r, b, b, fl);
        else if ((f->fcf & FCF_DLGBORDER) || (flStyle & FS_DLGBORDER))
            pm::look::DialogBorder(hps, r, b, b, fl);
        else if (b > 0)
            pm::look::ThinBorder(hps, r);
    }
    WinEndPaint(hps);
}

// ==== window procedure =================================================

void CreateControls(HWND hwnd, const FRAMECDATA* pfcd) {
    Frame& f = Frames()[hwnd];
    if (!pfcd) return;
    f.fcf = pfcd->flCreateFlags;
    if (f.fcf & FCF_SYSMENU) pm::menu::CreateSysMenu(hwnd);
    if (f.fcf & FCF_TITLEBAR)
        WinCreateWindow(hwnd, WC_TITLEBAR, "", WS_VISIBLE, 0, 0, 0, 0, hwnd, HWND_TOP, FID_TITLEBAR, nullptr, nullptr);
    if (f.fcf & (FCF_MINBUTTON | FCF_MAXBUTTON))
        pm::menu::CreateMinMax(hwnd, (f.fcf & FCF_MINBUTTON) != 0, (f.fcf & FCF_MAXBUTTON) != 0);
    if (f.fcf & FCF_VERTSCROLL)
        WinCreateWindow(hwnd, WC_SCROLLBAR, "", WS_VISIBLE | SBS_VERT, 0, 0, 0, 0, hwnd, HWND_TOP, FID_VERTSCROLL,
                        nullptr, nullptr);
    if (f.fcf & FCF_HORZSCROLL)
        WinCreateWindow(hwnd, WC_SCROLLBAR, "", WS_VISIBLE | SBS_HORZ, 0, 0, 0, 0, hwnd, HWND_TOP, FID_HORZSCROLL,
                        nullptr, nullptr);
    HMODULE hmod = pfcd->hmodResources;
    ULONG id = pfcd->idResources;
    if (f.fcf & FCF_ACCELTABLE) {
        HACCEL h = WinLoadAccelTable(0, hmod, id);
        if (h) {
            Frames()[hwnd].haccelOwn = h;
            WinSetAccelTable(0, h, hwnd);
        }
    }
    if (f.fcf & FCF_ICON) {
        pm::res::Image img;
        if (pm::res::LoadImage(hmod, pm::res::kIcon, id, &img) || pm::res::LoadImage(hmod, pm::res::kPointer, id, &img))
            Frames()[hwnd].hbmIcon = pm::gpi::CreateBitmapFromImage(img.cx, img.cy, img.argb);
    }
    if (f.fcf & FCF_TASKLIST) Frames()[hwnd].fTask = true;
    pm::menu::SetFrameState(hwnd, false, false);
}

void DestroyFrame(HWND hwnd) {
    auto it = Frames().find(hwnd);
    if (it == Frames().end()) return;
    Frame f = it->second;
    Frames().erase(it);
    FreeIconSlot(hwnd);
    if (WinQueryAccelTable(0, hwnd)) WinSetAccelTable(0, NULLHANDLE, hwnd);
    if (f.haccelOwn) WinDestroyAccelTable(f.haccelOwn);
    if (f.hbmIcon) GpiDeleteBitmap(f.hbmIcon);
    if (WinQueryCapture(HWND_DESKTOP) == hwnd) WinSetCapture(HWND_DESKTOP, NULLHANDLE);
}

void SyncTitle(HWND hwnd) {
    HWND hwndTitle = WinWindowFromID(hwnd, FID_TITLEBAR);
    Frame* f = Get(hwnd);
    if (!hwndTitle && f) {
        // A title bar parked elsewhere still belongs to this frame.
        return;
    }
    if (hwndTitle) WinSetWindowText(hwndTitle, pm::core::WindowTextOf(hwnd).c_str());
}

bool PassesToClient(ULONG msg) {
    switch (msg) {
        case WM_COMMAND:
        case WM_CONTROL:
        case WM_INITMENU:
        case WM_MENUSELECT:
        case WM_MENUEND:
        case WM_HELP:
        case WM_DRAWITEM:
        case WM_MEASUREITEM:
        case WM_VSCROLL:
        case WM_HSCROLL:
        case WM_CONTROLPOINTER: return true;
        default: return msg >= WM_USER;
    }
}

// Passes a message on to the client. One that comes back from the client
// while it is on its way there (a client's default processing sends
// WM_HELP up to its owner) ends here, so nothing goes round in circles.
MRESULT ToClient(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    HWND hwndClient = WinWindowFromID(hwnd, FID_CLIENT);
    Frame* f = Get(hwnd);
    if (!hwndClient || !f) return WinDefWindowProc(hwnd, msg, mp1, mp2);
    if (std::find(f->passing.begin(), f->passing.end(), msg) != f->passing.end()) return MRFROMLONG(0);
    f->passing.push_back(msg);
    MRESULT mr = WinSendMsg(hwndClient, msg, mp1, mp2);
    if ((f = Get(hwnd))) {
        auto it = std::find(f->passing.begin(), f->passing.end(), msg);
        if (it != f->passing.end()) f->passing.erase(it);
    }
    return mr;
}

MRESULT SysCommand(HWND hwnd, USHORT cmd) {
    Frame* f = Get(hwnd);
    switch (cmd) {
        case SC_CLOSE: WinSendMsg(hwnd, WM_CLOSE, MPVOID, MPVOID); break;
        case SC_MINIMIZE: WinSetWindowPos(hwnd, NULLHANDLE, 0, 0, 0, 0, SWP_MINIMIZE); break;
        case SC_MAXIMIZE: WinSetWindowPos(hwnd, NULLHANDLE, 0, 0, 0, 0, SWP_MAXIMIZE); break;
        case SC_RESTORE: WinSetWindowPos(hwnd, NULLHANDLE, 0, 0, 0, 0, SWP_RESTORE); break;
        case SC_MOVE: StartKeyTracking(hwnd, TF_MOVE); break;
        case SC_SIZE:
            if (f && (f->fcf & FCF_SIZEBORDER)) StartKeyTracking(hwnd, TF_RIGHT | TF_BOTTOM);
            break;
        case SC_SYSMENU: pm::menu::OpenSysMenu(hwnd); break;
        default: break;
    }
    return MRFROMLONG(0);
}

// Shown at last: lay out again, since what the layout depends on (a
// subclass's own records, menus loaded while it was hidden) may have been
// set up after the last layout.
void OnShow(HWND hwnd, bool fShow) {
    if (!fShow) return;
    UpdateLayout(hwnd);
    UpdateHitAreas(hwnd);
    // The first frame to appear becomes the active window (and so takes
    // the focus) when no other window is active.
    if (WinQueryWindow(hwnd, QW_PARENT) == HWND_DESKTOP && !WinQueryActiveWindow(HWND_DESKTOP))
        WinSetActiveWindow(HWND_DESKTOP, hwnd);
}

MRESULT OnUpdateFrame(HWND hwnd, MPARAM mp1) {
    Frame* f = Get(hwnd);
    if (f && f->fTask && (LONGFROMMP(mp1) & FCF_TASKLIST)) f->taskTitle = pm::core::WindowTextOf(hwnd);
    // A title bar that was parked elsewhere comes back with the frame's
    // present title and state.
    if (HWND hwndTitle = WinWindowFromID(hwnd, FID_TITLEBAR)) {
        SyncTitle(hwnd);
        WinSendMsg(hwndTitle, TBM_SETHILITE, MPFROMSHORT(WinQueryActiveWindow(HWND_DESKTOP) == hwnd), MPVOID);
    }
    UpdateLayout(hwnd);
    UpdateHitAreas(hwnd);
    WinInvalidateRect(hwnd, nullptr, FALSE);
    return MRFROMLONG(TRUE);
}

// The frame's layout: its size and state, its controls and their places.
MRESULT OnLayout(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
        case WM_SIZE:
            UpdateLayout(hwnd);
            UpdateHitAreas(hwnd);
            return MRFROMLONG(0);
        case WM_SHOW: OnShow(hwnd, SHORT1FROMMP(mp1) != 0); return WinDefWindowProc(hwnd, msg, mp1, mp2);
        case WM_UPDATEFRAME: return OnUpdateFrame(hwnd, mp1);
        case WM_QUERYFRAMECTLCOUNT: return MRFROMSHORT(USHORT(FindControls(hwnd).Count()));
        case WM_FORMATFRAME:
            return MRFROMSHORT(USHORT(FormatFrame(hwnd, (PSWP)PVOIDFROMMP(mp1), (PRECTL)PVOIDFROMMP(mp2))));
        case WM_QUERYFRAMEINFO: {
            Frame* f = Get(hwnd);
            return MRFROMLONG(f ? f->fcf : 0);
        }
        case WM_ADJUSTWINDOWPOS:
            AdjustMinMax(hwnd, (PSWP)PVOIDFROMMP(mp1));
            return WinDefWindowProc(hwnd, msg, mp1, mp2);
        default:  // WM_WINDOWPOSCHANGED
            return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

// Commands, keys and the requests the client decides.
MRESULT OnCommand(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
        case WM_SYSCOMMAND: return SysCommand(hwnd, SHORT1FROMMP(mp1));
        case WM_TRANSLATEACCEL: return TranslateAccel(hwnd, (PQMSG)PVOIDFROMMP(mp1));
        case WM_CHAR: return FrameChar(hwnd, mp1, mp2);
        case WM_MINMAXFRAME:
            return WinWindowFromID(hwnd, FID_CLIENT) ? ToClient(hwnd, msg, mp1, mp2) : MRFROMLONG(FALSE);
        default:  // WM_CLOSE: the client decides; its default processing posts WM_QUIT.
            if (WinWindowFromID(hwnd, FID_CLIENT)) return ToClient(hwnd, msg, mp1, mp2);
            return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

MRESULT OnButton1Down(HWND hwnd, MPARAM mp1) {
    Frame* f = Get(hwnd);
    POINTL pt{SHORT(SHORT1FROMMP(mp1)), SHORT(SHORT2FROMMP(mp1))};
    if (f && !f->flTrack) {
        WinSetActiveWindow(HWND_DESKTOP, hwnd);
        if (f->fMin)
            StartTracking(hwnd, TF_MOVE);
        else if (ULONG fl = BorderHit(hwnd, pt))
            StartTracking(hwnd, fl);
    }
    return MRFROMLONG(TRUE);
}

MRESULT OnMouseMove(HWND hwnd, MPARAM mp1, MPARAM mp2) {
    Frame* f = Get(hwnd);
    if (f && f->flTrack) {
        Track(hwnd, PointerOnScreen(hwnd, mp1));
        return MRFROMLONG(TRUE);
    }
    // Over the sizing border the pointer shows which way it sizes.
    POINTL pt{SHORT(SHORT1FROMMP(mp1)), SHORT(SHORT2FROMMP(mp1))};
    if (LONG sptr = SizingPointer(BorderHit(hwnd, pt))) {
        WinSetPointer(HWND_DESKTOP, WinQuerySysPointer(HWND_DESKTOP, sptr, FALSE));
        return MRFROMLONG(TRUE);
    }
    return WinDefWindowProc(hwnd, WM_MOUSEMOVE, mp1, mp2);
}

// The mouse on the frame itself: activation, moving and sizing by the
// border, a minimised frame moved and restored.
MRESULT OnMouse(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
        case WM_TRACKFRAME: StartTracking(hwnd, SHORT1FROMMP(mp1)); return MRFROMLONG(TRUE);
        case WM_BUTTON1DOWN: return OnButton1Down(hwnd, mp1);
        case WM_BUTTON1DBLCLK: {
            Frame* f = Get(hwnd);
            if (f && f->fMin) {
                EndTracking(hwnd);
                WinSetWindowPos(hwnd, NULLHANDLE, 0, 0, 0, 0, SWP_RESTORE);
            }
            return MRFROMLONG(TRUE);
        }
        case WM_MOUSEMOVE: return OnMouseMove(hwnd, mp1, mp2);
        case WM_BUTTON1UP: {
            Frame* f = Get(hwnd);
            if (f && f->flTrack) {
                Track(hwnd, PointerOnScreen(hwnd, mp1));
                EndTracking(hwnd);
            }
            return MRFROMLONG(TRUE);
        }
        default: return MRFROMLONG(FALSE);  // WM_QUERYTRACKINFO
    }
}

MRESULT EXPENTRY FrameWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
        case WM_CREATE: CreateControls(hwnd, (const FRAMECDATA*)PVOIDFROMMP(mp1)); return MRFROMLONG(FALSE);
        case WM_DESTROY: DestroyFrame(hwnd); return WinDefWindowProc(hwnd, msg, mp1, mp2);
        case WM_PAINT: PaintFrame(hwnd); return MRFROMLONG(0);
        case WM_SIZE:
        case WM_SHOW:
        case WM_UPDATEFRAME:
        case WM_QUERYFRAMECTLCOUNT:
        case WM_FORMATFRAME:
        case WM_QUERYFRAMEINFO:
        case WM_ADJUSTWINDOWPOS:
        case WM_WINDOWPOSCHANGED: return OnLayout(hwnd, msg, mp1, mp2);
        case WM_SETWINDOWPARAMS: {
            MRESULT mr = WinDefWindowProc(hwnd, msg, mp1, mp2);
            PWNDPARAMS p = (PWNDPARAMS)PVOIDFROMMP(mp1);
            if (p && (p->fsStatus & WPM_TEXT)) SyncTitle(hwnd);
            return mr;
        }
        case WM_SYSCOMMAND:
        case WM_CLOSE:
        case WM_TRANSLATEACCEL:
        case WM_CHAR:
        case WM_MINMAXFRAME: return OnCommand(hwnd, msg, mp1, mp2);
        case WM_ACTIVATE: Activate(hwnd, SHORT1FROMMP(mp1) != 0); return WinDefWindowProc(hwnd, msg, mp1, mp2);
        case WM_SETFOCUS:
            if (SHORT1FROMMP(mp2)) HandFocusOn(hwnd);
            return MRFROMLONG(0);
        case WM_TRACKFRAME:
        case WM_BUTTON1DOWN:
        case WM_BUTTON1DBLCLK:
        case WM_MOUSEMOVE:
        case WM_BUTTON1UP:
        case WM_QUERYTRACKINFO: return OnMouse(hwnd, msg, mp1, mp2);
        default: break;
    }
    if (PassesToClient(msg)) return ToClient(hwnd, msg, mp1, mp2);
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

// One window word (QWL_USER) is the application's, as on every frame and dialog.
pm::core::ClassRegistrar g_frameClass(WC_FRAME, FrameWndProc, CS_FRAME | CS_CLIPSIBLINGS, sizeof(void*));

// Frames with FCF_SHELLPOSITION step down and right from the top left.
int g_cShellPositioned = 0;

}  // namespace

namespace pm::frame {

// Called by WinLoadMenu: the menu just loaded is the frame's menu window.
void NoteMenuLoaded(HWND hwndFrame, HWND hwndMenu) {
    if (Frame* f = Get(hwndFrame)) f->hwndMenuLast = hwndMenu;
}

void SetTitleMoves(HWND hwndFrame, bool fMoves) {
    Frame* f = Get(hwndFrame);
    if (!f || f->fTitleMoves == fMoves) return;
    f->fTitleMoves = fMoves;
    UpdateHitAreas(hwndFrame);
}

}  // namespace pm::frame

extern "C" {

HWND WinCreateStdWindow(HWND hwndParent, ULONG flStyle, PULONG pflCreateFlags, PCSZ pszClientClass, PCSZ pszTitle,
                        ULONG styleClient, HMODULE hmod, ULONG idResources, PHWND phwndClient) {
    if (phwndClient) *phwndClient = NULLHANDLE;
    if (hwndParent != HWND_DESKTOP && hwndParent != HWND_OBJECT && !WinIsWindow(0, hwndParent)) return NULLHANDLE;
    FRAMECDATA fcd{};
    fcd.cb = sizeof(fcd);
    fcd.flCreateFlags = pflCreateFlags ? *pflCreateFlags : 0;
    fcd.hmodResources = USHORT(hmod);
    fcd.idResources = USHORT(idResources);
    ULONG fcf = fcd.flCreateFlags;
    ULONG flFrame = flStyle & ~WS_VISIBLE;
    if (fcf & FCF_SIZEBORDER)
        flFrame |= FS_SIZEBORDER;
    else if (fcf & FCF_DLGBORDER)
        flFrame |= FS_DLGBORDER;
    else if (fcf & FCF_BORDER)
        flFrame |= FS_BORDER;
    if (fcf & FCF_TASKLIST) flFrame |= FS_TASKLIST;
    if (fcf & FCF_SHELLPOSITION) flFrame |= FS_SHELLPOSITION;
    LONG x = 0, y = 0, cx = 0, cy = 0;
    if (fcf & FCF_SHELLPOSITION) {
        LONG cxScr = Sys(SV_CXSCREEN), cyScr = Sys(SV_CYSCREEN);
        cx = cxScr * 5 / 8;
        cy = cyScr * 5 / 8;
        LONG step = Sys(SV_CYTITLEBAR) + Sys(SV_CYSIZEBORDER);
        int k = g_cShellPositioned++ % 8;
        x = 16 + k * step;
        y = cyScr - 16 - k * step - cy;
        if (y < 0) y = 0;
    }
    HWND hwnd = WinCreateWindow(hwndParent, WC_FRAME, pszTitle ? pszTitle : "", flFrame, x, y, cx, cy, NULLHANDLE,
                                HWND_TOP, idResources, &fcd, nullptr);
    if (!hwnd) return NULLHANDLE;
    SyncTitle(hwnd);
    if (Frame* f = Get(hwnd); f && f->fTask) f->taskTitle = pszTitle ? pszTitle : "";
    if (fcf & FCF_MENU) WinLoadMenu(hwnd, hmod, idResources);
    if (pszClientClass && (uintptr_t(pszClientClass) >= 0x10000 ? pszClientClass[0] != 0 : true)) {
        HWND hwndClient = WinCreateWindow(hwnd, pszClientClass, nullptr, styleClient, 0, 0, 0, 0, hwnd, HWND_BOTTOM,
                                          FID_CLIENT, nullptr, nullptr);
        if (!hwndClient) {
            // A client class that is not registered (or a client that refused
            // its creation) leaves no half-made window behind.
            WinDestroyWindow(hwnd);
            return NULLHANDLE;
        }
        if (phwndClient) *phwndClient = hwndClient;
    }
    UpdateLayout(hwnd);
    if (flStyle & WS_VISIBLE) WinShowWindow(hwnd, TRUE);
    return hwnd;
}

BOOL WinCalcFrameRect(HWND hwndFrame, PRECTL prcl, BOOL fClient) {
    if (!prcl || !Get(hwndFrame)) return FALSE;
    RECTL rclFrame{};
    WinQueryWindowRect(hwndFrame, &rclFrame);
    std::vector<SWP> aswp(size_t(FindControls(hwndFrame).Count()) + 2);
    RECTL rclClient{};
    FormatFrame(hwndFrame, aswp.data(), &rclClient);
    // The distance of each client edge from the frame's edges.
    LONG dl = rclClient.xLeft - rclFrame.xLeft, db = rclClient.yBottom - rclFrame.yBottom;
    LONG dr = rclFrame.xRight - rclClient.xRight, dt = rclFrame.yTop - rclClient.yTop;
    if (fClient) {
        // prcl is a frame rectangle: give the client rectangle within it.
        prcl->xLeft += dl;
        prcl->yBottom += db;
        prcl->xRight -= dr;
        prcl->yTop -= dt;
    } else {
        prcl->xLeft -= dl;
        prcl->yBottom -= db;
        prcl->xRight += dr;
        prcl->yTop += dt;
    }
    return TRUE;
}

BOOL WinQueryTaskTitle(HWND hwndFrame, PSZ pszTitle, ULONG cbTitle) {
    Frame* f = Get(hwndFrame);
    if (!f || !f->fTask || !pszTitle || cbTitle == 0) return FALSE;
    size_t n = std::min<size_t>(f->taskTitle.size(), cbTitle - 1);
    std::memcpy(pszTitle, f->taskTitle.data(), n);
    pszTitle[n] = 0;
    return TRUE;
}

}  // extern "C"
