/* The library's frame procedure: the command table of the menu bar, the
 * toolbar and the accelerator table, the frame layout with toolbar and menu
 * bar stacked under the title bar, the error box, and the clean-up of the
 * editor's pointers. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "editor.h"
#include "texts.h"
#include "wexa_res.h"

void ShowErrorBox(PCSZ pszText) { WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, pszText, SZ_ERRORCAPTION, 0, MB_OK); }

/* Builds szTitle from szFileName. The name is a host name in UTF-8 and the
 * title shows code page 850, one byte a character, so the name is
 * translated first and then cut: a name too long for the title field is
 * shown by its end, after "...", so the field is never overrun, no
 * character is cut in two and the file's own name stays visible. */
void BuildTitle(PEDITORSTATE pState) {
    static const char szPrefix[] = SZ_TITLEPREFIX;
    const size_t cchPrefix = sizeof szPrefix - 1;
    const size_t cchRoom = CCHTITLE - 1 - cchPrefix; /* characters left for the name */
    char szName[CCHFILENAME];
    if (!WinCpTranslateString(pState->hab, CP_UTF8, pState->szFileName, CP_850, sizeof szName, szName)) szName[0] = 0;
    size_t cchName = strlen(szName);
    char* pch = pState->szTitle;
    memcpy(pch, szPrefix, cchPrefix);
    pch += cchPrefix;
    if (cchName <= cchRoom) {
        memcpy(pch, szName, cchName + 1);
    } else {
        memcpy(pch, "...", 3);
        memcpy(pch + 3, szName + cchName - (cchRoom - 3), cchRoom - 3 + 1);
    }
}

static MRESULT Frame_QueryFrameCtlCount(HWND hwnd, MPARAM mp1, MPARAM mp2, PEDITORSTATE pState) {
    USHORT c = SHORT1FROMMR(pState->pfnFrameProc(hwnd, WM_QUERYFRAMECTLCOUNT, mp1, mp2));
    return MRFROMSHORT(c + 1);
}

/* The standard layout places the toolbar (the menu loaded last) under the
 * title bar; the menu bar goes in the extra record below it. */
static MRESULT Frame_FormatFrame(HWND hwnd, MPARAM mp1, MPARAM mp2, PEDITORSTATE pState) {
    PSWP aswp = (PSWP)PVOIDFROMMP(mp1);
    USHORT n = SHORT1FROMMR(pState->pfnFrameProc(hwnd, WM_FORMATFRAME, mp1, mp2));
    PSWP pswpToolbar = NULL;
    PSWP pswpClient = NULL;
    for (USHORT i = 0; i < n; i++) {
        if (!pswpToolbar && aswp[i].hwnd == pState->hwndToolbar) pswpToolbar = &aswp[i];
        if (!pswpClient && aswp[i].hwnd == pState->hwndClient) pswpClient = &aswp[i];
    }
    if (!pswpToolbar || !pswpClient) return MRFROMSHORT(n);

    if (pState->fMenuHidden) {
        pswpToolbar->fl = SWP_HIDE | SWP_ZORDER;
        pswpToolbar->hwndInsertBehind = pState->hwndToolbar;
        pswpClient->cy += pswpToolbar->cy;
    }

    PSWP pswpMenu = &aswp[n];
    pswpMenu->fl = SWP_SIZE;
    pswpMenu->cx = pswpToolbar->cx;
    pswpMenu->cy = pswpToolbar->cy;
    pswpMenu->hwndInsertBehind = HWND_TOP;
    pswpMenu->hwnd = pState->hwndMenu;
    WinSendMsg(pState->hwndMenu, WM_ADJUSTWINDOWPOS, MPFROMP(pswpMenu), MPVOID);

    pswpMenu->x = pswpToolbar->x;
    pswpMenu->y = pswpToolbar->y - pswpMenu->cy;
    pswpMenu->fl = pswpToolbar->fl;

    if (!pState->fMenuHidden) pswpClient->cy -= pswpMenu->cy;

    WinSendMsg(pState->hwndMenu, WM_ADJUSTWINDOWPOS, MPFROMP(pswpMenu), MPVOID);
    return MRFROMSHORT(n + 1);
}

static void Frame_Destroy(PEDITORSTATE pState) {
    RecoveryEnd();
    WinDestroyPointer(pState->hptrDrop);
    WinDestroyPointer(pState->hptrToolbar);
}

static void Cmd_WordWrap(PEDITORSTATE pState) {
    BOOL fChecked = SHORT1FROMMR(
        WinSendMsg(pState->hwndMenu, MM_QUERYITEMATTR, MPFROM2SHORT(IDM_WORDWRAP, TRUE), MPFROMSHORT(MIA_CHECKED)));
    if (fChecked) {
        WinSendMsg(pState->hwndEdit, MLM_SETWRAP, MPFROMSHORT(FALSE), MPVOID);
        WinSendMsg(pState->hwndMenu, MM_SETITEMATTR, MPFROM2SHORT(IDM_WORDWRAP, TRUE), MPFROM2SHORT(MIA_CHECKED, 0));
    } else {
        WinSendMsg(pState->hwndEdit, MLM_SETWRAP, MPFROMSHORT(TRUE), MPVOID);
        WinSendMsg(pState->hwndMenu, MM_SETITEMATTR, MPFROM2SHORT(IDM_WORDWRAP, TRUE),
                   MPFROM2SHORT(MIA_CHECKED, MIA_CHECKED));
    }
}

static void Cmd_GotoLine(HWND hwnd, PEDITORSTATE pState) {
    if (WinDlgBox(HWND_DESKTOP, hwnd, GotoLineDlgProc, 0, IDD_GOTOLINE, pState) != DID_OK) return;
    long lLine;
    if (sscanf(pState->szGotoLine, "%ld", &lLine) != 1) return;
    if (lLine < 1) lLine = 1;
    /* The control counts lines from 0; a number past the end goes to it as it is. */
    IPT ipt = (IPT)LONGFROMMR(WinSendMsg(pState->hwndEdit, MLM_CHARFROMLINE, MPFROMLONG(lLine - 1), MPVOID));
    WinSendMsg(pState->hwndEdit, MLM_SETFIRSTCHAR, MPFROMLONG(ipt), MPVOID);
    /* A click on the left edge of the control's topmost pixel row puts the
     * cursor into the first visible line. (One status-strip height below the
     * top would be in the second line of a font whose lines are lower than
     * the strip.) */
    SHORT y = (SHORT)(pState->cyClient - pState->cyStatus - 1);
    WinSendMsg(pState->hwndEdit, WM_BUTTON1DOWN, MPFROM2SHORT(0, y), MPVOID);
    WinSendMsg(pState->hwndEdit, WM_BUTTON1UP, MPFROM2SHORT(0, y), MPVOID);
}

static void Cmd_Font(PEDITORSTATE pState) {
    ChooseEditFont(pState->hwndEdit);
    /* A font change is no change of the text. */
    if (!LONGFROMMR(WinSendMsg(pState->hwndEdit, MLM_QUERYCHANGED, MPVOID, MPVOID)))
        WinSendMsg(pState->hwndEdit, MLM_SETCHANGED, MPFROMSHORT(FALSE), MPVOID);
}

static void Cmd_Help(ULONG idCmd, PEDITORSTATE pState) {
    if (pState->helpState == 0) {
        CreateHelpInstance(pState);
        pState->helpState = 1;
    }
    if (pState->helpState != 1) return;
    if (idCmd == IDM_HELPFORHELP)
        WinSendMsg(pState->hwndHelp, HM_DISPLAY_HELP, MPVOID, MPVOID);
    else
        ShowExtendedHelp(pState);
}

/* Runs one command; returns TRUE with *pmr set when the command ends with
 * its own result instead of the previous frame procedure. */
static BOOL Frame_Command(HWND hwnd, ULONG idCmd, PEDITORSTATE pState, MRESULT* pmr) {
    BOOL fFlag = FALSE;
    *pmr = 0;
    switch (idCmd) {
        case IDM_NEW:
        case IDT_NEW: CmdNew(hwnd, pState, &fFlag); return fFlag; /* 0 when the user cancelled */
        case IDM_OPEN:
        case IDT_OPEN: CmdOpen(hwnd, pState, &fFlag); return fFlag;
        case IDM_SAVE:
        case IDT_SAVE: CmdSave(hwnd, pState, &fFlag); return fFlag;
        case IDM_SAVEAS: CmdSaveAs(hwnd, pState); return FALSE;
        case IDM_SAVEEXIT:
            /* A failed save keeps the program running with the changed text. */
            if (!SaveBeforeDiscard(pState->hwndFrame, pState)) return FALSE;
            WinSendMsg(pState->hwndFrame, WM_COMMAND, MPFROMSHORT(IDM_EXIT), MPVOID);
            return FALSE;
        case IDM_WORDWRAP: Cmd_WordWrap(pState); return FALSE;
        case IDM_EXIT: WinSendMsg(hwnd, WM_CLOSE, MPVOID, MPVOID); return TRUE;
        case IDM_QUIT:
            WinSendMsg(pState->hwndEdit, MLM_SETCHANGED, MPFROMSHORT(FALSE), MPVOID);
            WinSendMsg(pState->hwndFrame, WM_COMMAND, MPFROMSHORT(IDM_EXIT), MPVOID);
            return FALSE;
        case IDM_HELPKEY:
        case IDM_EXTHELP:
        case IDM_HELPFORHELP: Cmd_Help(idCmd, pState); return FALSE;
        case IDM_COPY:
        case IDT_COPY: WinSendMsg(pState->hwndEdit, MLM_COPY, MPVOID, MPVOID); return TRUE;
        case IDM_CUT:
        case IDT_CUT: WinSendMsg(pState->hwndEdit, MLM_CUT, MPVOID, MPVOID); return TRUE;
        case IDM_PASTE:
        case IDT_PASTE: WinSendMsg(pState->hwndEdit, MLM_PASTE, MPVOID, MPVOID); return TRUE;
        case IDM_DELETE:
        case IDT_DELETE: WinSendMsg(pState->hwndEdit, MLM_CLEAR, MPVOID, MPVOID); return TRUE;
        case IDM_UNDO: WinSendMsg(pState->hwndEdit, MLM_UNDO, MPVOID, MPVOID); return TRUE;
        case IDM_FIND:
        case IDT_FIND:
            if (!pState->fFindDlgOpen) WinLoadDlg(HWND_DESKTOP, pState->hwndClient, FindDlgProc, 0, IDD_FIND, pState);
            return FALSE;
        case IDM_GOTOLINE: Cmd_GotoLine(hwnd, pState); return TRUE;
        case IDM_ABOUT:
        case IDT_ABOUT: WinDlgBox(HWND_DESKTOP, hwnd, AboutDlgProc, 0, IDD_ABOUT, NULL); return FALSE;
        case IDM_FONT: Cmd_Font(pState); return TRUE;
        case IDM_TABSTOPS: WinDlgBox(HWND_DESKTOP, hwnd, TabStopDlgProc, 0, IDD_TABSTOPS, pState); return FALSE;
        case IDM_PRINT:
        case IDT_PRINT: PrintDocument(hwnd, pState); return FALSE;
        case IDM_COLORS:
            if (!pState->fColorDlgOpen)
                WinLoadDlg(HWND_DESKTOP, pState->hwndClient, ColorDlgProc, 0, IDD_COLORS, pState);
            return FALSE;
        default: return FALSE;
    }
}

MRESULT EXPENTRY ZQNEWFRPROCDLL(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2, PEDITORSTATE pState) {
    switch (msg) {
        case WM_QUERYFRAMECTLCOUNT: return Frame_QueryFrameCtlCount(hwnd, mp1, mp2, pState);
        case WM_FORMATFRAME: return Frame_FormatFrame(hwnd, mp1, mp2, pState);
        case WM_DESTROY: Frame_Destroy(pState); break;
        case WM_FIRSTTICK: WinSendMsg(pState->hwndEdit, WM_MOUSEMOVE, MPVOID, MPVOID); break;
        case WM_RESCUETEXT: RescueUnsavedText(pState); return 0;
        case WM_QUERYSAVEOUTCOME: return MRFROMLONG(QuerySaveOutcome());
        case WM_DROPRECOVERY: RecoveryDiscard(); return 0;
        case WM_COMMAND: {
            MRESULT mr;
            if (Frame_Command(hwnd, SHORT1FROMMP(mp1), pState, &mr)) return mr;
            break;
        }
    }
    return pState->pfnFrameProc(hwnd, msg, mp1, mp2);
}
