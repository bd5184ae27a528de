// WinDefWindowProc: the standard processing every window procedure ends
// its chain with.
#include <algorithm>
#include <cstring>
#include <vector>

#include "wm.h"

using namespace pm::core;
using pm::BackendFuncs;
using pm::Event;
using pm::EventType;
using pm::HostWindow;
using pm::Surface;

namespace {

// Messages on their way up, so that a route that comes back to a window
// it already passed (a frame handing a key to its client, whose owner is
// the frame) ends there instead of going round for ever.
struct Passing {
    HWND hwnd;
    ULONG msg;
    MPARAM mp1, mp2;
};
std::vector<Passing> g_passing;

// Passes a message to the owner, or else to the parent, never to the
// desktop or the object window.
MRESULT PassUp(Window* w, ULONG msg, MPARAM mp1, MPARAM mp2, bool fOwnerFirst) {
    HWND to = 0;
    if (fOwnerFirst && Win(w->owner) && w->owner != HWND_DESKTOP && w->owner != HWND_OBJECT) to = w->owner;
    if (!to && w->parent != HWND_DESKTOP && w->parent != HWND_OBJECT && Win(w->parent)) to = w->parent;
    if (!to) return 0;
    for (const auto& p : g_passing)
        if ((p.hwnd == to || p.hwnd == w->hwnd) && p.msg == msg && p.mp1 == mp1 && p.mp2 == mp2) return 0;
    g_passing.push_back({w->hwnd, msg, mp1, mp2});
    MRESULT r = Send(to, msg, mp1, mp2);
    g_passing.pop_back();
    return r;
}

MRESULT SetWindowParams(Window* w, WNDPARAMS* wp) {
    if (!wp) return 0;
    if (wp->fsStatus & WPM_TEXT) {
        if (wp->pszText)
            w->text.assign(wp->pszText, strnlen(wp->pszText, wp->cchText));
        else
            w->text.clear();
    }
    return (MRESULT)TRUE;
}

MRESULT QueryWindowParams(Window* w, WNDPARAMS* wp) {
    if (!wp) return 0;
    if (wp->fsStatus & WPM_TEXT) {
        if (wp->pszText && wp->cchText > 0) {
            size_t n = std::min(w->text.size(), size_t(wp->cchText - 1));
            memcpy(wp->pszText, w->text.data(), n);
            wp->pszText[n] = 0;
            wp->cchText = ULONG(n);
        }
    } else if (wp->fsStatus & WPM_CCHTEXT) {
        wp->cchText = ULONG(w->text.size());
    }
    if (wp->fsStatus & WPM_CBPRESPARAMS) wp->cbPresParams = 0;
    if (wp->fsStatus & WPM_CBCTLDATA) wp->cbCtlData = 0;
    return (MRESULT)TRUE;
}

MRESULT MouseMove(Window* w, MPARAM mp1) {
    HPOINTER hptr = WinQuerySysPointer(HWND_DESKTOP, SPTR_ARROW, FALSE);
    // The owner may choose the pointer shown over its control.
    if (Win(w->owner) && w->owner != HWND_DESKTOP && w->owner != HWND_OBJECT) {
        MRESULT r = Send(w->owner, WM_CONTROLPOINTER, MPFROMSHORT(w->id), (MPARAM)(uintptr_t)hptr);
        if (LONGFROMMR(r)) hptr = HPOINTER(LONGFROMMR(r));
    }
    (void)mp1;
    WinSetPointer(HWND_DESKTOP, hptr);
    return (MRESULT)TRUE;
}

}  // namespace

extern "C" MRESULT WinDefWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    Window* w = Win(hwnd);
    if (!w) return 0;
    switch (msg) {
        case WM_CLOSE:
            // Default processing ends the program, from any window (a child too).
            PostQuit();
            return 0;
        case WM_PAINT: {
            HPS hps = WinBeginPaint(hwnd, NULLHANDLE, nullptr);
            WinEndPaint(hps);
            return 0;
        }
        case WM_SETWINDOWPARAMS: return SetWindowParams(w, static_cast<WNDPARAMS*>(mp1));
        case WM_QUERYWINDOWPARAMS: return QueryWindowParams(w, static_cast<WNDPARAMS*>(mp1));
        case WM_HITTEST: return (MRESULT)(intptr_t)((w->style & WS_DISABLED) ? HT_ERROR : HT_NORMAL);
        case WM_MOUSEMOVE: return MouseMove(w, mp1);
        case WM_CONTROLPOINTER: return (MRESULT)mp2;
        case WM_BUTTON1DOWN:
        case WM_BUTTON2DOWN:
        case WM_BUTTON3DOWN: {
            // A press on a window activates its top-level window.
            HWND top = TopLevelOf(hwnd);
            if (top && top != WinQueryActiveWindow(HWND_DESKTOP)) WinSetActiveWindow(HWND_DESKTOP, top);
            return (MRESULT)TRUE;
        }
        case WM_TRANSLATEACCEL: return PassUp(w, msg, mp1, mp2, false);
        case WM_CHAR: return PassUp(w, msg, mp1, mp2, true);
        case WM_HELP: return PassUp(w, msg, mp1, mp2, true);
        case WM_ERASEBACKGROUND: return (MRESULT)FALSE;
        case WM_ADJUSTWINDOWPOS: return 0;
        case WM_QUERYDLGCODE: return 0;
    }
    return 0;
}
