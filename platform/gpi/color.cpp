// Colours: the 16-entry index palette (CLR_*), the system colour scheme
// (SYSCLR_*), a presentation space's logical colour table and RGB mode.
#include "gpi/gpi_impl.h"

namespace pm::gpi {

namespace {

// Indexes 1..15 of the default colour table; 0 (CLR_BACKGROUND) is the
// background, white, and 7 (CLR_NEUTRAL) draws black on it.
constexpr uint32_t kPalette[16] = {
    0xFFFFFF,  // CLR_BACKGROUND
    0x0000FF,  // CLR_BLUE
    0xFF0000,  // CLR_RED
    0xFF00FF,  // CLR_PINK
    0x00FF00,  // CLR_GREEN
    0x00FFFF,  // CLR_CYAN
    0xFFFF00,  // CLR_YELLOW
    0x000000,  // CLR_NEUTRAL
    0x808080,  // CLR_DARKGRAY
    0x000080,  // CLR_DARKBLUE
    0x800000,  // CLR_DARKRED
    0x800080,  // CLR_DARKPINK
    0x008000,  // CLR_DARKGREEN
    0x008080,  // CLR_DARKCYAN
    0x808000,  // CLR_BROWN
    0xCCCCCC,  // CLR_PALEGRAY
};

// The desktop's scheme, indexed by SYSCLR_* - SYSCLR_SHADOWHILITEBGND: a
// pale grey 3D look with dark blue active title bars.
constexpr uint32_t kSysColors[41] = {
    0x808080,  // SYSCLR_SHADOWHILITEBGND
    0xFFFFFF,  // SYSCLR_SHADOWHILITEFGND
    0x808080,  // SYSCLR_SHADOWTEXT
    0xFFFFFF,  // SYSCLR_ENTRYFIELD
    0x808080,  // SYSCLR_MENUDISABLEDTEXT
    0xFFFFFF,  // SYSCLR_MENUHILITE
    0x808080,  // SYSCLR_MENUHILITEBGND
    0xFFFFFF,  // SYSCLR_PAGEBACKGROUND
    0xCCCCCC,  // SYSCLR_FIELDBACKGROUND
    0xFFFFFF,  // SYSCLR_BUTTONLIGHT
    0xCCCCCC,  // SYSCLR_BUTTONMIDDLE
    0x808080,  // SYSCLR_BUTTONDARK
    0x000000,  // SYSCLR_BUTTONDEFAULT
    0x808080,  // SYSCLR_TITLEBOTTOM
    0x808080,  // SYSCLR_SHADOW
    0x000000,  // SYSCLR_ICONTEXT
    0xCCCCCC,  // SYSCLR_DIALOGBACKGROUND
    0xFFFFFF,  // SYSCLR_HILITEFOREGROUND
    0x808080,  // SYSCLR_HILITEBACKGROUND
    0xCCCCCC,  // SYSCLR_INACTIVETITLETEXTBGND
    0x000080,  // SYSCLR_ACTIVETITLETEXTBGND
    0x000000,  // SYSCLR_INACTIVETITLETEXT
    0xFFFFFF,  // SYSCLR_ACTIVETITLETEXT
    0x000000,  // SYSCLR_OUTPUTTEXT
    0x000080,  // SYSCLR_WINDOWSTATICTEXT
    0xCCCCCC,  // SYSCLR_SCROLLBAR
    0x008080,  // SYSCLR_BACKGROUND
    0x000080,  // SYSCLR_ACTIVETITLE
    0xCCCCCC,  // SYSCLR_INACTIVETITLE
    0xCCCCCC,  // SYSCLR_MENU
    0xFFFFFF,  // SYSCLR_WINDOW
    0x000000,  // SYSCLR_WINDOWFRAME
    0x000000,  // SYSCLR_MENUTEXT
    0x000000,  // SYSCLR_WINDOWTEXT
    0xFFFFFF,  // SYSCLR_TITLETEXT
    0xCCCCCC,  // SYSCLR_ACTIVEBORDER
    0xCCCCCC,  // SYSCLR_INACTIVEBORDER
    0xCCCCCC,  // SYSCLR_APPWORKSPACE
    0xFFFFFF,  // SYSCLR_HELPBACKGROUND
    0x000080,  // SYSCLR_HELPTEXT
    0x008080,  // SYSCLR_HELPHILITE
};

bool IsSysColor(LONG l) { return l >= SYSCLR_SHADOWHILITEBGND && l <= SYSCLR_HELPHILITE; }
bool IsIndex(LONG l) { return l >= CLR_DEFAULT && l <= CLR_PALEGRAY; }

uint32_t IndexRgb(LONG l, bool background) {
    if (l == CLR_DEFAULT) return background ? 0xFFFFFF : 0x000000;
    if (l == CLR_WHITE) return 0xFFFFFF;
    if (l == CLR_BLACK) return 0x000000;
    if (l >= 0 && l <= CLR_PALEGRAY) return kPalette[l];
    if (IsSysColor(l)) return kSysColors[l - SYSCLR_SHADOWHILITEBGND];
    return background ? 0xFFFFFF : 0x000000;
}

}  // namespace

uint32_t ColorToRgb(LONG lColor, bool fRgb) {
    if (fRgb && lColor >= 0) return uint32_t(lColor) & 0xFFFFFF;
    return IndexRgb(lColor, false);
}

uint32_t ResolveColor(const PresSpace& ps, LONG lColor, bool background) {
    if (ps.rgbMode && lColor >= 0) return uint32_t(lColor) & 0xFFFFFF;
    auto it = ps.colorTable.find(lColor);
    if (it != ps.colorTable.end()) return it->second;
    return IndexRgb(lColor, background);
}

bool IsValidColor(const PresSpace& ps, LONG lColor) {
    if (ps.rgbMode && lColor >= 0) return lColor <= 0xFFFFFF;
    return IsIndex(lColor) || IsSysColor(lColor) || ps.colorTable.count(lColor) != 0;
}

}  // namespace pm::gpi

using namespace pm::gpi;

extern "C" {

BOOL GpiCreateLogColorTable(HPS hps, ULONG flOptions, LONG lFormat, LONG lStart, LONG lCount, const LONG* alTable) {
    PresSpace* ps = Lookup(hps);
    if (!ps || lCount < 0 || (lCount > 0 && !alTable)) return FALSE;
    if (flOptions & LCOL_RESET) {
        ps->colorTable.clear();
        ps->rgbMode = false;
    }
    switch (lFormat) {
        case LCOLF_DEFAULT:
            ps->colorTable.clear();
            ps->rgbMode = false;
            return TRUE;
        case LCOLF_RGB:
            // Colour values given to this presentation space are now RGB.
            ps->rgbMode = true;
            return TRUE;
        case LCOLF_CONSECRGB:
            ps->rgbMode = false;
            for (LONG i = 0; i < lCount; ++i) ps->colorTable[lStart + i] = uint32_t(alTable[i]) & 0xFFFFFF;
            return TRUE;
        case LCOLF_INDRGB:
            if (lCount % 2) return FALSE;
            ps->rgbMode = false;
            for (LONG i = 0; i + 1 < lCount; i += 2) ps->colorTable[alTable[i]] = uint32_t(alTable[i + 1]) & 0xFFFFFF;
            return TRUE;
        default: return FALSE;
    }
}

LONG GpiQueryRGBColor(HPS hps, ULONG /*flOptions*/, LONG lColorIndex) {
    PresSpace* ps = Lookup(hps);
    if (!ps || !IsValidColor(*ps, lColorIndex)) return GPI_ALTERROR;
    return LONG(ResolveColor(*ps, lColorIndex, false));
}

LONG WinQuerySysColor(HWND /*hwndDesktop*/, LONG clr, LONG /*lReserved*/) {
    if (!IsSysColor(clr) && !IsIndex(clr)) return RGB_ERROR;
    return LONG(IndexRgb(clr, false));
}

}  // extern "C"
