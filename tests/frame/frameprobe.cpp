// A small PM program for the scripted runs of the frame tests: a standard
// frame with the application's creation flags and style 0, a subclass that
// stacks the first loaded menu under the second, and a client that writes
// every command and menu notification it hears to standard output.
#include <cstdio>

#include "pm/pm.h"

namespace {

// main fills these on the one thread that also runs both window procedures. g_hwndToolbar stays
// null until the second menu has loaded, and FrameProc keeps to the frame's own layout while it is
// null.
HWND g_hwndClient, g_hwndMenu, g_hwndToolbar;
PFNWP g_pfnFrame;

MRESULT EXPENTRY ClientProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
        case WM_COMMAND: std::printf("command %u %u\n", SHORT1FROMMP(mp1), SHORT1FROMMP(mp2)); break;
        case WM_INITMENU: std::printf("initmenu %u\n", SHORT1FROMMP(mp1)); break;
        case WM_MINMAXFRAME:
            std::printf("minmax %u\n",
                        unsigned(((PSWP)PVOIDFROMMP(mp1))->fl & (SWP_MINIMIZE | SWP_MAXIMIZE | SWP_RESTORE)));
            break;
        case WM_CLOSE: std::printf("close\n"); break;
        case WM_PAINT: {
            RECTL r;
            HPS hps = WinBeginPaint(hwnd, NULLHANDLE, &r);
            WinQueryWindowRect(hwnd, &r);
            WinFillRect(hps, &r, CLR_WHITE);
            WinEndPaint(hps);
            // Returned at once: WinEndPaint has ended the painting, and the default procedure has
            // nothing left to paint.
            return 0;
        }
        default: break;
    }
    std::fflush(stdout);
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

MRESULT EXPENTRY FrameProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    // The frame sizes the record array for WM_FORMATFRAME by this count, so the extra one makes
    // room for the menu record written at aswp[n] below.
    if (msg == WM_QUERYFRAMECTLCOUNT) return MRFROMSHORT(SHORT1FROMMR(g_pfnFrame(hwnd, msg, mp1, mp2)) + 1);
    if (msg != WM_FORMATFRAME || !g_hwndToolbar) return g_pfnFrame(hwnd, msg, mp1, mp2);
    PSWP aswp = (PSWP)PVOIDFROMMP(mp1);
    USHORT n = SHORT1FROMMR(g_pfnFrame(hwnd, msg, mp1, mp2));
    PSWP t = nullptr, c = nullptr;
    for (USHORT i = 0; i < n; i++) {
        if (!t && aswp[i].hwnd == g_hwndToolbar) t = &aswp[i];
        if (!c && aswp[i].hwnd == g_hwndClient) c = &aswp[i];
    }
    if (!t || !c) return MRFROMSHORT(n);
    PSWP m = &aswp[n];
    *m = *t;
    // With SWP_SIZE alone and the toolbar's width copied in, the menu answers WM_ADJUSTWINDOWPOS
    // with its height for that width; the toolbar's real flags are put back afterwards.
    m->fl = SWP_SIZE;
    m->hwnd = g_hwndMenu;
    m->hwndInsertBehind = HWND_TOP;
    WinSendMsg(g_hwndMenu, WM_ADJUSTWINDOWPOS, MPFROMP(m), MPVOID);
    // y counts upwards in PM, so the bar goes below the toolbar by subtracting: a toolbar at y 300
    // and a bar 20 high give y 280. The client keeps its lower edge and loses 20 from its height.
    m->y = t->y - m->cy;
    m->fl = t->fl;
    c->cy -= m->cy;
    return MRFROMSHORT(n + 1);
}

}  // namespace

int main() {
    HAB hab = WinInitialize(0);
    HMQ hmq = WinCreateMsgQueue(hab, 0);
    WinRegisterClass(hab, "Probe", ClientProc, CS_SIZEREDRAW, 0);
    ULONG fl = FCF_TITLEBAR | FCF_SYSMENU | FCF_SIZEBORDER | FCF_MINBUTTON | FCF_MAXBUTTON | FCF_SHELLPOSITION |
               FCF_TASKLIST | FCF_ICON | FCF_ACCELTABLE;
    HWND hwndFrame = WinCreateStdWindow(HWND_DESKTOP, 0, &fl, "Probe", "Probe", 0, 0, 20, &g_hwndClient);
    if (!hwndFrame) return 9;
    g_pfnFrame = WinSubclassWindow(hwndFrame, FrameProc);
    g_hwndMenu = WinLoadMenu(hwndFrame, 0, 1000);
    g_hwndToolbar = WinLoadMenu(hwndFrame, 0, 2000);
    WinSetWindowPos(hwndFrame, NULLHANDLE, 100, 100, 500, 350, SWP_SIZE | SWP_MOVE | SWP_SHOW | SWP_ACTIVATE);
    // WinGetMsg returns FALSE at WM_QUIT, which the default handling of WM_CLOSE in ClientProc
    // posts.
    QMSG qmsg;
    while (WinGetMsg(hab, &qmsg, NULLHANDLE, 0, 0)) WinDispatchMsg(hab, &qmsg);
    std::printf("quit\n");
    WinDestroyWindow(hwndFrame);
    WinDestroyMsgQueue(hmq);
    WinTerminate(hab);
    return 0;
}
