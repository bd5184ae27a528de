// The standard font dialog (WinFontDlg): a list of the installed families,
// a list of sizes, bold and italic, and a preview of the choice in the
// caller's colours. On OK the FONTDLG's fAttrs describe the chosen font
// (face, style bits and the size as its baseline extent), fxPointSize and
// sNominalPointSize its point size, lReturn DID_OK.
#include <stdio.h>
#include <stdlib.h>
#include <strings.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "dialog_manager.h"
#include "gpi.h"
#include "pm/pm.h"

namespace {

// Runs a modal font chooser and writes the result into the caller's FONTDLG. WinFontDlg gathers
// the families and starting values in a FontDlgRun, publishes it through pRun and runs a template
// built in code, with FontDlgProc handling the messages. The controls themselves hold the current
// selection: CurrentChoice reads it back both for the preview and for FontDlg_Accept, which fills
// the record only on OK. pRun has to be set before the dialog starts, because initialising,
// resetting and accepting read it, and while set it also turns away a second dialog.
enum : ULONG {
    kIdFamily = 801,
    kIdSize = 802,
    kIdBold = 803,
    kIdItalic = 804,
    kIdPreview = 805,
    kIdReset = 806,
    kIdFamilyLabel = 807,
    kIdSizeLabel = 808,
    kIdPreviewFrame = 809,
};

const int kSizes[] = {6, 8, 9, 10, 11, 12, 14, 16, 18, 20, 24, 28, 36, 48};

// Lives on WinFontDlg's stack for the length of one dialog; pfd stays the caller's. The initial
// values are kept apart from the controls so that the reset button can bring them back.
struct FontDlgRun {
    PFONTDLG pfd;
    std::vector<std::string> families;
    std::string initialFamily;
    int initialSize;
    bool initialBold;
    bool initialItalic;
};

FontDlgRun* pRun;  // the dialog is modal: one at a time

pm::res::DialogItemTemplate Item(const char* cls, ULONG id, int x, int y, int cx, int cy, ULONG style,
                                 const char* text) {
    pm::res::DialogItemTemplate it;
    it.className = cls;
    it.id = id;
    it.x = x;
    it.y = y;
    it.cx = cx;
    it.cy = cy;
    it.style = style | WS_VISIBLE;
    it.text = text;
    return it;
}

// Strips a style only at the very end: "Helv Bold Italic" becomes "Helv", while "Bold Script"
// stays whole. The length is bounded by FACESIZE in case the array holds no terminator.
std::string FamilyOfFace(const char* pszFace) {
    std::string face(pszFace, strnlen(pszFace, FACESIZE));
    for (const char* style : {" Bold Italic", " Italic", " Bold"}) {
        size_t at = face.rfind(style);
        if (at != std::string::npos && at + strlen(style) == face.size()) face.erase(at);
    }
    return face;
}

std::vector<std::string> InstalledFamilies() {
    std::vector<std::string> out;
    HPS hps = WinGetScreenPS(HWND_DESKTOP);
    LONG cFonts = 0;
    // Asking for zero fonts returns how many were left out, which sizes the buffer for the second
    // call. A negative error result is clamped to zero and ends in the fallback list.
    LONG cMissing = GpiQueryFonts(hps, QF_PUBLIC, NULL, &cFonts, sizeof(FONTMETRICS), NULL);
    std::vector<FONTMETRICS> afm(size_t(std::max<LONG>(cMissing, 0)));
    cFonts = LONG(afm.size());
    // cFonts goes in as the room available and comes back as the number of records filled, which
    // is what the loop below runs over.
    if (cFonts > 0) GpiQueryFonts(hps, QF_PUBLIC, NULL, &cFonts, sizeof(FONTMETRICS), afm.data());
    WinReleasePS(hps);
    for (LONG i = 0; i < cFonts; i++) {
        std::string fam(afm[size_t(i)].szFamilyname, strnlen(afm[size_t(i)].szFamilyname, FACESIZE));
        // Bold and italic faces carry the same family name, so each family is entered once, in the
        // order first met.
        if (!fam.empty() && std::find(out.begin(), out.end(), fam) == out.end()) out.push_back(fam);
    }
    // Keeps the result from being empty, which WinFontDlg relies on when it calls front().
    if (out.empty()) out = {"Helv", "Tms Rmn", "Courier", "System Proportional", "System Monospaced"};
    return out;
}

// Builds names such as "12.Helv Bold Italic". Preview and FontDlg_Accept both use it, so the
// metrics returned belong to the font that was shown.
std::string NameSize(const std::string& family, int size, bool bold, bool italic) {
    return std::to_string(size) + "." + family + (bold ? " Bold" : "") + (italic ? " Italic" : "");
}

void SelectListText(HWND hwndDlg, ULONG id, const std::string& text) {
    // No search flags are given, so the whole item must match: "1" does not stop at "10".
    LONG i =
        LONGFROMMR(WinSendDlgItemMsg(hwndDlg, id, LM_SEARCHSTRING, MPFROM2SHORT(0, LIT_FIRST), MPFROMP(text.c_str())));
    // A text that is not in the list selects the first row, so a row is still chosen.
    if (i < 0) i = 0;
    WinSendDlgItemMsg(hwndDlg, id, LM_SELECTITEM, MPFROMLONG(i), MPFROMSHORT(TRUE));
}

std::string SelectedText(HWND hwndDlg, ULONG id) {
    char sz[FACESIZE + 8] = "";
    LONG i = LONGFROMMR(WinSendDlgItemMsg(hwndDlg, id, LM_QUERYSELECTION, MPFROMLONG(LIT_FIRST), MPVOID));
    // The buffer size travels with the index to limit the copy. With no selection sz stays empty,
    // and CurrentChoice then turns the size into 10.
    if (i >= 0) WinSendDlgItemMsg(hwndDlg, id, LM_QUERYITEMTEXT, MPFROM2SHORT(i, sizeof sz), MPFROMP(sz));
    return sz;
}

struct Choice {
    std::string family;
    int size;
    bool bold;
    bool italic;
};

Choice CurrentChoice(HWND hwndDlg) {
    Choice c;
    c.family = SelectedText(hwndDlg, kIdFamily);
    c.size = atoi(SelectedText(hwndDlg, kIdSize).c_str());
    if (c.size <= 0) c.size = 10;
    c.bold = SHORT1FROMMR(WinSendDlgItemMsg(hwndDlg, kIdBold, BM_QUERYCHECK, MPVOID, MPVOID)) == 1;
    c.italic = SHORT1FROMMR(WinSendDlgItemMsg(hwndDlg, kIdItalic, BM_QUERYCHECK, MPVOID, MPVOID)) == 1;
    return c;
}

void UpdatePreview(HWND hwndDlg) {
    Choice c = CurrentChoice(hwndDlg);
    std::string name = NameSize(c.family, c.size, c.bold, c.italic);
    WinSetPresParam(WinWindowFromID(hwndDlg, kIdPreview), PP_FONTNAMESIZE, ULONG(name.size() + 1), (PVOID)name.c_str());
}

void ShowChoice(HWND hwndDlg, const std::string& family, int size, bool bold, bool italic) {
    SelectListText(hwndDlg, kIdFamily, family);
    SelectListText(hwndDlg, kIdSize, std::to_string(size));
    WinSendDlgItemMsg(hwndDlg, kIdBold, BM_SETCHECK, MPFROMSHORT(bold), MPVOID);
    WinSendDlgItemMsg(hwndDlg, kIdItalic, BM_SETCHECK, MPFROMSHORT(italic), MPVOID);
    // Must come last, since the preview is worked out from what the controls now hold and not from
    // the arguments.
    UpdatePreview(hwndDlg);
}

MRESULT FontDlg_InitDlg(HWND hwndDlg) {
    PFONTDLG pfd = pRun->pfd;
    // Both lists have to be filled before ShowChoice, which finds its rows by searching them.
    for (const std::string& fam : pRun->families)
        WinSendDlgItemMsg(hwndDlg, kIdFamily, LM_INSERTITEM, MPFROMSHORT(LIT_END), MPFROMP(fam.c_str()));
    for (int size : kSizes)
        WinSendDlgItemMsg(hwndDlg, kIdSize, LM_INSERTITEM, MPFROMSHORT(LIT_END), MPFROMP(std::to_string(size).c_str()));
    HWND hwndPreview = WinWindowFromID(hwndDlg, kIdPreview);
    LONG lFore = pfd->clrFore, lBack = pfd->clrBack;
    WinSetPresParam(hwndPreview, PP_FOREGROUNDCOLORINDEX, sizeof lFore, &lFore);
    WinSetPresParam(hwndPreview, PP_BACKGROUNDCOLORINDEX, sizeof lBack, &lBack);
    if (pfd->pszPreview) WinSetWindowText(hwndPreview, pfd->pszPreview);
    if (pfd->pszTitle) WinSetWindowText(hwndDlg, pfd->pszTitle);
    if (!(pfd->fl & FNTS_RESETBUTTON)) WinShowWindow(WinWindowFromID(hwndDlg, kIdReset), FALSE);
    ShowChoice(hwndDlg, pRun->initialFamily, pRun->initialSize, pRun->initialBold, pRun->initialItalic);
    // Centring wins over a given position, and x and y both zero leave the dialog where it was
    // created. The window rectangle starts at 0,0, so xRight and yTop are width and height: 400
    // wide on a 1024 screen gives x = 312.
    if (pfd->fl & FNTS_CENTER) {
        RECTL rcl;
        WinQueryWindowRect(hwndDlg, &rcl);
        WinSetWindowPos(hwndDlg, HWND_TOP, (WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN) - rcl.xRight) / 2,
                        (WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN) - rcl.yTop) / 2, 0, 0, SWP_MOVE);
    } else if (pfd->x || pfd->y) {
        WinSetWindowPos(hwndDlg, HWND_TOP, pfd->x, pfd->y, 0, 0, SWP_MOVE);
    }
    WinSetFocus(HWND_DESKTOP, WinWindowFromID(hwndDlg, kIdFamily));
    // TRUE tells the dialog manager that the focus has been set here, so it does not move it to
    // its own first choice.
    return MRFROMSHORT(TRUE);
}

// Fills the caller's record from the choice: the face and style bits, and
// the size as the baseline extent the graphics choose sizes by.
void FontDlg_Accept(HWND hwndDlg) {
    PFONTDLG pfd = pRun->pfd;
    Choice c = CurrentChoice(hwndDlg);
    FONTMETRICS fm;
    // Zeroed first, so that the metrics copied below are zero and not stack garbage if the query
    // fills nothing in.
    memset(&fm, 0, sizeof fm);
    HPS hps = WinGetScreenPS(HWND_DESKTOP);
    pm::gpi::SelectFontByName(hps, NameSize(c.family, c.size, c.bold, c.italic).c_str());
    GpiQueryFontMetrics(hps, sizeof fm, &fm);
    WinReleasePS(hps);
    FATTRS& fat = pfd->fAttrs;
    // Drops everything the caller had in fAttrs; this is reached only on OK, so a cancelled dialog
    // leaves the old attributes in place.
    memset(&fat, 0, sizeof fat);
    fat.usRecordLength = sizeof fat;
    fat.fsSelection = USHORT((c.bold ? FATTR_SEL_BOLD : 0) | (c.italic ? FATTR_SEL_ITALIC : 0));
    // The plain family name serves as the face, with bold and italic carried only by fsSelection.
    // Longer names are cut to FACESIZE - 1 characters.
    snprintf(fat.szFacename, FACESIZE, "%s", c.family.c_str());
    fat.usCodePage = 850;
    fat.lMaxBaselineExt = fm.lMaxBaselineExt;
    fat.lAveCharWidth = fm.lAveCharWidth;
    fat.fsType = 0;
    fat.fsFontUse = FATTR_FONTUSE_OUTLINE;
    pfd->fxPointSize = MAKEFIXED(c.size, 0);
    // Tenths of a point, where fxPointSize is 16.16 fixed point: size 12 is stored as 120 here and
    // as 0x000C0000 there.
    pfd->sNominalPointSize = SHORT(c.size * 10);
    pfd->usWeight = fm.usWeightClass;
    pfd->usWidth = fm.usWidthClass;
    pfd->flType = fm.fsType;
    pfd->flStyle = fat.fsSelection;
    pfd->lEmHeight = fm.lEmHeight;
    pfd->lXHeight = fm.lXHeight;
    pfd->lExternalLeading = fm.lExternalLeading;
    if (pfd->pszFamilyname && pfd->usFamilyBufLen > 0)
        snprintf(pfd->pszFamilyname, pfd->usFamilyBufLen, "%s", c.family.c_str());
}

MRESULT EXPENTRY FontDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
        case WM_INITDLG: return FontDlg_InitDlg(hwnd);
        case WM_CONTROL:
            switch (SHORT1FROMMP(mp1)) {
                case kIdFamily:
                case kIdSize:
                    if (SHORT2FROMMP(mp1) == LN_SELECT) UpdatePreview(hwnd);
                    // Posted and not sent, so the list box finishes its own notification before
                    // the dialog is accepted and dismissed.
                    if (SHORT2FROMMP(mp1) == LN_ENTER) WinPostMsg(hwnd, WM_COMMAND, MPFROMSHORT(DID_OK), MPVOID);
                    return 0;
                case kIdBold:
                case kIdItalic: UpdatePreview(hwnd); return 0;
            }
            break;
        case WM_COMMAND:
            switch (SHORT1FROMMP(mp1)) {
                case DID_OK:
                    // The choice is read from the controls before the dismissal.
                    FontDlg_Accept(hwnd);
                    WinDismissDlg(hwnd, DID_OK);
                    return 0;
                case kIdReset:
                    ShowChoice(hwnd, pRun->initialFamily, pRun->initialSize, pRun->initialBold, pRun->initialItalic);
                    return 0;
                case DID_CANCEL: WinDismissDlg(hwnd, DID_CANCEL); return 0;
            }
            // Other commands end here, because WinDefDlgProc would dismiss the dialog on them.
            return 0;
    }
    return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

pm::res::DialogTemplate FontDialogTemplate() {
    pm::res::DialogTemplate t;
    t.flCreateFlags = FCF_TITLEBAR | FCF_DLGBORDER;
    t.frame = Item("#1", 0, 0, 0, 230, 150, FS_DLGBORDER | WS_CLIPSIBLINGS | WS_SAVEBITS, "Schriftart");
    // Item gives everything WS_VISIBLE; only the frame has it taken off again, the children keep
    // it.
    t.frame.style &= ~WS_VISIBLE;
    pm::res::PresParamTemplate pp;
    pp.id = PP_FONTNAMESIZE;
    const char szFont[] = "8.Helv";
    // sizeof counts the terminating zero, so the stored value is a complete C string.
    pp.value.assign(szFont, szFont + sizeof szFont);
    t.frame.presParams.push_back(pp);
    auto& c = t.frame.children;
    // Coordinates are dialog units counted from the bottom left: the list covers 70 to 134, and
    // its label sits above it at 136. The label comes just before its list so that its mnemonic
    // leads there.
    c.push_back(Item("#5", kIdFamilyLabel, 6, 136, 80, 8, SS_TEXT | DT_LEFT | DT_MNEMONIC, "~Name:"));
    c.push_back(Item("#7", kIdFamily, 6, 70, 120, 64, WS_TABSTOP | WS_GROUP, ""));
    // The literal is split because a hex escape takes every hex digit that follows, and the "e"
    // would become part of it. The reset button's "c" is split off for the same reason.
    c.push_back(Item("#5", kIdSizeLabel, 134, 136, 40, 8, SS_TEXT | DT_LEFT | DT_MNEMONIC,
                     "~Gr\x94\xE1"
                     "e:"));
    c.push_back(Item("#7", kIdSize, 134, 70, 40, 64, WS_TABSTOP | WS_GROUP, ""));
    c.push_back(Item("#3", kIdBold, 182, 118, 44, 10, BS_AUTOCHECKBOX | WS_TABSTOP | WS_GROUP, "~Fett"));
    // Without WS_GROUP this box stays in the group begun by the bold one, so the arrow keys move
    // between the two.
    c.push_back(Item("#3", kIdItalic, 182, 104, 44, 10, BS_AUTOCHECKBOX | WS_TABSTOP, "~Kursiv"));
    c.push_back(Item("#5", kIdPreview, 6, 28, 218, 36, SS_TEXT | DT_CENTER | DT_VCENTER | WS_GROUP, ""));
    // A hollow frame just outside the preview, below it in the z-order.
    c.push_back(Item("#5", kIdPreviewFrame, 4, 26, 222, 40, SS_FGNDFRAME, ""));
    c.push_back(Item("#3", DID_OK, 6, 6, 50, 14, BS_PUSHBUTTON | BS_DEFAULT | WS_TABSTOP | WS_GROUP, "OK"));
    c.push_back(Item("#3", kIdReset, 62, 6, 70, 14, BS_PUSHBUTTON | WS_TABSTOP,
                     "~Zur\x81"
                     "cksetzen"));
    c.push_back(Item("#3", DID_CANCEL, 138, 6, 50, 14, BS_PUSHBUTTON | WS_TABSTOP, "Abbruch"));
    return t;
}

}  // namespace

extern "C" {

PMAPI HWND WinFontDlg(HWND hwndParent, HWND hwndOwner, PFONTDLG pfd) {
    // A refused call returns before anything is written, so lReturn keeps the caller's value.
    if (!pfd || pfd->cbSize < sizeof(FONTDLG) || pRun) return NULLHANDLE;
    FontDlgRun run;
    run.pfd = pfd;
    run.families = InstalledFamilies();
    run.initialFamily = run.families.front();
    run.initialSize = 10;
    run.initialBold = run.initialItalic = false;
    if (pfd->fl & FNTS_INITFROMFATTRS) {
        std::string fam = FamilyOfFace(pfd->fAttrs.szFacename);
        // The list's own spelling is taken over. If no family matches, the first one set above
        // remains.
        for (const std::string& f : run.families)
            if (strcasecmp(f.c_str(), fam.c_str()) == 0) run.initialFamily = f;
        run.initialBold = (pfd->fAttrs.fsSelection & FATTR_SEL_BOLD) != 0;
        run.initialItalic = (pfd->fAttrs.fsSelection & FATTR_SEL_ITALIC) != 0;
    } else if (pfd->pszFamilyname && pfd->pszFamilyname[0]) {
        run.initialFamily = pfd->pszFamilyname;
    }
    if (pfd->fxPointSize > 0)
        run.initialSize = FIXEDINT(pfd->fxPointSize);
    else if (pfd->sNominalPointSize > 0)
        run.initialSize = pfd->sNominalPointSize / 10;
    // Points at a local, which is sound because DialogBox returns only when the dialog has ended
    // and pRun is cleared straight after.
    pRun = &run;
    pfd->lReturn = DID_CANCEL;
    ULONG ulResult =
        pm::dlg::DialogBox(hwndParent, hwndOwner, FontDialogTemplate(), pm::dlg::Units::kDialog, FontDlgProc, pfd);
    pRun = nullptr;
    if (ulResult == DID_ERROR) {
        pfd->lReturn = DID_ERROR;
        return NULLHANDLE;
    }
    pfd->lReturn = LONG(ulResult);
    // OK and Cancel both return a handle; the caller tells them apart by lReturn.
    return hwndOwner ? hwndOwner : HWND_DESKTOP;
}

// Shares the dialog's own procedure, whose initialising, OK and reset handling read pRun, so those
// messages need a WinFontDlg in progress.
PMAPI MRESULT WinDefFontDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    return FontDlgProc(hwnd, msg, mp1, mp2);
}

}  // extern "C"
