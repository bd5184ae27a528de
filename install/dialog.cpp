/* The installation dialog with the read-me, and the look all three
 * installer dialogs share: centred on the screen, a pale gray face with
 * raised rings, an outline and sunken frames around chosen items. */
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include "install.h"

#define CB_TRANSFER 65535
#define CB_LINE 1024
#define CB_IMPORTAT 64511 /* past this fill the next line might not fit */

HPOINTER hptrBusy;
HPOINTER hptrRestore;

static const FRAMEDITEM aInstallFrames[] = {
    {IDD_INSTALL_INSTALL, 1, 1}, {IDD_INSTALL_TITLE, 1, 9},      {IDD_INSTALL_README, 3, 10},
    {IDD_INSTALL_EXIT, 1, 1},    {IDD_INSTALL_TITLEFRAME, 1, 8},
};

/* Opens a file by a name that the platform's file system looks up
 * ignoring letter case: the exact name, else the first entry of the
 * working directory that matches it (INSTALL.TXT, install.txt). */
static int OpenIgnoringCase(PCSZ pszFileName) {
    const int flOpen = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    int fd = open(pszFileName, flOpen);
    if (fd >= 0 || errno != ENOENT || strchr(pszFileName, '/')) return fd;
    DIR* pDir = opendir(".");
    if (!pDir) return -1;
    struct dirent* pEntry;
    while ((pEntry = readdir(pDir)) != NULL) {
        if (strcasecmp(pEntry->d_name, pszFileName) == 0) {
            fd = open(pEntry->d_name, flOpen);
            break;
        }
    }
    closedir(pDir);
    return fd;
}

/* Opens a regular file for reading; anything else (a FIFO nobody writes
 * to, a device without end, a folder) counts as unreadable. The open does
 * not wait for a FIFO's writer. */
static FILE* OpenPlainFile(PCSZ pszFileName) {
    struct stat st;
    int fd = OpenIgnoringCase(pszFileName);
    if (fd < 0) return NULL;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || fcntl(fd, F_SETFL, 0) != 0) {
        close(fd);
        return NULL;
    }
    FILE* pFile = fdopen(fd, "rb");
    if (!pFile) close(fd);
    return pFile;
}

void LoadReadme(PCSZ pszFileName, HWND hwndMle) {
    PVOID pvTransfer = NULL;
    CHAR szLine[CB_LINE];
    USHORT cbFill = 0;
    IPT ipt = 0;
    BOOL fEof = FALSE;

    if (DosAllocMem(&pvTransfer, CB_TRANSFER, PAG_COMMIT | PAG_READ | PAG_WRITE) != NO_ERROR) return;
    PCH pchTransfer = (PCH)pvTransfer;
    WinSendMsg(hwndMle, MLM_SETIMPORTEXPORT, MPFROMP(pchTransfer), MPFROMLONG(CB_TRANSFER));
    FILE* pFile = OpenPlainFile(pszFileName);
    if (pFile) {
        WinSendMsg(hwndMle, MLM_DISABLEREFRESH, MPVOID, MPVOID);
        while (!fEof) {
            if (!fgets(szLine, sizeof szLine, pFile)) {
                fEof = TRUE;
            } else {
                /* The line's text up to its first NUL, with that NUL. */
                size_t cch = strlen(szLine);
                memcpy(pchTransfer + cbFill, szLine, cch + 1);
                cbFill = (USHORT)(cbFill + cch);
            }
            if (cbFill > CB_IMPORTAT || (fEof && cbFill != 0)) {
                WinSendMsg(hwndMle, MLM_IMPORT, MPFROMP(&ipt), MPFROMLONG(cbFill));
                cbFill = 0;
            }
        }
        fclose(pFile);
        WinSendMsg(hwndMle, MLM_ENABLEREFRESH, MPVOID, MPVOID);
    }
    DosFreeMem(pvTransfer);
    WinSendMsg(hwndMle, MLM_SETCHANGED, MPFROMSHORT(FALSE), MPVOID);
}

void CenterInstallDialog(HWND hwndDlg) {
    RECTL rcl;
    LONG cxScreen = WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN);
    LONG cyScreen = WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN);
    WinQueryWindowRect(hwndDlg, &rcl);
    LONG x = (cxScreen - rcl.xRight) / 2;
    LONG y = (cyScreen - rcl.yTop) / 2;
    WinSetWindowPos(hwndDlg, HWND_TOP, x, y, 0, 0, SWP_MOVE | SWP_ACTIVATE);
}

void PaintInstallDialog(HWND hwndDlg, LONG cRings, LONG lRingFactor, const FRAMEDITEM* aItems, ULONG cItems) {
    RECTL rcl, rclRing;
    POINTL ptl;
    SWP swp;
    LONG cx = lRingFactor * WinQuerySysValue(HWND_DESKTOP, SV_CXDLGFRAME);
    LONG cy = lRingFactor * WinQuerySysValue(HWND_DESKTOP, SV_CYDLGFRAME);
    HPS hps = WinBeginPaint(hwndDlg, NULLHANDLE, NULL);
    WinQueryWindowRect(hwndDlg, &rcl);
    WinFillRect(hps, &rcl, CLR_PALEGRAY);
    rclRing = rcl;
    for (LONG i = 0; i < cRings; ++i) {
        WinDrawBorder(hps, &rclRing, cx, cy, CLR_DARKGRAY, CLR_WHITE, DB_RAISED);
        rclRing.xLeft += cx;
        rclRing.xRight -= cx;
        rclRing.yBottom += cy;
        rclRing.yTop -= cy;
    }
    ptl.x = 0;
    ptl.y = 0;
    GpiMove(hps, &ptl);
    ptl.x = rcl.xRight - 1;
    ptl.y = rcl.yTop - 1;
    GpiBox(hps, DRO_OUTLINE, &ptl, 0, 0);
    for (ULONG i = 0; i < cItems; ++i) {
        HWND hwndItem = WinWindowFromID(hwndDlg, aItems[i].id);
        WinQueryWindowPos(hwndItem, &swp);
        RECTL rclFrame = {swp.x - aItems[i].lMargin, swp.y - aItems[i].lMargin, swp.x + swp.cx + aItems[i].lMargin,
                          swp.y + swp.cy + aItems[i].lMargin};
        WinDrawBorder(hps, &rclFrame, aItems[i].lWidth, aItems[i].lWidth, CLR_DARKGRAY, CLR_WHITE, DB_DEPRESSED);
    }
    WinEndPaint(hps);
}

static void InitInstallDlg(HWND hwnd) {
    HWND hwndReadme = WinWindowFromID(hwnd, IDD_INSTALL_README);
    hptrRestore = WinQueryPointer(HWND_DESKTOP);
    hptrBusy = WinQuerySysPointer(HWND_DESKTOP, SPTR_WAIT, FALSE);
    CenterInstallDialog(hwnd);
    LoadReadme("Install.txt", hwndReadme);
    WinSendMsg(hwndReadme, MLM_FORMAT, MPFROMSHORT(MLFIE_CFTEXT), MPVOID);
    WinSendMsg(hwndReadme, MLM_SETTEXTCOLOR, MPFROMLONG(CLR_BLUE), MPVOID);
    WinSendMsg(hwndReadme, MLM_SETBACKCOLOR, MPFROMLONG(CLR_PALEGRAY), MPVOID);
}

MRESULT EXPENTRY InstallDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
        case WM_INITDLG: InitInstallDlg(hwnd); return MRFROMLONG(FALSE);
        case WM_PAINT:
            PaintInstallDialog(hwnd, 3, 2, aInstallFrames, sizeof aInstallFrames / sizeof aInstallFrames[0]);
            return 0;
        case WM_COMMAND:
            switch (SHORT1FROMMP(mp1)) {
                case IDD_INSTALL_INSTALL: RunInstallation(hwnd); break;
                case IDD_INSTALL_EXIT: WinDismissDlg(hwnd, IDD_INSTALL); break;
            }
            return 0;
    }
    return WinDefDlgProc(hwnd, msg, mp1, mp2);
}
