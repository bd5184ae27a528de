// The title bar control (WC_TITLEBAR): shows the frame's title in the
// active or inactive colours (TBM_SETHILITE from the frame), moves the
// frame when dragged and maximises or restores it on a double click.
#include <string>
#include <unordered_map>

#include "core.h"
#include "gpi.h"
#include "look.h"
#include "pm/pmwin.h"

#ifndef TF_MOVE
#define TF_MOVE 0x000F
#endif

namespace {

// The map is built on the first call, so it is ready for whoever asks first, whatever the order of
// static initialisation. It holds one record for each living title bar: WM_CREATE adds it and
// WM_DESTROY erases it.
std::unordered_map<HWND, bool>& Hilite() {
    static std::unordered_map<HWND, bool> m;
    return m;
}
const pm::core::LiveCount kTitles("titlebar-records", [] { return Hilite().size(); });

bool IsHilited(HWND hwnd) {
    // Uses find, not operator[], because a lookup of an unknown window would otherwise insert a
    // record that kTitles counts.
    auto it = Hilite().find(hwnd);
    return it != Hilite().end() && it->second;
}

// The frame the title bar serves: its owner, or else its parent.
HWND FrameOf(HWND hwnd) {
    HWND h = WinQueryWindow(hwnd, QW_OWNER);
    return h ? h : WinQueryWindow(hwnd, QW_PARENT);
}

void Paint(HWND hwnd) {
    RECTL rclUpd{};
    HPS hps = WinBeginPaint(hwnd, NULLHANDLE, &rclUpd);
    if (!hps) return;
    RECTL r{};
    WinQueryWindowRect(hwnd, &r);
    LONG n = WinQueryWindowTextLength(hwnd);
    // One character more than the text length, for the closing zero that WinQueryWindowText
    // writes; the resize below cuts the string back to the characters really copied.
    std::string text(size_t(n > 0 ? n : 0) + 1, '\0');
    n = WinQueryWindowText(hwnd, LONG(text.size()), text.data());
    text.resize(size_t(n > 0 ? n : 0));
    pm::gpi::SelectWindowFont(hps, hwnd);
    pm::look::TitleBar(hps, r, text.c_str(), IsHilited(hwnd) ? pm::look::kActive : 0);
    WinEndPaint(hps);
}

MRESULT EXPENTRY TitleBarWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
        case WM_CREATE: Hilite()[hwnd] = false; return MRFROMLONG(FALSE);
        case WM_DESTROY: Hilite().erase(hwnd); return WinDefWindowProc(hwnd, msg, mp1, mp2);
        case WM_PAINT: Paint(hwnd); return MRFROMLONG(0);
        case TBM_SETHILITE: {
            bool f = SHORT1FROMMP(mp1) != 0;
            // Repaints only on a real change, so a frame that repeats the same state causes no
            // flicker.
            if (IsHilited(hwnd) != f) {
                Hilite()[hwnd] = f;
                WinInvalidateRect(hwnd, nullptr, FALSE);
            }
            return MRFROMLONG(TRUE);
        }
        case TBM_QUERYHILITE: return MRFROMLONG(IsHilited(hwnd));
        case WM_SETWINDOWPARAMS: {
            // The default procedure must store the new text first, since Paint reads it back from
            // the window.
            MRESULT mr = WinDefWindowProc(hwnd, msg, mp1, mp2);
            WinInvalidateRect(hwnd, nullptr, FALSE);
            return mr;
        }
        case WM_BUTTON1DOWN: {
            HWND hwndFrame = FrameOf(hwnd);
            // The frame is activated before the drag starts. The title bar does no tracking
            // itself: it asks the frame, with TF_MOVE for a move of the whole window.
            WinSetActiveWindow(HWND_DESKTOP, hwndFrame);
            WinSendMsg(hwndFrame, WM_TRACKFRAME, MPFROMSHORT(TF_MOVE), MPVOID);
            return MRFROMLONG(TRUE);
        }
        case WM_BUTTON1DBLCLK: {
            HWND hwndFrame = FrameOf(hwnd);
            bool fMax = (WinQueryWindowULong(hwndFrame, QWL_STYLE) & WS_MAXIMIZED) != 0;
            // A frame without min/max buttons is not maximised by a double click, but one that is
            // already maximised can still be restored.
            if (WinWindowFromID(hwndFrame, FID_MINMAX) || fMax)
                WinSendMsg(hwndFrame, WM_SYSCOMMAND, MPFROMSHORT(fMax ? SC_RESTORE : SC_MAXIMIZE),
                           MPFROM2SHORT(CMDSRC_OTHER, TRUE));
            return MRFROMLONG(TRUE);
        }
        default: return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

pm::core::ClassRegistrar g_titleBarClass(WC_TITLEBAR, TitleBarWndProc, CS_SYNCPAINT, 0);

}  // namespace
