/* Printing: the text as it stands in the editing control, unsaved changes
 * included, in the control's font and with its tab stops, through the
 * print dialog shared with the printing program. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "editor.h"
#include "printing.h"
#include "texts.h"

#define CB_BLOCK 57344

/* Reads the text from the editing control in export blocks. */
typedef struct _EDITSOURCE {
    HWND hwndEdit;
    IPT ipt;
} EDITSOURCE;

static ULONG ReadEditText(PVOID pvSource, BOOL fRestart, PCH pchBuffer, ULONG cbBuffer) {
    EDITSOURCE* pSource = (EDITSOURCE*)pvSource;
    if (fRestart) pSource->ipt = 0;
    ULONG cb = cbBuffer < CB_BLOCK ? cbBuffer : CB_BLOCK;
    WinSendMsg(pSource->hwndEdit, MLM_SETIMPORTEXPORT, MPFROMP(pchBuffer), MPFROMLONG(cbBuffer));
    ULONG cbDone = LONGFROMMR(WinSendMsg(pSource->hwndEdit, MLM_EXPORT, MPFROMP(&pSource->ipt), MPFROMP(&cb)));
    WinSendMsg(pSource->hwndEdit, MLM_SETIMPORTEXPORT, MPVOID, MPVOID);
    return cbDone;
}

/* The control's font: its attributes, its size in points and the width of
 * its tab stops in average character widths. */
static void QueryEditFont(HWND hwndEdit, PPRINTTEXT pText) {
    FONTMETRICS fm;
    STR8 str8Name;
    WinSendMsg(hwndEdit, MLM_QUERYFONT, MPFROMP(&pText->fat), MPVOID);
    HPS hps = WinGetPS(hwndEdit);
    memset(&str8Name, 0, sizeof str8Name);
    memset(&fm, 0, sizeof fm);
    GpiCreateLogFont(hps, &str8Name, 1, &pText->fat);
    GpiSetCharSet(hps, 1);
    GpiQueryFontMetrics(hps, sizeof fm, &fm);
    GpiSetCharSet(hps, 0);
    GpiDeleteSetId(hps, 1);
    WinReleasePS(hps);
    pText->lPointSize = fm.sNominalPointSize > 0 ? (fm.sNominalPointSize + 5) / 10 : 10;
    LONG cxTab = LONGFROMMR(WinSendMsg(hwndEdit, MLM_QUERYTABSTOP, MPVOID, MPVOID));
    pText->cTabColumns = fm.lAveCharWidth > 0 && cxTab > 0 ? (cxTab + fm.lAveCharWidth / 2) / fm.lAveCharWidth : 8;
    if (pText->cTabColumns < 1) pText->cTabColumns = 1;
}

void PrintDocument(HWND hwnd, PEDITORSTATE pState) {
    PRINTTEXT text;
    EDITSOURCE source;
    memset(&text, 0, sizeof text);
    source.hwndEdit = pState->hwndEdit;
    source.ipt = 0;
    text.hab = pState->hab;
    text.pfnRead = ReadEditText;
    text.pvSource = &source;
    text.cbText = LONGFROMMR(WinSendMsg(pState->hwndEdit, MLM_QUERYFORMATTEXTLENGTH, MPFROMLONG(0), MPFROMLONG(-1)));
    /* The header names the file as the title bar does; the PDF is proposed
     * beside it, or in the home folder for an untitled text. */
    const char* pszName = pState->szFileName;
    if (pszName[0]) {
        const char* pszBase = strrchr(pszName, '/');
        pszBase = pszBase ? pszBase + 1 : pszName;
        if (!WinCpTranslateString(pState->hab, 1208, pszBase, 850, sizeof text.szTitle, text.szTitle))
            strcpy(text.szTitle, SZ_PRODUCT);
        size_t cch = strlen(pszName);
        const char* pszDot = strrchr(pszBase, '.');
        if (pszDot && pszDot != pszBase) cch = (size_t)(pszDot - pszName);
        if (cch + 5 <= sizeof text.szPdfName) {
            memcpy(text.szPdfName, pszName, cch);
            strcpy(text.szPdfName + cch, ".pdf");
        }
    } else {
        strcpy(text.szTitle, "Unbenannt");
        const char* pszHome = getenv("HOME");
        if (pszHome && strlen(pszHome) + 16 < sizeof text.szPdfName)
            snprintf(text.szPdfName, sizeof text.szPdfName, "%s/Unbenannt.pdf", pszHome);
    }
    QueryEditFont(pState->hwndEdit, &text);
    PrintWithDialog(hwnd, &text);
}
