/* A print job: the text laid out on the printer's pages with a header (the
 * text's name and "Seite N von M"), drawn through a presentation space on
 * the printer device context. The text is read twice: once to count the
 * pages for the header, once to print. While it runs the wait pointer is
 * shown and the owner takes no input; past a second a progress window with
 * "Abbruch" appears. */
#include <stdio.h>
#include <string.h>
#include <time.h>

#include "print_res.h"
#include "printing.h"

#define SZ_ERRORCAPTION "Fehlermeldung"
#define LCID_BODY 1
#define LCID_HEADER 2
#define MS_PROGRESS 1000 /* a print that takes longer than this shows its progress */

/* The page's margins in pels of the printer (300 per inch): 20 mm at the
 * sides, 15 mm at the top and bottom. */
#define MM(n) ((n)*300L * 10 / 254)

typedef struct _PAGEGEOMETRY {
    LONG cxPage, cyPage;
    LONG xLeft; /* where rows start */
    LONG yBodyTop; /* top of the first row */
    LONG cyRow, cyAscent;
} PAGEGEOMETRY;

typedef struct _JOBCONTEXT {
    HAB hab;
    HWND hwndOwner;
    HDC hdc;
    HPS hps;
    PPRINTTEXT pText;
    PPRINTOPTIONS pOptions;
    PAGELAYOUT layout;
    PAGEGEOMETRY geom;
    LONG cPages, iFirst, iLast;
    LONG iPageStarted; /* the last page whose header is drawn, 0 before the first */
    BOOL fPrinting; /* second pass: rows are drawn */
    BOOL fFailed;
    /* Progress. */
    struct timespec tsStart;
    HWND hwndProgress;
    BOOL fCancel;
    LONG iLastShown;
} JOBCONTEXT, *PJOBCONTEXT;

static void ErrorBox(HWND hwndOwner, PCSZ pszText) {
    WinMessageBox(HWND_DESKTOP, hwndOwner, pszText, SZ_ERRORCAPTION, 0, MB_OK);
}

static LONG MsSince(const struct timespec* pts) {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (LONG)((now.tv_sec - pts->tv_sec) * 1000 + (now.tv_nsec - pts->tv_nsec) / 1000000);
}

static MRESULT EXPENTRY ProgressDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
        case WM_INITDLG:
            WinSetWindowPtr(hwnd, QWL_USER, PVOIDFROMMP(mp2));
            CenterPrintDialog(hwnd);
            return 0;
        case WM_COMMAND:
            if (SHORT1FROMMP(mp1) == DID_CANCEL) {
                PJOBCONTEXT pJob = (PJOBCONTEXT)WinQueryWindowPtr(hwnd, QWL_USER);
                if (pJob) pJob->fCancel = TRUE;
                WinEnableWindow(WinWindowFromID(hwnd, DID_CANCEL), FALSE);
            }
            return 0;
        case WM_CLOSE: WinPostMsg(hwnd, WM_COMMAND, MPFROMSHORT(DID_CANCEL), MPVOID); return 0;
    }
    return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

/* Shows how far the job is and lets the progress window (and the rest of
 * the desktop) take input; FALSE once the user cancelled. */
static BOOL Progress(PJOBCONTEXT pJob) {
    if (!pJob->hwndProgress && MsSince(&pJob->tsStart) > MS_PROGRESS) {
        pJob->hwndProgress = WinLoadDlg(HWND_DESKTOP, pJob->hwndOwner, ProgressDlgProc, 0, IDD_PRINTING, pJob);
    }
    if (pJob->hwndProgress) {
        LONG iPercent = pJob->pText->cbText ? (LONG)((double)pJob->layout.cbDone * 100.0 / pJob->pText->cbText) : 0;
        if (iPercent > 100) iPercent = 100;
        LONG iShown = (pJob->fPrinting ? 1000 : 0) + iPercent;
        if (iShown != pJob->iLastShown) {
            char szText[80];
            if (pJob->fPrinting)
                snprintf(szText, sizeof szText, "Seite %ld von %ld wird gedruckt (%ld %%)", (long)pJob->iPageStarted,
                         (long)pJob->iLast, (long)iPercent);
            else
                snprintf(szText, sizeof szText, "Seiten werden gez\204hlt (%ld %%)", (long)iPercent);
            WinSetDlgItemText(pJob->hwndProgress, IDD_PRINTING_TEXT, szText);
            pJob->iLastShown = iShown;
        }
        QMSG qmsg;
        while (WinPeekMsg(pJob->hab, &qmsg, NULLHANDLE, 0, 0, PM_REMOVE)) {
            if (qmsg.msg == WM_QUIT) {
                /* The program is asked to end: the print stops, and the
                 * request is kept for the main loop. */
                WinPostMsg(qmsg.hwnd, WM_QUIT, qmsg.mp1, qmsg.mp2);
                pJob->fCancel = TRUE;
                break;
            }
            WinDispatchMsg(pJob->hab, &qmsg);
        }
    }
    return !pJob->fCancel;
}

static LONG TextWidth(HPS hps, PCSZ psz) {
    POINTL aptl[TXTBOX_COUNT];
    if (!GpiQueryTextBox(hps, (LONG)strlen(psz), psz, TXTBOX_COUNT, aptl)) return 0;
    return aptl[TXTBOX_CONCAT].x;
}

/* The header of a page: the text's name at the left, the page number at
 * the right, a rule under both. */
static void DrawHeader(PJOBCONTEXT pJob, LONG iPage) {
    HPS hps = pJob->hps;
    FONTMETRICS fm;
    char szPage[64];
    GpiSetCharSet(hps, LCID_HEADER);
    GpiSetCp(hps, 850);
    GpiQueryFontMetrics(hps, sizeof fm, &fm);
    LONG yBase = pJob->geom.cyPage - MM(15) - fm.lMaxAscender;
    snprintf(szPage, sizeof szPage, "Seite %ld von %ld", (long)iPage, (long)pJob->cPages);
    LONG cxPage = TextWidth(hps, szPage);
    LONG xRight = pJob->geom.cxPage - MM(20);
    /* A long name gives way to the page number. */
    LONG cchTitle = (LONG)strlen(pJob->pText->szTitle);
    while (cchTitle > 0) {
        POINTL aptl[TXTBOX_COUNT];
        GpiQueryTextBox(hps, cchTitle, pJob->pText->szTitle, TXTBOX_COUNT, aptl);
        if (pJob->geom.xLeft + aptl[TXTBOX_CONCAT].x + MM(5) <= xRight - cxPage) break;
        --cchTitle;
    }
    GpiSetColor(hps, CLR_BLACK);
    POINTL ptl = {pJob->geom.xLeft, yBase};
    GpiCharStringAt(hps, &ptl, cchTitle, pJob->pText->szTitle);
    ptl.x = xRight - cxPage;
    GpiCharStringAt(hps, &ptl, (LONG)strlen(szPage), szPage);
    ptl.x = pJob->geom.xLeft;
    ptl.y = yBase - fm.lMaxDescender - MM(1);
    GpiMove(hps, &ptl);
    ptl.x = xRight - 1;
    ptl.y -= 2;
    GpiBox(hps, DRO_FILL, &ptl, 0, 0);
    GpiSetCp(hps, 1208);
    GpiSetCharSet(hps, LCID_BODY);
}

static BOOL StartPage(PJOBCONTEXT pJob, LONG iPage) {
    if (pJob->iPageStarted > 0 && DevEscape(pJob->hdc, DEVESC_NEWFRAME, 0, NULL, NULL, NULL) != DEV_OK) {
        pJob->fFailed = TRUE;
        return FALSE;
    }
    pJob->iPageStarted = iPage;
    DrawHeader(pJob, iPage);
    return TRUE;
}

static BOOL PrintRow(PVOID pv, LONG iPage, LONG iRow, const PRINTROW* pRow) {
    PJOBCONTEXT pJob = (PJOBCONTEXT)pv;
    if (iRow == 0 && !Progress(pJob)) return FALSE;
    if (!pJob->fPrinting) return TRUE;
    if (iPage < pJob->iFirst) return TRUE;
    if (iPage > pJob->iLast) return FALSE;
    if (iPage != pJob->iPageStarted && !StartPage(pJob, iPage)) return FALSE;
    LONG yBase = pJob->geom.yBodyTop - iRow * pJob->geom.cyRow - pJob->geom.cyAscent;
    for (ULONG i = 0; i < pRow->cSegs; ++i) {
        if (pRow->aSeg[i].cb == 0) continue;
        POINTL ptl = {pJob->geom.xLeft + pRow->aSeg[i].x, yBase};
        GpiCharStringAt(pJob->hps, &ptl, (LONG)pRow->aSeg[i].cb, pRow->pchBytes + pRow->aSeg[i].ib);
    }
    return TRUE;
}

/* The fonts of the job: the body in the screen font's face and size, the
 * header in 9 point Helv. Sizes go through the character box, in pels of
 * the printer. */
static BOOL SetupFonts(HPS hps, PPRINTTEXT pText, PPAGELAYOUT pLayout, PAGEGEOMETRY* pGeom) {
    FATTRS fat = pText->fat;
    STR8 str8;
    SIZEF sizfx;
    LONG lPoints = pText->lPointSize > 0 ? pText->lPointSize : 10;

    fat.usRecordLength = sizeof fat;
    fat.lMaxBaselineExt = 0;
    fat.lAveCharWidth = 0;
    fat.fsFontUse = FATTR_FONTUSE_OUTLINE;
    memset(&str8, 0, sizeof str8);
    sizfx.cx = sizfx.cy = MAKEFIXED(lPoints * 300 / 72, 0);
    GpiSetCharBox(hps, &sizfx);
    if (GpiCreateLogFont(hps, &str8, LCID_BODY, &fat) == GPI_ERROR) return FALSE;

    FATTRS fatHeader;
    memset(&fatHeader, 0, sizeof fatHeader);
    fatHeader.usRecordLength = sizeof fatHeader;
    fatHeader.fsFontUse = FATTR_FONTUSE_OUTLINE;
    strcpy(fatHeader.szFacename, "Helv");
    sizfx.cx = sizfx.cy = MAKEFIXED(9 * 300 / 72, 0);
    GpiSetCharBox(hps, &sizfx);
    if (GpiCreateLogFont(hps, &str8, LCID_HEADER, &fatHeader) == GPI_ERROR) return FALSE;

    FONTMETRICS fm;
    GpiSetCharSet(hps, LCID_HEADER);
    GpiQueryFontMetrics(hps, sizeof fm, &fm);
    /* The body starts under the header and its rule. */
    pGeom->yBodyTop = pGeom->cyPage - MM(15) - fm.lMaxBaselineExt - MM(5);

    GpiSetCharSet(hps, LCID_BODY);
    GpiSetCp(hps, 1208);
    GpiQueryFontMetrics(hps, sizeof fm, &fm);
    pGeom->cyRow = fm.lMaxBaselineExt + fm.lExternalLeading;
    pGeom->cyAscent = fm.lMaxAscender;
    if (pGeom->cyRow <= 0) return FALSE;
    LONG cTab = pText->cTabColumns > 0 ? pText->cTabColumns : 8;
    pLayout->cxTab = cTab * (fm.lAveCharWidth > 0 ? fm.lAveCharWidth : 1);
    pLayout->cRowsPage = (pGeom->yBodyTop - MM(15)) / pGeom->cyRow;
    return pLayout->cRowsPage > 0;
}

/* A presentation space on the printer with the page's geometry and fonts. */
static HPS PreparePage(HAB hab, HDC hdc, PPRINTTEXT pText, PPAGELAYOUT pLayout, PAGEGEOMETRY* pGeom) {
    SIZEL sizl = {0, 0};
    LONG alCaps[2];
    HPS hps = GpiCreatePS(hab, hdc, &sizl, PU_PELS | GPIA_ASSOC);
    if (!hps) return NULLHANDLE;
    DevQueryCaps(hdc, CAPS_HEIGHT, 2, alCaps);
    pGeom->cyPage = alCaps[0];
    pGeom->cxPage = alCaps[1];
    pGeom->xLeft = MM(20);
    pLayout->hps = hps;
    pLayout->cxBody = pGeom->cxPage - 2 * MM(20);
    if (!SetupFonts(hps, pText, pLayout, pGeom)) {
        GpiDestroyPS(hps);
        pLayout->hps = NULLHANDLE;
        return NULLHANDLE;
    }
    return hps;
}

BOOL MeasureLayout(PPRINTTEXT pText, PPAGELAYOUT pLayout) {
    PAGEGEOMETRY geom;
    memset(&geom, 0, sizeof geom);
    pLayout->hdc = DevOpenDC(pText->hab, OD_INFO, "*", 0, NULL, NULLHANDLE);
    if (pLayout->hdc == DEV_ERROR) return FALSE;
    if (!PreparePage(pText->hab, pLayout->hdc, pText, pLayout, &geom)) {
        EndMeasureLayout(pLayout);
        return FALSE;
    }
    return TRUE;
}

void EndMeasureLayout(PPAGELAYOUT pLayout) {
    FreeLayout(pLayout);
    if (pLayout->hps) GpiDestroyPS(pLayout->hps);
    if (pLayout->hdc != DEV_ERROR) DevCloseDC(pLayout->hdc);
    pLayout->hps = NULLHANDLE;
    pLayout->hdc = DEV_ERROR;
}

static HDC OpenPrinter(HAB hab, PPRINTOPTIONS pOptions) {
    DEVOPENSTRUC dop;
    char szParams[32];
    memset(&dop, 0, sizeof dop);
    dop.pszDriverName = (PSZ) "PDF";
    if (pOptions->fToFile) {
        dop.pszLogAddress = pOptions->szFile;
        return DevOpenDC(hab, OD_DIRECT, "*", 2, (PDEVOPENDATA)&dop, NULLHANDLE);
    }
    snprintf(szParams, sizeof szParams, "COP=%ld", (long)pOptions->cCopies);
    dop.pszLogAddress = pOptions->szQueue;
    dop.pszSpoolerParams = szParams;
    return DevOpenDC(hab, OD_QUEUED, "*", 8, (PDEVOPENDATA)&dop, NULLHANDLE);
}

BOOL RunPrintJob(HWND hwndOwner, PPRINTTEXT pText, PPRINTOPTIONS pOptions) {
    JOBCONTEXT job;
    char szMessage[CCHMAXPATH + 200];
    char szName[CCHMAXPATH];
    BOOL fOk = FALSE, fDisable = FALSE;
    HAB hab = pText->hab;
    HPOINTER hptrOld = WinQueryPointer(HWND_DESKTOP);

    memset(&job, 0, sizeof job);
    job.hab = hab;
    job.hwndOwner = hwndOwner;
    job.pText = pText;
    job.pOptions = pOptions;
    job.iLastShown = -1;
    clock_gettime(CLOCK_MONOTONIC, &job.tsStart);

    /* Names on the screen are code page 850; the file's and the queue's
     * own are the host's. */
    if (!WinCpTranslateString(hab, 1208, pOptions->fToFile ? pOptions->szFile : pOptions->szQueue, 850, sizeof szName,
                              szName))
        strcpy(szName, "?");
    HDC hdc = OpenPrinter(hab, pOptions);
    if (hdc == DEV_ERROR) {
        if (pOptions->fToFile)
            snprintf(szMessage, sizeof szMessage, "Kann die Datei %s nicht anlegen.", szName);
        else
            snprintf(szMessage, sizeof szMessage, "Der Drucker %s ist nicht erreichbar.", szName);
        ErrorBox(hwndOwner, szMessage);
        return FALSE;
    }
    job.hdc = hdc;
    job.layout.fWrap = pOptions->fWrap;
    job.hps = PreparePage(hab, hdc, pText, &job.layout, &job.geom);
    if (!job.hps) {
        ErrorBox(hwndOwner, "Die Schrift f\201r den Druck kann nicht eingerichtet werden.");
        goto close;
    }

    WinSetPointer(HWND_DESKTOP, WinQuerySysPointer(HWND_DESKTOP, SPTR_WAIT, FALSE));
    /* The owner takes no input while its text is read (a desktop owner,
     * the printing program's, is left alone). */
    fDisable = hwndOwner != HWND_DESKTOP && WinIsWindowEnabled(hwndOwner);
    if (fDisable) WinEnableWindow(hwndOwner, FALSE);
    job.cPages = LayoutPages(&job.layout, pText, PrintRow, &job);
    if (job.cPages < 0) {
        if (!job.fCancel) ErrorBox(hwndOwner, "Nicht genug Speicher f\201r den Druck.");
        goto restore;
    }
    job.iFirst = pOptions->iFirstPage > 0 ? pOptions->iFirstPage : 1;
    job.iLast = pOptions->iLastPage > 0 && pOptions->iLastPage < job.cPages ? pOptions->iLastPage : job.cPages;
    if (job.iFirst > job.iLast) {
        snprintf(szMessage, sizeof szMessage, "Der Text hat nur %ld Seite%s.", (long)job.cPages,
                 job.cPages == 1 ? "" : "n");
        ErrorBox(hwndOwner, szMessage);
        goto restore;
    }
    if (DevEscape(hdc, DEVESC_STARTDOC, (LONG)strlen(pText->szTitle), (PBYTE)pText->szTitle, NULL, NULL) != DEV_OK) {
        if (pOptions->fToFile)
            snprintf(szMessage, sizeof szMessage, "Kann die Datei %s nicht anlegen.", szName);
        else
            snprintf(szMessage, sizeof szMessage, "Kann den Druck nicht beginnen: %s", szName);
        ErrorBox(hwndOwner, szMessage);
        goto restore;
    }
    job.fPrinting = TRUE;
    LayoutPages(&job.layout, pText, PrintRow, &job);
    if (job.fCancel || job.fFailed) {
        DevEscape(hdc, DEVESC_ABORTDOC, 0, NULL, NULL, NULL);
        if (job.fFailed) ErrorBox(hwndOwner, "Fehler beim Drucken. Es wurde nichts gedruckt.");
        goto restore;
    }
    {
        LONG lJob = 0, cbOut = sizeof lJob;
        if (DevEscape(hdc, DEVESC_ENDDOC, 0, NULL, &cbOut, (PBYTE)&lJob) != DEV_OK) {
            if (pOptions->fToFile)
                snprintf(szMessage, sizeof szMessage, "Kann die Datei %s nicht schreiben.", szName);
            else
                snprintf(szMessage, sizeof szMessage, "Der Drucker %s hat den Auftrag nicht angenommen.", szName);
            ErrorBox(hwndOwner, szMessage);
            goto restore;
        }
    }
    fOk = TRUE;
restore:
    if (job.hwndProgress) WinDestroyWindow(job.hwndProgress);
    if (fDisable) WinEnableWindow(hwndOwner, TRUE);
    WinSetPointer(HWND_DESKTOP, hptrOld);
close:
    FreeLayout(&job.layout);
    if (job.hps) GpiDestroyPS(job.hps);
    DevCloseDC(hdc);
    return fOk;
}
