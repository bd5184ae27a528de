/* The editor's one shared record and the five entry points of wexa109.
 * wexa allocates the record zero-filled before any window exists, hands its
 * address to every export and to the dialogs, and frees it after the window
 * tree is gone; the library only reads and changes its fields. */
#ifndef WEXA_STATE_H
#define WEXA_STATE_H

#include "pm/pm.h"

#define CCHFILENAME 500 /* szFileName, with its zero */
#define CCHTITLE 60 /* szTitle, with its zero */
#define CCHGOTOLINE 20 /* szGotoLine, with its zero */

typedef struct _EditorState {
    HWND hwndClient; /* client window of class "Zq" */
    HWND hwndFrame; /* frame window */
    HWND hwndMenu; /* menu bar, menu 1000 */
    HWND hwndToolbar; /* toolbar, bitmap menu 2000 */
    HWND hwndEdit; /* the current editing control, id 3000 */
    PFNWP pfnEditProc; /* previous procedure of the current editing control */
    ULONG fChangeMarked; /* status line has shown the changed mark (never reset) */
    USHORT cxClient; /* client size from the last WM_SIZE */
    USHORT cyClient;
    USHORT cyStatus; /* height of the status strip: SV_CYMENU */
    LONG cTabChars; /* tab width, 1 to 12 */
    HAB hab;
    CHAR szFileName[CCHFILENAME]; /* current file, empty when untitled */
    HWND hwndHelp; /* help instance, 0 when none */
    ULONG helpState; /* 1 once the help instance has been tried */
    ULONG fFindDlgOpen; /* the modeless find dialog exists */
    ULONG fMenuHidden; /* title-bar controls, toolbar and menu bar hidden */
    PFNWP pfnFrameProc; /* previous procedure of the frame */
    PFNWP pfnToolbarProc; /* previous procedure of the toolbar */
    CHAR szTitle[CCHTITLE]; /* frame title "Wexa  " + file name */
    CHAR szGotoLine[CCHGOTOLINE]; /* text typed into the go-to-line dialog */
    ULONG fColorDlgOpen; /* the modeless colours dialog exists */
    HPOINTER hptrDrop; /* pointer 102 while a file is dragged over the text */
    HPOINTER hptrToolbar; /* pointer 103 over the toolbar */
    HPOINTER hptrSaved; /* pointer shown again after saving (SPTR_TEXT) */
    HPOINTER hptrWait; /* wait pointer while saving (SPTR_WAIT) */
} EditorState, *PEDITORSTATE;

#define WEXA_EXPORT __attribute__((visibility("default")))

PM_EXTERN_C_BEGIN
WEXA_EXPORT MRESULT EXPENTRY ZQCLIENTPROCDLL(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2, PEDITORSTATE pState);
WEXA_EXPORT MRESULT EXPENTRY ZQMLEPROCDLL(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2, PEDITORSTATE pState);
WEXA_EXPORT MRESULT EXPENTRY ZQNEWFRPROCDLL(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2, PEDITORSTATE pState);
WEXA_EXPORT BOOL EXPENTRY STOREINI(PEDITORSTATE pState, PCSZ pszProgram);
WEXA_EXPORT BOOL EXPENTRY RESTOREINI(PEDITORSTATE pState, PCSZ pszProgram);
PM_EXTERN_C_END

/* The program's own messages */
#define WM_FOCUSEDIT (WM_USER + 1) /* client: focus to the editing control */
#define WM_LOADFILE (WM_USER + 2) /* client: load szFileName */
#define WM_LOADDROPPED (WM_USER + 3) /* client: new editing control, load szFileName */
#define WM_NEWEDIT (WM_USER + 4) /* host frame subclass: subclass the new control */
#define WM_FIRSTTICK (WM_USER + 5) /* frame: a mouse move to the editing control */
#define WM_RESCUETEXT (WM_USER + 6) /* frame: the exit prompt cannot be shown; keep the text */
#define WM_QUERYSAVEOUTCOME (WM_USER + 7) /* frame: SAVE_* of the last save command */
#define WM_DROPRECOVERY (WM_USER + 8) /* frame: the program ends as the user chose; the recovery copy goes */

/* What the last save command came to (WM_QUERYSAVEOUTCOME) */
#define SAVE_DONE 1 /* the file was written */
#define SAVE_FAILED 2 /* a save was tried and failed, with an error box */
#define SAVE_CANCELLED 3 /* the user cancelled the save-as dialog */

#endif
