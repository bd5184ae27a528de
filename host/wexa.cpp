/* wexa: the editor's host program. It brings up the window system, owns
 * the editor's shared record, creates the main window, puts its thin
 * subclass procedures on the frame, the toolbar and the editing control,
 * runs the message loop and asks about unsaved changes at the end. All
 * behaviour lives in wexa109. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "state.h"
#include "wexa_res.h"

#define FCF_WEXA \
    (FCF_TITLEBAR | FCF_SYSMENU | FCF_SIZEBORDER | FCF_MINBUTTON | FCF_MAXBUTTON | FCF_SHELLPOSITION | FCF_TASKLIST | \
     FCF_ICON | FCF_ACCELTABLE)

static PEDITORSTATE pEditorState;
static BOOL fRescued; /* the end wrote a rescue file instead of asking */

static MRESULT EXPENTRY EditSubclassProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    return ZQMLEPROCDLL(hwnd, msg, mp1, mp2, pEditorState);
}

static MRESULT EXPENTRY ClientWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
        case WM_CREATE:
            pEditorState->hptrToolbar = WinLoadPointer(HWND_DESKTOP, 0, IDP_TOOLBAR);
            pEditorState->fColorDlgOpen = 0;
            pEditorState->fFindDlgOpen = 0;
            pEditorState->helpState = 0;
            pEditorState->cyStatus = (USHORT)WinQuerySysValue(HWND_DESKTOP, SV_CYMENU);
            pEditorState->hwndEdit =
                WinCreateWindow(hwnd, WC_MLE, "", WS_VISIBLE | MLS_BORDER | MLS_VSCROLL | MLS_HSCROLL, 0, 0, 0, 0, hwnd,
                                HWND_TOP, ID_EDIT, NULL, NULL);
            WinSendMsg(pEditorState->hwndEdit, MLM_FORMAT, MPFROMSHORT(MLFIE_CFTEXT), MPVOID);
            WinSendMsg(pEditorState->hwndEdit, MLM_RESETUNDO, MPVOID, MPVOID);
            pEditorState->pfnEditProc = WinSubclassWindow(pEditorState->hwndEdit, EditSubclassProc);
            break;
        case WM_SIZE: {
            pEditorState->cxClient = SHORT1FROMMP(mp2);
            pEditorState->cyClient = SHORT2FROMMP(mp2);
            LONG cyEdit = (LONG)pEditorState->cyClient - (LONG)pEditorState->cyStatus;
            WinSetWindowPos(pEditorState->hwndEdit, HWND_TOP, 0, pEditorState->cyStatus, pEditorState->cxClient, cyEdit,
                            SWP_SIZE | SWP_MOVE | SWP_ZORDER);
            break;
        }
    }
    return ZQCLIENTPROCDLL(hwnd, msg, mp1, mp2, pEditorState);
}

static MRESULT EXPENTRY FrameSubclassProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_NEWEDIT) pEditorState->pfnEditProc = WinSubclassWindow(HWNDFROMMP(mp2), EditSubclassProc);
    return ZQNEWFRPROCDLL(hwnd, msg, mp1, mp2, pEditorState);
}

static MRESULT EXPENTRY ToolbarSubclassProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_MOUSEMOVE) {
        WinSetPointer(HWND_DESKTOP, pEditorState->hptrToolbar);
        return 0;
    }
    return pEditorState->pfnToolbarProc(hwnd, msg, mp1, mp2);
}

/* The unsaved-changes prompt. It returns FALSE when the save the user
 * asked for failed: the program then goes on with the changed text. An end
 * that the program did not choose (the display gone, a signal) asks
 * nothing, and neither does a box that cannot be shown: the changed text
 * goes to a rescue file. */
static BOOL AskToSave(void) {
    QMSG qmsg;
    while (LONGFROMMR(WinSendMsg(pEditorState->hwndEdit, MLM_QUERYCHANGED, MPVOID, MPVOID))) {
        if (WinQueryForcedEnd(pEditorState->hab) != FORCEDEND_NONE) {
            WinSendMsg(pEditorState->hwndFrame, WM_RESCUETEXT, MPVOID, MPVOID);
            fRescued = TRUE;
            break;
        }
        /* A further close request already queued would end the box at once
         * and make it ask again without end; the loop has ended anyway. */
        for (int i = 0; i < 64 && WinPeekMsg(pEditorState->hab, &qmsg, NULLHANDLE, WM_QUIT, WM_QUIT, PM_REMOVE); i++) {}
        ULONG ulAnswer = WinMessageBox(HWND_DESKTOP, pEditorState->hwndClient, "Sichern vor Abschlu\341 ?",
                                       "Abschlu\341", 0, MB_YESNO | MB_ICONQUESTION | MB_MOVEABLE);
        if (ulAnswer == MBID_YES) {
            WinSendMsg(pEditorState->hwndFrame, WM_COMMAND, MPFROMSHORT(IDM_SAVE), MPVOID);
            if (LONGFROMMR(WinSendMsg(pEditorState->hwndFrame, WM_QUERYSAVEOUTCOME, MPVOID, MPVOID)) == SAVE_FAILED)
                return FALSE;
            break;
        }
        if (ulAnswer == MBID_NO) break;
        if (ulAnswer == MBID_ERROR) {
            WinSendMsg(pEditorState->hwndFrame, WM_RESCUETEXT, MPVOID, MPVOID);
            fRescued = TRUE;
            break;
        }
    }
    return TRUE;
}

int main(int argc, char* argv[]) {
    HAB hab = WinInitialize(0);
    HMQ hmq = WinCreateMsgQueue(hab, 0);
    QMSG qmsg;
    ULONG flCreate = FCF_WEXA;

    pEditorState = (PEDITORSTATE)calloc(1, sizeof(EditorState));
    WinRegisterClass(hab, "Zq", ClientWndProc, CS_SIZEREDRAW, 0);
    pEditorState->hab = hab;
    pEditorState->hwndFrame =
        WinCreateStdWindow(HWND_DESKTOP, 0, &flCreate, "Zq", "Wexa", 0, 0, ID_WEXA, &pEditorState->hwndClient);
    WinStartTimer(hab, pEditorState->hwndClient, ID_STATUSTIMER, 200);
    pEditorState->pfnFrameProc = WinSubclassWindow(pEditorState->hwndFrame, FrameSubclassProc);
    pEditorState->hwndMenu = WinLoadMenu(pEditorState->hwndFrame, 0, ID_MENUBAR);
    pEditorState->hwndToolbar = WinLoadMenu(pEditorState->hwndFrame, 0, ID_TOOLBAR);
    RESTOREINI(pEditorState, argv[0]);
    pEditorState->pfnToolbarProc = WinSubclassWindow(pEditorState->hwndToolbar, ToolbarSubclassProc);

    if (argc > 1) {
        /* A name that does not fit is refused whole: cutting it would open,
         * and later save, another file than the one named. */
        if (strlen(argv[1]) < CCHFILENAME) {
            strcpy(pEditorState->szFileName, argv[1]);
            WinSendMsg(pEditorState->hwndFrame, WM_LOADFILE, MPVOID, MPVOID);
        } else {
            WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, "Der Dateiname ist zu lang.", "Fehlermeldung", 0, MB_OK);
        }
    }

    /* The loop runs again when a save asked for at the end failed. */
    do {
        while (WinGetMsg(hab, &qmsg, 0, 0, 0)) WinDispatchMsg(hab, &qmsg);
    } while (!AskToSave());
    /* An end the user chose keeps no recovery copy; a rescue removes it
     * itself once the rescue file is written. */
    if (!fRescued) WinSendMsg(pEditorState->hwndFrame, WM_DROPRECOVERY, MPVOID, MPVOID);
    STOREINI(pEditorState, argv[0]);
    if (pEditorState->hwndHelp) {
        WinAssociateHelpInstance(0, pEditorState->hwndFrame);
        WinDestroyHelpInstance(pEditorState->hwndHelp);
        pEditorState->hwndHelp = 0;
    }
    WinStopTimer(hab, pEditorState->hwndClient, ID_STATUSTIMER);
    WinDestroyWindow(pEditorState->hwndFrame);
    free(pEditorState);
    pEditorState = NULL;
    WinDestroyMsgQueue(hmq);
    WinTerminate(hab);
    return 0;
}
