/* The print dialog: the printers of the system, copies, the pages, how long
 * lines are printed, printing into a PDF file instead, and a preview of the
 * first two pages as the print will lay them out. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "print_res.h"
#include "printing.h"

#define CQUEUESMAX 64
#define CPREVIEWPAGES 2
// PreviewRow drops the rows of a page beyond this number.
#define CPREVIEWROWS 256

/* One page of the preview: each row's extent in thousandths of the text
 * area's width. */
typedef struct _PREVIEWPAGE {
    LONG cRows;
    // A row without text has start and end both 0, and PaintPreview leaves it blank.
    SHORT axStart[CPREVIEWROWS];
    SHORT axEnd[CPREVIEWROWS];
} PREVIEWPAGE;

typedef struct _PRINTDLGDATA {
    PPRINTTEXT pText;
    PRINTOPTIONS options;
    ULONG cQueues;
    // The index here is also the item's index in the list box; FillQueues fills both in step and
    // ReadChoices relies on it.
    CHAR aszQueue[CQUEUESMAX][CCHQUEUENAME]; /* code page 850, as listed */
    PREVIEWPAGE aPreview[CPREVIEWPAGES];
    // Both come from the measured layout and stay 0 when measuring fails.
    LONG cRowsPage;
    LONG cxBody;
} PRINTDLGDATA, *PPRINTDLGDATA;

/* The dialog's data for the preview's paint procedure. */
static PPRINTDLGDATA pPreviewData;
// The control's former window procedure, which still handles everything except painting.
static PFNWP pfnPreviewProc;

static void ErrorBox(HWND hwndOwner, PCSZ pszText) {
    WinMessageBox(HWND_DESKTOP, hwndOwner, pszText, "Fehlermeldung", 0, MB_OK);
}

static BOOL IsChecked(HWND hwnd, ULONG id) {
    return SHORT1FROMMR(WinSendDlgItemMsg(hwnd, id, BM_QUERYCHECK, MPVOID, MPVOID)) != 0;
}

static void Check(HWND hwnd, ULONG id, BOOL f) {
    WinSendDlgItemMsg(hwnd, id, BM_SETCHECK, MPFROMSHORT(f ? 1 : 0), MPVOID);
}

static void Enable(HWND hwnd, ULONG id, BOOL f) { WinEnableWindow(WinWindowFromID(hwnd, id), f); }

/* ---- Preview ------------------------------------------------------------ */

static BOOL PreviewRow(PVOID pv, LONG iPage, LONG iRow, const PRINTROW* pRow) {
    PPRINTDLGDATA pData = (PPRINTDLGDATA)pv;
    // Pages count from 1. The first row of page 3 ends the layout here, so a long text is not laid
    // out to its end for the preview.
    if (iPage > CPREVIEWPAGES) return FALSE;
    PREVIEWPAGE* pPage = &pData->aPreview[iPage - 1];
    // Only the row is dropped; the layout goes on, so that the next page is still reached.
    if (iRow >= CPREVIEWROWS) return TRUE;
    LONG xStart = -1;
    // A row that begins with a tab has an empty first piece at 0, so the bar starts at the first
    // piece that holds bytes.
    for (ULONG i = 0; i < pRow->cSegs; ++i)
        if (pRow->aSeg[i].cb > 0) {
            xStart = pRow->aSeg[i].x;
            break;
        }
    // With a text area 4000 wide, a piece at 1000 starts at 250 thousandths.
    pPage->axStart[iRow] = (SHORT)(xStart < 0 ? 0 : xStart * 1000 / pData->cxBody);
    pPage->axEnd[iRow] = (SHORT)(xStart < 0 ? 0 : pRow->cxUsed * 1000 / pData->cxBody);
    pPage->cRows = iRow + 1;
    return TRUE;
}

/* Lays out the first pages as the print would, on a printer context that
 * only measures. */
static void ComputePreview(PPRINTDLGDATA pData) {
    PAGELAYOUT layout;
    // Clears the rows of an earlier layout, since the new one may fill fewer pages. If measuring
    // then fails, the preview shows an empty first page.
    memset(pData->aPreview, 0, sizeof pData->aPreview);
    memset(&layout, 0, sizeof layout);
    if (!MeasureLayout(pData->pText, &layout)) return;
    layout.fWrap = pData->options.fWrap;
    pData->cRowsPage = layout.cRowsPage;
    pData->cxBody = layout.cxBody;
    // The result is of no use here: it is -1 whenever PreviewRow stops the layout at page 3, and
    // the rows gathered until then are what counts.
    LayoutPages(&layout, pData->pText, PreviewRow, pData);
    EndMeasureLayout(&layout);
}

static void PaintPreview(HWND hwnd) {
    RECTL rcl, rclPage;
    HPS hps = WinBeginPaint(hwnd, NULLHANDLE, NULL);
    WinQueryWindowRect(hwnd, &rcl);
    WinFillRect(hps, &rcl, CLR_DARKGRAY);
    PPRINTDLGDATA pData = pPreviewData;
    /* Two A4 pages side by side, as large as the window allows. */
    LONG cxGap = 4;
    // Three gaps: left, between the pages and right. A window 204 wide gives pages of 96 by 135;
    // if it is only 100 high, the height becomes 92 and the width shrinks to 65 to keep the A4
    // proportions.
    LONG cx = (rcl.xRight - rcl.xLeft - 3 * cxGap) / CPREVIEWPAGES;
    LONG cy = cx * 297 / 210;
    if (cy > rcl.yTop - rcl.yBottom - 2 * cxGap) {
        cy = rcl.yTop - rcl.yBottom - 2 * cxGap;
        cx = cy * 210 / 297;
    }
    // Without dialog data, or with pages too narrow to draw, only the grey background is painted.
    for (LONG iPage = 0; pData && iPage < CPREVIEWPAGES && cx > 4; ++iPage) {
        const PREVIEWPAGE* pPage = &pData->aPreview[iPage];
        // The first page is drawn even for an empty text, the second only when the text reaches
        // it.
        if (iPage > 0 && pPage->cRows == 0) break;
        rclPage.xLeft = rcl.xLeft + cxGap + iPage * (cx + cxGap);
        rclPage.yTop = rcl.yTop - cxGap;
        rclPage.xRight = rclPage.xLeft + cx;
        rclPage.yBottom = rclPage.yTop - cy;
        WinFillRect(hps, &rclPage, CLR_WHITE);
        /* Margins as on paper: 20 mm at the sides, 15 mm above and below. */
        LONG xBody = rclPage.xLeft + cx * 20 / 210;
        // 170 is the page's 210 mm less 20 mm on either side.
        LONG cxText = cx * 170 / 210;
        LONG yHeader = rclPage.yTop - cy * 15 / 297;
        // Window coordinates grow upwards, so going down the page means subtracting.
        RECTL rclRule = {xBody, yHeader - 2, xBody + cxText, yHeader - 1};
        WinFillRect(hps, &rclRule, CLR_BLACK);
        // The text starts 8 mm, on the page's scale, below the header line.
        LONG yBody = yHeader - cy * 8 / 297;
        LONG cyBody = yBody - (rclPage.yBottom + cy * 15 / 297);
        // Keeps the division below from dividing by 0 when nothing was measured.
        LONG cRowsPage = pData->cRowsPage > 0 ? pData->cRowsPage : 1;
        for (LONG iRow = 0; iRow < pPage->cRows; ++iRow) {
            if (pPage->axEnd[iRow] <= pPage->axStart[iRow]) continue;
            // Multiplies before dividing so that rounding does not add up: with 60 rows on a
            // height of 100, row 30 lies 50 down, whereas a row height rounded to 1 would put it
            // at 30.
            LONG y = yBody - iRow * cyBody / cRowsPage;
            // The added 1 on the right keeps a very short row visible as at least one pixel.
            RECTL rclRow = {xBody + pPage->axStart[iRow] * cxText / 1000, y - 1,
                            xBody + pPage->axEnd[iRow] * cxText / 1000 + 1, y};
            WinFillRect(hps, &rclRow, CLR_DARKGRAY);
        }
    }
    WinEndPaint(hps);
}

// WM_PAINT is not passed on, because PaintPreview does the whole WinBeginPaint and WinEndPaint
// cycle itself.
static MRESULT EXPENTRY PreviewProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_PAINT) {
        PaintPreview(hwnd);
        return 0;
    }
    return pfnPreviewProc(hwnd, msg, mp1, mp2);
}

/* ---- The dialog --------------------------------------------------------- */

void CenterPrintDialog(HWND hwnd) {
    SWP swp;
    WinQueryWindowPos(hwnd, &swp);
    LONG x = (WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN) - swp.cx) / 2;
    LONG y = (WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN) - swp.cy) / 2;
    // With SWP_MOVE alone the two zeros for the size are ignored.
    WinSetWindowPos(hwnd, HWND_TOP, x, y, 0, 0, SWP_MOVE);
}

static void FillQueues(HWND hwnd, PPRINTDLGDATA pData) {
    ULONG cReturned = 0, cTotal = 0, cbNeeded = 0;
    LONG iDefault = 0;
    // The first call has no buffer and only asks for the size needed; the second one fills a
    // buffer of that size.
    SplEnumQueue(NULL, 3, NULL, 0, &cReturned, &cTotal, &cbNeeded, NULL);
    PVOID pBuf = cbNeeded ? malloc(cbNeeded) : NULL;
    if (pBuf && SplEnumQueue(NULL, 3, pBuf, cbNeeded, &cReturned, &cTotal, &cbNeeded, NULL) == NO_ERROR) {
        PPRQINFO3 pq = (PPRQINFO3)pBuf;
        for (ULONG i = 0; i < cReturned && pData->cQueues < CQUEUESMAX; ++i) {
            // A name too long for the array is left out rather than cut, as a cut name would no
            // longer name the queue. The count does not advance either, so array and list stay in
            // step.
            if (strlen(pq[i].pszName) >= CCHQUEUENAME) continue;
            strcpy(pData->aszQueue[pData->cQueues], pq[i].pszName);
            // Remembers the position in the list, not i, which runs ahead once a queue has been
            // skipped.
            if (pq[i].fsType & PRQ3_TYPE_APPDEFAULT) iDefault = (LONG)pData->cQueues;
            // The user sees the comment of the queue, while the job is given the name kept in
            // aszQueue.
            WinSendDlgItemMsg(hwnd, IDD_PRINT_QUEUES, LM_INSERTITEM, MPFROMSHORT(LIT_END), MPFROMP(pq[i].pszComment));
            ++pData->cQueues;
        }
    }
    free(pBuf);
    if (pData->cQueues > 0)
        WinSendDlgItemMsg(hwnd, IDD_PRINT_QUEUES, LM_SELECTITEM, MPFROMSHORT(iDefault), MPFROMSHORT(TRUE));
}

// Run at the start and after each click on a button. The number of copies is disabled for a file
// because ReadChoices then sets it to 1.
static void UpdateEnabling(HWND hwnd, PPRINTDLGDATA pData) {
    BOOL fToFile = IsChecked(hwnd, IDD_PRINT_TOFILE);
    BOOL fRange = IsChecked(hwnd, IDD_PRINT_RANGE);
    Enable(hwnd, IDD_PRINT_QUEUES, !fToFile && pData->cQueues > 0);
    Enable(hwnd, IDD_PRINT_COPIES, !fToFile);
    Enable(hwnd, IDD_PRINT_FILE, fToFile);
    Enable(hwnd, IDD_PRINT_FROM, fRange);
    Enable(hwnd, IDD_PRINT_TO, fRange);
}

// The order matters: the queues are counted before the file choice is preset, and the wrap choice
// is set before the preview is computed.
static void InitPrintDlg(HWND hwnd, PPRINTDLGDATA pData) {
    CHAR szFile[CCHMAXPATH];
    // From here on PrintDlgProc finds the data with the window; until then it gets a null pointer
    // and has to do without.
    WinSetWindowPtr(hwnd, QWL_USER, pData);
    CenterPrintDialog(hwnd);
    FillQueues(hwnd, pData);
    // The upper limit comes first, then the lower one.
    WinSendDlgItemMsg(hwnd, IDD_PRINT_COPIES, SPBM_SETLIMITS, MPFROMLONG(99), MPFROMLONG(1));
    WinSendDlgItemMsg(hwnd, IDD_PRINT_COPIES, SPBM_SETCURRENTVALUE, MPFROMLONG(1), MPVOID);
    // Five digits are enough for 99999, the highest page PageField accepts.
    WinSendDlgItemMsg(hwnd, IDD_PRINT_FROM, EM_SETTEXTLIMIT, MPFROMSHORT(5), MPVOID);
    WinSendDlgItemMsg(hwnd, IDD_PRINT_TO, EM_SETTEXTLIMIT, MPFROMSHORT(5), MPVOID);
    WinSendDlgItemMsg(hwnd, IDD_PRINT_FILE, EM_SETTEXTLIMIT, MPFROMSHORT(CCHMAXPATH - 1), MPVOID);
    Check(hwnd, IDD_PRINT_ALL, TRUE);
    Check(hwnd, IDD_PRINT_WRAP, TRUE);
    /* Without a printer the only way is a file. */
    Check(hwnd, IDD_PRINT_TOFILE, pData->cQueues == 0);
    // The suggested name is translated from UTF-8 (1208) to code page 850 for the field. If that
    // fails the field starts empty, and ReadChoices refuses it until a name is typed.
    if (!WinCpTranslateString(pData->pText->hab, 1208, pData->pText->szPdfName, 850, sizeof szFile, szFile))
        szFile[0] = 0;
    WinSetDlgItemText(hwnd, IDD_PRINT_FILE, szFile);
    WinSetDlgItemText(hwnd, IDD_PRINT_PAGES, "Vorschau");
    // Has to agree with the wrap button checked above, since WM_CONTROL lays the preview out again
    // only when the two differ.
    pData->options.fWrap = TRUE;
    ComputePreview(pData);
    // Set before the subclassing, after which PreviewProc can be called to paint.
    pPreviewData = pData;
    pfnPreviewProc = WinSubclassWindow(WinWindowFromID(hwnd, IDD_PRINT_PREVIEW), PreviewProc);
    UpdateEnabling(hwnd, pData);
    WinSetFocus(HWND_DESKTOP, WinWindowFromID(hwnd, DID_OK));
}

/* Reads a page number; 0 for an empty field, -1 for anything but 1 to 99999. */
static LONG PageField(HWND hwnd, ULONG id) {
    CHAR sz[16];
    char* pszEnd = NULL;
    WinQueryDlgItemText(hwnd, id, sizeof sz, sz);
    if (sz[0] == 0) return 0;
    long l = strtol(sz, &pszEnd, 10);
    // "12a" fails because the conversion stops at the "a", and a typed 0 fails the range, so 0 as
    // a result always means an empty field.
    if (*pszEnd != 0 || l < 1 || l > 99999) return -1;
    return (LONG)l;
}

// The result is always FALSE, so that ReadChoices can return it directly.
static BOOL Refuse(HWND hwnd, ULONG idFocus) {
    WinAlarm(HWND_DESKTOP, WA_ERROR);
    WinSetFocus(HWND_DESKTOP, WinWindowFromID(hwnd, idFocus));
    return FALSE;
}

/* Whether a file can be made in the folder of pszFile (a host name): the
 * document is written there before it takes the file's name. */
static BOOL FolderTakesFile(PCSZ pszFile) {
    CHAR szFolder[CCHMAXPATH];
    const char* pszSlash = strrchr(pszFile, '/');
    // A name without a slash goes to the current directory.
    if (!pszSlash) return access(".", W_OK | X_OK) == 0;
    // "/tmp/a.pdf" gives the 4 characters "/tmp"; for "/a.pdf" the slash itself is kept, as the
    // folder would otherwise be empty.
    size_t cch = pszSlash == pszFile ? 1 : (size_t)(pszSlash - pszFile);
    if (cch >= sizeof szFolder) return FALSE;
    memcpy(szFolder, pszFile, cch);
    szFolder[cch] = 0;
    // Making a file in a directory takes the right to search it as well as the right to write to
    // it.
    return access(szFolder, W_OK | X_OK) == 0;
}

/* Takes the user's choices into pData->options; FALSE (with the alarm and
 * the focus on the field) when one of them cannot be used. */
static BOOL ReadChoices(HWND hwnd, PPRINTDLGDATA pData) {
    PPRINTOPTIONS pOpt = &pData->options;
    CHAR szFile[CCHMAXPATH], szMessage[CCHMAXPATH + 80];
    pOpt->fWrap = IsChecked(hwnd, IDD_PRINT_WRAP);
    // Both stay 0 when no range is chosen.
    pOpt->iFirstPage = pOpt->iLastPage = 0;
    if (IsChecked(hwnd, IDD_PRINT_RANGE)) {
        LONG iFrom = PageField(hwnd, IDD_PRINT_FROM), iTo = PageField(hwnd, IDD_PRINT_TO);
        if (iFrom < 0 || iFrom == 0) return Refuse(hwnd, IDD_PRINT_FROM);
        // An empty end field is accepted and passed on as 0, unlike an empty start field. From 5
        // to 5 is one page; from 5 to 3 is refused.
        if (iTo < 0 || (iTo > 0 && iTo < iFrom)) return Refuse(hwnd, IDD_PRINT_TO);
        pOpt->iFirstPage = iFrom;
        pOpt->iLastPage = iTo;
    }
    pOpt->fToFile = IsChecked(hwnd, IDD_PRINT_TOFILE);
    if (pOpt->fToFile) {
        WinQueryDlgItemText(hwnd, IDD_PRINT_FILE, sizeof szFile, szFile);
        // The options hold the name in UTF-8 for the file calls, while the messages below use
        // szFile, which is still in code page 850.
        if (szFile[0] == 0 ||
            !WinCpTranslateString(pData->pText->hab, 850, szFile, 1208, sizeof pOpt->szFile, pOpt->szFile))
            return Refuse(hwnd, IDD_PRINT_FILE);
        if (!FolderTakesFile(pOpt->szFile)) {
            /* Told while the choices can still be changed. */
            snprintf(szMessage, sizeof szMessage, "Kann die Datei %s nicht anlegen.", szFile);
            ErrorBox(hwnd, szMessage);
            WinSetFocus(HWND_DESKTOP, WinWindowFromID(hwnd, IDD_PRINT_FILE));
            return FALSE;
        }
        struct stat st;
        // Only a name that exists needs the question. Answering no returns FALSE, which leaves the
        // dialog open for another name.
        if (stat(pOpt->szFile, &st) == 0) {
            if (S_ISDIR(st.st_mode)) return Refuse(hwnd, IDD_PRINT_FILE);
            snprintf(szMessage, sizeof szMessage, "Datei %s existiert bereits. Ersetzen?", szFile);
            if (WinMessageBox(HWND_DESKTOP, hwnd, szMessage, "Drucken", 0, MB_YESNO | MB_ICONQUESTION | MB_MOVEABLE) !=
                MBID_YES)
                return FALSE;
        }
        pOpt->cCopies = 1;
        return TRUE;
    }
    SHORT iSel =
        SHORT1FROMMR(WinSendDlgItemMsg(hwnd, IDD_PRINT_QUEUES, LM_QUERYSELECTION, MPFROMSHORT(LIT_FIRST), MPVOID));
    // A list without a selection answers with a negative index.
    if (pData->cQueues == 0 || iSel < 0 || (ULONG)iSel >= pData->cQueues) {
        // \204 is the a umlaut in code page 850, the encoding of the texts shown here.
        ErrorBox(hwnd, pData->cQueues == 0
                           ? "Kein Drucker eingerichtet. Der Text kann in eine Datei (PDF) gedruckt werden."
                           : "Bitte einen Drucker w\204hlen.");
        return FALSE;
    }
    if (!WinCpTranslateString(pData->pText->hab, 850, pData->aszQueue[iSel], 1208, sizeof pOpt->szQueue, pOpt->szQueue))
        return Refuse(hwnd, IDD_PRINT_QUEUES);
    /* A number of copies that is none (typed past the limits, or no digits)
     * is refused as a page number is, not taken as one copy. */
    LONG lCopies = 0;
    if (!LONGFROMMR(WinSendDlgItemMsg(hwnd, IDD_PRINT_COPIES, SPBM_QUERYVALUE, MPFROMP(&lCopies),
                                      MPFROM2SHORT(0, SPBQ_UPDATEIFVALID))) ||
        lCopies < 1 || lCopies > 99)
        return Refuse(hwnd, IDD_PRINT_COPIES);
    pOpt->cCopies = lCopies;
    return TRUE;
}

static MRESULT EXPENTRY PrintDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    PPRINTDLGDATA pData = (PPRINTDLGDATA)WinQueryWindowPtr(hwnd, QWL_USER);
    switch (msg) {
        // TRUE tells the dialog manager that the focus has been set already, here to the OK
        // button, so that it does not move it.
        case WM_INITDLG: InitPrintDlg(hwnd, (PPRINTDLGDATA)PVOIDFROMMP(mp2)); return MRFROMLONG(TRUE);
        case WM_CONTROL:
            // The second half of mp1 is the notification code; anything but a click goes to the
            // default procedure.
            if (!pData || SHORT2FROMMP(mp1) != BN_CLICKED) break;
            UpdateEnabling(hwnd, pData);
            if (SHORT1FROMMP(mp1) == IDD_PRINT_WRAP || SHORT1FROMMP(mp1) == IDD_PRINT_CUT) {
                BOOL fWrap = IsChecked(hwnd, IDD_PRINT_WRAP);
                // A click on the choice that is already set does not read and lay out the text
                // again.
                if (fWrap != pData->options.fWrap) {
                    pData->options.fWrap = fWrap;
                    ComputePreview(pData);
                    WinInvalidateRect(WinWindowFromID(hwnd, IDD_PRINT_PREVIEW), NULL, FALSE);
                }
            }
            return 0;
        case WM_COMMAND:
            if (SHORT1FROMMP(mp1) == DID_OK) {
                // While ReadChoices refuses a choice the dialog stays open with what the user
                // entered.
                if (pData && ReadChoices(hwnd, pData)) WinDismissDlg(hwnd, DID_OK);
                return 0;
            }
            if (SHORT1FROMMP(mp1) == DID_CANCEL) {
                WinDismissDlg(hwnd, DID_CANCEL);
                return 0;
            }
            break;
        // The data is freed once the dialog has returned, so the paint procedure must no longer
        // find it. The message still goes on to the default procedure.
        case WM_DESTROY: pPreviewData = NULL; break;
    }
    return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

// The dialog data belongs to this function, and pText is only borrowed. The job starts after the
// dialog has closed, with the options it left behind. Cancelling, or a dialog that cannot be
// created, gives FALSE just as a failed job does.
BOOL PrintWithDialog(HWND hwndOwner, PPRINTTEXT pText) {
    // Zeroed memory matters: FillQueues counts up from cQueues without setting it first.
    PPRINTDLGDATA pData = (PPRINTDLGDATA)calloc(1, sizeof(PRINTDLGDATA));
    if (!pData) {
        ErrorBox(hwndOwner, "Nicht genug Speicher f\201r den Druck.");
        return FALSE;
    }
    pData->pText = pText;
    BOOL fDone = FALSE;
    if (WinDlgBox(HWND_DESKTOP, hwndOwner, PrintDlgProc, 0, IDD_PRINT, pData) == DID_OK)
        fDone = RunPrintJob(hwndOwner, pText, &pData->options);
    free(pData);
    return fDone;
}
