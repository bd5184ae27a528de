/* PRINT.EXE: prints the text file named on its command line, through the
 * same print dialog as the editor. Exit status 0 when the text was printed
 * (or written to a PDF file), 1 when not, 2 on a wrong command line. */
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "printing.h"

typedef struct _FILESOURCE {
    int fd;
    off_t offNext;
} FILESOURCE;

static ULONG ReadFileText(PVOID pvSource, BOOL fRestart, PCH pchBuffer, ULONG cbBuffer) {
    FILESOURCE* pSource = (FILESOURCE*)pvSource;
    if (fRestart) pSource->offNext = 0;
    for (;;) {
        ssize_t cb = pread(pSource->fd, pchBuffer, cbBuffer, pSource->offNext);
        if (cb < 0 && errno == EINTR) continue;
        if (cb <= 0) return 0;
        pSource->offNext += cb;
        return (ULONG)cb;
    }
}

static void Tell(PCSZ pszText) { WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, pszText, "Fehlermeldung", 0, MB_OK); }

int main(int argc, char* argv[]) {
    HAB hab = WinInitialize(0);
    HMQ hmq = WinCreateMsgQueue(hab, 0);
    int iStatus = 1;
    PRINTTEXT text;
    FILESOURCE source = {-1, 0};
    struct stat st;

    memset(&text, 0, sizeof text);
    if (argc != 2) {
        fprintf(stderr, "usage: %s FILE\n", argv[0]);
        iStatus = 2;
        goto done;
    }
    /* Without blocking on a FIFO or a device; only a regular file is a text. */
    source.fd = open(argv[1], O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (source.fd < 0 || fstat(source.fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        Tell("Kann Datei nicht \224ffnen");
        goto done;
    }
    text.hab = hab;
    text.pfnRead = ReadFileText;
    text.pvSource = &source;
    text.cbText = st.st_size > 0xFFFFFFFFLL ? 0xFFFFFFFFUL : (ULONG)st.st_size;
    {
        const char* pszBase = strrchr(argv[1], '/');
        pszBase = pszBase ? pszBase + 1 : argv[1];
        if (!WinCpTranslateString(hab, 1208, pszBase, 850, sizeof text.szTitle, text.szTitle))
            strcpy(text.szTitle, "Text");
        /* The PDF's proposed name: the file's, with .pdf for its ending. */
        size_t cch = strlen(argv[1]);
        const char* pszDot = strrchr(pszBase, '.');
        if (pszDot && pszDot != pszBase) cch = (size_t)(pszDot - argv[1]);
        if (cch + 5 <= sizeof text.szPdfName) {
            memcpy(text.szPdfName, argv[1], cch);
            strcpy(text.szPdfName + cch, ".pdf");
        }
    }
    strcpy(text.fat.szFacename, "Courier");
    text.fat.usRecordLength = sizeof text.fat;
    text.lPointSize = 10;
    text.cTabColumns = 8;
    iStatus = PrintWithDialog(HWND_DESKTOP, &text) ? 0 : 1;
done:
    if (source.fd >= 0) close(source.fd);
    WinDestroyMsgQueue(hmq);
    WinTerminate(hab);
    return iStatus;
}
