/* The document: New, Open, Save and Save as, the replacement of the editing
 * control by an empty one, and the transfer of text between file and control
 * in 57,344-byte blocks through one 61,440-byte buffer per operation.
 *
 * Saving never destroys the old file: the text is written to a new file
 * beside it, flushed to disk and then renamed over the old one, keeping its
 * permissions; every write, flush, close and rename error is reported and
 * leaves the text marked changed. */
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "editor.h"
#include "fault.h"
#include "texts.h"
#include "wexa_res.h"

#define CB_TRANSFER 61440
#define CB_BLOCK 57344

static BOOL fNewCancelled; /* the last New was cancelled by the user */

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

void LoadFile(PEDITORSTATE pState) {
    FILE* pf = FaultInjected("open") ? NULL : fopen(pState->szFileName, "rb");
    struct stat st;
    if (pf && fstat(fileno(pf), &st) == 0 && S_ISDIR(st.st_mode)) {
        /* A folder opens for reading here, but holds no text. */
        fclose(pf);
        pf = NULL;
    }
    if (!pf) {
        ShowErrorBox(SZ_CANNOTOPEN);
        return;
    }
    char* pbBuffer = FaultInjected("alloc") ? NULL : (char*)malloc(CB_TRANSFER);
    if (!pbBuffer) {
        fclose(pf);
        ShowErrorBox(SZ_NOMEMORY);
        return;
    }
    WinSendMsg(pState->hwndEdit, MLM_SETIMPORTEXPORT, MPFROMP(pbBuffer), MPFROMLONG(CB_TRANSFER));

    PCSZ pszProblem = NULL;
    IPT ipt = -1;
    for (;;) {
        size_t cbRead = fread(pbBuffer, 1, CB_BLOCK, pf);
        if (FaultInjected("read")) {
            pszProblem = SZ_READFAILED;
            break;
        }
        ULONG cbTaken = LONGFROMMR(WinSendMsg(pState->hwndEdit, MLM_IMPORT, MPFROMP(&ipt), MPFROMLONG(cbRead)));
        if (cbTaken < cbRead) {
            pszProblem = SZ_NOMEMORY;
            break;
        }
        if (cbRead < CB_BLOCK) {
            if (ferror(pf)) pszProblem = SZ_READFAILED;
            break;
        }
    }
    fclose(pf);
    WinSendMsg(pState->hwndEdit, MLM_SETIMPORTEXPORT, MPVOID, MPVOID);
    free(pbBuffer);

    WinSendMsg(pState->hwndEdit, MLM_SETCHANGED, MPFROMSHORT(FALSE), MPVOID);
    if (pszProblem) {
        /* The text is only part of the file: it stays untitled, so that a
         * Save cannot replace the whole file by the part. */
        ShowErrorBox(pszProblem);
        pState->szFileName[0] = 0;
        WinSetWindowText(pState->hwndFrame, SZ_PRODUCT);
    } else {
        SetTitleFromName(pState);
    }
    WinSendMsg(pState->hwndFrame, WM_UPDATEFRAME, MPFROMLONG(FCF_TASKLIST), MPVOID);
}

/* ---- Saving -------------------------------------------------------- */

static BOOL WriteAll(int fd, const char* pb, size_t cb) {
    while (cb > 0) {
        if (FaultInjected("write")) {
            errno = EIO;
            return FALSE;
        }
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

/* The file a save replaces: a symbolic link is followed, so the link stays
 * and its target gets the new text. */
static void ResolveTarget(PCSZ pszName, char* pszTarget, size_t cbTarget) {
    char szReal[PATH_MAX];
    if (realpath(pszName, szReal) && strlen(szReal) < cbTarget)
        strcpy(pszTarget, szReal);
    else
        snprintf(pszTarget, cbTarget, "%s", pszName);
}

static mode_t NewFileMode(void) {
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

/* Exports the control's text to an open file descriptor. */
static BOOL ExportText(PEDITORSTATE pState, char* pbBuffer, int fd) {
    IPT ipt = 0;
    for (;;) {
        ULONG cbWanted = CB_BLOCK;
        ULONG cb = LONGFROMMR(WinSendMsg(pState->hwndEdit, MLM_EXPORT, MPFROMP(&ipt), MPFROMP(&cbWanted)));
        if (cb == 0) return TRUE;
        if (!WriteAll(fd, pbBuffer, cb)) return FALSE;
    }
}

BOOL SaveFile(PEDITORSTATE pState) {
    char* pbBuffer = FaultInjected("alloc") ? NULL : (char*)malloc(CB_TRANSFER);
    if (!pbBuffer) {
        ShowErrorBox(SZ_NOMEMORYSAVE);
        return FALSE;
    }
    WinSendMsg(pState->hwndEdit, MLM_SETIMPORTEXPORT, MPFROMP(pbBuffer), MPFROMLONG(CB_TRANSFER));

    char szTarget[PATH_MAX];
    char szTemp[PATH_MAX + 32];
    ResolveTarget(pState->szFileName, szTarget, sizeof szTarget);
    struct stat st;
    BOOL fExists = stat(szTarget, &st) == 0;
    const char* pszSlash = strrchr(szTarget, '/');
    /* The new file's name carries at most 100 bytes of the old one, so it
     * stays within the file system's limit for a name. */
    if (pszSlash)
        snprintf(szTemp, sizeof szTemp, "%.*s.%.100s.wexa-XXXXXX", (int)(pszSlash - szTarget + 1), szTarget,
                 pszSlash + 1);
    else
        snprintf(szTemp, sizeof szTemp, ".%.100s.wexa-XXXXXX", szTarget);

    BOOL fOk = FALSE;
    int fd = -1;
    if ((fExists && (!S_ISREG(st.st_mode) || access(szTarget, W_OK) != 0)) || FaultInjected("open") ||
        (fd = mkstemp(szTemp)) < 0) {
        ShowErrorBox(SZ_CANNOTWRITE);
        goto done;
    }
    if (fExists) {
        fchmod(fd, st.st_mode & 07777);
        if (fchown(fd, st.st_uid, st.st_gid) != 0) { /* not owner: the file becomes ours */ }
    } else {
        fchmod(fd, NewFileMode());
    }
    if (!ExportText(pState, pbBuffer, fd) || FaultInjected("fsync") || fsync(fd) != 0) {
        close(fd);
        goto writeerr;
    }
    {
        int rcClose = close(fd);
        if (FaultInjected("close") || rcClose != 0) goto writeerr;
    }
    if (FaultInjected("rename") || rename(szTemp, szTarget) != 0) goto writeerr;
    {
        /* Make the rename itself durable. */
        char szDir[PATH_MAX];
        snprintf(szDir, sizeof szDir, "%.*s", pszSlash ? (int)(pszSlash - szTarget + 1) : 1, pszSlash ? szTarget : ".");
        int fdDir = open(szDir, O_RDONLY | O_DIRECTORY);
        if (fdDir >= 0) {
            fsync(fdDir);
            close(fdDir);
        }
    }
    fOk = TRUE;
    WinSendMsg(pState->hwndEdit, MLM_SETCHANGED, MPFROMSHORT(FALSE), MPVOID);
    SetTitleFromName(pState);
    goto done;

writeerr:
    unlink(szTemp);
    ShowErrorBox(SZ_WRITEFAILED);
done:
    WinSendMsg(pState->hwndEdit, MLM_SETIMPORTEXPORT, MPVOID, MPVOID);
    free(pbBuffer);
    return fOk;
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
    if (!WinFileDlg(HWND_DESKTOP, pState->hwndEdit, &fd) || fd.lReturn != DID_OK) return FALSE;
    snprintf(pState->szFileName, CCHFILENAME, "%s", fd.szFullFile);
    return TRUE;
}

/* ---- Commands ------------------------------------------------------ */

MRESULT CmdNew(HWND hwnd, PEDITORSTATE pState, BOOL* pfCancelled) {
    fNewCancelled = FALSE;
    if (LONGFROMMR(WinSendMsg(pState->hwndEdit, MLM_QUERYCHANGED, MPVOID, MPVOID))) {
        ULONG ulAnswer = WinMessageBox(HWND_DESKTOP, hwnd, SZ_NEWPROMPT, SZ_NEWCAPTION, 0,
                                       MB_YESNOCANCEL | MB_ICONQUESTION | MB_MOVEABLE);
        if (ulAnswer == MBID_YES) {
            WinSendMsg(hwnd, WM_COMMAND, MPFROMSHORT(IDM_SAVE), MPVOID);
        } else if (ulAnswer != MBID_NO) {
            /* Cancel, or a box that could not be shown: nothing is discarded. */
            fNewCancelled = TRUE;
            *pfCancelled = TRUE;
            return 0;
        }
    }
    ReplaceEditControl(pState);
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
    WinSetPointer(HWND_DESKTOP, pState->hptrSaved);
    if (fSaved) WinSendMsg(pState->hwndEdit, MLM_SETCHANGED, MPFROMSHORT(FALSE), MPVOID);
    pState->fChangeMarked = 1;
    WinInvalidateRect(pState->hwndClient, NULL, FALSE);
    return 0;
}

void CmdSaveAs(HWND hwnd, PEDITORSTATE pState) {
    if (!QuerySaveAsName(pState)) return;
    SetTitleFromName(pState);
    WinSendMsg(hwnd, WM_COMMAND, MPFROMSHORT(IDM_SAVE), MPVOID);
}

/* When the exit prompt cannot be shown at all, a changed text is written to
 * a rescue file (beside the file, or in the home folder for an untitled
 * text) instead of being dropped, and its name goes to standard error. */
void RescueUnsavedText(PEDITORSTATE pState) {
    char szRescue[CCHFILENAME + 32];
    char szSaved[CCHFILENAME];
    if (pState->szFileName[0]) {
        snprintf(szRescue, sizeof szRescue, "%s.sicherung", pState->szFileName);
    } else {
        const char* pszHome = getenv("HOME");
        snprintf(szRescue, sizeof szRescue, "%s/Wexa-Sicherung-%ld.txt", pszHome ? pszHome : ".", (long)getpid());
    }
    if (strlen(szRescue) >= CCHFILENAME) return;
    memcpy(szSaved, pState->szFileName, CCHFILENAME);
    strcpy(pState->szFileName, szRescue);
    if (SaveFile(pState))
        fprintf(stderr, "wexa: der ungesicherte Text steht in %s\n", szRescue);
    else
        fprintf(stderr, "wexa: der ungesicherte Text konnte nicht gesichert werden\n");
    memcpy(pState->szFileName, szSaved, CCHFILENAME);
}
