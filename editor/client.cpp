/* The library's client procedure: the status line under the editing
 * control, kept current by polling the control at every tick of the 200 ms
 * timer; the enabling of the edit menu; the word-wrap check mark; the frame
 * title on minimise and restore; and the program's own messages that load a
 * file. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "editor.h"
#include "texts.h"
#include "wexa_res.h"

/* What the status line shows now; 0 at start, so the first tick repaints. */
static ULONG iLineShown;
// Counts from 0 like iLineShown, so painting adds 1 to both; cLinesShown is already a count and is
// shown as it is.
static ULONG iColumnShown;
static ULONG cLinesShown;
// Cleared by the first poll, so that WM_FIRSTTICK and the recovery offer happen once per run.
static BOOL fFirstTick = TRUE;

static MRESULT Client_Paint(HWND hwnd, PEDITORSTATE pState) {
    /* Three ten-digit numbers make the longest text: 64 characters. */
    char szStatus[96];
    RECTL rcl;
    HPS hps = WinBeginPaint(hwnd, NULLHANDLE, NULL);
    WinQueryWindowRect(hwnd, &rcl);
    // The origin is at the bottom left, so the strip runs from 0 up to cyStatus, and nothing above
    // it is painted here.
    rcl.yBottom = 0;
    rcl.yTop = pState->cyStatus;
    WinFillRect(hps, &rcl, CLR_PALEGRAY);
    WinDrawBorder(hps, &rcl, 2, 2, CLR_DARKGRAY, CLR_WHITE, DB_RAISED);
    // When ProgressText reports true, its text stands in the buffer and the position and change
    // mark are left out.
    if (!ProgressText(szStatus, sizeof szStatus)) {
        int cch = snprintf(szStatus, sizeof szStatus, SZ_STATUSFORMAT, (unsigned)(iLineShown + 1),
                           (unsigned)cLinesShown, (unsigned)(iColumnShown + 1));
        // The mark is appended at cch, the length just written. That length must stay below the
        // buffer's size, or the remaining size would wrap round to a huge unsigned number.
        if (LONGFROMMR(WinSendMsg(pState->hwndEdit, MLM_QUERYCHANGED, MPVOID, MPVOID)))
            snprintf(szStatus + cch, sizeof szStatus - cch, "%s", SZ_STATUSCHANGED);
    }
    WinDrawText(hps, -1, szStatus, &rcl, CLR_NEUTRAL, CLR_PALEGRAY, DT_LEFT | DT_VCENTER);
    WinEndPaint(hps);
#ifdef PM_TEST_SEAMS
    /* Tests see each painting of the strip, also those inside long work. */
    const char* pszTrace = getenv("WEXA_STATUS_TRACE");
    FILE* pf = pszTrace ? fopen(pszTrace, "a") : NULL;
    if (pf) {
        fprintf(pf, "%s\n", szStatus);
        fclose(pf);
    }
#endif
    return 0;
}

// Asks the control for the lower end of the selection and derives the position from it. The values
// are stored before the repaint is requested, because Client_Paint reads them from the statics and
// not from the control.
static void Client_StatusPoll(HWND hwnd, PEDITORSTATE pState) {
    IPT ipt = LONGFROMMR(WinSendMsg(pState->hwndEdit, MLM_QUERYSEL, MPFROMSHORT(MLFQS_MINSEL), MPVOID));
    ULONG iLine = LONGFROMMR(WinSendMsg(pState->hwndEdit, MLM_LINEFROMCHAR, MPFROMLONG(ipt), MPVOID));
    // The column is the distance from the line's first character: offset 120 in a line starting at
    // 100 gives 20, shown as 21.
    ULONG iColumn = ipt - LONGFROMMR(WinSendMsg(pState->hwndEdit, MLM_CHARFROMLINE, MPFROMLONG(iLine), MPVOID));
    ULONG cLines = LONGFROMMR(WinSendMsg(pState->hwndEdit, MLM_QUERYLINECOUNT, MPVOID, MPVOID));
    // Comparing first keeps an idle editor from repainting its strip at every tick.
    if (iLine != iLineShown || iColumn != iColumnShown || cLines != cLinesShown) {
        iLineShown = iLine;
        iColumnShown = iColumn;
        cLinesShown = cLines;
        WinInvalidateRect(hwnd, NULL, FALSE);
    } else if (LONGFROMMR(WinSendMsg(pState->hwndEdit, MLM_QUERYCHANGED, MPVOID, MPVOID)) && !pState->fChangeMarked) {
        WinInvalidateRect(hwnd, NULL, FALSE);
        // Without this flag every tick would repaint for as long as the text counts as changed.
        pState->fChangeMarked = 1;
    }
    if (fFirstTick) {
        fFirstTick = FALSE;
        // Sent, not posted, so the frame has finished with it before the recovery offer begins.
        WinSendMsg(pState->hwndFrame, WM_FIRSTTICK, MPVOID, MPVOID);
        RecoveryOffer(pState);
    }
    RecoveryTick(pState);
}

static void EnableMenuItem(HWND hwndMenu, USHORT idItem, BOOL fEnable) {
    // The second parameter pairs a mask with a value: only MIA_DISABLED is touched, and 0 clears
    // it. TRUE extends the search for the item to submenus.
    WinSendMsg(hwndMenu, MM_SETITEMATTR, MPFROM2SHORT(idItem, TRUE),
               MPFROM2SHORT(MIA_DISABLED, fEnable ? 0 : MIA_DISABLED));
}

static void Client_InitEditMenu(PEDITORSTATE pState) {
    ULONG ulInfo;
    IPT iptMin = LONGFROMMR(WinSendMsg(pState->hwndEdit, MLM_QUERYSEL, MPFROMSHORT(MLFQS_MINSEL), MPVOID));
    IPT iptMax = LONGFROMMR(WinSendMsg(pState->hwndEdit, MLM_QUERYSEL, MPFROMSHORT(MLFQS_MAXSEL), MPVOID));
    // Equal ends mean a bare cursor, with nothing to cut, copy or delete.
    BOOL fSelection = iptMin != iptMax;
    EnableMenuItem(pState->hwndMenu, IDM_CUT, fSelection);
    EnableMenuItem(pState->hwndMenu, IDM_COPY, fSelection);
    EnableMenuItem(pState->hwndMenu, IDM_DELETE, fSelection);
    // Only the presence of the text format counts; ulInfo is filled because the call requires it,
    // and is not read.
    EnableMenuItem(pState->hwndMenu, IDM_PASTE, WinQueryClipbrdFmtInfo(pState->hab, CF_TEXT, &ulInfo));
    EnableMenuItem(pState->hwndMenu, IDM_UNDO,
                   SHORT1FROMMR(WinSendMsg(pState->hwndEdit, MLM_QUERYUNDO, MPVOID, MPVOID)) != 0);
}

static void Client_MinMaxFrame(PSWP pswp, PEDITORSTATE pState) {
    if (pswp->fl & SWP_MINIMIZE) {
        WinSetWindowText(pState->hwndFrame, SZ_PRODUCT);
    } else {
        // The title is built anew on restore or maximise instead of being saved at minimise, so it
        // follows whatever pState holds by then.
        BuildTitle(pState);
        WinSetWindowText(pState->hwndFrame, pState->szTitle);
    }
}

static void Client_LoadDropped(HWND hwnd, PEDITORSTATE pState) {
    // Must come first: the steps below read hwndEdit from pState and so address the control this
    // call leaves there.
    ReplaceEditControl(pState);
    WinSetWindowText(pState->hwndFrame, SZ_PRODUCT);
    WinSendMsg(pState->hwndEdit, MLM_SETCHANGED, MPFROMSHORT(FALSE), MPVOID);
    // While this is 1, a poll that finds the control changed asks for no repaint on that account.
    pState->fChangeMarked = 1;
    LoadFile(pState);
    WinPostMsg(hwnd, WM_FOCUSEDIT, MPVOID, MPVOID);
}

// Cases that return have dealt with the message completely; those that break pass it on to
// WinDefWindowProc as well.
MRESULT EXPENTRY ZQCLIENTPROCDLL(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2, PEDITORSTATE pState) {
    switch (msg) {
        case WM_SETFOCUS:
            if (SHORT1FROMMP(mp1) != 0) WinPostMsg(hwnd, WM_FOCUSEDIT, MPVOID, MPVOID);
            break;
        case WM_PAINT: return Client_Paint(hwnd, pState);
        case WM_TIMER:
            if (SHORT1FROMMP(mp1) == ID_STATUSTIMER) Client_StatusPoll(hwnd, pState);
            return 0;
        case WM_CONTROL:
            // The high word of mp1 is the notification code, the low word the control's id, which
            // is not tested here.
            if (SHORT2FROMMP(mp1) == MLN_CHANGE) RecoveryNoteChange(pState->hab);
            /* Replacing all tells how far it has got. */
            if (SHORT2FROMMP(mp1) == MLN_SEARCHPAUSE) ProgressAt((ULONG)LONGFROMMP(mp2));
            // This only ever sets the check mark; a control without word wrap leaves the menu item
            // as it was.
            if (SHORT2FROMMP(mp1) == MLN_SETFOCUS &&
                LONGFROMMR(WinSendMsg(pState->hwndEdit, MLM_QUERYWRAP, MPVOID, MPVOID)))
                WinSendMsg(pState->hwndMenu, MM_SETITEMATTR, MPFROM2SHORT(IDM_WORDWRAP, TRUE),
                           MPFROM2SHORT(MIA_CHECKED, MIA_CHECKED));
            break;
        case WM_INITMENU:
            // The low word names the menu about to open, so the edit items are brought up to date
            // just before they are seen and need no tracking in between.
            if (SHORT1FROMMP(mp1) == IDM_EDIT) Client_InitEditMenu(pState);
            return 0;
        case WM_MINMAXFRAME: Client_MinMaxFrame((PSWP)PVOIDFROMMP(mp1), pState); return 0;
        // Arrives by posting, so the focus moves only after the message that asked for it has been
        // handled.
        case WM_FOCUSEDIT: WinSetFocus(HWND_DESKTOP, pState->hwndEdit); break;
        case WM_LOADFILE: LoadFile(pState); break;
        case WM_LOADDROPPED: Client_LoadDropped(hwnd, pState); break;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}
