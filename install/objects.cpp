/* The desktop objects of an installation: the folder "Wexapad" on the
 * desktop, made first, and in it the editor's program object (with its
 * associations to text files) and the manual's. */
#include <stdio.h>
#include <string.h>

#include "install.h"

void CreateInstallFolder(void) {
    WinCreateObject("wpFolder", "Wexapad", "OBJECTID=<MY_FOLDER>", "<WP_DESKTOP>", CO_REPLACEIFEXISTS);
}

void CreateProgramObjects(PCSZ pszTargetDir) {
    CHAR szSetup[CCHNAME];
    snprintf(szSetup, sizeof szSetup,
             "EXENAME= %s\\WEXA.EXE;ASSOCFILTER =*.doc,*.txt;ASSOCTYPE =Plain Text,OS/2 Command File,Dos Command File;",
             pszTargetDir);
    WinCreateObject("wpProgram", "Wexapad", szSetup, "<MY_FOLDER>", CO_REPLACEIFEXISTS);
    /* The manual's name is the viewer's one parameter: a target with a
     * blank in it goes in double quotes, so that the viewer gets it whole. */
    snprintf(szSetup, sizeof szSetup,
             strchr(pszTargetDir, ' ') ? "EXENAME= \\OS2\\VIEW.EXE;PARAMETERS=\"%s\\WEXA.INF\";OBJECTID=<MY_HANDB>"
                                       : "EXENAME= \\OS2\\VIEW.EXE;PARAMETERS=%s\\WEXA.INF;OBJECTID=<MY_HANDB>",
             pszTargetDir);
    WinCreateObject("wpProgram", "Wexapad Handbuch", szSetup, "<MY_FOLDER>", CO_REPLACEIFEXISTS);
}
