/* Routines shared between the parts of wexa109. */
#ifndef WEXA_EDITOR_H
#define WEXA_EDITOR_H

#include "checksum.h"
#include "state.h"

/* frame */
void ShowErrorBox(PCSZ pszText);
void BuildTitle(PEDITORSTATE pState);

/* Files move between file and control in blocks of CB_BLOCK bytes through
 * one buffer of CB_TRANSFER bytes per operation. */
#define CB_TRANSFER 61440
#define CB_BLOCK 57344

/* document */
HWND RecreateEditControl(PEDITORSTATE pState, ULONG flStyle);
void ReplaceEditControl(PEDITORSTATE pState);
void LoadFile(PEDITORSTATE pState);
BOOL SaveFile(PEDITORSTATE pState);
BOOL ExportTextTo(PEDITORSTATE pState, char* pbBuffer, int fd);
/* The file `pszName` as loaded or saved (NULL: none known): a later save
 * that finds it changed asks before it overwrites it. */
struct stat;
void NoteFileOnDisk(PCSZ pszName, const struct stat* pst);
/* Progress of long work in the status strip (progress.cpp). */
void ProgressBegin(PEDITORSTATE pState, PCSZ pszWhat);
void ProgressStep(unsigned long long cbDone, unsigned long long cbAll);
void ProgressEnd(void);
/* Work that reports positions in a span rather than amounts done: the span,
 * then each position reached (replacing all: the editing control's
 * MLN_SEARCHPAUSE, handled by the client). */
void ProgressSpan(unsigned long long ullFrom, unsigned long long ullTo);
void ProgressAt(unsigned long long ullAt);
BOOL ProgressText(char* pszText, size_t cbText);
BOOL QuerySaveAsName(PEDITORSTATE pState);
MRESULT CmdNew(HWND hwnd, PEDITORSTATE pState, BOOL* pfCancelled);
MRESULT CmdOpen(HWND hwnd, PEDITORSTATE pState, BOOL* pfEarlyExit);
MRESULT CmdSave(HWND hwnd, PEDITORSTATE pState, BOOL* pfPassedOn);
void CmdSaveAs(HWND hwnd, PEDITORSTATE pState);
void RescueUnsavedText(PEDITORSTATE pState);
BOOL SaveBeforeDiscard(HWND hwndFrame, PEDITORSTATE pState);
ULONG QuerySaveOutcome(void);

/* recovery copy */
void RecoveryNoteLoaded(BOOL fWhole, unsigned long long ullChecksum);
void RecoveryNoteChange(HAB hab);
void RecoveryTick(PEDITORSTATE pState);
void RecoveryDiscard(void);
/* Waits for a copy being written (at the editor's end). */
void RecoveryEnd(void);
void RecoveryOffer(PEDITORSTATE pState);

/* mle */
void ToggleMenuBar(PEDITORSTATE pState);

/* dragdrop */
MRESULT DragOverEdit(HWND hwnd, MPARAM mp1, MPARAM mp2, PEDITORSTATE pState);
MRESULT DropOnEdit(HWND hwnd, MPARAM mp1, MPARAM mp2, PEDITORSTATE pState);
BOOL DroppedNameFits(PDRAGITEM pditem);
void TakeDroppedName(PDRAGITEM pditem, PEDITORSTATE pState);

/* settings: what a stored ProfileRecord of cb bytes asks for on a screen
 * of the given size (FALSE: no whole record) */
typedef struct _PROFILESETTINGS {
    BOOL fMenuHidden;
    ULONG ulTextColor;
    ULONG ulBackColor;
    FATTRS fat; /* applied only when it names an installed font */
    BOOL fWrap;
    LONG cTabChars; /* 1 to 12 */
    SWP swp; /* the place, fitted to the screen */
    ULONG flPlace; /* the SWP_MINIMIZE, SWP_MAXIMIZE, SWP_MOVE, SWP_SIZE that apply */
} PROFILESETTINGS, *PPROFILESETTINGS;
BOOL DecodeProfileRecord(const BYTE* pb, ULONG cb, LONG cxScreen, LONG cyScreen, PPROFILESETTINGS pps);

/* help */
void CreateHelpInstance(PEDITORSTATE pState);
void ShowExtendedHelp(PEDITORSTATE pState);

/* font */
void ChooseEditFont(HWND hwndEdit);

/* printing */
void PrintDocument(HWND hwnd, PEDITORSTATE pState);

/* dialogs */
void CenterDialogOnScreen(HWND hwndDlg);
void PaintDialogFrame(HWND hwndDlg, const ULONG* aidItems, ULONG cItems);
MRESULT EXPENTRY FindDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT EXPENTRY GotoLineDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT EXPENTRY ColorDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT EXPENTRY TabStopDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT EXPENTRY AboutDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

#endif
