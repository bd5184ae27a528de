/* The document: New, Open, Save and Save as, the replacement of the editing
 * control by an empty one, and the transfer of text between file and control
 * in 57,344-byte blocks through one 61,440-byte buffer per operation.
 *
 * Saving itself is in save.cpp. */
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include "editor.h"
#include "fault.h"
#include "texts.h"
#include "wexa_res.h"

static BOOL fNewCancelled; /* the last New was cancelled by the user, or its save failed */
static ULONG ulSaveOutcome; /* SAVE_* of the last save command */

/* ---- The editing control ------------------------------------------- */

HWND RecreateEditControl(PEDITORSTATE pState, ULONG flStyle) {
    FATTRS fat;
    SWP swp;
    memset(&fat, 0, sizeof fat);
    WinSendMsg(pState->hwndEdit, MLM_QUERYFONT, MPFROMP(&fat), MPVOID);
    HWND hwndParent = WinQueryWindow(pState->hwndEdit, QW_PARENT);
    WinQueryWindowPos(pState->hwndEdit, &swp);
    WinDestroyWindow(pState->hwndEdit);
    HWND hwndNew = WinCreateWindow(pState->hwndClient, WC_MLE, "", flStyle | MLS_BORDER | MLS_VSCROLL | MLS_HSCROLL,
                                   swp.x, swp.y, swp.cx, swp.cy, hwndParent, HWND_TOP, ID_EDIT, NULL, NULL);
    WinSendMsg(pState->hwndFrame, WM_NEWEDIT, MPVOID, MPFROMHWND(hwndNew));
    WinSendMsg(hwndNew, MLM_SETFONT, MPFROMP(&fat), MPVOID);
    return hwndNew;
}

/* An empty control in place of the current one, with its colours, font
 * and word wrap. */
void ReplaceEditControl(PEDITORSTATE pState) {
    LONG lBack = LONGFROMMR(WinSendMsg(pState->hwndEdit, MLM_QUERYBACKCOLOR, MPVOID, MPVOID));
    LONG lText = LONGFROMMR(WinSendMsg(pState->hwndEdit, MLM_QUERYTEXTCOLOR, MPVOID, MPVOID));
    ULONG fWrap = LONGFROMMR(WinSendMsg(pState->hwndEdit, MLM_QUERYWRAP, MPVOID, MPVOID));
    pState->hwndEdit = RecreateEditControl(pState, WS_VISIBLE);
    WinSendMsg(pState->hwndEdit, MLM_SETTEXTCOLOR, MPFROMLONG(lText), MPVOID);
    WinSendMsg(pState->hwndEdit, MLM_SETBACKCOLOR, MPFROMLONG(lBack), MPVOID);
    WinSendMsg(pState->hwndEdit, MLM_FORMAT, MPFROMSHORT(MLFIE_CFTEXT), MPVOID);
    WinSendMsg(pState->hwndEdit, MLM_SETWRAP, MPFROMSHORT((USHORT)fWrap), MPVOID);
}

static void SetTitleFromName(PEDITORSTATE pState) {
    BuildTitle(pState);
    WinSetWindowText(pState->hwndFrame, pState->szTitle);
}

/* ---- Loading ------------------------------------------------------- */

/* Bytes the process may still take: the least of what the machine has
 * free, what its memory group allows and what its address-space and data
 * limits leave. */
static unsigned long long ReadNumber(const char* pszFile, const char* pszKey) {
    FILE* pf = fopen(pszFile, "r");
    if (!pf) return ULLONG_MAX;
    char szLine[256];
    unsigned long long ull = ULLONG_MAX;
    size_t cchKey = pszKey ? strlen(pszKey) : 0;
    while (fgets(szLine, sizeof szLine, pf)) {
        if (pszKey && strncmp(szLine, pszKey, cchKey) != 0) continue;
        char* pszEnd;
        unsigned long long v = strtoull(szLine + cchKey, &pszEnd, 10);
        if (pszEnd != szLine + cchKey) ull = v;
        break;
    }
    fclose(pf);
    return ull;
}

static unsigned long long MemoryLeft(void) {
    unsigned long long cbLeft = ULLONG_MAX;
    unsigned long long kb = ReadNumber("/proc/meminfo", "MemAvailable:");
    if (kb != ULLONG_MAX) {
        unsigned long long kbSwap = ReadNumber("/proc/meminfo", "SwapFree:");
        cbLeft = (kb + (kbSwap == ULLONG_MAX ? 0 : kbSwap)) * 1024;
    }
    unsigned long long cbMax = ReadNumber("/sys/fs/cgroup/memory.max", NULL);
    unsigned long long cbNow = ReadNumber("/sys/fs/cgroup/memory.current", NULL);
    if (cbMax != ULLONG_MAX && cbNow != ULLONG_MAX)
        cbLeft = cbMax > cbNow ? (cbMax - cbNow < cbLeft ? cbMax - cbNow : cbLeft) : 0;
    long cbPage = sysconf(_SC_PAGESIZE);
    FILE* pf = fopen("/proc/self/statm", "r");
    unsigned long long cPagesVirtual = 0, cPagesResident = 0, cPagesShared = 0, cPagesText = 0, cPagesLib = 0,
                       cPagesData = 0;
    BOOL fStatm = pf && fscanf(pf, "%llu %llu %llu %llu %llu %llu", &cPagesVirtual, &cPagesResident, &cPagesShared,
                               &cPagesText, &cPagesLib, &cPagesData) == 6;
    if (pf) fclose(pf);
    struct rlimit rl;
    if (fStatm && getrlimit(RLIMIT_AS, &rl) == 0 && rl.rlim_cur != RLIM_INFINITY) {
        unsigned long long cbUsed = cPagesVirtual * (unsigned long long)cbPage;
        unsigned long long cb = rl.rlim_cur > cbUsed ? rl.rlim_cur - cbUsed : 0;
        if (cb < cbLeft) cbLeft = cb;
    }
    if (fStatm && getrlimit(RLIMIT_DATA, &rl) == 0 && rl.rlim_cur != RLIM_INFINITY) {
        unsigned long long cbUsed = cPagesData * (unsigned long long)cbPage;
        unsigned long long cb = rl.rlim_cur > cbUsed ? rl.rlim_cur - cbUsed : 0;
        if (cb < cbLeft) cbLeft = cb;
    }
    return cbLeft;
}

/* A load stops while this much is still free, so that the editor can go on
 * working with the part it has; a file is only begun when it fits with it.
 * The control keeps a text in chunks with some room each: about one and a
 * half times the file's size. */
#define CB_MEMORYRESERVE (48ULL << 20)
#define CB_CHECKEVERY (4ULL << 20)
/* Each check of a file of known size counts all of the file still to come,
 * so that checks can grow apart as the load goes on, up to this far: every
 * check reads several kernel files. */
#define CB_CHECKMOST (64ULL << 20)
static BOOL FitsInMemory(unsigned long long cbMore) {
    if (FaultInjected("memory")) return FALSE;
    unsigned long long cbLeft = MemoryLeft();
    return cbLeft >= CB_MEMORYRESERVE && cbMore + cbMore / 2 <= cbLeft - CB_MEMORYRESERVE;
}

/* A file of the kernel's own file systems: its size says nothing of what
 * it holds (0, one page, or the size of the whole memory), its contents
 * are made as they are read, and some go on for as long as the address
 * space (/proc/self/pagemap) or wait for events (a trace pipe). */
static BOOL IsKernelFile(int fd) {
    struct statfs sfs;
    if (fstatfs(fd, &sfs) != 0) return FALSE;
    switch ((unsigned long)sfs.f_type) {
        case PROC_SUPER_MAGIC:
        case SYSFS_MAGIC:
        case DEBUGFS_MAGIC:
        case TRACEFS_MAGIC:
        case SECURITYFS_MAGIC:
        case CGROUP_SUPER_MAGIC:
        case CGROUP2_SUPER_MAGIC:
        case BPF_FS_MAGIC:
        case EFIVARFS_MAGIC:
        case 0x62656570UL: /* configfs */ return TRUE;
        default: return FALSE;
    }
}

/* What a file whose size is not known may bring at most: far more than any
 * kernel's text, and read in well under a second. */
#define CB_UNKNOWNMOST (128ULL << 20)

/* The text loaded is not the whole file, or not one state of it: it stays
 * untitled, so that a Save cannot replace the whole file by the part. */
static void UntitlePartialText(PEDITORSTATE pState, PCSZ pszProblem) {
    ShowErrorBox(pszProblem);
    pState->szFileName[0] = 0;
    WinSetWindowText(pState->hwndFrame, SZ_PRODUCT);
}

void LoadFile(PEDITORSTATE pState) {
    /* Opening does not wait (a FIFO with no writer would block here before
     * any window is shown), and only a regular file holds a text: devices,
     * FIFOs, sockets and folders are refused. */
    NoteFileOnDisk(NULL, NULL);
    int fd = FaultInjected("open") ? (errno = EACCES, -1)
                                   : open(pState->szFileName, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    int errOpen = errno;
    struct stat st;
    if (fd >= 0 && (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
        close(fd);
        fd = -1;
        errOpen = EINVAL;
    }
    if (fd < 0) {
        ShowErrorBox(SZ_CANNOTOPEN);
        /* Only a file that does not exist yet keeps its name, for a later
         * Save to create it; a file that exists but cannot be read must not
         * be replaced by what is typed next. */
        if (errOpen != ENOENT) {
            pState->szFileName[0] = 0;
            WinSetWindowText(pState->hwndFrame, SZ_PRODUCT);
        }
        return;
    }
    /* A kernel file is read as long as it gives something at once; the
     * size of any other file is what it holds, unless it is being written. */
    BOOL fKernel = IsKernelFile(fd);
    unsigned long long cbKnown = fKernel ? 0 : (unsigned long long)st.st_size;
    if (!fKernel) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (!FitsInMemory(cbKnown)) {
        close(fd);
        UntitlePartialText(pState, SZ_NOMEMORY);
        return;
    }
    char* pbBuffer = FaultInjected("alloc") ? NULL : (char*)malloc(CB_TRANSFER);
    if (!pbBuffer) {
        close(fd);
        UntitlePartialText(pState, SZ_NOMEMORY);
        return;
    }
    WinSendMsg(pState->hwndEdit, MLM_SETIMPORTEXPORT, MPFROMP(pbBuffer), MPFROMLONG(CB_TRANSFER));
    /* The frame and the empty text are on the screen before the file is
     * read, not only once a big file is in. */
    WinUpdateWindow(pState->hwndFrame);
    ProgressBegin(pState, SZ_PROGRESSLOAD);
    /* The control lays out and paints the text once it is in, not after
     * every block. */
    WinSendMsg(pState->hwndEdit, MLM_DISABLEREFRESH, MPVOID, MPVOID);

    PCSZ pszProblem = NULL;
    IPT ipt = -1;
    unsigned long long cbTotal = 0;
    unsigned long long cbChecked = 0;
    unsigned long long cbCheckStep = CB_CHECKEVERY;
    CHECKSUM ck;
    ChecksumBegin(&ck);
    unsigned long long cbStartLeft = MemoryLeft();
    for (;;) {
        ssize_t cbRead = read(fd, pbBuffer, CB_BLOCK);
        if (cbRead < 0 && errno == EINTR) continue;
        if (cbRead < 0 && fKernel && errno == EAGAIN) cbRead = 0;
        if (cbRead < 0 || FaultInjected("read")) {
            pszProblem = SZ_READFAILED;
            break;
        }
        /* A file that grows past the size it had when it was opened is
         * being written meanwhile; files of size 0 (kernel files) are read
         * to their end as long as memory lasts. */
        if (cbKnown > 0 && cbTotal + (unsigned long long)cbRead > cbKnown) {
            pszProblem = SZ_CHANGEDWHILEREAD;
            break;
        }
        /* A file of unknown size that goes on past any text: a kernel file
         * without end, or an empty file being written meanwhile. */
        if (cbKnown == 0 && cbTotal + (unsigned long long)cbRead > CB_UNKNOWNMOST) {
            pszProblem = fKernel ? SZ_TOOBIG : SZ_CHANGEDWHILEREAD;
            break;
        }
        if (cbTotal + (unsigned long long)cbRead >= cbChecked + cbCheckStep) {
            cbChecked = cbTotal;
            if (cbKnown > 0 && cbCheckStep < CB_CHECKMOST) cbCheckStep *= 2;
            /* A file of unknown size may take at most half of the memory
             * there was when the load began. */
            BOOL fOverBudget = cbKnown == 0 && (cbTotal + cbTotal / 2) > cbStartLeft / 2;
            if (fOverBudget || !FitsInMemory(cbKnown > 0 ? cbKnown - cbTotal : CB_CHECKEVERY)) {
                pszProblem = SZ_NOMEMORY;
                break;
            }
        }
        /* The block is hashed while the read has just left it in the
         * cache, before the import copies it (a load that stops short
         * leaves no checksum). */
        ChecksumBytes(&ck, pbBuffer, (size_t)cbRead);
        ULONG cbTaken = LONGFROMMR(WinSendMsg(pState->hwndEdit, MLM_IMPORT, MPFROMP(&ipt), MPFROMLONG((ULONG)cbRead)));
        if (cbTaken < (ULONG)cbRead || FaultInjected("import")) {
            pszProblem = SZ_NOMEMORY;
            break;
        }
        cbTotal += (unsigned long long)cbRead;
        if (cbRead == 0) break;
        ProgressStep(cbTotal, cbKnown);
    }
    /* A kernel file is made as it is read: there is no other state of it
     * to compare with. */
    struct stat stAfter;
    if (fstat(fd, &stAfter) != 0) pszProblem = pszProblem ? pszProblem : SZ_CHANGEDWHILEREAD;
    if (!pszProblem && !fKernel &&
        ((st.st_size > 0 && cbTotal != (unsigned long long)st.st_size) || stAfter.st_size != st.st_size ||
         stAfter.st_mtim.tv_sec != st.st_mtim.tv_sec || stAfter.st_mtim.tv_nsec != st.st_mtim.tv_nsec))
        pszProblem = SZ_CHANGEDWHILEREAD;
    close(fd);
    WinSendMsg(pState->hwndEdit, MLM_SETIMPORTEXPORT, MPVOID, MPVOID);
    WinSendMsg(pState->hwndEdit, MLM_ENABLEREFRESH, MPVOID, MPVOID);
    free(pbBuffer);
    ProgressEnd();

    WinSendMsg(pState->hwndEdit, MLM_SETCHANGED, MPFROMSHORT(FALSE), MPVOID);
    RecoveryNoteLoaded(!pszProblem, ChecksumValue(&ck));
    if (pszProblem) {
        UntitlePartialText(pState, pszProblem);
    } else {
        NoteFileOnDisk(pState->szFileName, &stAfter);
        SetTitleFromName(pState);
    }
    WinSendMsg(pState->hwndFrame, WM_UPDATEFRAME, MPFROMLONG(FCF_TASKLIST), MPVOID);
}

/* ---- File dialogs -------------------------------------------------- */

BOOL QuerySaveAsName(PEDITORSTATE pState) {
    char szTitle[100];
    char szButton[100];
    FILEDLG fd;
    if (!WinLoadString(pState->hab, 0, IDS_SAVEASTITLE, sizeof szTitle, szTitle)) {
        ShowErrorBox(SZ_NODLGTITLE);
        return FALSE;
    }
    if (!WinLoadString(pState->hab, 0, IDS_SAVEASBUTTON, sizeof szButton, szButton)) {
        ShowErrorBox(SZ_NODLGBUTTON);
        return FALSE;
    }
    memset(&fd, 0, sizeof fd);
    fd.cbSize = sizeof fd;
    fd.fl = FDS_SAVEAS_DIALOG | FDS_ENABLEFILELB | FDS_CENTER;
    fd.pszTitle = szTitle;
    fd.pszOKButton = szButton;
    /* The dialog's field holds fewer bytes than szFileName: a longer current
     * name is not proposed at all rather than proposed cut. */
    if (strlen(pState->szFileName) < sizeof fd.szFullFile) strcpy(fd.szFullFile, pState->szFileName);
    if (!WinFileDlg(HWND_DESKTOP, pState->hwndEdit, &fd)) return FALSE;
    if (fd.lReturn != DID_OK) {
        if (fd.lReturn == DID_CANCEL) ulSaveOutcome = SAVE_CANCELLED;
        return FALSE;
    }
    snprintf(pState->szFileName, CCHFILENAME, "%s", fd.szFullFile);
    /* The dialog asked before an existing file is replaced. */
    NoteFileOnDisk(NULL, NULL);
    return TRUE;
}

/* ---- Commands ------------------------------------------------------ */

ULONG QuerySaveOutcome(void) { return ulSaveOutcome; }

/* Runs the save command for a changed text that the caller is about to
 * discard (New, Open, a dropped file). FALSE when the save was tried and
 * failed, or when the program is being ended from outside: the caller stops
 * there and the text stays, marked changed. A save-as dialog that the user
 * cancelled gives TRUE: the text is discarded, as the user chose. */
BOOL SaveBeforeDiscard(HWND hwndFrame, PEDITORSTATE pState) {
    (void)pState;
    ulSaveOutcome = SAVE_FAILED;
    WinSendMsg(hwndFrame, WM_COMMAND, MPFROMSHORT(IDM_SAVE), MPVOID);
    if (WinQueryForcedEnd(pState->hab)) return FALSE;
    return ulSaveOutcome != SAVE_FAILED;
}

MRESULT CmdNew(HWND hwnd, PEDITORSTATE pState, BOOL* pfCancelled) {
    fNewCancelled = FALSE;
    if (LONGFROMMR(WinSendMsg(pState->hwndEdit, MLM_QUERYCHANGED, MPVOID, MPVOID))) {
        ULONG ulAnswer = WinMessageBox(HWND_DESKTOP, hwnd, SZ_NEWPROMPT, SZ_NEWCAPTION, 0,
                                       MB_YESNOCANCEL | MB_ICONQUESTION | MB_MOVEABLE);
        if (ulAnswer != MBID_NO && (ulAnswer != MBID_YES || !SaveBeforeDiscard(hwnd, pState))) {
            /* Cancel, a box that could not be shown, or a save that failed:
             * nothing is discarded. */
            fNewCancelled = TRUE;
            *pfCancelled = TRUE;
            return 0;
        }
    }
    ReplaceEditControl(pState);
    RecoveryNoteLoaded(FALSE, 0);
    RecoveryDiscard();
    NoteFileOnDisk(NULL, NULL);
    pState->szFileName[0] = 0;
    WinSetWindowText(pState->hwndFrame, SZ_PRODUCT);
    WinSendMsg(pState->hwndEdit, MLM_SETCHANGED, MPFROMSHORT(FALSE), MPVOID);
    pState->fChangeMarked = 1;
    return 0;
}

MRESULT CmdOpen(HWND hwnd, PEDITORSTATE pState, BOOL* pfEarlyExit) {
    char szTitle[100];
    char szButton[100];
    FILEDLG fd;
    memset(&fd, 0, sizeof fd);
    if (!WinLoadString(pState->hab, 0, IDS_OPENTITLE, sizeof szTitle, szTitle)) {
        ShowErrorBox(SZ_NOTITLE);
        *pfEarlyExit = TRUE;
        return 0;
    }
    if (!WinLoadString(pState->hab, 0, IDS_OPENBUTTON, sizeof szButton, szButton)) {
        ShowErrorBox(SZ_NOBUTTON);
        *pfEarlyExit = TRUE;
        return 0;
    }
    if (!WinLoadString(pState->hab, 0, IDS_OPENPATTERN, sizeof fd.szFullFile, fd.szFullFile)) {
        ShowErrorBox(SZ_NOPATTERN);
        *pfEarlyExit = TRUE;
        return 0;
    }
    fd.cbSize = sizeof fd;
    fd.fl = FDS_OPEN_DIALOG | FDS_CENTER;
    fd.pszTitle = szTitle;
    fd.pszOKButton = szButton;
    if (!WinFileDlg(HWND_DESKTOP, pState->hwndClient, &fd)) {
        *pfEarlyExit = TRUE;
        return 0;
    }
    if (fd.lReturn != DID_OK) return 0;
    WinSendMsg(hwnd, WM_COMMAND, MPFROMSHORT(IDM_NEW), MPVOID);
    if (fNewCancelled) return 0;
    snprintf(pState->szFileName, CCHFILENAME, "%s", fd.szFullFile);
    LoadFile(pState);
    return 0;
}

MRESULT CmdSave(HWND hwnd, PEDITORSTATE pState, BOOL* pfPassedOn) {
    if (pState->szFileName[0] == 0) {
        WinSendMsg(hwnd, WM_COMMAND, MPFROMSHORT(IDM_SAVEAS), MPVOID);
        *pfPassedOn = TRUE;
        return 0;
    }
    pState->hptrSaved = WinQuerySysPointer(HWND_DESKTOP, SPTR_TEXT, FALSE);
    pState->hptrWait = WinQuerySysPointer(HWND_DESKTOP, SPTR_WAIT, FALSE);
    WinSetPointer(HWND_DESKTOP, pState->hptrWait);
    BOOL fSaved = SaveFile(pState);
    ulSaveOutcome = fSaved ? SAVE_DONE : SAVE_FAILED;
    WinSetPointer(HWND_DESKTOP, pState->hptrSaved);
    if (fSaved) WinSendMsg(pState->hwndEdit, MLM_SETCHANGED, MPFROMSHORT(FALSE), MPVOID);
    pState->fChangeMarked = 1;
    WinInvalidateRect(pState->hwndClient, NULL, FALSE);
    return 0;
}

void CmdSaveAs(HWND hwnd, PEDITORSTATE pState) {
    /* Missing dialog texts or a dialog that cannot be shown count as a failed
     * save; only the user's Cancel is a choice. */
    ulSaveOutcome = SAVE_FAILED;
    if (!QuerySaveAsName(pState)) return;
    SetTitleFromName(pState);
    WinSendMsg(hwnd, WM_COMMAND, MPFROMSHORT(IDM_SAVE), MPVOID);
}

/* Creates the rescue file `pszBase` + `pszExt`, or, when that exists, the
 * first free one numbered -2, -3 …: an earlier rescue is never replaced.
 * Links are not followed, and only the user may read it. */
static int CreateRescueFile(PCSZ pszBase, PCSZ pszExt, char* pszName, size_t cbName) {
    for (int i = 1; i < 1000; i++) {
        int cch = i == 1 ? snprintf(pszName, cbName, "%s%s", pszBase, pszExt)
                         : snprintf(pszName, cbName, "%s-%d%s", pszBase, i, pszExt);
        if (cch < 0 || (size_t)cch >= cbName) return -1;
        int fd = open(pszName, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

static BOOL WriteRescueFile(PEDITORSTATE pState, int fd) {
    char* pbBuffer = (char*)malloc(CB_TRANSFER);
    if (!pbBuffer) return FALSE;
    WinSendMsg(pState->hwndEdit, MLM_SETIMPORTEXPORT, MPFROMP(pbBuffer), MPFROMLONG(CB_TRANSFER));
    BOOL fOk = ExportTextTo(pState, pbBuffer, fd) && fsync(fd) == 0;
    WinSendMsg(pState->hwndEdit, MLM_SETIMPORTEXPORT, MPVOID, MPVOID);
    free(pbBuffer);
    return fOk;
}

/* When the program ends without asking (the display gone, a signal) or the
 * exit prompt cannot be shown at all, a changed text is written to a rescue
 * file instead of being dropped: beside the file ("NAME.sicherung"), else,
 * and for an untitled text, in the home folder; a place where it cannot be
 * created or written whole (a full disk) gives way to the next. Its name
 * goes to standard error. The text stays marked changed. */
void RescueUnsavedText(PEDITORSTATE pState) {
    char szBase[CCHFILENAME + 64];
    char szRescue[CCHFILENAME + 96];
    const char* pszHome = getenv("HOME");
    if (!pszHome || !*pszHome) pszHome = ".";
    BOOL fOk = FALSE;
    for (int iPlace = pState->szFileName[0] ? 0 : 1; iPlace < 2 && !fOk; iPlace++) {
        int fd;
        if (iPlace == 0) {
            fd = CreateRescueFile(pState->szFileName, ".sicherung", szRescue, sizeof szRescue);
        } else if (pState->szFileName[0]) {
            const char* pszSlash = strrchr(pState->szFileName, '/');
            snprintf(szBase, sizeof szBase, "%s/%s", pszHome, pszSlash ? pszSlash + 1 : pState->szFileName);
            fd = CreateRescueFile(szBase, ".sicherung", szRescue, sizeof szRescue);
        } else {
            snprintf(szBase, sizeof szBase, "%s/Wexa-Sicherung", pszHome);
            fd = CreateRescueFile(szBase, ".txt", szRescue, sizeof szRescue);
        }
        if (fd < 0) continue;
        fOk = WriteRescueFile(pState, fd);
        if (close(fd) != 0) fOk = FALSE;
        if (!fOk) unlink(szRescue);
    }
    if (fOk) {
        RecoveryDiscard(); /* the rescue file holds the text now */
        fprintf(stderr, "wexa: der ungesicherte Text steht in %s\n", szRescue);
    } else {
        fprintf(stderr, "wexa: der ungesicherte Text konnte nicht gesichert werden\n");
    }
}
