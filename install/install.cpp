/* install: puts the editor on the machine. Its only visible window is the
 * installation dialog; the main window is created hidden and exists to own
 * it, and the program ends when the dialog is closed. */
#include "install.h"

HAB habInstall;
HWND hwndInstallFrame;
HWND hwndInstallClient;
CHAR szInstallTitle[CCHINSTALLTITLE];

void RunInstallDialog(HWND hwndOwner) {
    WinDlgBox(HWND_DESKTOP, hwndOwner, InstallDlgProc, NULLHANDLE, IDD_INSTALL, NULL);
}

MRESULT EXPENTRY InstallClientWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
        case WM_CREATE:
            /* The whole dialog runs inside this send. */
            WinSendMsg(hwnd, WM_OPENDIALOG, MPVOID, MPVOID);
            return 0;
        case WM_OPENDIALOG:
            RunInstallDialog(hwnd);
            WinPostMsg(hwnd, WM_QUIT, MPVOID, MPVOID);
            return 0;
        case WM_COMMAND:
            if (SHORT1FROMMP(mp1) == IDM_DIALOG) {
                RunInstallDialog(hwnd);
                WinPostMsg(hwndInstallFrame, WM_QUIT, MPVOID, MPVOID);
            }
            return 0;
        case WM_PAINT: {
            HPS hps = WinBeginPaint(hwnd, NULLHANDLE, NULL);
            WinEndPaint(hps);
            return 0;
        }
        case WM_ERASEBACKGROUND: return MRFROMLONG(TRUE);
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

int main(void) {
    QMSG qmsg;
    ULONG flCreate = FCF_TITLEBAR | FCF_SYSMENU | FCF_MENU | FCF_SIZEBORDER | FCF_MINBUTTON | FCF_MAXBUTTON |
                     FCF_SHELLPOSITION | FCF_TASKLIST | FCF_ICON;

    habInstall = WinInitialize(0);
    HMQ hmq = WinCreateMsgQueue(habInstall, 0);
    WinRegisterClass(habInstall, "CLIENT", InstallClientWndProc, 0, 0);
    WinLoadString(habInstall, NULLHANDLE, IDS_INSTALLTITLE, CCHINSTALLTITLE, szInstallTitle);
    hwndInstallFrame = WinCreateStdWindow(HWND_DESKTOP, 0, &flCreate, "CLIENT", szInstallTitle, 0, NULLHANDLE,
                                          ID_INSTALL, &hwndInstallClient);
    hwndInstallClient = WinWindowFromID(hwndInstallFrame, FID_CLIENT);
    while (WinGetMsg(habInstall, &qmsg, NULLHANDLE, 0, 0)) WinDispatchMsg(habInstall, &qmsg);
    WinDestroyWindow(hwndInstallFrame);
    WinDestroyMsgQueue(hmq);
    WinTerminate(habInstall);
    return 0;
}
