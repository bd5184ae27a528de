/* One installation run: the desktop folder, the target directory asked for
 * in dialog 300, the copies into it and onto the boot drive, the program
 * objects and the completion dialog 200. */
#include <stdio.h>
#include <string.h>

#include "install.h"

#define CFILES 5

CHAR szTargetDir[CCHTARGETDIR];
HWND hwndTargetEntry;

static const FRAMEDITEM aTargetFrames[] = {
    {IDD_TARGETDIR_ENTRY, 1, 5}, {IDD_TARGETDIR_TEXT, 1, 5}, {IDD_TARGETDIR_NEXT, 1, 5}};
static const FRAMEDITEM aFinishedFrames[] = {{IDD_FINISHED_DONE, 3, 10}};

/* The files of the installation set and where they go: three into the
 * target directory, the help file and the library onto the boot drive. */
static const char* const apszFile[CFILES] = {"WEXA.EXE", "PRINT.EXE", "WEXA.INF", "WEXA.hlp", "WEXA109.DLL"};

void RunTargetDirDialog(HWND hwndOwner) {
    WinDlgBox(HWND_DESKTOP, hwndOwner, TargetDirDlgProc, NULLHANDLE, IDD_TARGETDIR, NULL);
}

MRESULT EXPENTRY TargetDirDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
        case WM_INITDLG:
            CenterInstallDialog(hwnd);
            hwndTargetEntry = WinWindowFromID(hwnd, IDD_TARGETDIR_ENTRY);
            WinSetWindowText(hwndTargetEntry, "C:\\WEXA");
            return MRFROMLONG(FALSE);
        case WM_PAINT:
            PaintInstallDialog(hwnd, 6, 1, aTargetFrames, sizeof aTargetFrames / sizeof aTargetFrames[0]);
            return 0;
        case WM_COMMAND:
            if (SHORT1FROMMP(mp1) == IDD_TARGETDIR_NEXT) {
                WinQueryWindowText(hwndTargetEntry, CCHTARGETDIR, szTargetDir);
                WinDismissDlg(hwnd, IDD_TARGETDIR_NEXT);
            }
            return 0;
    }
    return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

void RunFinishedDialog(HWND hwndOwner) {
    WinDlgBox(HWND_DESKTOP, hwndOwner, FinishedDlgProc, NULLHANDLE, IDD_FINISHED, NULL);
}

MRESULT EXPENTRY FinishedDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
        case WM_INITDLG: CenterInstallDialog(hwnd); return MRFROMLONG(FALSE);
        case WM_PAINT: PaintInstallDialog(hwnd, 34, 1, aFinishedFrames, 1); return 0;
        case WM_COMMAND:
            if (SHORT1FROMMP(mp1) == IDD_FINISHED_DONE) WinDismissDlg(hwnd, IDD_FINISHED_DONE);
            return 0;
    }
    return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

void RunInstallation(HWND hwndDlg) {
    ULONG ulDrive = 0, ulLogical = 0, ulBootDrive = 0;
    BYTE abDir[256];
    ULONG cbDir = sizeof abDir;
    CHAR aszSource[CFILES][CCHNAME], aszTarget[CFILES][CCHNAME];
    APIRET rc = NO_ERROR;

    WinSetPointer(HWND_DESKTOP, hptrBusy);
    CreateInstallFolder();
    DosQueryCurrentDisk(&ulDrive, &ulLogical);
    abDir[0] = 0;
    BOOL fHaveDir = DosQueryCurrentDir(ulDrive, abDir, &cbDir) == NO_ERROR;
    for (int i = 0; i < CFILES; ++i) {
        /* From a root directory the source directory is empty: one
         * backslash after the drive, not two. A directory whose name does
         * not fit the buffer leaves the names empty, which name no file,
         * rather than taking the drive's root for it. */
        if (!fHaveDir)
            aszSource[i][0] = 0;
        else if (abDir[0])
            snprintf(aszSource[i], CCHNAME, "%c:\\%s\\%s", (int)(ulDrive + 64), (char*)abDir, apszFile[i]);
        else
            snprintf(aszSource[i], CCHNAME, "%c:\\%s", (int)(ulDrive + 64), apszFile[i]);
    }
    DosQuerySysInfo(QSV_BOOT_DRIVE, QSV_BOOT_DRIVE, &ulBootDrive, sizeof ulBootDrive);
    RunTargetDirDialog(hwndDlg);
    WinSetPointer(HWND_DESKTOP, hptrBusy);
    /* The entry field takes at most 32 characters, so every name fits; a
     * name that would not is left empty, which names no file. */
    for (int i = 0; i < 3; ++i)
        if (snprintf(aszTarget[i], CCHNAME, "%s\\%s", szTargetDir, apszFile[i]) >= CCHNAME) aszTarget[i][0] = 0;
    snprintf(aszTarget[3], CCHNAME, "%c:\\OS2\\HELP\\WEXA.hlp", (int)(ulBootDrive + 64));
    snprintf(aszTarget[4], CCHNAME, "%c:\\OS2\\DLL\\WEXA109.DLL", (int)(ulBootDrive + 64));
    DosCreateDir(szTargetDir, NULL);
    for (int i = 0; i < CFILES; ++i) rc = DosCopy(aszSource[i], aszTarget[i], DCPY_EXISTING | DCPY_FAILEAS);
    if (rc != NO_ERROR) WinMessageBox(HWND_DESKTOP, hwndDlg, "Fehler bei Installation", "Install Fehler", 0, 0);
    CreateProgramObjects(szTargetDir);
    WinSetPointer(HWND_DESKTOP, hptrRestore);
    RunFinishedDialog(hwndDlg);
}
