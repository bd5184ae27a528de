/* The library's procedure for the editing control: Tab turns into blanks up
 * to the next tab stop, mouse button 2 opens the context menu, the context
 * menu's own commands, the switch between the normal and the hidden look
 * of the frame, and files dragged onto the text (dragdrop). Everything else ends at the control's own procedure. */
#include <string.h>

#include "editor.h"
#include "wexa_res.h"

#define MAX_TAB_CHARS 12

static HWND hwndPopupEdit; /* menu 2101 */
static HWND hwndPopupFull; /* menu 2102, offered in the hidden look */
static HWND hwndPopupShown; /* the one shown last */
static HWND hwndSavedTitleBar;
static HWND hwndSavedSysMenu;
static HWND hwndSavedMinMax;

void ToggleMenuBar(PEDITORSTATE pState) {
    if (!pState->fMenuHidden) {
        pState->fMenuHidden = 1;
        hwndSavedTitleBar = WinWindowFromID(pState->hwndFrame, FID_TITLEBAR);
        hwndSavedSysMenu = WinWindowFromID(pState->hwndFrame, FID_SYSMENU);
        hwndSavedMinMax = WinWindowFromID(pState->hwndFrame, FID_MINMAX);
        WinSetParent(hwndSavedTitleBar, HWND_OBJECT, TRUE);
        WinSetParent(hwndSavedSysMenu, HWND_OBJECT, TRUE);
        WinSetParent(hwndSavedMinMax, HWND_OBJECT, TRUE);
    } else {
        WinSetParent(hwndSavedTitleBar, pState->hwndFrame, TRUE);
        WinSetParent(hwndSavedSysMenu, pState->hwndFrame, TRUE);
        WinSetParent(hwndSavedMinMax, pState->hwndFrame, TRUE);
        pState->fMenuHidden = 0;
    }
    WinSendMsg(pState->hwndFrame, WM_UPDATEFRAME, MPVOID, MPVOID);
}

static void Edit_Command(HWND hwnd, MPARAM mp1, MPARAM mp2, PEDITORSTATE pState) {
    switch (SHORT1FROMMP(mp1)) {
        case IDC_COPY: WinSendMsg(hwnd, MLM_COPY, MPVOID, MPVOID); break;
        case IDC_CUT: WinSendMsg(hwnd, MLM_CUT, MPVOID, MPVOID); break;
        case IDC_PASTE: WinSendMsg(hwnd, MLM_PASTE, MPVOID, MPVOID); break;
        case IDC_DELETE: WinSendMsg(hwnd, MLM_CLEAR, MPVOID, MPVOID); break;
        case IDC_FIND: WinSendMsg(pState->hwndFrame, WM_COMMAND, MPFROMSHORT(IDM_FIND), MPVOID); break;
        case IDC_TOGGLEMENU: ToggleMenuBar(pState); break;
        default: ZQNEWFRPROCDLL(hwnd, WM_COMMAND, mp1, mp2, pState); break;
    }
}

/* Tab inserts blanks up to the next multiple of the tab width, counted
 * from the column of the selection's lower end. */
static BOOL Edit_TabKey(HWND hwnd, MPARAM mp1, MPARAM mp2, PEDITORSTATE pState) {
    USHORT fs = SHORT1FROMMP(mp1);
    if (!(fs & KC_VIRTUALKEY) || (fs & KC_KEYUP) || SHORT2FROMMP(mp2) != VK_TAB) return FALSE;
    /* Only a damaged setting can hold a width outside 1 to 12. */
    LONG cTab = pState->cTabChars;
    if (cTab < 1 || cTab > MAX_TAB_CHARS) cTab = 5;
    IPT ipt = LONGFROMMR(WinSendMsg(hwnd, MLM_QUERYSEL, MPFROMSHORT(MLFQS_MINSEL), MPVOID));
    LONG iLine = LONGFROMMR(WinSendMsg(hwnd, MLM_LINEFROMCHAR, MPFROMLONG(ipt), MPVOID));
    IPT iptStart = LONGFROMMR(WinSendMsg(hwnd, MLM_CHARFROMLINE, MPFROMLONG(iLine), MPVOID));
    LONG cBlanks = cTab - ((ipt - iptStart) % cTab);
    char szBlanks[MAX_TAB_CHARS + 1];
    memset(szBlanks, ' ', (size_t)cBlanks);
    szBlanks[cBlanks] = 0;
    WinSendMsg(hwnd, MLM_INSERT, MPFROMP(szBlanks), MPVOID);
    return TRUE;
}

static void SetPopupItem(HWND hwndMenu, USHORT idItem, USHORT fsAttr, BOOL fOn) {
    WinSendMsg(hwndMenu, MM_SETITEMATTR, MPFROM2SHORT(idItem, TRUE), MPFROM2SHORT(fsAttr, fOn ? fsAttr : 0));
}

static void Edit_ContextMenu(HWND hwnd, PEDITORSTATE pState) {
    POINTL ptl;
    ULONG ulInfo;
    if (!hwndPopupEdit) hwndPopupEdit = WinLoadMenu(HWND_OBJECT, 0, ID_POPUP_EDIT);
    if (!hwndPopupFull) hwndPopupFull = WinLoadMenu(HWND_OBJECT, 0, ID_POPUP_FULL);
    WinQueryPointerPos(HWND_DESKTOP, &ptl);
    WinMapWindowPoints(HWND_DESKTOP, pState->hwndFrame, &ptl, 1);
    hwndPopupShown = pState->fMenuHidden ? hwndPopupFull : hwndPopupEdit;
    WinPopupMenu(pState->hwndFrame, hwnd, hwndPopupShown, ptl.x, ptl.y, IDC_COPY,
                 PU_POSITIONONITEM | PU_HCONSTRAIN | PU_VCONSTRAIN | PU_MOUSEBUTTON1 | PU_MOUSEBUTTON2);
    IPT iptMin = LONGFROMMR(WinSendMsg(hwnd, MLM_QUERYSEL, MPFROMSHORT(MLFQS_MINSEL), MPVOID));
    IPT iptMax = LONGFROMMR(WinSendMsg(hwnd, MLM_QUERYSEL, MPFROMSHORT(MLFQS_MAXSEL), MPVOID));
    BOOL fNoSelection = iptMin == iptMax;
    SetPopupItem(hwndPopupShown, IDC_CUT, MIA_DISABLED, fNoSelection);
    SetPopupItem(hwndPopupShown, IDC_COPY, MIA_DISABLED, fNoSelection);
    SetPopupItem(hwndPopupShown, IDC_DELETE, MIA_DISABLED, fNoSelection);
    SetPopupItem(hwndPopupShown, IDC_PASTE, MIA_DISABLED, !WinQueryClipbrdFmtInfo(pState->hab, CF_TEXT, &ulInfo));
    /* The full menu's "~Zeilenumbruch" shows the wrap state as it is now: the
     * mark is also taken off, else it would stay once set, since a pop-up
     * menu keeps its attributes and wrapping may have been switched off
     * from it since. */
    if (pState->fMenuHidden)
        SetPopupItem(hwndPopupShown, IDM_WORDWRAP, MIA_CHECKED,
                     LONGFROMMR(WinSendMsg(pState->hwndEdit, MLM_QUERYWRAP, MPVOID, MPVOID)) != 0);
}

MRESULT EXPENTRY ZQMLEPROCDLL(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2, PEDITORSTATE pState) {
    PFNWP pfnPrevious = pState->pfnEditProc;
    switch (msg) {
        case WM_COMMAND: Edit_Command(hwnd, mp1, mp2, pState); break;
        case WM_CHAR:
            if (Edit_TabKey(hwnd, mp1, mp2, pState)) return 0;
            break;
        case WM_BUTTON2CLICK: Edit_ContextMenu(hwnd, pState); return 0;
        case DM_DRAGOVER: return DragOverEdit(hwnd, mp1, mp2, pState);
        case DM_DROP: return DropOnEdit(hwnd, mp1, mp2, pState);
    }
    return pfnPrevious(hwnd, msg, mp1, mp2);
}
