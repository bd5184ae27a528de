/* Saving a text to its file without ever losing the old one or anything
 * that belongs to the file.
 *
 * Where a new file can carry everything the old one had (its mode bits with
 * setuid and setgid, owner, group, extended attributes and so ACLs, one
 * name only), the text is written to a new file `.NAME.wexa-XXXXXX` beside
 * it, flushed, and renamed over the old one. Where a rename would lose
 * something or is not possible (more than one name, another owner or a
 * group the saver is not in, a folder the saver cannot write, a sticky
 * folder, a bind-mounted file, no room for a second copy beside it), the
 * old content is first copied to a backup (beside the file, else in the PM
 * layer's data folder) and flushed, the text is then written in place, and
 * on any failure the old content is written back from the backup; the
 * backup is removed once the file is flushed. A backup that cannot be put
 * back stays, and the error box names it.
 *
 * A symbolic link is followed, so the link stays and its target gets the
 * text; a dangling link gets its target created. New files left by a save
 * that was killed are removed by the next save of the file: a saver holds
 * a lock on its new file while it lives. */
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "editor.h"
#include "fault.h"
#include "texts.h"

/* How one way of saving ended. */
#define WAY_DONE 0 /* the file holds the text */
#define WAY_FAILED 1 /* a write error; the old file is intact; box not yet shown */
#define WAY_OTHER 2 /* this way cannot keep everything: try in place */
#define WAY_REFUSED 3 /* the file cannot be written at all */
#define WAY_LEFTBAK 4 /* failed and the old content could not be put back: it is in szBackup */

#define CB_COPY 65536

/* A fault of the test seam, with the error it stands for. */
static BOOL Fault(PCSZ pszOperation) {
    if (!FaultInjected(pszOperation)) return FALSE;
    errno = FaultErrno();
    return TRUE;
}

static BOOL WriteAll(int fd, const char* pb, size_t cb) {
    while (cb > 0) {
        if (Fault("write")) return FALSE;
        ssize_t cbDone = write(fd, pb, cb);
        if (cbDone < 0) {
            if (errno == EINTR) continue;
            return FALSE;
        }
        pb += cbDone;
        cb -= (size_t)cbDone;
    }
    return TRUE;
}

/* The text goes to the disk while it is still being written: every few
 * megabytes the kernel is asked to start writing what came so far, so the
 * flush at the end waits only for the last of it. */
#define CB_WRITEBEHIND (8u << 20)

BOOL ExportTextTo(PEDITORSTATE pState, char* pbBuffer, int fd) {
    IPT ipt = 0;
    unsigned long long cchAll = (ULONG)LONGFROMMR(WinSendMsg(pState->hwndEdit, MLM_QUERYTEXTLENGTH, MPVOID, MPVOID));
    off_t offStart = lseek(fd, 0, SEEK_CUR);
    off_t offFlushed = offStart, offWritten = offStart;
    for (;;) {
        ULONG cbWanted = CB_BLOCK;
        ULONG cb = LONGFROMMR(WinSendMsg(pState->hwndEdit, MLM_EXPORT, MPFROMP(&ipt), MPFROMP(&cbWanted)));
        if (cb == 0) return TRUE;
        if (!WriteAll(fd, pbBuffer, cb)) return FALSE;
        offWritten += (off_t)cb;
        if (offStart >= 0 && offWritten - offFlushed >= (off_t)CB_WRITEBEHIND) {
            sync_file_range(fd, offFlushed, offWritten - offFlushed, SYNC_FILE_RANGE_WRITE);
            offFlushed = offWritten;
        }
        ProgressStep((unsigned long long)(ULONG)ipt, cchAll);
    }
}

/* When the new file is renamed over the old one, the kernel drops the old
 * file's pages from its cache, which takes about as long as writing them (a
 * few tenths of a second per gigabyte). The save therefore holds the old
 * file open across the rename and lets it go on a thread of its own, so
 * the editor goes on at once. */
static void* CloseOnItsOwn(void* pv) {
    close((int)(intptr_t)pv);
    return NULL;
}

static void CloseLater(int fd) {
    if (fd < 0) return;
    pthread_attr_t attr;
    pthread_t tid;
    BOOL fStarted = FALSE;
    if (pthread_attr_init(&attr) == 0) {
        fStarted = pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED) == 0 &&
                   pthread_create(&tid, &attr, CloseOnItsOwn, (void*)(intptr_t)fd) == 0;
        pthread_attr_destroy(&attr);
    }
    if (!fStarted) close(fd);
}

/* Follows symbolic links to the file a save writes, which need not exist
 * yet. FALSE for a loop or a name too long. */
static BOOL ResolveTarget(PCSZ pszName, char* pszTarget, size_t cbTarget) {
    if ((size_t)snprintf(pszTarget, cbTarget, "%s", pszName) >= cbTarget) return FALSE;
    for (int i = 0; i < 40; i++) {
        struct stat st;
        if (lstat(pszTarget, &st) != 0 || !S_ISLNK(st.st_mode)) return TRUE;
        char szLink[PATH_MAX];
        ssize_t cch = readlink(pszTarget, szLink, sizeof szLink - 1);
        if (cch < 0) return FALSE;
        szLink[cch] = 0;
        if (szLink[0] == '/') {
            if ((size_t)snprintf(pszTarget, cbTarget, "%s", szLink) >= cbTarget) return FALSE;
        } else {
            char* pszSlash = strrchr(pszTarget, '/');
            size_t cchDir = pszSlash ? (size_t)(pszSlash - pszTarget + 1) : 0;
            if (cchDir + (size_t)cch + 1 > cbTarget) return FALSE;
            memmove(pszTarget + cchDir, szLink, (size_t)cch + 1);
        }
    }
    return FALSE;
}

static void FolderOf(PCSZ pszFile, char* pszDir, size_t cbDir) {
    const char* pszSlash = strrchr(pszFile, '/');
    if (!pszSlash)
        snprintf(pszDir, cbDir, ".");
    else if (pszSlash == pszFile)
        snprintf(pszDir, cbDir, "/");
    else
        snprintf(pszDir, cbDir, "%.*s", (int)(pszSlash - pszFile), pszFile);
}

static PCSZ BaseOf(PCSZ pszFile) {
    const char* pszSlash = strrchr(pszFile, '/');
    return pszSlash ? pszSlash + 1 : pszFile;
}

static void SyncFolder(PCSZ pszDir) {
    int fdDir = open(pszDir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fdDir >= 0) {
        fsync(fdDir);
        close(fdDir);
    }
}

static mode_t NewFileMode(void) {
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

/* The name a new file for `pszTarget` gets: at most 100 bytes of the old
 * name, so that it stays within the file system's limit for a name. */
static void TempPattern(PCSZ pszTarget, char* pszTemp, size_t cbTemp) {
    char szDir[PATH_MAX];
    FolderOf(pszTarget, szDir, sizeof szDir);
    /* A pattern that does not fit is left empty: no new file can be made
     * there, and the save takes its other path. */
    if (snprintf(pszTemp, cbTemp, "%s/.%.100s.wexa-XXXXXX", szDir, BaseOf(pszTarget)) >= (int)cbTemp) pszTemp[0] = 0;
}

/* Removes new files of earlier saves of this file whose process is gone:
 * nobody holds their lock. */
static void RemoveStaleTemps(PCSZ pszTarget) {
    char szDir[PATH_MAX];
    char szPrefix[128];
    FolderOf(pszTarget, szDir, sizeof szDir);
    int cchPrefix = snprintf(szPrefix, sizeof szPrefix, ".%.100s.wexa-", BaseOf(pszTarget));
    DIR* pdir = opendir(szDir);
    if (!pdir) return;
    struct dirent* pde;
    while ((pde = readdir(pdir)) != NULL) {
        if (strncmp(pde->d_name, szPrefix, (size_t)cchPrefix) != 0 || strlen(pde->d_name) != (size_t)cchPrefix + 6)
            continue;
        int fd = openat(dirfd(pdir), pde->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat st;
        if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() && flock(fd, LOCK_EX | LOCK_NB) == 0)
            unlinkat(dirfd(pdir), pde->d_name, 0);
        close(fd);
    }
    closedir(pdir);
}

/* Gives the new file the old one's extended attributes (ACLs among them).
 * FALSE when one cannot be read or set: a rename would lose it. */
static BOOL CopyAttributes(PCSZ pszOld, int fdNew) {
    ssize_t cbList = llistxattr(pszOld, NULL, 0);
    if (cbList < 0) return errno == ENOTSUP || errno == ENODATA;
    if (cbList == 0) return TRUE;
    char* pbList = (char*)malloc((size_t)cbList);
    if (!pbList) return FALSE;
    cbList = llistxattr(pszOld, pbList, (size_t)cbList);
    BOOL fOk = cbList >= 0;
    for (ssize_t i = 0; fOk && i < cbList; i += (ssize_t)strlen(pbList + i) + 1) {
        const char* pszAttr = pbList + i;
        ssize_t cbValue = lgetxattr(pszOld, pszAttr, NULL, 0);
        if (cbValue < 0) {
            fOk = FALSE;
            break;
        }
        char* pbValue = (char*)malloc((size_t)cbValue + 1);
        if (!pbValue) {
            fOk = FALSE;
            break;
        }
        cbValue = lgetxattr(pszOld, pszAttr, pbValue, (size_t)cbValue);
        fOk = cbValue >= 0 && fsetxattr(fdNew, pszAttr, pbValue, (size_t)cbValue, 0) == 0;
        free(pbValue);
    }
    free(pbList);
    return fOk;
}

/* Whether a new file renamed over the old one keeps everything. */
static BOOL RenameKeepsAll(PCSZ pszTarget, const struct stat* pst) {
    char szDir[PATH_MAX];
    struct stat stDir;
    FolderOf(pszTarget, szDir, sizeof szDir);
    if (pst->st_nlink != 1) return FALSE;
    if (geteuid() != 0 && pst->st_uid != geteuid()) return FALSE;
    if (faccessat(AT_FDCWD, szDir, W_OK | X_OK, AT_EACCESS) != 0) return FALSE;
    if (stat(szDir, &stDir) != 0 || stDir.st_dev != pst->st_dev) return FALSE;
    return TRUE;
}

static BOOL IsNoRoom(int err) { return err == ENOSPC || err == EDQUOT || err == EFBIG; }

/* ---- Another program's changes ------------------------------------- */

/* The file as this editor last loaded or saved it, under the name it had
 * then: a save that finds it otherwise would replace what another program
 * (another editor) wrote meanwhile, and asks first. */
static char szKnownName[CCHFILENAME];
static struct stat stKnown;

void NoteFileOnDisk(PCSZ pszName, const struct stat* pst) {
    szKnownName[0] = 0;
    if (!pszName || !pst || strlen(pszName) >= sizeof szKnownName) return;
    strcpy(szKnownName, pszName);
    stKnown = *pst;
}

static BOOL SameFileState(const struct stat* pstA, const struct stat* pstB) {
    return pstA->st_dev == pstB->st_dev && pstA->st_ino == pstB->st_ino && pstA->st_size == pstB->st_size &&
           pstA->st_mtim.tv_sec == pstB->st_mtim.tv_sec && pstA->st_mtim.tv_nsec == pstB->st_mtim.tv_nsec;
}

/* FALSE when the file changed since this editor last loaded or saved it
 * and the user chose not to overwrite it (or could not be asked). A file
 * that is gone meanwhile is made anew without a question. */
static BOOL MayOverwrite(PEDITORSTATE pState, PCSZ pszTarget) {
    struct stat st;
    if (!szKnownName[0] || strcmp(szKnownName, pState->szFileName) != 0) return TRUE;
    if (stat(pszTarget, &st) != 0 || SameFileState(&st, &stKnown)) return TRUE;
    char szName[CCHFILENAME];
    if (!WinCpTranslateString(pState->hab, CP_UTF8, pState->szFileName, CP_850, sizeof szName, szName)) szName[0] = 0;
    char szText[CCHFILENAME + 200];
    snprintf(szText, sizeof szText, SZ_CHANGEDONDISK, szName);
    return WinMessageBox(HWND_DESKTOP, pState->hwndClient, szText, SZ_CHANGEDONDISKCAPTION, 0,
                         MB_YESNO | MB_ICONQUESTION | MB_MOVEABLE) == MBID_YES;
}

/* The new file and rename. */
static int SaveByRename(PEDITORSTATE pState, char* pbBuffer, PCSZ pszTarget, const struct stat* pst) {
    char szTemp[PATH_MAX + 32];
    TempPattern(pszTarget, szTemp, sizeof szTemp);
    int fd = Fault("open") ? -1 : mkostemp(szTemp, O_CLOEXEC);
    if (fd < 0) {
        if (pst && (errno == EACCES || errno == EPERM || errno == EROFS || IsNoRoom(errno))) return WAY_OTHER;
        return WAY_REFUSED;
    }
    /* The lock says that this file belongs to a living save; a second
     * descriptor keeps it until the rename, after the file is closed. */
    int fdLock = open(szTemp, O_RDONLY | O_CLOEXEC);
    if (fdLock >= 0) flock(fdLock, LOCK_EX);
    FaultKill("created");
    int rc = WAY_FAILED;
    int fdOld = -1; /* the old file, held across the rename */
    if (!ExportTextTo(pState, pbBuffer, fd)) {
        if (pst && IsNoRoom(errno)) rc = WAY_OTHER;
        goto fail;
    }
    FaultKill("written");
    /* Owner, group, attributes and mode after the text: writing clears
     * setuid and setgid, and so does changing the owner or group. */
    if (pst) {
        if ((pst->st_uid != geteuid() || pst->st_gid != getegid()) && fchown(fd, pst->st_uid, pst->st_gid) != 0) {
            rc = WAY_OTHER;
            goto fail;
        }
        if (!CopyAttributes(pszTarget, fd) || fchmod(fd, pst->st_mode & 07777) != 0) {
            rc = WAY_OTHER;
            goto fail;
        }
        struct stat stNew;
        if (fstat(fd, &stNew) != 0 || (stNew.st_mode & 07777) != (pst->st_mode & 07777)) {
            rc = WAY_OTHER; /* a bit the new file may not have */
            goto fail;
        }
    } else {
        fchmod(fd, NewFileMode());
    }
    if (Fault("fsync") || fsync(fd) != 0) {
        if (pst && IsNoRoom(errno)) rc = WAY_OTHER;
        goto fail;
    }
    FaultKill("flushed");
    {
        int rcClose = close(fd);
        fd = -1;
        if (Fault("close") || rcClose != 0) goto fail;
    }
    FaultKill("closed");
    if (pst) fdOld = open(pszTarget, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (Fault("rename") || rename(szTemp, pszTarget) != 0) {
        if (pst && (errno == EBUSY || errno == EXDEV || errno == EPERM || errno == EACCES)) rc = WAY_OTHER;
        goto fail;
    }
    FaultKill("renamed");
    {
        char szDir[PATH_MAX];
        FolderOf(pszTarget, szDir, sizeof szDir);
        SyncFolder(szDir);
    }
    if (fdLock >= 0) close(fdLock);
    CloseLater(fdOld);
    return WAY_DONE;

fail:
    if (fdOld >= 0) close(fdOld);
    if (fd >= 0) close(fd);
    unlink(szTemp);
    if (fdLock >= 0) close(fdLock);
    return rc;
}

/* Copies all of fdFrom to fdTo from offset 0, truncates fdTo to it and
 * flushes it. */
static BOOL CopyWhole(int fdFrom, int fdTo, PCSZ pszFault) {
    char* pb = (char*)malloc(CB_COPY);
    if (!pb) return FALSE;
    off_t off = 0;
    BOOL fOk = TRUE;
    for (;;) {
        ssize_t cb = pread(fdFrom, pb, CB_COPY, off);
        if (cb < 0 && errno == EINTR) continue;
        if (cb < 0 || Fault(pszFault)) {
            fOk = FALSE;
            break;
        }
        if (cb == 0) break;
        for (ssize_t done = 0; done < cb;) {
            ssize_t n = pwrite(fdTo, pb + done, (size_t)(cb - done), off + done);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                fOk = FALSE;
                break;
            }
            done += n;
        }
        if (!fOk) break;
        off += cb;
    }
    free(pb);
    return fOk && ftruncate(fdTo, off) == 0 && fsync(fdTo) == 0;
}

/* A backup of the old content: beside the file when its folder takes it,
 * else in the PM layer's data folder. Returns its descriptor, open for
 * reading and writing, locked, with its content flushed. */
static int MakeBackup(int fdOld, PCSZ pszTarget, char* pszBackup, size_t cbBackup) {
    char szDir[PATH_MAX];
    char szData[PATH_MAX];
    FolderOf(pszTarget, szDir, sizeof szDir);
    const char* apszDirs[2] = {szDir, WinQueryDataFolder(sizeof szData, szData) ? szData : NULL};
    for (int i = 0; i < 2; i++) {
        if (!apszDirs[i]) continue;
        snprintf(pszBackup, cbBackup, "%s/.%.100s.wexa-backup-XXXXXX", apszDirs[i], BaseOf(pszTarget));
        int fd = mkostemp(pszBackup, O_CLOEXEC);
        if (fd < 0) continue;
        fchmod(fd, 0600);
        flock(fd, LOCK_EX);
        if (CopyWhole(fdOld, fd, "backup")) {
            SyncFolder(apszDirs[i]);
            return fd;
        }
        close(fd);
        unlink(pszBackup);
    }
    pszBackup[0] = 0;
    return -1;
}

/* Writing in place after a flushed backup; the old content is put back
 * from it when anything fails. */
static int SaveInPlace(PEDITORSTATE pState, char* pbBuffer, PCSZ pszTarget, char* pszBackup, size_t cbBackup) {
    int fd = Fault("open") ? -1 : open(pszTarget, O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return WAY_REFUSED;
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    int fdBackup = MakeBackup(fd, pszTarget, pszBackup, cbBackup);
    if (fdBackup < 0) {
        close(fd);
        return WAY_FAILED;
    }
    FaultKill("backed-up");
    struct stat stOld;
    BOOL fOk = fstat(fd, &stOld) == 0 && lseek(fd, 0, SEEK_SET) == 0 && ExportTextTo(pState, pbBuffer, fd);
    if (fOk) {
        off_t cbNew = lseek(fd, 0, SEEK_CUR);
        fOk = cbNew >= 0 && ftruncate(fd, cbNew) == 0;
    }
    FaultKill("written in place");
    /* Writing cleared setuid and setgid; the owner may set them again. */
    if (fOk && (stOld.st_mode & (S_ISUID | S_ISGID)) && stOld.st_uid == geteuid()) fchmod(fd, stOld.st_mode & 07777);
    if (fOk) fOk = !Fault("fsync") && fsync(fd) == 0 && !Fault("close");
    int rc = WAY_DONE;
    if (!fOk) {
        rc = WAY_FAILED;
        if (Fault("restore") || !CopyWhole(fdBackup, fd, "restore")) rc = WAY_LEFTBAK;
    }
    FaultKill("flushed in place");
    /* The file is flushed by now, so closing it cannot lose what it holds. */
    close(fd);
    close(fdBackup);
    if (rc != WAY_LEFTBAK) {
        unlink(pszBackup);
        pszBackup[0] = 0;
    }
    return rc;
}

BOOL SaveFile(PEDITORSTATE pState) {
    char szTarget[PATH_MAX];
    if (ResolveTarget(pState->szFileName, szTarget, sizeof szTarget) && !MayOverwrite(pState, szTarget))
        return FALSE; /* the user keeps the other program's file; the text stays changed */
    char* pbBuffer = Fault("alloc") ? NULL : (char*)malloc(CB_TRANSFER);
    if (!pbBuffer) {
        ShowErrorBox(SZ_NOMEMORYSAVE);
        return FALSE;
    }
    WinSendMsg(pState->hwndEdit, MLM_SETIMPORTEXPORT, MPFROMP(pbBuffer), MPFROMLONG(CB_TRANSFER));
    ProgressBegin(pState, SZ_PROGRESSSAVE);

    char szBackup[PATH_MAX + 64];
    szBackup[0] = 0;
    struct stat st;
    int rc = WAY_REFUSED;
    if (ResolveTarget(pState->szFileName, szTarget, sizeof szTarget)) {
        BOOL fExists = stat(szTarget, &st) == 0;
        if (!fExists && errno == ENOENT) {
            rc = SaveByRename(pState, pbBuffer, szTarget, NULL);
        } else if (fExists && S_ISREG(st.st_mode) && faccessat(AT_FDCWD, szTarget, W_OK, AT_EACCESS) == 0) {
            RemoveStaleTemps(szTarget);
            rc = RenameKeepsAll(szTarget, &st) ? SaveByRename(pState, pbBuffer, szTarget, &st) : WAY_OTHER;
            if (rc == WAY_OTHER) rc = SaveInPlace(pState, pbBuffer, szTarget, szBackup, sizeof szBackup);
        }
    }
    WinSendMsg(pState->hwndEdit, MLM_SETIMPORTEXPORT, MPVOID, MPVOID);
    free(pbBuffer);
    ProgressEnd();

    switch (rc) {
        case WAY_DONE:
            NoteFileOnDisk(pState->szFileName, stat(szTarget, &st) == 0 ? &st : NULL);
            WinSendMsg(pState->hwndEdit, MLM_SETCHANGED, MPFROMSHORT(FALSE), MPVOID);
            RecoveryNoteLoaded(FALSE, 0);
            RecoveryDiscard();
            BuildTitle(pState);
            WinSetWindowText(pState->hwndFrame, pState->szTitle);
            return TRUE;
        case WAY_REFUSED:
        case WAY_OTHER: ShowErrorBox(SZ_CANNOTWRITE); return FALSE;
        case WAY_LEFTBAK: {
            char szText[PATH_MAX + 160];
            char szShown[PATH_MAX + 64]; /* the host's name as the windows show it */
            if (!WinCpTranslateString(pState->hab, CP_UTF8, szBackup, CP_850, sizeof szShown, szShown)) szShown[0] = 0;
            snprintf(szText, sizeof szText, SZ_WRITEFAILEDBACKUP, szShown);
            ShowErrorBox(szText);
            return FALSE;
        }
        default: ShowErrorBox(SZ_WRITEFAILED); return FALSE;
    }
}
