// dlgdemo: a small program of the PM layer for scripted runs of the dialog
// manager. Its window's client opens, from its first message, what the
// arguments ask for and writes each result to standard output:
//   dlgdemo dialog         the template dialog 100, centred by its procedure
//   dlgdemo msgbox STYLE   a message box of that style (a number)
//   dlgdemo file STYLE FULLFILE   the file dialog with those flags
// then ends by itself with status 0.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "pm/pm.h"

namespace {

int g_argc;
char** g_argv;
HWND g_hwndFrame;

MRESULT EXPENTRY DemoDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
        case WM_INITDLG: {
            RECTL r;
            WinQueryWindowRect(hwnd, &r);
            LONG x = (WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN) - r.xRight) / 2;
            LONG y = (WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN) - r.yTop) / 2;
            WinSetWindowPos(hwnd, HWND_TOP, x, y, 0, 0, SWP_MOVE | SWP_ACTIVATE);
            return (MRESULT)FALSE;
        }
        case WM_COMMAND:
            if (SHORT1FROMMP(mp1) == 107) {
                WinDismissDlg(hwnd, 107);
                return 0;
            }
            if (SHORT1FROMMP(mp1) == DID_OK) {
                char sz[100];
                WinQueryDlgItemText(hwnd, 102, sizeof sz, sz);
                std::printf("text=%s\n", sz);
            }
            break;
        default: break;
    }
    return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

void RunRequest(HWND hwndClient) {
    const char* what = g_argc > 1 ? g_argv[1] : "";
    if (std::strcmp(what, "dialog") == 0) {
        std::printf("dialog=%lu\n", (unsigned long)WinDlgBox(HWND_DESKTOP, hwndClient, DemoDlgProc, 0, 100, nullptr));
    } else if (std::strcmp(what, "msgbox") == 0 && g_argc > 2) {
        ULONG fl = ULONG(std::strtoul(g_argv[2], nullptr, 0));
        std::printf("msgbox=%lu\n", (unsigned long)WinMessageBox(HWND_DESKTOP, hwndClient, "Sichern vor Abschlu\341 ?",
                                                                 "Abschlu\341", 0, fl));
    } else if (std::strcmp(what, "file") == 0 && g_argc > 3) {
        FILEDLG fd;
        std::memset(&fd, 0, sizeof fd);
        fd.cbSize = sizeof fd;
        fd.fl = ULONG(std::strtoul(g_argv[2], nullptr, 0));
        fd.pszTitle = const_cast<PSZ>("Datei");
        fd.pszOKButton = const_cast<PSZ>("OK");
        std::snprintf(fd.szFullFile, sizeof fd.szFullFile, "%s", g_argv[3]);
        HWND h = WinFileDlg(HWND_DESKTOP, hwndClient, &fd);
        std::printf("file=%d %ld %s\n", h != 0, (long)fd.lReturn, fd.szFullFile);
    } else {
        std::printf("unknown request\n");
    }
    std::fflush(stdout);
}

MRESULT EXPENTRY ClientProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
        case WM_CREATE: WinPostMsg(hwnd, WM_USER, 0, 0); return 0;
        case WM_USER:
            RunRequest(hwnd);
            WinPostMsg(hwnd, WM_QUIT, 0, 0);
            return 0;
        case WM_PAINT: {
            RECTL r;
            HPS hps = WinBeginPaint(hwnd, 0, &r);
            WinFillRect(hps, &r, CLR_WHITE);
            WinEndPaint(hps);
            return 0;
        }
        default: return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

}  // namespace

int main(int argc, char** argv) {
    g_argc = argc;
    g_argv = argv;
    HAB hab = WinInitialize(0);
    HMQ hmq = WinCreateMsgQueue(hab, 0);
    WinRegisterClass(hab, "DlgDemo", ClientProc, CS_SIZEREDRAW, 0);
    ULONG fcf = FCF_TITLEBAR | FCF_SIZEBORDER | FCF_SYSMENU;
    HWND hwndClient = 0;
    g_hwndFrame = WinCreateStdWindow(HWND_DESKTOP, 0, &fcf, "DlgDemo", "Dialogtest", 0, 0, 0, &hwndClient);
    WinSetWindowPos(g_hwndFrame, HWND_TOP, 20, 20, 300, 200, SWP_MOVE | SWP_SIZE | SWP_SHOW | SWP_ACTIVATE);
    QMSG q;
    while (WinGetMsg(hab, &q, 0, 0, 0)) WinDispatchMsg(hab, &q);
    WinDestroyWindow(g_hwndFrame);
    WinDestroyMsgQueue(hmq);
    WinTerminate(hab);
    return 0;
}
