// pmdemo: a small program of the PM layer. A standard frame window whose
// client shows what was typed and where the mouse was last clicked;
// Escape or closing the window ends it.
#include <cstdio>
#include <cstring>

#include "pm/pm.h"

// These two strings are all the window's state: input changes them and invalidates the window, and
// the next WM_PAINT draws both afresh.
static char szTyped[256] = "";
static char szClick[64] = "Noch kein Klick";

static void Paint(HWND hwnd) {
    RECTL rcl;
    HPS hps = WinBeginPaint(hwnd, NULLHANDLE, nullptr);
    WinQueryWindowRect(hwnd, &rcl);
    WinFillRect(hps, &rcl, CLR_WHITE);
    RECTL rclLine = rcl;
    // The origin is at the bottom left, so lines are laid out downwards from yTop: in a client 200
    // high they span 176 to 200, 152 to 176 and 128 to 152.
    rclLine.yBottom = rcl.yTop - 24;
    WinDrawText(hps, -1, "PM-Demo: tippen Sie etwas, klicken Sie irgendwo", &rclLine, CLR_DARKBLUE, CLR_WHITE,
                DT_LEFT | DT_VCENTER);
    rclLine.yTop -= 24;
    rclLine.yBottom -= 24;
    WinDrawText(hps, -1, szTyped[0] ? szTyped : "(noch nichts getippt)", &rclLine, CLR_BLACK, CLR_WHITE,
                DT_LEFT | DT_VCENTER);
    rclLine.yTop -= 24;
    rclLine.yBottom -= 24;
    WinDrawText(hps, -1, szClick, &rclLine, CLR_DARKGREEN, CLR_WHITE, DT_LEFT | DT_VCENTER);
    WinEndPaint(hps);
}

static MRESULT Char(HWND hwnd, MPARAM mp1, MPARAM mp2) {
    USHORT fs = SHORT1FROMMP(mp1);
    // WM_CHAR also reports key releases; without this test each key would act twice.
    if (fs & KC_KEYUP) return (MRESULT)FALSE;
    if ((fs & KC_VIRTUALKEY) && SHORT2FROMMP(mp2) == VK_ESC) {
        // Default processing of WM_CLOSE posts WM_QUIT, which ends the loop in main.
        WinPostMsg(hwnd, WM_CLOSE, 0, 0);
        return (MRESULT)TRUE;
    }
    size_t n = strlen(szTyped);
    if ((fs & KC_VIRTUALKEY) && SHORT2FROMMP(mp2) == VK_BACKSPACE) {
        if (n) szTyped[n - 1] = 0;
    } else if ((fs & KC_CHAR) && !(fs & (KC_CTRL | KC_ALT))) {
        UCHAR ch = (UCHAR)SHORT1FROMMP(mp2);
        // The unsigned type keeps codes above 127 from counting as control characters. One byte
        // stays free for the terminator: at length 254 a character still fits, at 255 it is
        // refused.
        if (ch < ' ' || n + 1 >= sizeof szTyped) return (MRESULT)FALSE;
        szTyped[n] = (char)ch;
        szTyped[n + 1] = 0;
    } else {
        return (MRESULT)FALSE;
    }
    WinInvalidateRect(hwnd, nullptr, FALSE);
    return (MRESULT)TRUE;
}

static MRESULT EXPENTRY ClientWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
        case WM_PAINT: Paint(hwnd); return 0;
        case WM_CHAR: return Char(hwnd, mp1, mp2);
        case WM_BUTTON1CLICK:
            // The casts to SHORT keep the coordinates signed.
            snprintf(szClick, sizeof szClick, "Klick bei %d, %d", (SHORT)SHORT1FROMMP(mp1), (SHORT)SHORT2FROMMP(mp1));
            WinInvalidateRect(hwnd, nullptr, FALSE);
            return (MRESULT)TRUE;
        // Typing reaches this window only while it has the focus; default processing still
        // follows.
        case WM_BUTTON1DOWN: WinSetFocus(HWND_DESKTOP, hwnd); return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

int main() {
    HAB hab = WinInitialize(0);
    HMQ hmq = WinCreateMsgQueue(hab, 0);
    WinRegisterClass(hab, "PmDemo", ClientWndProc, CS_SIZEREDRAW, 0);
    ULONG flCreate = FCF_TITLEBAR | FCF_SYSMENU | FCF_SIZEBORDER | FCF_MINMAX | FCF_TASKLIST;
    HWND hwndClient = NULLHANDLE;
    HWND hwndFrame = WinCreateStdWindow(HWND_DESKTOP, 0, &flCreate, "PmDemo", "PM-Demo", 0, 0, 0, &hwndClient);
    // The frame was created without a visible style or a size, so it appears only with this call.
    WinSetWindowPos(hwndFrame, HWND_TOP, 100, 100, 480, 240, SWP_SIZE | SWP_MOVE | SWP_SHOW | SWP_ACTIVATE);
    WinSetFocus(HWND_DESKTOP, hwndClient);
    QMSG qmsg;
    while (WinGetMsg(hab, &qmsg, 0, 0, 0)) WinDispatchMsg(hab, &qmsg);
    // Teardown runs in reverse: the window needs its queue, and the queue its anchor block.
    WinDestroyWindow(hwndFrame);
    WinDestroyMsgQueue(hmq);
    WinTerminate(hab);
    return 0;
}
