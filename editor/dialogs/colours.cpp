/* The modeless colours dialog: twelve colours in a value set, tried on a
 * sample first; "Wählen" gives the sample's colours to the editing control. */
#include "../editor.h"
#include "wexa_res.h"

// Lets the user try colours on a sample window, which itself holds the pending choice as
// presentation parameters. WM_INITDLG stores the editor state and copies the editing control's two
// colours to the sample. A pick in the value set then changes one of them, and the choose button
// reads both back and sends them to the control. The static variables serve one open dialog at a
// time and are valid only after WM_INITDLG.
static const LONG ColorChoices[12] = {
    CLR_WHITE,   CLR_PALEGRAY, CLR_DARKGRAY, CLR_BLUE,  CLR_DARKBLUE,  CLR_RED,
    CLR_DARKRED, CLR_PINK,     CLR_DARKPINK, CLR_GREEN, CLR_DARKGREEN, CLR_NEUTRAL,
};

static PEDITORSTATE pColorState;
static HWND hwndSample;
static LONG lTextColor;
static LONG lBackColor;
static ULONG ulFoundAttr;

static MRESULT Color_InitDlg(HWND hwnd, MPARAM mp2) {
    pColorState = (PEDITORSTATE)PVOIDFROMMP(mp2);
    hwndSample = WinWindowFromID(hwnd, IDD_COLORS_SAMPLE);
    lBackColor = LONGFROMMR(WinSendMsg(pColorState->hwndEdit, MLM_QUERYBACKCOLOR, MPVOID, MPVOID));
    lTextColor = LONGFROMMR(WinSendMsg(pColorState->hwndEdit, MLM_QUERYTEXTCOLOR, MPVOID, MPVOID));
    pColorState->fColorDlgOpen = 1;
    CenterDialogOnScreen(hwnd);
    // Value set cells count from 1 and ColorChoices is laid out row by row, four to a row: row 2,
    // column 3 gives 1 * 4 + 2 = 6, CLR_DARKRED. Color_Picked must use the same formula.
    for (USHORT usRow = 1; usRow <= 3; usRow++)
        for (USHORT usCol = 1; usCol <= 4; usCol++)
            WinSendDlgItemMsg(hwnd, IDD_COLORS_SET, VM_SETITEM, MPFROM2SHORT(usRow, usCol),
                              MPFROMLONG(ColorChoices[(usRow - 1) * 4 + (usCol - 1)]));
    WinSendDlgItemMsg(hwnd, IDD_COLORS_SET, VM_SELECTITEM, MPFROM2SHORT(1, 1), MPVOID);
    WinSendDlgItemMsg(hwnd, IDD_COLORS_BACK, BM_SETCHECK, MPFROMSHORT(1), MPVOID);
    // Both colours are set on the sample itself, so that Color_Apply, which queries with
    // QPF_NOINHERIT, finds each of them even if the user picked only one or none.
    WinSetPresParam(hwndSample, PP_FOREGROUNDCOLORINDEX, sizeof lTextColor, &lTextColor);
    WinSetPresParam(hwndSample, PP_BACKGROUNDCOLORINDEX, sizeof lBackColor, &lBackColor);
    return MRFROMSHORT(FALSE);
}

static void Color_Picked(HWND hwnd) {
    ULONG ulCell = LONGFROMMR(WinSendDlgItemMsg(hwnd, IDD_COLORS_SET, VM_QUERYSELECTEDITEM, MPVOID, MPVOID));
    LONG iRow = LOUSHORT(ulCell);
    LONG iCol = HIUSHORT(ulCell);
    LONG iChoice = (iRow - 1) * 4 + (iCol - 1);
    // The arithmetic is signed, so an answer of row 0, column 0 comes out as -5 and is dropped
    // instead of indexing the table.
    if (iChoice < 0 || iChoice >= 12) return;
    LONG lColor = ColorChoices[iChoice];
    ULONG fBack = SHORT1FROMMR(WinSendDlgItemMsg(hwnd, IDD_COLORS_BACK, BM_QUERYCHECK, MPVOID, MPVOID));
    WinSetPresParam(hwndSample, fBack ? PP_BACKGROUNDCOLORINDEX : PP_FOREGROUNDCOLORINDEX, sizeof lColor, &lColor);
}

static void Color_Apply(void) {
    // The sample is asked because Color_Picked changes only its parameters; lTextColor and
    // lBackColor still hold the values from the last query.
    WinQueryPresParam(hwndSample, PP_FOREGROUNDCOLORINDEX, 0, &ulFoundAttr, sizeof lTextColor, &lTextColor,
                      QPF_NOINHERIT);
    WinSendMsg(pColorState->hwndEdit, MLM_SETTEXTCOLOR, MPFROMLONG(lTextColor), MPVOID);
    WinQueryPresParam(hwndSample, PP_BACKGROUNDCOLORINDEX, 0, &ulFoundAttr, sizeof lBackColor, &lBackColor,
                      QPF_NOINHERIT);
    WinSendMsg(pColorState->hwndEdit, MLM_SETBACKCOLOR, MPFROMLONG(lBackColor), MPVOID);
    if (!LONGFROMMR(WinSendMsg(pColorState->hwndEdit, MLM_QUERYCHANGED, MPVOID, MPVOID)))
        WinSendMsg(pColorState->hwndEdit, MLM_SETCHANGED, MPFROMSHORT(FALSE), MPVOID);
}

MRESULT EXPENTRY ColorDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    static const ULONG aidFramed[] = {IDD_COLORS_SET, IDD_COLORS_SAMPLE, IDD_COLORS_CHOOSE, IDD_COLORS_DONE};
    switch (msg) {
        case WM_INITDLG: return Color_InitDlg(hwnd, mp2);
        case WM_CONTROL:
            if (SHORT1FROMMP(mp1) == IDD_COLORS_SET && SHORT2FROMMP(mp1) == VN_SELECT) {
                Color_Picked(hwnd);
                return 0;
            }
            break;
        case WM_COMMAND:
            if (SHORT1FROMMP(mp1) == IDD_COLORS_CHOOSE) {
                Color_Apply();
            } else {
                // Any command other than choose closes the dialog. Dismissing a modeless dialog
                // only hides it, so the window must also be destroyed.
                pColorState->fColorDlgOpen = 0;
                WinDismissDlg(hwnd, 0);
                WinDestroyWindow(hwnd);
            }
            return 0;
        case WM_PAINT: PaintDialogFrame(hwnd, aidFramed, 4); return 0;
    }
    return WinDefDlgProc(hwnd, msg, mp1, mp2);
}
