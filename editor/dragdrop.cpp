/* Files dropped on the editing control. A drag over the text is answered
 * for a plain-text file with pointer 102 and the operation asked for; any
 * other object, a drag from this control itself, or a file whose name does
 * not fit the buffers below sounds the alarm and is refused. A drop asks
 * about unsaved changes, names the file in szFileName and has the client
 * replace the control and load the file (WM_LOADDROPPED). */
#include <string.h>

#include "editor.h"
#include "texts.h"
#include "wexa_res.h"

#define CCHCONTAINER 260 /* the folder of a dropped file, with its zero */
#define CCHSOURCE 80 /* the file's name in it, with its zero */

#define SZ_DROPTYPES "Plain Text,Document"

/* The folder and the name of a dropped file are read into buffers of 260
 * and 80 bytes, while host paths are longer: a longer name would be cut and
 * another file opened, so it is refused instead. */
BOOL DroppedNameFits(PDRAGITEM pditem) {
    return DrgQueryStrNameLen(pditem->hstrContainerName) < CCHCONTAINER &&
           DrgQueryStrNameLen(pditem->hstrSourceName) < CCHSOURCE;
}

/* The full name of the dropped file into szFileName: the folder, which
 * ends with its separator, followed directly by the name. */
void TakeDroppedName(PDRAGITEM pditem, PEDITORSTATE pState) {
    CHAR szContainer[CCHCONTAINER];
    CHAR szSource[CCHSOURCE];
    DrgQueryStrName(pditem->hstrContainerName, sizeof szContainer, szContainer);
    DrgQueryStrName(pditem->hstrSourceName, sizeof szSource, szSource);
    strcpy(pState->szFileName, szContainer);
    strcat(pState->szFileName, szSource);
}

static BOOL AcceptedItem(HWND hwnd, PDRAGINFO pdinfo, PDRAGITEM pditem) {
    return pditem && pdinfo->hwndSource != hwnd && DrgVerifyType(pditem, SZ_DROPTYPES) &&
           DrgVerifyRMF(pditem, DRM_OS2FILE, DRF_TEXT) && DroppedNameFits(pditem);
}

static MRESULT RefuseDrag(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2, PEDITORSTATE pState) {
    WinAlarm(HWND_DESKTOP, WA_NOTE);
    DrgFreeDraginfo((PDRAGINFO)PVOIDFROMMP(mp1));
    return pState->pfnEditProc(hwnd, msg, mp1, mp2);
}

MRESULT DragOverEdit(HWND hwnd, MPARAM mp1, MPARAM mp2, PEDITORSTATE pState) {
    PDRAGINFO pdinfo = (PDRAGINFO)PVOIDFROMMP(mp1);
    USHORT usIndicator = DOR_DROP;
    USHORT usOperation;
    if (!DrgAccessDraginfo(pdinfo)) return RefuseDrag(hwnd, DM_DRAGOVER, mp1, mp2, pState);
    if (!AcceptedItem(hwnd, pdinfo, DrgQueryDragitemPtr(pdinfo, 0)))
        return RefuseDrag(hwnd, DM_DRAGOVER, mp1, mp2, pState);
    switch (pdinfo->usOperation) {
        case DO_COPY:
        case DO_UNKNOWN: usOperation = DO_COPY; break;
        case DO_LINK: usOperation = DO_LINK; break;
        case DO_MOVE:
        case DO_DEFAULT: usOperation = DO_MOVE; break;
        default:
            /* DO_CREATE, and any operation without a meaning here: not with
             * this operation, but perhaps with another. */
            usIndicator = DOR_NODROPOP;
            usOperation = 0;
            break;
    }
    if (usIndicator == DOR_DROP) {
        if (!pState->hptrDrop) pState->hptrDrop = WinLoadPointer(HWND_DESKTOP, 0, IDP_DROP);
        DrgSetDragPointer(pdinfo, pState->hptrDrop);
    }
    DrgFreeDraginfo(pdinfo);
    return MRFROM2SHORT(usIndicator, usOperation);
}

MRESULT DropOnEdit(HWND hwnd, MPARAM mp1, MPARAM mp2, PEDITORSTATE pState) {
    PDRAGINFO pdinfo = (PDRAGINFO)PVOIDFROMMP(mp1);
    PDRAGITEM pditem = NULL;
    BOOL fAccess = DrgAccessDraginfo(pdinfo);
    if (fAccess) {
        /* A name that does not fit is refused before anything is asked. */
        pditem = DrgQueryDragitemPtr(pdinfo, 0);
        if (!pditem || !DroppedNameFits(pditem)) return RefuseDrag(hwnd, DM_DROP, mp1, mp2, pState);
    }
    if (LONGFROMMR(WinSendMsg(pState->hwndEdit, MLM_QUERYCHANGED, MPVOID, MPVOID))) {
        ULONG ulAnswer = WinMessageBox(HWND_DESKTOP, hwnd, SZ_DROPPROMPT, SZ_DROPCAPTION, 0,
                                       MB_YESNOCANCEL | MB_ICONQUESTION | MB_MOVEABLE);
        if (ulAnswer != MBID_NO && (ulAnswer != MBID_YES || !SaveBeforeDiscard(pState->hwndFrame, pState))) {
            /* Cancel, a box that could not be shown, or a save that failed:
             * the text stays. */
            if (fAccess) DrgFreeDraginfo(pdinfo);
            return pState->pfnEditProc(hwnd, DM_DROP, mp1, mp2);
        }
    }
    if (!fAccess) return RefuseDrag(hwnd, DM_DROP, mp1, mp2, pState);
    /* Only the first file of several is opened. */
    TakeDroppedName(pditem, pState);
    WinSendMsg(pState->hwndFrame, WM_LOADDROPPED, MPVOID, MPVOID);
    /* The control that got the drop is gone now; nothing is passed on. */
    DrgFreeDraginfo(pdinfo);
    return 0;
}
