/* The recovery copy: while the text has unsaved changes, a copy of it is
 * kept in the PM layer's data folder, so that an editor that is killed or
 * crashes loses nothing. It is written when the user pauses (a second
 * without a change) and never more than a few seconds behind, and removed
 * once the text is saved, emptied by New, or dropped by an end that the
 * user chose. At the next start a question offers each copy whose editor is
 * gone; "~Ja" loads it as a changed text under its file's name.
 *
 * A copy is the file "wexa-PID-START.wiederherstellung" (START: the
 * process's start time, so that a later process with the same number is
 * not taken for it), readable by the user only, written as a new file and
 * renamed over the last one, never through a link. It holds
 *
 *     WEXA-WIEDERHERSTELLUNG 2
 *     name LENGTH            the file's name follows, then a line end
 *     loaded CHECKSUM        of what was loaded (checksum.h), "-" when nothing was
 *     text LENGTH            the text follows, to the end of the file
 *
 * Copies marked 1 are the same but for the checksum, which is 64-bit FNV-1a
 * there; they are still read, and a text restored from one keeps that mark
 * in its own copies.
 */
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "editor.h"
#include "fault.h"
#include "texts.h"

#define MS_PAUSE 1000 /* a pause this long writes the copy */
#define MS_MOSTBEHIND 4000 /* while typing goes on, the copy is at most this old */

static char szCopy[PATH_MAX]; /* this editor's copy, empty while there is none */
static BOOL fDirty; /* the text changed since the copy was written */
static ULONG msLastChange;
static ULONG msLastWrite;
#define MARK_FNV 1 /* the copy's checksum is 64-bit FNV-1a */
#define MARK_XXH3 2 /* the copy's checksum is the one of checksum.h */

static unsigned long long ullLoaded; /* checksum of what was loaded */
static BOOL fLoaded; /* ullLoaded belongs to the current text */
static int iLoadedMark = MARK_XXH3; /* the kind of checksum ullLoaded is */

/* The copy is written on a thread of its own, from a snapshot of the text
 * that the control takes in a moment however long the text, so that the
 * user goes on typing while a big text is written and synced. One copy is
 * written at a time; changes made meanwhile are written after it. */
typedef struct _COPYJOB {
    HMLESNAP hsnap; /* the text as it was when the write began */
    char szCopy[PATH_MAX];
    char szTemp[PATH_MAX + 16];
    char szHead[CCHFILENAME + 128]; /* the copy's lines before the text's length */
    size_t cbHead;
    ULONG msStart;
    /* Under mtxJob: */
    BOOL fDone; /* the writer has ended */
    BOOL fOk; /* and renamed the new copy over the last one */
    BOOL fCancelled; /* the copy was discarded meanwhile: no rename */
} COPYJOB;

static COPYJOB job;
static pthread_mutex_t mtxJob = PTHREAD_MUTEX_INITIALIZER;
static pthread_t tidWriter;
static BOOL fWriting; /* a writer was started and is not yet collected */

/* The checksum of copies marked 1. */
static unsigned long long FnvBytes(unsigned long long ull, const char* pb, size_t cb) {
    for (size_t i = 0; i < cb; i++) {
        ull ^= (unsigned char)pb[i];
        ull *= 0x100000001b3ULL;
    }
    return ull;
}

void RecoveryNoteLoaded(BOOL fWhole, unsigned long long ullChecksum) {
    fLoaded = fWhole;
    ullLoaded = ullChecksum;
    iLoadedMark = MARK_XXH3;
}

void RecoveryNoteChange(HAB hab) {
    fDirty = TRUE;
    msLastChange = WinGetCurrentTime(hab);
}

/* A copy being written meanwhile is not renamed afterwards. */
void RecoveryDiscard(void) {
    pthread_mutex_lock(&mtxJob);
    if (fWriting) job.fCancelled = TRUE;
    if (szCopy[0]) unlink(szCopy);
    pthread_mutex_unlock(&mtxJob);
    szCopy[0] = 0;
    fDirty = FALSE;
}

/* The start time of process `pid` (clock ticks since boot), 0 when there is
 * no such process or it has ended. */
static unsigned long long StartTimeOf(long pid) {
    char szPath[64];
    char szStat[1024];
    snprintf(szPath, sizeof szPath, "/proc/%ld/stat", pid);
    FILE* pf = fopen(szPath, "r");
    if (!pf) return 0;
    size_t cb = fread(szStat, 1, sizeof szStat - 1, pf);
    fclose(pf);
    szStat[cb] = 0;
    /* Field 22; the name in field 2 may hold blanks, so count after its ')'. */
    char* psz = strrchr(szStat, ')');
    if (!psz) return 0;
    psz++;
    /* A process that has ended but is not yet collected by its parent (a
     * crashed editor) is gone all the same. */
    if (psz[0] == ' ' && (psz[1] == 'Z' || psz[1] == 'X')) return 0;
    for (int iField = 3; iField < 22 && psz; iField++) psz = strchr(psz + 1, ' ');
    return psz ? strtoull(psz + 1, NULL, 10) : 0;
}

static BOOL CopyFolder(char* pszDir, size_t cbDir) { return WinQueryDataFolder((ULONG)cbDir, pszDir); }

static BOOL WriteAllTo(int fd, const char* pb, size_t cb) {
    while (cb > 0) {
        ssize_t n = write(fd, pb, cb);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return FALSE;
        pb += n;
        cb -= (size_t)n;
    }
    return TRUE;
}

/* The file's name as a copy keeps it: a name relative to the working folder
 * (from the command line) is made whole, so that a start from another
 * folder finds the same file. A name that would not fit stays as it is. */
static void CopyNameOf(PCSZ pszName, char* pszOut, size_t cbOut) {
    char szCwd[PATH_MAX];
    if (pszName[0] && pszName[0] != '/' && getcwd(szCwd, sizeof szCwd) &&
        (size_t)snprintf(pszOut, cbOut, "%s/%s", szCwd, pszName) < cbOut)
        return;
    snprintf(pszOut, cbOut, "%s", pszName);
}

static BOOL JobCancelled(void) {
    pthread_mutex_lock(&mtxJob);
    BOOL f = job.fCancelled;
    pthread_mutex_unlock(&mtxJob);
    return f;
}

/* Writes the copy: the head, the text from the snapshot, the text's length
 * into its line, then syncs and renames the new file over the last copy
 * (unless the copy was discarded meanwhile). Runs on its own thread. */
static void* WriteCopyOnItsOwn(void* pv) {
    COPYJOB* pjob = (COPYJOB*)pv;
    BOOL fOk = FALSE;
    unlink(pjob->szTemp);
    int fd = open(pjob->szTemp, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    char* pbBuffer = (char*)malloc(CB_TRANSFER);
    if (fd >= 0 && pbBuffer) {
        /* The text's length goes last, in a line of fixed width that is
         * filled in afterwards. */
        fOk = WriteAllTo(fd, pjob->szHead, pjob->cbHead);
        off_t offLength = lseek(fd, 0, SEEK_CUR);
        fOk = fOk && WriteAllTo(fd, "00000000000000000000\n", 21);
        off_t offText = lseek(fd, 0, SEEK_CUR);
        ULONG cb;
        while (fOk && (cb = MleReadSnapshot(pjob->hsnap, pbBuffer, CB_TRANSFER)) > 0)
            fOk = WriteAllTo(fd, pbBuffer, cb) && !JobCancelled();
        off_t offEnd = lseek(fd, 0, SEEK_CUR);
        if (fOk) {
            char szLength[24];
            snprintf(szLength, sizeof szLength, "%020lld", (long long)(offEnd - offText));
            fOk = pwrite(fd, szLength, 20, offLength) == 20 && fdatasync(fd) == 0;
        }
    }
    free(pbBuffer);
    if (fd >= 0 && close(fd) != 0) fOk = FALSE;
    /* A discard waits for the rename or forbids it, so that a copy it
     * removed never comes back. */
    pthread_mutex_lock(&mtxJob);
    if (fOk && (pjob->fCancelled || rename(pjob->szTemp, pjob->szCopy) != 0)) fOk = FALSE;
    if (!fOk && fd >= 0) unlink(pjob->szTemp);
    pjob->fOk = fOk;
    pjob->fDone = TRUE;
    pthread_mutex_unlock(&mtxJob);
    /* Done with the text only now: till here the write is work in flight. */
    MleEndSnapshotRead(pjob->hsnap);
    return NULL;
}

/* Takes the result of a writer that has ended (fWait: waits for it). A
 * write that failed is tried again later. */
static void CollectWriter(BOOL fWait) {
    if (!fWriting) return;
    pthread_mutex_lock(&mtxJob);
    BOOL fDone = job.fDone;
    pthread_mutex_unlock(&mtxJob);
    if (!fDone && !fWait) return;
    pthread_join(tidWriter, NULL);
    MleFreeSnapshot(job.hsnap);
    job.hsnap = NULL;
    fWriting = FALSE;
    if (job.fOk)
        msLastWrite = job.msStart;
    else if (!job.fCancelled)
        fDirty = TRUE;
}

/* Begins writing the copy of the text as it is now; FALSE when it cannot
 * even begin. Where no thread can be had, the copy is written here. */
static BOOL StartCopy(PEDITORSTATE pState, ULONG msNow) {
    char szDir[PATH_MAX];
    if (!CopyFolder(szDir, sizeof szDir)) return FALSE;
    if (!szCopy[0] && (size_t)snprintf(szCopy, sizeof szCopy, "%.3900s/wexa-%ld-%llu.wiederherstellung", szDir,
                                       (long)getpid(), StartTimeOf((long)getpid())) >= sizeof szCopy) {
        szCopy[0] = 0;
        return FALSE;
    }
    HMLESNAP hsnap = (HMLESNAP)PVOIDFROMMR(WinSendMsg(pState->hwndEdit, MLM_SNAPSHOT, MPVOID, MPVOID));
    if (!hsnap) return FALSE;
    char szSum[24];
    char szName[CCHFILENAME];
    CopyNameOf(pState->szFileName, szName, sizeof szName);
    if (fLoaded)
        snprintf(szSum, sizeof szSum, "%016llx", ullLoaded);
    else
        strcpy(szSum, "-");
    job.hsnap = hsnap;
    snprintf(job.szCopy, sizeof job.szCopy, "%s", szCopy);
    snprintf(job.szTemp, sizeof job.szTemp, "%.4000s.neu", szCopy);
    int cch = snprintf(job.szHead, sizeof job.szHead, "WEXA-WIEDERHERSTELLUNG %d\nname %zu\n%s\nloaded %s\ntext ",
                       fLoaded ? iLoadedMark : MARK_XXH3, strlen(szName), szName, szSum);
    job.cbHead = (size_t)cch < sizeof job.szHead ? (size_t)cch : sizeof job.szHead - 1;
    job.msStart = msNow;
    job.fDone = job.fOk = job.fCancelled = FALSE;
    fWriting = TRUE;
    if (pthread_create(&tidWriter, NULL, WriteCopyOnItsOwn, &job) != 0) {
        WriteCopyOnItsOwn(&job);
        MleFreeSnapshot(job.hsnap);
        job.hsnap = NULL;
        fWriting = FALSE;
        if (job.fOk) msLastWrite = msNow;
        return job.fOk;
    }
    return TRUE;
}

void RecoveryTick(PEDITORSTATE pState) {
    CollectWriter(FALSE);
    if (!LONGFROMMR(WinSendMsg(pState->hwndEdit, MLM_QUERYCHANGED, MPVOID, MPVOID))) {
        /* Saved, emptied or loaded anew: nothing to recover. */
        if (szCopy[0]) RecoveryDiscard();
        fDirty = FALSE;
        return;
    }
    if (fWriting) return; /* the changes meanwhile are written after it */
    if (!fDirty && szCopy[0]) return;
    ULONG msNow = WinGetCurrentTime(pState->hab);
    if (szCopy[0] && msNow - msLastChange < MS_PAUSE && msNow - msLastWrite < MS_MOSTBEHIND) return;
    if (StartCopy(pState, msNow)) fDirty = FALSE;
}

void RecoveryEnd(void) { CollectWriter(TRUE); }

/* ---- At the start -------------------------------------------------- */

typedef struct _RECOVERED {
    char szName[CCHFILENAME];
    BOOL fLoaded;
    int iMark; /* the kind of checksum ullLoaded is */
    unsigned long long ullLoaded;
    long long cbText;
    long offText;
} RECOVERED;

/* Reads the head of a copy; FALSE for anything that is not a whole copy. */
static BOOL ReadHead(FILE* pf, RECOVERED* prc) {
    char szLine[64];
    size_t cchName;
    if (!fgets(szLine, sizeof szLine, pf)) return FALSE;
    if (strcmp(szLine, "WEXA-WIEDERHERSTELLUNG 2\n") == 0)
        prc->iMark = MARK_XXH3;
    else if (strcmp(szLine, "WEXA-WIEDERHERSTELLUNG 1\n") == 0)
        prc->iMark = MARK_FNV;
    else
        return FALSE;
    if (fscanf(pf, "name %zu", &cchName) != 1 || cchName >= CCHFILENAME || fgetc(pf) != '\n') return FALSE;
    if (fread(prc->szName, 1, cchName, pf) != cchName || fgetc(pf) != '\n') return FALSE;
    prc->szName[cchName] = 0;
    if (strlen(prc->szName) != cchName) return FALSE;
    char szSum[24];
    if (fscanf(pf, "loaded %20s", szSum) != 1 || fgetc(pf) != '\n') return FALSE;
    prc->fLoaded = strcmp(szSum, "-") != 0;
    prc->ullLoaded = prc->fLoaded ? strtoull(szSum, NULL, 16) : 0;
    if (fscanf(pf, "text %lld", &prc->cbText) != 1 || fgetc(pf) != '\n' || prc->cbText < 0) return FALSE;
    prc->offText = ftell(pf);
    struct stat st;
    return fstat(fileno(pf), &st) == 0 && st.st_size - prc->offText == prc->cbText;
}

/* Whether the file now holds what was loaded when the copy was made. */
static BOOL FileChangedSince(const RECOVERED* prc) {
    if (!prc->fLoaded) return FALSE;
    int fd = open(prc->szName, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return TRUE;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return TRUE;
    }
    char* pb = (char*)malloc(CB_TRANSFER);
    CHECKSUM ck;
    ChecksumBegin(&ck);
    unsigned long long ullFnv = 0xcbf29ce484222325ULL;
    ssize_t cb = 0;
    while (pb && ((cb = read(fd, pb, CB_TRANSFER)) > 0 || (cb < 0 && errno == EINTR))) {
        if (cb < 0) continue;
        if (prc->iMark == MARK_FNV)
            ullFnv = FnvBytes(ullFnv, pb, (size_t)cb);
        else
            ChecksumBytes(&ck, pb, (size_t)cb);
    }
    free(pb);
    close(fd);
    return !pb || cb != 0 || (prc->iMark == MARK_FNV ? ullFnv : ChecksumValue(&ck)) != prc->ullLoaded;
}

/* Loads the copy's text into a new control under its name, marked changed;
 * TRUE when all of it came in. A text that came in only in part (memory
 * short) stays untitled, so that a Save cannot replace the file by the
 * part, and the copy is kept for the next start. */
static BOOL RestoreCopy(PEDITORSTATE pState, FILE* pf, const RECOVERED* prc) {
    char* pb = (char*)malloc(CB_TRANSFER);
    if (!pb) {
        ShowErrorBox(SZ_RECOVERINCOMPLETE);
        return FALSE;
    }
    ReplaceEditControl(pState);
    WinSendMsg(pState->hwndEdit, MLM_SETIMPORTEXPORT, MPFROMP(pb), MPFROMLONG(CB_TRANSFER));
    IPT ipt = -1;
    long long cbLeft = prc->cbText;
    BOOL fOk = fseek(pf, prc->offText, SEEK_SET) == 0;
    while (fOk && cbLeft > 0) {
        size_t cbWant = cbLeft < CB_BLOCK ? (size_t)cbLeft : CB_BLOCK;
        size_t cb = fread(pb, 1, cbWant, pf);
        fOk = cb == cbWant &&
              (ULONG)LONGFROMMR(WinSendMsg(pState->hwndEdit, MLM_IMPORT, MPFROMP(&ipt), MPFROMLONG((ULONG)cb))) == cb &&
              !FaultInjected("import");
        cbLeft -= (long long)cb;
    }
    WinSendMsg(pState->hwndEdit, MLM_SETIMPORTEXPORT, MPVOID, MPVOID);
    free(pb);
    strcpy(pState->szFileName, fOk ? prc->szName : "");
    /* The question said whether the file changed since; saving the
     * restored text does not ask again. */
    NoteFileOnDisk(NULL, NULL);
    if (pState->szFileName[0]) {
        BuildTitle(pState);
        WinSetWindowText(pState->hwndFrame, pState->szTitle);
    } else {
        WinSetWindowText(pState->hwndFrame, SZ_PRODUCT);
    }
    WinSendMsg(pState->hwndEdit, MLM_SETCHANGED, MPFROMSHORT(TRUE), MPVOID);
    fLoaded = fOk && prc->fLoaded;
    ullLoaded = prc->ullLoaded;
    iLoadedMark = prc->iMark;
    if (!fOk) ShowErrorBox(SZ_RECOVERINCOMPLETE);
    return fOk;
}

void RecoveryOffer(PEDITORSTATE pState) {
    char szDir[PATH_MAX];
    if (!CopyFolder(szDir, sizeof szDir)) return;
    DIR* pdir = opendir(szDir);
    if (!pdir) return;
    struct dirent* pde;
    BOOL fRestored = FALSE;
    while (!fRestored && (pde = readdir(pdir)) != NULL) {
        long pid;
        unsigned long long ullStart;
        int cchName = 0;
        if (sscanf(pde->d_name, "wexa-%ld-%llu.wiederherstellung%n", &pid, &ullStart, &cchName) != 2 ||
            pde->d_name[cchName] != 0)
            continue;
        if (pid == (long)getpid() || (ullStart != 0 && StartTimeOf(pid) == ullStart)) continue; /* its editor lives */
        char szPath[PATH_MAX + 300];
        snprintf(szPath, sizeof szPath, "%s/%s", szDir, pde->d_name);
        int fd = open(szPath, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        FILE* pf = fd >= 0 ? fdopen(fd, "rb") : NULL;
        if (!pf) {
            if (fd >= 0) close(fd);
            continue;
        }
        RECOVERED rc;
        struct stat st;
        /* An editor that asks about a copy holds it locked until the answer
         * is carried out (the lock goes with the editor, should it end
         * meanwhile): another editor started at the same time passes it
         * over, and one that gets it only after the first has restored or
         * declined it finds it removed. */
        if (flock(fd, LOCK_EX | LOCK_NB) != 0 || fstat(fd, &st) != 0 || st.st_nlink == 0) {
            fclose(pf);
            continue;
        }
        if (!S_ISREG(st.st_mode) || st.st_uid != geteuid() || !ReadHead(pf, &rc)) {
            fclose(pf);
            continue; /* not ours, or not whole: left alone */
        }
        char szText[CCHFILENAME + 300];
        char szShown[CCHFILENAME]; /* the host's name as the windows show it */
        if (!WinCpTranslateString(pState->hab, CP_UTF8, rc.szName, CP_850, sizeof szShown, szShown)) szShown[0] = 0;
        if (rc.szName[0])
            snprintf(szText, sizeof szText, SZ_RECOVERPROMPT, szShown,
                     FileChangedSince(&rc) ? SZ_RECOVERFILECHANGED : "");
        else
            snprintf(szText, sizeof szText, "%s", SZ_RECOVERUNTITLED);
        ULONG ulAnswer = WinMessageBox(HWND_DESKTOP, pState->hwndClient, szText, SZ_RECOVERCAPTION, 0,
                                       MB_YESNO | MB_ICONQUESTION | MB_MOVEABLE);
        BOOL fWhole = FALSE;
        if (ulAnswer == MBID_YES) {
            fWhole = RestoreCopy(pState, pf, &rc);
            fRestored = TRUE;
        }
        fclose(pf);
        /* Restored whole (this editor keeps its own copy from now on) or
         * declined. A box that could not be shown, or a text that could not
         * be restored whole, leaves the copy for the next start. */
        if (ulAnswer == MBID_NO || fWhole) unlink(szPath);
    }
    closedir(pdir);
    if (fRestored) RecoveryNoteChange(pState->hab);
}
