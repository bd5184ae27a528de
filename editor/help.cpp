/* Online help: the help instance is created at the first help command and
 * associated with the frame; the exit sequence of wexa destroys it. */
#include <string.h>

#include "editor.h"
#include "texts.h"
#include "wexa_res.h"

void CreateHelpInstance(PEDITORSTATE pState) {
    HELPINIT hini;
    memset(&hini, 0, sizeof hini);
    hini.cb = sizeof hini;
    hini.ulReturnCode = 0;
    hini.pszTutorialName = NULL;
    hini.phtHelpTable = (PHELPTABLE)(uintptr_t)MAKEULONG(ID_HELPTABLE, 0xFFFF);
    hini.hmodHelpTableModule = 0;
    hini.hmodAccelActionBarModule = 0;
    hini.idAccelTable = 0;
    hini.idActionBar = 0;
    hini.pszHelpWindowTitle = (PSZ)SZ_HELPTITLE;
    hini.fShowPanelId = CMIC_HIDE_PANEL_ID;
    hini.pszHelpLibraryName = (PSZ)SZ_HELPLIBRARY;
    pState->hwndHelp = WinCreateHelpInstance(pState->hab, &hini);
    if (!pState->hwndHelp || hini.ulReturnCode != 0) {
        ShowErrorBox(SZ_NOHELP);
        if (pState->hwndHelp) WinDestroyHelpInstance(pState->hwndHelp);
        pState->hwndHelp = 0;
        return;
    }
    WinAssociateHelpInstance(pState->hwndHelp, pState->hwndFrame);
}

void ShowExtendedHelp(PEDITORSTATE pState) {
    if (LONGFROMMR(WinSendMsg(pState->hwndHelp, HM_EXT_HELP, MPVOID, MPVOID))) ShowErrorBox(SZ_HELPERROR);
}
