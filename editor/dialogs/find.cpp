/* The modeless find-and-replace dialog: searches the editing control from
 * the cursor, replaces the selection, or replaces every occurrence from the
 * cursor to the end. The search and replacement texts outlive the dialog. */
#include <string.h>

#include "../editor.h"
#include "../texts.h"
#include "wexa_res.h"

// Passes the search and replacement texts from the entry fields through static buffers to the
// editing control, which does the searching. A search selects its match, and replacing inserts
// over that selection, so the normal order is search, then replace. The replace buttons stay
// disabled until a search has run with both texts filled in. WM_INITDLG must come first, since it
// stores the editor state that the other steps use.
#define CCHFINDMAX 100
#define ID_REPLACE 903
#define ID_REPLACEALL 904
#define SZ_FINDCAPTION "Ersetzen"

static CHAR szFindText[CCHFINDMAX + 1];
static CHAR szReplaceText[CCHFINDMAX + 1];
static PEDITORSTATE pFindState;

static void FindInfo(HWND hwnd, PCSZ pszText) {
    WinMessageBox(HWND_DESKTOP, hwnd, pszText, SZ_FINDCAPTION, 0, MB_OK | MB_INFORMATION | MB_MOVEABLE);
}

static MRESULT Find_InitDlg(HWND hwnd, MPARAM mp2) {
    pFindState = (PEDITORSTATE)PVOIDFROMMP(mp2);
    CenterDialogOnScreen(hwnd);
    // The limit leaves room for the terminating zero: 100 characters fit the 101-byte buffers, so
    // reading a field back does not cut it.
    WinSendDlgItemMsg(hwnd, IDD_FIND_REPLACEMENT, EM_SETTEXTLIMIT, MPFROMSHORT(CCHFINDMAX), MPVOID);
    WinSendDlgItemMsg(hwnd, IDD_FIND_TARGET, EM_SETTEXTLIMIT, MPFROMSHORT(CCHFINDMAX), MPVOID);
    WinSetDlgItemText(hwnd, IDD_FIND_TARGET, szFindText);
    WinSetDlgItemText(hwnd, IDD_FIND_REPLACEMENT, szReplaceText);
    WinEnableWindow(WinWindowFromID(hwnd, ID_REPLACE), FALSE);
    WinEnableWindow(WinWindowFromID(hwnd, ID_REPLACEALL), FALSE);
    pFindState->fFindDlgOpen = 1;
    return MRFROMSHORT(FALSE);
}

static void Find_Search(HWND hwnd) {
    MLE_SEARCHDATA sd;
    WinQueryDlgItemText(hwnd, IDD_FIND_TARGET, sizeof szFindText, szFindText);
    if (!szFindText[0]) return;
    WinQueryDlgItemText(hwnd, IDD_FIND_REPLACEMENT, sizeof szReplaceText, szReplaceText);
    // Only a search enables the buttons. A replacement typed after it needs another search before
    // they can be used for the first time; once enabled, they stay so until the dialog is opened
    // again.
    if (szReplaceText[0]) {
        WinEnableWindow(WinWindowFromID(hwnd, ID_REPLACE), TRUE);
        WinEnableWindow(WinWindowFromID(hwnd, ID_REPLACEALL), TRUE);
    }
    BOOL fCase = SHORT1FROMMR(WinSendDlgItemMsg(hwnd, IDD_FIND_CASE, BM_QUERYCHECK, MPVOID, MPVOID)) == 1;
    memset(&sd, 0, sizeof sd);
    sd.cb = sizeof sd;
    sd.pchFind = szFindText;
    sd.cchFind = (SHORT)strlen(szFindText);
    // For MLM_SEARCH, -1 as start means the cursor and -1 as stop means the end of the text.
    sd.iptStart = -1;
    sd.iptStop = -1;
    HWND hwndEdit = pFindState->hwndEdit;
    WinSendMsg(hwndEdit, MLM_DISABLEREFRESH, MPVOID, MPVOID);
    ULONG flSearch = MLFSEARCH_SELECTMATCH | (fCase ? MLFSEARCH_CASESENSITIVE : 0);
    MRESULT mr = WinSendMsg(hwndEdit, MLM_SEARCH, MPFROMLONG(flSearch), MPFROMP(&sd));
    // Refresh is switched on again before the result is looked at, because the message box runs
    // its own message loop and the control has to be able to paint meanwhile.
    WinSendMsg(hwndEdit, MLM_ENABLEREFRESH, MPVOID, MPVOID);
    if (SHORT1FROMMR(mr) == 0) FindInfo(hwnd, "Gesuchter Satz nicht gefunden.");
}

// Reads the field again, since it may have changed after the search, and gives FALSE without
// touching the text when it is empty. MLM_INSERT overwrites the selection; with nothing selected
// it inserts at the cursor.
static BOOL Find_Replace(HWND hwnd) {
    WinQueryDlgItemText(hwnd, IDD_FIND_REPLACEMENT, sizeof szReplaceText, szReplaceText);
    if (!szReplaceText[0]) return FALSE;
    WinSendMsg(pFindState->hwndEdit, MLM_INSERT, MPFROMP(szReplaceText), MPVOID);
    return TRUE;
}

static void Find_ReplaceAll(HWND hwnd) {
    MLE_SEARCHDATA sd;
    // The current selection is replaced first, and an empty replacement ends the whole command
    // here. The target is not read again: szFindText is still the one from the last search.
    if (!Find_Replace(hwnd)) return;
    memset(&sd, 0, sizeof sd);
    sd.cb = sizeof sd;
    sd.pchFind = szFindText;
    sd.cchFind = (SHORT)strlen(szFindText);
    sd.pchReplace = szReplaceText;
    sd.cchReplace = (SHORT)strlen(szReplaceText);
    sd.iptStart = -1;
    sd.iptStop = -1;
    /* Replacing in a big text takes a while: the wait pointer shows it, and
     * the status strip how far the search has got from the cursor to the
     * end (the control's MLN_SEARCHPAUSE positions). */
    HWND hwndEdit = pFindState->hwndEdit;
    // Position and length are taken after the first replacement, so they describe the text the
    // search will run over. With the cursor at 4000 in 10000 characters, progress runs from 4000
    // to 10000.
    ULONG iptFrom = LONGFROMMR(WinSendMsg(hwndEdit, MLM_QUERYSEL, MPFROMSHORT(MLFQS_CURSORSEL), MPVOID));
    ULONG cchAll = LONGFROMMR(WinSendMsg(hwndEdit, MLM_QUERYTEXTLENGTH, MPVOID, MPVOID));
    ProgressBegin(pFindState, SZ_PROGRESSREPLACE);
    ProgressSpan(iptFrom, cchAll);
    WinSendMsg(hwndEdit, MLM_SEARCH, MPFROMLONG(MLFSEARCH_CHANGEALL), MPFROMP(&sd));
    ProgressAt(cchAll);
    ProgressEnd();
    FindInfo(hwnd, "Alle Fundstellen ersetzt.");
}

static void Find_Command(HWND hwnd, USHORT idCmd) {
    switch (idCmd) {
        case DID_OK: Find_Search(hwnd); break;
        case ID_REPLACE: Find_Replace(hwnd); break;
        case ID_REPLACEALL: Find_ReplaceAll(hwnd); break;
        case DID_CANCEL:
            WinDismissDlg(hwnd, DID_CANCEL);
            // Clears the flag that Find_InitDlg set, so that the editor state no longer counts
            // this dialog as open once its window is destroyed.
            pFindState->fFindDlgOpen = 0;
            WinDestroyWindow(hwnd);
            break;
    }
}

MRESULT EXPENTRY FindDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    static const ULONG aidFramed[] = {IDD_FIND_TARGET, IDD_FIND_REPLACEMENT, IDD_FIND_CASEFRAME};
    switch (msg) {
        case WM_INITDLG: return Find_InitDlg(hwnd, mp2);
        case WM_PAINT: PaintDialogFrame(hwnd, aidFramed, 3); return 0;
        case WM_COMMAND: Find_Command(hwnd, SHORT1FROMMP(mp1)); return 0;
    }
    return WinDefDlgProc(hwnd, msg, mp1, mp2);
}
