/* Settings from one run to the next: the 108-byte ProfileRecord under
 * "Wexa"/"Zorquel" in the user profile, written at every regular end and
 * read once at start-up. The record is built and read field by field in
 * little-endian order at fixed offsets, never copied from a struct.
 *
 * Damaged entries: only an entry of exactly 108 bytes counts; a tab width
 * outside 1 to 12 becomes 5; a face name must end within its 32 bytes and
 * name an installed font of a size that fits the screen, or the control
 * keeps its default font; a window
 * larger than the screen is shrunk to it, and a position wholly off the
 * screen leaves the frame where the shell put it. */
#include <string.h>

#include "editor.h"
#include "wexa_res.h"

#define CBPROFILERECORD 108
#define OFS_BACKCOLOR 0
#define OFS_TEXTCOLOR 4
#define OFS_TABCHARS 8
#define OFS_SWP 12
#define OFS_FATTRS 48
#define OFS_WRAP 104
#define OFS_MENUHIDDEN 106

#define CTABDEFAULT 5
#define CTABMAX 12

static const char szPrfApp[] = "Wexa";
static const char szPrfKey[] = "Zorquel";

static void PutShort(BYTE* pb, ULONG ofs, USHORT us) {
    pb[ofs] = (BYTE)us;
    pb[ofs + 1] = (BYTE)(us >> 8);
}

static void PutLong(BYTE* pb, ULONG ofs, ULONG ul) {
    PutShort(pb, ofs, LOUSHORT(ul));
    PutShort(pb, ofs + 2, HIUSHORT(ul));
}

static USHORT GetShort(const BYTE* pb, ULONG ofs) { return (USHORT)(pb[ofs] | (pb[ofs + 1] << 8)); }

static ULONG GetLong(const BYTE* pb, ULONG ofs) { return MAKEULONG(GetShort(pb, ofs), GetShort(pb, ofs + 2)); }

static void PutSwp(BYTE* pb, const SWP* pswp) {
    PutLong(pb, OFS_SWP + 0, pswp->fl);
    PutLong(pb, OFS_SWP + 4, (ULONG)pswp->cy);
    PutLong(pb, OFS_SWP + 8, (ULONG)pswp->cx);
    PutLong(pb, OFS_SWP + 12, (ULONG)pswp->y);
    PutLong(pb, OFS_SWP + 16, (ULONG)pswp->x);
    PutLong(pb, OFS_SWP + 20, pswp->hwndInsertBehind);
    PutLong(pb, OFS_SWP + 24, pswp->hwnd);
    PutLong(pb, OFS_SWP + 28, pswp->ulReserved1);
    PutLong(pb, OFS_SWP + 32, pswp->ulReserved2);
}

static void GetSwp(const BYTE* pb, SWP* pswp) {
    pswp->fl = GetLong(pb, OFS_SWP + 0);
    pswp->cy = (LONG)GetLong(pb, OFS_SWP + 4);
    pswp->cx = (LONG)GetLong(pb, OFS_SWP + 8);
    pswp->y = (LONG)GetLong(pb, OFS_SWP + 12);
    pswp->x = (LONG)GetLong(pb, OFS_SWP + 16);
    pswp->hwndInsertBehind = GetLong(pb, OFS_SWP + 20);
    pswp->hwnd = GetLong(pb, OFS_SWP + 24);
    pswp->ulReserved1 = GetLong(pb, OFS_SWP + 28);
    pswp->ulReserved2 = GetLong(pb, OFS_SWP + 32);
}

static void PutFattrs(BYTE* pb, const FATTRS* pfat) {
    PutShort(pb, OFS_FATTRS + 0, pfat->usRecordLength);
    PutShort(pb, OFS_FATTRS + 2, pfat->fsSelection);
    PutLong(pb, OFS_FATTRS + 4, (ULONG)pfat->lMatch);
    memcpy(pb + OFS_FATTRS + 8, pfat->szFacename, FACESIZE);
    PutShort(pb, OFS_FATTRS + 40, pfat->idRegistry);
    PutShort(pb, OFS_FATTRS + 42, pfat->usCodePage);
    PutLong(pb, OFS_FATTRS + 44, (ULONG)pfat->lMaxBaselineExt);
    PutLong(pb, OFS_FATTRS + 48, (ULONG)pfat->lAveCharWidth);
    PutShort(pb, OFS_FATTRS + 52, pfat->fsType);
    PutShort(pb, OFS_FATTRS + 54, pfat->fsFontUse);
}

static void GetFattrs(const BYTE* pb, FATTRS* pfat) {
    pfat->usRecordLength = GetShort(pb, OFS_FATTRS + 0);
    pfat->fsSelection = GetShort(pb, OFS_FATTRS + 2);
    pfat->lMatch = (LONG)GetLong(pb, OFS_FATTRS + 4);
    memcpy(pfat->szFacename, pb + OFS_FATTRS + 8, FACESIZE);
    pfat->idRegistry = GetShort(pb, OFS_FATTRS + 40);
    pfat->usCodePage = GetShort(pb, OFS_FATTRS + 42);
    pfat->lMaxBaselineExt = (LONG)GetLong(pb, OFS_FATTRS + 44);
    pfat->lAveCharWidth = (LONG)GetLong(pb, OFS_FATTRS + 48);
    pfat->fsType = GetShort(pb, OFS_FATTRS + 52);
    pfat->fsFontUse = GetShort(pb, OFS_FATTRS + 54);
}

/* The settings live in the user profile (HINI_PROFILE). The program's path
 * names no profile file of its own, so the open is asked for none and
 * yields the null handle, which is what the close is then given; the path
 * itself is never opened, since it names the program. */
static HINI OpenSettings(PEDITORSTATE pState, PCSZ pszProgram) {
    (void)pszProgram;
    return PrfOpenProfile(pState->hab, NULL);
}

/* TRUE when the face name ends within its field and names a font that is
 * installed, not one the graphics would stand in for it, at a size whose
 * letters fit the screen several times over: a line at most a quarter of
 * the screen's height, a character at most a quarter of its width (the
 * font dialog offers far less; a larger size would leave the text unseen). */
static BOOL FontIsUsable(HWND hwndEdit, const FATTRS* pfat) {
    HPS hps;
    LONG lMatch;
    FONTMETRICS fm;
    BOOL fFits = FALSE;
    if (!memchr(pfat->szFacename, 0, FACESIZE) || !pfat->szFacename[0]) return FALSE;
    hps = WinGetPS(hwndEdit);
    if (!hps) return FALSE;
    lMatch = GpiCreateLogFont(hps, NULL, 1, pfat);
    memset(&fm, 0, sizeof fm);
    if (lMatch == FONT_MATCH && GpiSetCharSet(hps, 1) && GpiQueryFontMetrics(hps, sizeof fm, &fm))
        fFits = fm.lMaxBaselineExt > 0 && fm.lMaxBaselineExt <= WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN) / 4 &&
                fm.lAveCharWidth > 0 && fm.lAveCharWidth <= WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN) / 4;
    GpiSetCharSet(hps, LCID_DEFAULT);
    GpiDeleteSetId(hps, 1);
    WinReleasePS(hps);
    return fFits;
}

/* Fits the stored place to the screen: a window larger than the screen
 * is shrunk to it and moved onto it along that side, a size that is not
 * positive is not applied, a window whose top edge lies above the screen
 * (stored on a taller one) comes down until its title bar is on it, and a
 * place that lies wholly off the screen is not applied (the shell's stays).
 * Returns the SWP_MOVE and SWP_SIZE that still apply. */
static ULONG FitToScreen(SWP* pswp, LONG cxScreen, LONG cyScreen) {
    ULONG fl = SWP_MOVE | SWP_SIZE;
    if (pswp->cx <= 0 || pswp->cy <= 0) return 0;
    if (pswp->cx > cxScreen) {
        pswp->cx = cxScreen;
        pswp->x = 0;
    }
    if (pswp->cy > cyScreen) {
        pswp->cy = cyScreen;
        pswp->y = 0;
    }
    if (pswp->x >= cxScreen || pswp->y >= cyScreen || (int64_t)pswp->x + pswp->cx <= 0 ||
        (int64_t)pswp->y + pswp->cy <= 0)
        fl &= ~(ULONG)SWP_MOVE;
    else if ((int64_t)pswp->y + pswp->cy > cyScreen)
        pswp->y = cyScreen - pswp->cy;
    return fl;
}

BOOL DecodeProfileRecord(const BYTE* pb, ULONG cb, LONG cxScreen, LONG cyScreen, PPROFILESETTINGS pps) {
    LONG cTab;
    if (cb != CBPROFILERECORD) return FALSE;
    memset(pps, 0, sizeof *pps);
    pps->fMenuHidden = GetShort(pb, OFS_MENUHIDDEN) != 0;
    pps->ulTextColor = GetLong(pb, OFS_TEXTCOLOR);
    pps->ulBackColor = GetLong(pb, OFS_BACKCOLOR);
    GetFattrs(pb, &pps->fat);
    pps->fWrap = GetShort(pb, OFS_WRAP) == 1;
    /* The Tab key divides by the width and pads with at most 12 blanks. */
    cTab = (LONG)GetLong(pb, OFS_TABCHARS);
    pps->cTabChars = (cTab >= 1 && cTab <= CTABMAX) ? cTab : CTABDEFAULT;
    GetSwp(pb, &pps->swp);
    pps->flPlace = pps->swp.fl & (SWP_MINIMIZE | SWP_MAXIMIZE);
    if (pps->flPlace) {
        /* A restore position comes from 16-bit window words: a place left
         * of or below the screen's edge is a negative 16-bit value. */
        pps->swp.x = (SHORT)LOUSHORT(pps->swp.x);
        pps->swp.y = (SHORT)LOUSHORT(pps->swp.y);
    }
    pps->flPlace |= FitToScreen(&pps->swp, cxScreen, cyScreen);
    return TRUE;
}

static void ApplySettings(PEDITORSTATE pState, const PROFILESETTINGS* pps) {
    SWP swp;
    ULONG fl;
    if (pps->fMenuHidden) WinPostMsg(pState->hwndEdit, WM_COMMAND, MPFROMSHORT(IDC_TOGGLEMENU), MPVOID);
    WinPostMsg(pState->hwndEdit, MLM_SETTEXTCOLOR, MPFROMLONG(pps->ulTextColor), MPVOID);
    WinPostMsg(pState->hwndEdit, MLM_SETBACKCOLOR, MPFROMLONG(pps->ulBackColor), MPVOID);
    if (FontIsUsable(pState->hwndEdit, &pps->fat))
        WinSendMsg(pState->hwndEdit, MLM_SETFONT, MPFROMP(&pps->fat), MPVOID);
    if (pps->fWrap) WinPostMsg(pState->hwndEdit, MLM_SETWRAP, MPFROMSHORT(TRUE), MPVOID);
    pState->cTabChars = pps->cTabChars;
    swp = pps->swp;
    fl = pps->flPlace;
    if ((fl & (SWP_MOVE | SWP_SIZE)) == SWP_SIZE) {
        /* The stored size at the shell's place: its top left corner stays,
         * so that a taller frame does not push its title bar off the top. */
        SWP swpShell;
        WinQueryWindowPos(pState->hwndFrame, &swpShell);
        swp.x = swpShell.x;
        swp.y = swpShell.y + swpShell.cy - swp.cy;
        fl |= SWP_MOVE;
    }
    WinSetWindowPos(pState->hwndFrame, NULLHANDLE, swp.x, swp.y, swp.cx, swp.cy, fl | SWP_SHOW | SWP_ACTIVATE);
}

BOOL EXPENTRY RESTOREINI(PEDITORSTATE pState, PCSZ pszProgram) {
    BYTE abRecord[CBPROFILERECORD];
    ULONG cbRecord = CBPROFILERECORD;
    PROFILESETTINGS settings;
    HINI hini = OpenSettings(pState, pszProgram);
    memset(abRecord, 0, sizeof abRecord);
    /* An entry longer than the record does not fit the buffer and fails
     * the query; one that is shorter is no whole record either. */
    if (PrfQueryProfileData(HINI_PROFILE, szPrfApp, szPrfKey, abRecord, &cbRecord) &&
        DecodeProfileRecord(abRecord, cbRecord, WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN),
                            WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN), &settings))
        ApplySettings(pState, &settings);
    else
        pState->cTabChars = CTABDEFAULT;
    WinShowWindow(pState->hwndFrame, TRUE);
    return PrfCloseProfile(hini);
}

BOOL EXPENTRY STOREINI(PEDITORSTATE pState, PCSZ pszProgram) {
    BYTE abRecord[CBPROFILERECORD];
    SWP swp;
    FATTRS fat;
    HINI hini;
    USHORT fWrap;
    memset(abRecord, 0, sizeof abRecord);
    memset(&swp, 0, sizeof swp);
    memset(&fat, 0, sizeof fat);
    WinQueryWindowPos(pState->hwndFrame, &swp);
    hini = OpenSettings(pState, pszProgram);
    PutLong(abRecord, OFS_BACKCOLOR, LONGFROMMR(WinSendMsg(pState->hwndEdit, MLM_QUERYBACKCOLOR, MPVOID, MPVOID)));
    PutLong(abRecord, OFS_TEXTCOLOR, LONGFROMMR(WinSendMsg(pState->hwndEdit, MLM_QUERYTEXTCOLOR, MPVOID, MPVOID)));
    WinSendMsg(pState->hwndEdit, MLM_QUERYFONT, MPFROMP(&fat), MPVOID);
    fWrap =
        WinSendMsg(pState->hwndMenu, MM_QUERYITEMATTR, MPFROM2SHORT(IDM_WORDWRAP, TRUE), MPFROMSHORT(MIA_CHECKED)) != 0;
    PutLong(abRecord, OFS_TABCHARS, (ULONG)pState->cTabChars);
    PutShort(abRecord, OFS_MENUHIDDEN, LOUSHORT(pState->fMenuHidden));
    if (swp.fl & (SWP_MINIMIZE | SWP_MAXIMIZE)) {
        swp.x = (LONG)(ULONG)WinQueryWindowUShort(pState->hwndFrame, QWS_XRESTORE);
        swp.y = (LONG)(ULONG)WinQueryWindowUShort(pState->hwndFrame, QWS_YRESTORE);
        swp.cx = (LONG)(ULONG)WinQueryWindowUShort(pState->hwndFrame, QWS_CXRESTORE);
        swp.cy = (LONG)(ULONG)WinQueryWindowUShort(pState->hwndFrame, QWS_CYRESTORE);
    }
    swp.fl &= SWP_MINIMIZE | SWP_MAXIMIZE;
    PutSwp(abRecord, &swp);
    PutFattrs(abRecord, &fat);
    PutShort(abRecord, OFS_WRAP, fWrap);
    /* A failed write is not reported: the run's work is done and saved. */
    PrfWriteProfileData(HINI_PROFILE, szPrfApp, szPrfKey, abRecord, CBPROFILERECORD);
    return PrfCloseProfile(hini);
}
