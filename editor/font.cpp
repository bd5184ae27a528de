/* Font selection: the standard font dialog, started from the editing
 * control's current font; on OK the control takes the chosen font. */
#include <string.h>

#include "editor.h"

// Describes the control's current font to the dialog and sends the choice back. The font is first
// selected into the control's presentation space to read its metrics, which supply the family,
// weight and width the dialog gets. fxLastPointSize carries the size from one call to the next and
// is 0 until the first OK.
static FIXED fxLastPointSize; /* point size chosen at the last OK */

void ChooseEditFont(HWND hwndEdit) {
    FONTDLG fontdlg;
    FONTMETRICS fm;
    STR8 str8Name;
    char szFamily[FACESIZE];

    memset(&fontdlg, 0, sizeof fontdlg);
    HPS hps = WinGetPS(hwndEdit);
    WinSendMsg(hwndEdit, MLM_QUERYFONT, MPFROMP(&fontdlg.fAttrs), MPVOID);
    memset(&str8Name, 0, sizeof str8Name);
    memcpy(str8Name.str8, fontdlg.fAttrs.szFacename, sizeof str8Name.str8);
    memset(&fm, 0, sizeof fm);
    GpiCreateLogFont(hps, &str8Name, 1, &fontdlg.fAttrs);
    GpiSetCharSet(hps, 1);
    GpiQueryFontMetrics(hps, sizeof fm, &fm);
    // A font set cannot be deleted while it is the current one, so the default set 0 is selected
    // first.
    GpiSetCharSet(hps, 0);
    GpiDeleteSetId(hps, 1);
    WinReleasePS(hps);

    memcpy(szFamily, fm.szFamilyname, FACESIZE);
    szFamily[FACESIZE - 1] = 0;
    fontdlg.cbSize = sizeof fontdlg;
    fontdlg.hpsScreen = WinGetScreenPS(HWND_DESKTOP);
    fontdlg.pszTitle = (PSZ) "Schriftart";
    fontdlg.pszPreview = (PSZ) "Wexapad";
    fontdlg.pszFamilyname = szFamily;
    fontdlg.usFamilyBufLen = sizeof szFamily;
    fontdlg.fxPointSize = fxLastPointSize;
    fontdlg.fl = FNTS_CENTER | FNTS_RESETBUTTON | FNTS_INITFROMFATTRS;
    fontdlg.flType = fm.fsType;
    fontdlg.clrFore = CLR_BLACK;
    fontdlg.clrBack = CLR_PALEGRAY;
    fontdlg.sNominalPointSize = fm.sNominalPointSize;
    fontdlg.usWeight = fm.usWeightClass;
    fontdlg.usWidth = fm.usWidthClass;

    WinFontDlg(HWND_DESKTOP, hwndEdit, &fontdlg);
    // Any other result leaves the control's font and the remembered size as they were.
    if (fontdlg.lReturn == DID_OK) {
        fxLastPointSize = fontdlg.fxPointSize;
        WinSendMsg(hwndEdit, MLM_SETFONT, MPFROMP(&fontdlg.fAttrs), MPVOID);
    }
    WinReleasePS(fontdlg.hpsScreen);
}
