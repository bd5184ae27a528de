/* Layout of a text into printed rows and pages: lines end at CR LF, LF or
 * CR; a tab goes to the next tab stop; a line longer than the text area
 * wraps (after its last blank on the row, else where it is full) or is cut
 * at the margin. Characters are read as the editing control reads them:
 * UTF-8 sequences, and any other byte as its code page 850 character. */
#include <stdlib.h>
#include <string.h>

#include "printing.h"

#define CB_READ 65536
#define IWIDTH_BYTE 0x10000 /* widths of single bytes read as code page 850 follow the BMP */

/* Length of the UTF-8 sequence at pb (1 to 4), or 0 when none starts there;
 * *pcp its code point. */
static int DecodeChar(const unsigned char* pb, ULONG cb, ULONG* pcp) {
    unsigned char b = pb[0];
    if (b < 0x80) {
        *pcp = b;
        return 1;
    }
    int cbSeq = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 ? 2 : 0;
    if (cbSeq == 0 || cbSeq > 4 || (ULONG)cbSeq > cb) return 0;
    ULONG cp = b & (0x7F >> cbSeq);
    for (int i = 1; i < cbSeq; ++i) {
        if ((pb[i] & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (pb[i] & 0x3F);
    }
    /* Overlong forms, surrogates and values past U+10FFFF are no characters. */
    if ((cbSeq == 3 && cp < 0x800) || (cbSeq == 4 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    *pcp = cp;
    return cbSeq;
}

/* Width of one character (its bytes as they stand in the text). */
static LONG CharWidth(PPAGELAYOUT pLayout, const CHAR* pch, int cb, ULONG cp, BOOL fByte) {
    LONG i = fByte ? IWIDTH_BYTE + (unsigned char)pch[0] : (LONG)cp;
    if (cp < 0x10000 || fByte) {
        if (pLayout->alWidth[i]) return pLayout->alWidth[i] - 1;
    }
    POINTL aptl[TXTBOX_COUNT];
    LONG cx = 0;
    if (GpiQueryTextBox(pLayout->hps, cb, pch, TXTBOX_COUNT, aptl)) cx = aptl[TXTBOX_CONCAT].x;
    if (cx < 0) cx = 0;
    if (cp < 0x10000 || fByte) pLayout->alWidth[i] = cx + 1;
    return cx;
}

typedef struct _LAYOUTRUN {
    PPAGELAYOUT pLayout;
    PFNPRINTROW pfnRow;
    PVOID pv;
    LONG iPage;
    LONG iRow;
    BOOL fStopped;
} LAYOUTRUN;

static BOOL EmitRow(LAYOUTRUN* pRun, PRINTROW* pRow) {
    if (pRun->pfnRow && !pRun->pfnRow(pRun->pv, pRun->iPage, pRun->iRow, pRow)) {
        pRun->fStopped = TRUE;
        return FALSE;
    }
    if (++pRun->iRow == pRun->pLayout->cRowsPage) {
        pRun->iRow = 0;
        ++pRun->iPage;
    }
    return TRUE;
}

static void StartRow(PRINTROW* pRow, const CHAR* pch, ULONG ib) {
    pRow->pchBytes = pch;
    pRow->cSegs = 1;
    pRow->aSeg[0].x = 0;
    pRow->aSeg[0].ib = ib;
    pRow->aSeg[0].cb = 0;
    pRow->cxUsed = 0;
}

/* Lays out one line (without its line end) into rows. */
static BOOL LayoutLine(LAYOUTRUN* pRun, const CHAR* pch, ULONG cb) {
    PPAGELAYOUT pLayout = pRun->pLayout;
    PRINTROW row;
    ULONG i = 0;
    LONG x = 0;
    /* The last blank on the row: the offset after it, the x there and its piece. */
    ULONG ibBlank = 0, iSegBlank = 0;
    LONG xBlank = 0;
    BOOL fBlank = FALSE;

    StartRow(&row, pch, 0);
    while (i < cb) {
        ULONG cp = 0;
        int cbChar = DecodeChar((const unsigned char*)pch + i, cb - i, &cp);
        BOOL fByte = cbChar == 0;
        if (fByte) cbChar = 1;
        PRINTSEG* pSeg = &row.aSeg[row.cSegs - 1];
        if (!fByte && cp == '\t') {
            LONG xNext = (x / pLayout->cxTab + 1) * pLayout->cxTab;
            pSeg->cb = i - pSeg->ib;
            if (xNext > pLayout->cxBody || row.cSegs == CSEGMAX) {
                /* The tab reaches past the margin (or the row has as many
                 * pieces as it can hold): the row ends here. */
                row.cxUsed = x;
                if (!EmitRow(pRun, &row)) return FALSE;
                i += (ULONG)cbChar;
                if (!pLayout->fWrap) return TRUE;
                StartRow(&row, pch, i);
                x = 0;
                fBlank = FALSE;
                continue;
            }
            x = xNext;
            i += (ULONG)cbChar;
            row.aSeg[row.cSegs].x = x;
            row.aSeg[row.cSegs].ib = i;
            row.aSeg[row.cSegs].cb = 0;
            ++row.cSegs;
            continue;
        }
        LONG cx = CharWidth(pLayout, pch + i, cbChar, cp, fByte);
        if (x + cx > pLayout->cxBody && (x > 0 || row.cSegs > 1)) {
            if (!pLayout->fWrap) {
                pSeg->cb = i - pSeg->ib;
                row.cxUsed = x;
                return EmitRow(pRun, &row);
            }
            ULONG ibBreak = i;
            if (fBlank) {
                /* After the last blank, so that a word stays whole. */
                row.cSegs = iSegBlank + 1;
                row.aSeg[iSegBlank].cb = ibBlank - row.aSeg[iSegBlank].ib;
                row.cxUsed = xBlank;
                ibBreak = ibBlank;
            } else {
                pSeg->cb = i - pSeg->ib;
                row.cxUsed = x;
            }
            if (!EmitRow(pRun, &row)) return FALSE;
            StartRow(&row, pch, ibBreak);
            i = ibBreak;
            x = 0;
            fBlank = FALSE;
            continue;
        }
        x += cx;
        i += (ULONG)cbChar;
        if (!fByte && cp == ' ') {
            fBlank = TRUE;
            ibBlank = i;
            xBlank = x;
            iSegBlank = row.cSegs - 1;
        }
    }
    row.aSeg[row.cSegs - 1].cb = cb - row.aSeg[row.cSegs - 1].ib;
    row.cxUsed = x;
    return EmitRow(pRun, &row);
}

/* Appends bytes to the line being collected. */
static BOOL AppendLine(CHAR** ppchLine, ULONG* pcbLine, ULONG* pcbAlloc, const CHAR* pch, ULONG cb) {
    if (*pcbLine + cb > *pcbAlloc) {
        ULONG cbNew = *pcbAlloc ? *pcbAlloc : 4096;
        while (cbNew < *pcbLine + cb) {
            if (cbNew > 0x7FFFFFFFUL) return FALSE;
            cbNew *= 2;
        }
        CHAR* pchNew = (CHAR*)realloc(*ppchLine, cbNew);
        if (!pchNew) return FALSE;
        *ppchLine = pchNew;
        *pcbAlloc = cbNew;
    }
    memcpy(*ppchLine + *pcbLine, pch, cb);
    *pcbLine += cb;
    return TRUE;
}

LONG LayoutPages(PPAGELAYOUT pLayout, PPRINTTEXT pText, PFNPRINTROW pfnRow, PVOID pv) {
    LAYOUTRUN run;
    CHAR* pchLine = NULL;
    ULONG cbLine = 0, cbAlloc = 0;
    BOOL fAfterCR = FALSE, fOk = TRUE, fAnyLine = FALSE;
    LONG cPages = -1;

    if (pLayout->cRowsPage < 1 || pLayout->cxBody < 1 || pLayout->cxTab < 1) return -1;
    if (!pLayout->alWidth) {
        pLayout->alWidth = (LONG*)calloc(IWIDTH_BYTE + 256, sizeof(LONG));
        if (!pLayout->alWidth) return -1;
    }
    CHAR* pchBlock = (CHAR*)malloc(CB_READ);
    if (!pchBlock) return -1;
    memset(&run, 0, sizeof run);
    run.pLayout = pLayout;
    run.pfnRow = pfnRow;
    run.pv = pv;
    run.iPage = 1;
    pLayout->cbDone = 0;

    BOOL fRestart = TRUE;
    for (;;) {
        ULONG cb = pText->pfnRead(pText->pvSource, fRestart, pchBlock, CB_READ);
        fRestart = FALSE;
        if (cb == 0) break;
        pLayout->cbDone += cb;
        ULONG iStart = 0;
        for (ULONG i = 0; i < cb; ++i) {
            CHAR c = pchBlock[i];
            if (c != '\r' && c != '\n') {
                fAfterCR = FALSE;
                continue;
            }
            if (c == '\n' && fAfterCR) { /* the LF of a CR LF split from its CR */
                fAfterCR = FALSE;
                iStart = i + 1;
                continue;
            }
            fOk = AppendLine(&pchLine, &cbLine, &cbAlloc, pchBlock + iStart, i - iStart) &&
                  LayoutLine(&run, pchLine, cbLine);
            if (!fOk) goto done;
            fAnyLine = TRUE;
            cbLine = 0;
            fAfterCR = c == '\r';
            iStart = i + 1;
        }
        if (!AppendLine(&pchLine, &cbLine, &cbAlloc, pchBlock + iStart, cb - iStart)) {
            fOk = FALSE;
            goto done;
        }
    }
    /* The last line, unless the text ended with its line end. */
    if (cbLine > 0 || !fAnyLine) fOk = LayoutLine(&run, pchLine ? pchLine : "", cbLine);
    if (fOk) cPages = run.iRow == 0 && run.iPage > 1 ? run.iPage - 1 : run.iPage;
done:
    free(pchLine);
    free(pchBlock);
    return fOk && !run.fStopped ? cPages : -1;
}

void FreeLayout(PPAGELAYOUT pLayout) {
    free(pLayout->alWidth);
    pLayout->alWidth = NULL;
}
