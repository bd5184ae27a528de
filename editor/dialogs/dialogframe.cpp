/* What every dialog of the editor shares: it centres itself on the screen
 * when it starts, and paints its own face (pale grey, a raised edge of the
 * dialog-frame width, a one-pixel outline) with sunken one-pixel frames
 * around chosen items. */
#include "../editor.h"

void CenterDialogOnScreen(HWND hwndDlg) {
    RECTL rcl;
    LONG cxScreen = WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN);
    LONG cyScreen = WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN);
    WinQueryWindowRect(hwndDlg, &rcl);
    LONG x = (cxScreen - rcl.xRight) / 2;
    LONG y = (cyScreen - rcl.yTop) / 2;
    WinSetWindowPos(hwndDlg, HWND_TOP, x, y, 0, 0, SWP_MOVE | SWP_ACTIVATE);
}

void PaintDialogFrame(HWND hwndDlg, const ULONG* aidItems, ULONG cItems) {
    RECTL rcl;
    POINTL ptl;
    HPS hps = WinBeginPaint(hwndDlg, NULLHANDLE, NULL);
    WinQueryWindowRect(hwndDlg, &rcl);
    WinFillRect(hps, &rcl, CLR_PALEGRAY);
    WinDrawBorder(hps, &rcl, WinQuerySysValue(HWND_DESKTOP, SV_CXDLGFRAME),
                  WinQuerySysValue(HWND_DESKTOP, SV_CYDLGFRAME), CLR_DARKGRAY, CLR_WHITE, DB_RAISED);
    ptl.x = 0;
    ptl.y = 0;
    GpiMove(hps, &ptl);
    ptl.x = rcl.xRight - 1;
    ptl.y = rcl.yTop - 1;
    GpiBox(hps, DRO_OUTLINE, &ptl, 0, 0);
    for (ULONG i = 0; i < cItems; i++) {
        SWP swp;
        HWND hwndItem = WinWindowFromID(hwndDlg, aidItems[i]);
        if (!hwndItem || !WinQueryWindowPos(hwndItem, &swp)) continue;
        RECTL rclItem = {swp.x - 1, swp.y - 1, swp.x + swp.cx + 1, swp.y + swp.cy + 1};
        WinDrawBorder(hps, &rclItem, 1, 1, CLR_DARKGRAY, CLR_WHITE, DB_DEPRESSED);
    }
    WinEndPaint(hps);
}
