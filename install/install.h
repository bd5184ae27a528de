/* The installer: its program-wide values and routines. */
#ifndef INSTALL_H
#define INSTALL_H

#include "pm/pm.h"
#include "install_res.h"

#define CCHINSTALLTITLE 64
#define CCHTARGETDIR 300
#define CCHNAME 300
#define WM_OPENDIALOG (WM_USER + 1)

/* A framed item of an installer dialog's face: its id, the frame's margin
 * around it and the frame's width, in pixels. */
typedef struct _FRAMEDITEM {
    ULONG id;
    LONG lMargin;
    LONG lWidth;
} FRAMEDITEM;

/* install.cpp */
extern HAB habInstall;
extern HWND hwndInstallFrame;
extern HWND hwndInstallClient;
extern CHAR szInstallTitle[CCHINSTALLTITLE];
MRESULT EXPENTRY InstallClientWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
void RunInstallDialog(HWND hwndOwner);

/* dialog.cpp */
extern HPOINTER hptrBusy;
extern HPOINTER hptrRestore;
MRESULT EXPENTRY InstallDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
void LoadReadme(PCSZ pszFileName, HWND hwndMle);
void CenterInstallDialog(HWND hwndDlg);
void PaintInstallDialog(HWND hwndDlg, LONG cRings, LONG lRingFactor, const FRAMEDITEM* aItems, ULONG cItems);

/* run.cpp */
extern CHAR szTargetDir[CCHTARGETDIR];
extern HWND hwndTargetEntry;
void RunInstallation(HWND hwndDlg);
void RunTargetDirDialog(HWND hwndOwner);
MRESULT EXPENTRY TargetDirDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
void RunFinishedDialog(HWND hwndOwner);
MRESULT EXPENTRY FinishedDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

/* objects.cpp */
void CreateInstallFolder(void);
void CreateProgramObjects(PCSZ pszTargetDir);

#endif
