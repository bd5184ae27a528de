/* Settings from one run to the next. Until the settings record is stored,
 * the editor starts as on a first run: tab width 5, the frame where the
 * shell placed it, the editing control's defaults; nothing is written. */
#include "editor.h"

BOOL EXPENTRY RESTOREINI(PEDITORSTATE pState, PCSZ pszProgram) {
    (void)pszProgram;
    pState->cTabChars = 5;
    WinShowWindow(pState->hwndFrame, TRUE);
    return TRUE;
}

BOOL EXPENTRY STOREINI(PEDITORSTATE pState, PCSZ pszProgram) {
    (void)pState;
    (void)pszProgram;
    return TRUE;
}
