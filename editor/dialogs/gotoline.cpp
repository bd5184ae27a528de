/* The modal go-to-line dialog: it only collects the text; the frame reads
 * the number from szGotoLine when the dialog ends with DID_OK. */
#include "../editor.h"
#include "wexa_res.h"

static PEDITORSTATE pGotoState;

static void Goto_Ok(HWND hwnd) {
    WinQueryDlgItemText(hwnd, IDD_GOTOLINE_NUMBER, CCHGOTOLINE, pGotoState->szGotoLine);
    WinDismissDlg(hwnd, pGotoState->szGotoLine[0] ? DID_OK : DID_CANCEL);
}

MRESULT EXPENTRY GotoLineDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    static const ULONG aidFramed[] = {IDD_GOTOLINE_NUMBER};
    switch (msg) {
        case WM_INITDLG:
            pGotoState = (PEDITORSTATE)PVOIDFROMMP(mp2);
            CenterDialogOnScreen(hwnd);
            WinSetFocus(HWND_DESKTOP, WinWindowFromID(hwnd, IDD_GOTOLINE_NUMBER));
            return MRFROMSHORT(TRUE);
        case WM_PAINT: PaintDialogFrame(hwnd, aidFramed, 1); return 0;
        case WM_COMMAND:
            switch (SHORT1FROMMP(mp1)) {
                case DID_OK: Goto_Ok(hwnd); return 0;
                case DID_CANCEL: WinDismissDlg(hwnd, DID_CANCEL); return 0;
            }
            break;
    }
    return WinDefDlgProc(hwnd, msg, mp1, mp2);
}
