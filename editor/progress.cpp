/* Progress of long work (loading, saving, replacing all) in the status strip: once the
 * work has taken half a second of real time, the strip shows what is done
 * as a percentage under the wait pointer, repainted about four times a
 * second. The work runs inside one message, so the strip is painted right
 * away instead of waiting for the queue. The virtual clock of a scripted
 * run does not move while work is done, so this counts real time. */
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

#include "editor.h"
#include "texts.h"

static PCSZ pszWork; /* the work under way, NULL when none */
static PEDITORSTATE pStateWork;
static unsigned long long msStart;
static unsigned long long msShown;
static int iPercentShown = -1; /* -1 while nothing is shown */
static HPOINTER hptrBefore;
static unsigned long long ullSpanFrom, ullSpanTo; /* ProgressAt's span */

static unsigned long long MsNow(void) {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (unsigned long long)ts.tv_sec * 1000 + (unsigned long long)ts.tv_nsec / 1000000;
}

/* How long work runs before its progress shows, and how long at least
 * between two repaints, in milliseconds. Tests set both to 0 with
 * WEXA_PROGRESS_MS=0, so that every new percentage shows. */
static unsigned long long msDelay = 500;
static unsigned long long msRepaint = 250;

void ProgressBegin(PEDITORSTATE pState, PCSZ pszWhat) {
#ifdef PM_TEST_SEAMS
    const char* pszMs = getenv("WEXA_PROGRESS_MS");
    if (pszMs) msDelay = msRepaint = strtoull(pszMs, NULL, 10);
#endif
    pszWork = pszWhat;
    pStateWork = pState;
    ullSpanFrom = ullSpanTo = 0;
    msStart = MsNow();
    msShown = 0;
    iPercentShown = -1;
    hptrBefore = WinQueryPointer(HWND_DESKTOP);
    WinSetPointer(HWND_DESKTOP, WinQuerySysPointer(HWND_DESKTOP, SPTR_WAIT, FALSE));
}

void ProgressStep(unsigned long long cbDone, unsigned long long cbAll) {
    if (!pszWork || cbAll == 0) return;
    unsigned long long msNow = MsNow();
    if (msNow - msStart < msDelay || (iPercentShown >= 0 && msNow - msShown < msRepaint)) return;
    int iPercent = (int)(cbDone >= cbAll ? 100 : cbDone * 100 / cbAll);
    if (iPercent == iPercentShown) return;
    iPercentShown = iPercent;
    msShown = msNow;
    WinInvalidateRect(pStateWork->hwndClient, NULL, FALSE);
    WinUpdateWindow(pStateWork->hwndClient);
}

void ProgressSpan(unsigned long long ullFrom, unsigned long long ullTo) {
    ullSpanFrom = ullFrom;
    ullSpanTo = ullTo;
}

void ProgressAt(unsigned long long ullAt) {
    if (ullSpanTo <= ullSpanFrom) return;
    ProgressStep(ullAt > ullSpanFrom ? ullAt - ullSpanFrom : 0, ullSpanTo - ullSpanFrom);
}

void ProgressEnd(void) {
    if (!pszWork) return;
    BOOL fShown = iPercentShown >= 0;
    pszWork = NULL;
    iPercentShown = -1;
    WinSetPointer(HWND_DESKTOP, hptrBefore);
    /* The status line comes back with the next paint. */
    if (fShown) WinInvalidateRect(pStateWork->hwndClient, NULL, FALSE);
}

BOOL ProgressText(char* pszText, size_t cbText) {
    if (!pszWork || iPercentShown < 0) return FALSE;
    snprintf(pszText, cbText, SZ_PROGRESSFORMAT, pszWork, iPercentShown);
    return TRUE;
}
