/* The modal about box: icon, name, author and version. */
#include "../editor.h"
#include "wexa_res.h"

// Keeps no state of its own: any WM_COMMAND, whatever its source, ends the dialog with result 1,
// and messages not handled here go to WinDefDlgProc.
MRESULT EXPENTRY AboutDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    static const ULONG aidFramed[] = {IDD_ABOUT_PANEL, IDD_ABOUT_TITLE, IDD_ABOUT_FRAME};
    switch (msg) {
        case WM_INITDLG: CenterDialogOnScreen(hwnd); return MRFROMSHORT(FALSE);
        case WM_PAINT: PaintDialogFrame(hwnd, aidFramed, 3); return 0;
        case WM_COMMAND: WinDismissDlg(hwnd, 1); return 0;
    }
    return WinDefDlgProc(hwnd, msg, mp1, mp2);
}
