/* Direct manipulation of the PM layer: dragging objects between windows.
 * A drag is described by one DRAGINFO followed in memory by its DRAGITEMs;
 * the names in an item are string handles. The window under the pointer is
 * asked with DM_DRAGOVER (the DRAGINFO in mp1) and answers with
 * MRFROM2SHORT(drop indicator, operation); DM_DROP follows only when it
 * last answered DOR_DROP, DM_DRAGLEAVE when the drag moves on or ends
 * without a drop. Files dragged from other programs of the desktop arrive
 * the same way, as DRM_OS2FILE items. */
#ifndef PM_PMDRAG_H
#define PM_PMDRAG_H

#include "pmtypes.h"

PM_EXTERN_C_BEGIN

/* ---- Messages ------------------------------------------------------ */
#define DM_DRAGLEAVE 0x032d
#define DM_DRAGOVER 0x032e
#define DM_DROP 0x032f
#define DM_DROPHELP 0x0330
#define DM_ENDCONVERSATION 0x0331

/* ---- Drop indicators (the low word of the DM_DRAGOVER reply) -------- */
#define DOR_NODROP 0x0000 /* not here, perhaps somewhere else in the window */
#define DOR_DROP 0x0001 /* a drop is taken */
#define DOR_NODROPOP 0x0002 /* not with this operation */
#define DOR_NEVERDROP 0x0003 /* never, wherever the pointer is in the window */

/* ---- Operations ----------------------------------------------------- */
#define DO_DEFAULT 0xbffe /* no modifier held: the target chooses */
#define DO_UNKNOWN 0xbfff /* a modifier combination without a meaning */
#define DO_COPY 0x0010
#define DO_LINK 0x0018
#define DO_MOVE 0x0020
#define DO_CREATE 0x0040

/* Operations an item allows (DRAGITEM.fsSupportedOps). */
#define DO_COPYABLE 0x0001
#define DO_MOVEABLE 0x0002
#define DO_LINKABLE 0x0004

/* DRAGITEM.fsControl. */
#define DC_OPEN 0x0001
#define DC_REF 0x0002
#define DC_GROUP 0x0004
#define DC_CONTAINER 0x0008
#define DC_PREPARE 0x0010
#define DC_REMOVEABLEMEDIA 0x0020

/* DM_ENDCONVERSATION's mp2. */
#define DMFL_TARGETSUCCESSFUL 0x0001
#define DMFL_TARGETFAIL 0x0002

/* ---- Type, mechanism and format names -------------------------------- */
#define DRT_TEXT "Plain Text"
#define DRT_UNKNOWN "Unknown"
#define DRM_OS2FILE "DRM_OS2FILE"
#define DRF_TEXT "DRF_TEXT"
#define DRF_UNKNOWN "DRF_UNKNOWN"

/* DrgDrag's vkTerminate besides VK_BUTTON1 and VK_BUTTON2: the button that
 * the system uses for dragging. */
#define VK_ENDDRAG 0x00ff

/* ---- Records -------------------------------------------------------- */
typedef struct _DRAGITEM {
    HWND hwndItem; /* the window that renders the item */
    ULONG ulItemID; /* the source's own id of the item */
    HSTR hstrType; /* types, comma-separated ("Plain Text") */
    HSTR hstrRMF; /* rendering mechanisms and formats ("<DRM_OS2FILE,DRF_TEXT>") */
    HSTR hstrContainerName; /* DRM_OS2FILE: the folder, ending with its separator */
    HSTR hstrSourceName; /* DRM_OS2FILE: the file's name in that folder */
    HSTR hstrTargetName; /* the name suggested for the target */
    SHORT cxOffset; /* the item's image from the pointer's hot spot */
    SHORT cyOffset;
    USHORT fsControl; /* DC_* */
    USHORT fsSupportedOps; /* DO_COPYABLE, DO_MOVEABLE, DO_LINKABLE */
} DRAGITEM, *PDRAGITEM;

typedef struct _DRAGINFO {
    ULONG cbDraginfo; /* the record with its items */
    USHORT cbDragitem; /* sizeof(DRAGITEM) */
    USHORT usOperation; /* DO_* asked for by the user's modifier keys */
    HWND hwndSource; /* the dragging window; NULLHANDLE for another program */
    SHORT xDrop; /* the pointer on the desktop */
    SHORT yDrop;
    USHORT cditem; /* the number of items that follow */
    USHORT usReserved;
} DRAGINFO, *PDRAGINFO;

typedef struct _DRAGIMAGE {
    USHORT cb;
    USHORT cptl;
    LHANDLE hImage;
    SIZEL sizlStretch;
    ULONG fl;
    SHORT cxOffset;
    SHORT cyOffset;
} DRAGIMAGE, *PDRAGIMAGE;

/* ---- String handles -------------------------------------------------- */
/* A handle for a copy of the text; NULLHANDLE for a null text. */
PMAPI HSTR DrgAddStrHandle(PCSZ psz);
/* Copies the handle's text into pBuffer (at most cbBuffer - 1 bytes and a
 * terminating zero) and returns the number of bytes copied without the
 * zero; 0 for an unknown handle or no buffer. */
PMAPI ULONG DrgQueryStrName(HSTR hstr, ULONG cbBuffer, PSZ pBuffer);
/* The length of the handle's text, 0 for an unknown handle. */
PMAPI ULONG DrgQueryStrNameLen(HSTR hstr);
PMAPI BOOL DrgDeleteStrHandle(HSTR hstr);

/* ---- Drag information ------------------------------------------------ */
/* A zero-filled DRAGINFO with cditem items, held by the caller until it
 * calls DrgFreeDraginfo; null when cditem is 0 or too large. */
PMAPI PDRAGINFO DrgAllocDraginfo(ULONG cditem);
/* Gives a window that received the record in a DM_ message the right to
 * read it until its DrgFreeDraginfo; FALSE for anything that is not a live
 * DRAGINFO. */
PMAPI BOOL DrgAccessDraginfo(PDRAGINFO pdinfo);
/* Gives up one access (or the allocation); the record goes when nobody
 * holds it any more. FALSE when the caller holds nothing. */
PMAPI BOOL DrgFreeDraginfo(PDRAGINFO pdinfo);
/* Deletes the string handles of every item of the record. */
PMAPI BOOL DrgDeleteDraginfoStrHandles(PDRAGINFO pdinfo);
PMAPI ULONG DrgQueryDragitemCount(PDRAGINFO pdinfo);
/* Item i (from 0), null when there is no such item. */
PMAPI PDRAGITEM DrgQueryDragitemPtr(PDRAGINFO pdinfo, ULONG i);
/* Copies an item into place i of the record; cbBuffer is sizeof(DRAGITEM). */
PMAPI BOOL DrgSetDragitem(PDRAGINFO pdinfo, PDRAGITEM pditem, ULONG cbBuffer, ULONG iItem);

/* ---- Checks a target makes ------------------------------------------ */
/* TRUE when any type of the comma-separated list pszType is one of the
 * item's types (letter case counts, blanks around names do not). */
PMAPI BOOL DrgVerifyType(PDRAGITEM pditem, PCSZ pszType);
/* TRUE when the item offers the mechanism with the format; a null name
 * matches any. */
PMAPI BOOL DrgVerifyRMF(PDRAGITEM pditem, PCSZ pszMech, PCSZ pszFmt);
/* The pointer shown while the drag is over the window that calls it from
 * its DM_DRAGOVER, as long as that window goes on taking the drop. */
PMAPI BOOL DrgSetDragPointer(PDRAGINFO pdinfo, HPOINTER hptr);

/* ---- Dragging from a PM window --------------------------------------- */
/* Drags the record's items from hwndSource while the pointer button is
 * held: every window the pointer crosses gets DM_DRAGOVER, DM_DRAGLEAVE as
 * it leaves; releasing the button (vkTerminate VK_BUTTON1, VK_BUTTON2 or
 * VK_ENDDRAG) over a window that answered DOR_DROP sends it DM_DROP.
 * Returns that window, NULLHANDLE when nothing took the drop or Escape
 * ended the drag. The images are not drawn by this layer. */
PMAPI HWND DrgDrag(HWND hwndSource, PDRAGINFO pdinfo, PDRAGIMAGE pdimg, ULONG cdimg, LONG vkTerminate, PVOID pRsvd);

PM_EXTERN_C_END

#endif
