/* Printing a text: the print dialog, the layout into pages and the job on a
 * printer device context. Shared by the editor's print command and the
 * printing program PRINT.EXE; the text comes from a reader the caller
 * gives, so that either can print what it holds. */
#ifndef WEXA_PRINTING_H
#define WEXA_PRINTING_H

#define INCL_WIN
#include "pm/pm.h"

#define CCHPRINTTITLE 260
#define CCHQUEUENAME 128

/* Reads the next bytes of the text into pchBuffer (at most cbBuffer) and
 * returns how many, 0 at the end; fRestart asks for the text from its start
 * again (the layout reads it once to count pages, once to print). */
typedef ULONG (*PFNREADTEXT)(PVOID pvSource, BOOL fRestart, PCH pchBuffer, ULONG cbBuffer);

/* What is printed and how it looks on the screen. */
typedef struct _PRINTTEXT {
    HAB hab;
    PFNREADTEXT pfnRead;
    PVOID pvSource;
    ULONG cbText; /* the text's size, for the progress shown */
    CHAR szTitle[CCHPRINTTITLE]; /* code page 850: the header's name and the job's */
    CHAR szPdfName[CCHMAXPATH]; /* proposed name of a PDF file (host path) */
    FATTRS fat; /* the screen font: face and style */
    LONG lPointSize; /* its size in points */
    LONG cTabColumns; /* a tab character goes to the next multiple of this many average widths */
} PRINTTEXT, *PPRINTTEXT;

/* The user's choices in the print dialog. */
typedef struct _PRINTOPTIONS {
    CHAR szQueue[CCHQUEUENAME]; /* the print queue, when not to a file */
    BOOL fToFile;
    CHAR szFile[CCHMAXPATH]; /* the PDF file, when to a file */
    LONG cCopies; /* 1 to 99 */
    LONG iFirstPage; /* 1-based; 0 and 0: every page */
    LONG iLastPage;
    BOOL fWrap; /* long lines wrap; otherwise they are cut at the margin */
} PRINTOPTIONS, *PPRINTOPTIONS;

/* The print dialog and then the print, with the wait pointer and, when it
 * takes long, a progress window with "Abbruch". Errors are told in message
 * boxes. Returns TRUE when a job was handed on or the file written. */
BOOL PrintWithDialog(HWND hwndOwner, PPRINTTEXT pText);

/* Puts a dialog of the print in the middle of the screen. */
void CenterPrintDialog(HWND hwnd);

/* The print itself, without the dialog. */
BOOL RunPrintJob(HWND hwndOwner, PPRINTTEXT pText, PPRINTOPTIONS pOptions);

/* ---- Layout (layout.cpp) ---------------------------------------------- */

#define CSEGMAX 64

/* One printed row: pieces of the line's bytes, each drawn at its x (a tab
 * starts a new piece). */
typedef struct _PRINTSEG {
    LONG x;
    ULONG ib; /* offset in the row's bytes */
    ULONG cb;
} PRINTSEG;

typedef struct _PRINTROW {
    const CHAR* pchBytes;
    ULONG cSegs;
    PRINTSEG aSeg[CSEGMAX];
    LONG cxUsed;
} PRINTROW, *PPRINTROW;

/* Called for each row: iPage from 1, iRow from 0 on its page; return FALSE
 * to stop the layout. */
typedef BOOL (*PFNPRINTROW)(PVOID pv, LONG iPage, LONG iRow, const PRINTROW* pRow);

typedef struct _PAGELAYOUT {
    HDC hdc; /* a measuring context, for MeasureLayout */
    HPS hps; /* presentation space of the printer, body font selected, code page 1208 */
    LONG cxBody; /* width of the text area */
    LONG cRowsPage; /* rows on a page */
    LONG cxTab; /* tab stop distance */
    BOOL fWrap;
    LONG* alWidth; /* widths of characters met so far (owned by the layout) */
    ULONG cbDone; /* bytes of the text read so far, for progress */
} PAGELAYOUT, *PPAGELAYOUT;

/* Lays the whole text out, row by row; returns the number of pages (at
 * least 1), or -1 when pfnRow stopped it or memory ran out. */
LONG LayoutPages(PPAGELAYOUT pLayout, PPRINTTEXT pText, PFNPRINTROW pfnRow, PVOID pv);
void FreeLayout(PPAGELAYOUT pLayout);

/* A layout on a printer context that only measures (for the preview): the
 * page, the fonts and the tab stops as the print will have them; fWrap is
 * the caller's to set. EndMeasureLayout releases it. */
BOOL MeasureLayout(PPRINTTEXT pText, PPAGELAYOUT pLayout);
void EndMeasureLayout(PPAGELAYOUT pLayout);

#endif
