/* The modal tab-stops dialog: a spin button from 1 to 12 for the width that
 * the Tab key pads to. */
#include "../editor.h"
#include "wexa_res.h"

// Edits the tab width directly in the editor state: WM_INITDLG keeps the pointer from mp2 and
// shows cTabChars, and the done button has the spin button write its value back there. Other
// commands get default handling and leave cTabChars as it was.
static PEDITORSTATE pTabState;

MRESULT EXPENTRY TabStopDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    static const ULONG aidFramed[] = {IDD_TABSTOPS_DONE, IDD_TABSTOPS_SPIN};
    switch (msg) {
        case WM_INITDLG:
            pTabState = (PEDITORSTATE)PVOIDFROMMP(mp2);
            CenterDialogOnScreen(hwnd);
            // SPBM_SETLIMITS takes the upper limit first. The range is in place before the current
            // value is set.
            WinSendDlgItemMsg(hwnd, IDD_TABSTOPS_SPIN, SPBM_SETLIMITS, MPFROMLONG(12), MPFROMLONG(1));
            WinSendDlgItemMsg(hwnd, IDD_TABSTOPS_SPIN, SPBM_SETCURRENTVALUE, MPFROMLONG(pTabState->cTabChars), MPVOID);
            return MRFROMSHORT(FALSE);
        case WM_PAINT: PaintDialogFrame(hwnd, aidFramed, 2); return 0;
        case WM_COMMAND:
            if (SHORT1FROMMP(mp1) == IDD_TABSTOPS_DONE) {
                WinSendDlgItemMsg(hwnd, IDD_TABSTOPS_SPIN, SPBM_QUERYVALUE, MPFROMP(&pTabState->cTabChars),
                                  MPFROM2SHORT(0, SPBQ_ALWAYSUPDATE));
                WinDismissDlg(hwnd, IDD_TABSTOPS_DONE);
                return 0;
            }
            break;
    }
    return WinDefDlgProc(hwnd, msg, mp1, mp2);
}
