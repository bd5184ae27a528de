/* Printing: the text goes, exactly as it is, to the desktop's print spooler
 * (the lpr command of the host, started without a shell), after the user
 * has confirmed. Where no spooler is installed the user is told so. */
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include "editor.h"
#include "texts.h"

#define CB_TRANSFER 61440
#define CB_BLOCK 57344

/* Starts lpr with its standard input on a pipe; returns the pipe's write
 * end, or -1 when lpr cannot be started. */
static int StartSpooler(pid_t* ppid) {
    int afd[2];
    if (pipe(afd) != 0) return -1;
    int afdStatus[2];
    if (pipe(afdStatus) != 0) {
        close(afd[0]);
        close(afd[1]);
        return -1;
    }
    pid_t pid = fork();
    if (pid < 0) {
        close(afd[0]);
        close(afd[1]);
        close(afdStatus[0]);
        close(afdStatus[1]);
        return -1;
    }
    if (pid == 0) {
        dup2(afd[0], 0);
        close(afd[0]);
        close(afd[1]);
        close(afdStatus[0]);
        fcntl(afdStatus[1], F_SETFD, FD_CLOEXEC);
        char* const apszArgs[] = {(char*)"lpr", NULL};
        execvp("lpr", apszArgs);
        int iErr = errno;
        if (write(afdStatus[1], &iErr, sizeof iErr) < 0) { /* the parent sees end of file */ }
        _exit(127);
    }
    close(afd[0]);
    close(afdStatus[1]);
    int iErr = 0;
    ssize_t cb = read(afdStatus[0], &iErr, sizeof iErr);
    close(afdStatus[0]);
    if (cb > 0) { /* exec failed */
        close(afd[1]);
        waitpid(pid, NULL, 0);
        return -1;
    }
    *ppid = pid;
    return afd[1];
}

void PrintDocument(HWND hwnd, PEDITORSTATE pState) {
    if (WinMessageBox(HWND_DESKTOP, hwnd, "Den Text an den Drucker senden?", SZ_PRINTCAPTION, 0,
                      MB_YESNO | MB_ICONQUESTION | MB_MOVEABLE) != MBID_YES)
        return;
    pid_t pid = 0;
    int fd = StartSpooler(&pid);
    if (fd < 0) {
        WinMessageBox(HWND_DESKTOP, hwnd, "Kein Drucker eingerichtet: der Befehl lpr fehlt.", SZ_PRINTCAPTION, 0,
                      MB_OK | MB_INFORMATION | MB_MOVEABLE);
        return;
    }
    char* pbBuffer = (char*)malloc(CB_TRANSFER);
    BOOL fOk = pbBuffer != NULL;
    void (*pfnOldPipe)(int) = signal(SIGPIPE, SIG_IGN);
    if (fOk) {
        WinSendMsg(pState->hwndEdit, MLM_SETIMPORTEXPORT, MPFROMP(pbBuffer), MPFROMLONG(CB_TRANSFER));
        IPT ipt = 0;
        for (;;) {
            ULONG cbWanted = CB_BLOCK;
            ULONG cb = LONGFROMMR(WinSendMsg(pState->hwndEdit, MLM_EXPORT, MPFROMP(&ipt), MPFROMP(&cbWanted)));
            if (cb == 0) break;
            const char* pb = pbBuffer;
            while (cb > 0 && fOk) {
                ssize_t cbDone = write(fd, pb, cb);
                if (cbDone < 0 && errno == EINTR) continue;
                if (cbDone <= 0) fOk = FALSE;
                else {
                    pb += cbDone;
                    cb -= (ULONG)cbDone;
                }
            }
            if (!fOk) break;
        }
        WinSendMsg(pState->hwndEdit, MLM_SETIMPORTEXPORT, MPVOID, MPVOID);
        free(pbBuffer);
    }
    close(fd);
    int iStatus = 0;
    waitpid(pid, &iStatus, 0);
    signal(SIGPIPE, pfnOldPipe);
    if (!fOk || !WIFEXITED(iStatus) || WEXITSTATUS(iStatus) != 0)
        ShowErrorBox("Der Text konnte nicht gedruckt werden.");
}
