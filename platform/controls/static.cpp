// WC_STATIC: texts, icons, bitmaps, frames, filled rectangles and group
// boxes that show something and take no input. A static is never a tab
// stop, answers WM_HITTEST with HT_TRANSPARENT so that clicks go to what
// lies below it, and repaints when its text or presentation parameters
// change. Its text lives in the window system's copy (WinSetWindowText).
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "core.h"
#include "gpi.h"
#include "look.h"
#include "pm/pmgpi.h"
#include "pm/pmwin.h"
#include "resources.h"

namespace {

constexpr ULONG kTypeMask = 0x003f & ~SS_AUTOSIZE;  // SS_TEXT … SS_SYSICON

struct Static {
    HWND hwnd = 0;
    HPOINTER hptr = 0;  // SS_ICON / SS_SYSICON: what is shown
    bool fOwnPointer = false;
    HBITMAP hbm = 0;  // SS_BITMAP
    bool fOwnBitmap = false;
};

constexpr LONG kSlot = sizeof(void*);  // the first window word is the application's

Static* Data(HWND hwnd) { return static_cast<Static*>(WinQueryWindowPtr(hwnd, kSlot)); }
ULONG Style(HWND hwnd) { return WinQueryWindowULong(hwnd, QWL_STYLE); }
ULONG Type(HWND hwnd) { return Style(hwnd) & kTypeMask; }

// ---- Looks -----------------------------------------------------------

uint32_t Foreground(HWND hwnd, LONG dflt) {
    if (!WinIsWindowEnabled(hwnd))
        return pm::gpi::WindowColor(hwnd, PP_DISABLEDFOREGROUNDCOLOR, PP_DISABLEDFOREGROUNDCOLORINDEX,
                                    pm::gpi::ColorToRgb(SYSCLR_MENUDISABLEDTEXT));
    return pm::gpi::WindowColor(hwnd, PP_FOREGROUNDCOLOR, PP_FOREGROUNDCOLORINDEX, pm::gpi::ColorToRgb(dflt));
}

uint32_t Background(HWND hwnd) {
    return pm::gpi::WindowColor(hwnd, PP_BACKGROUNDCOLOR, PP_BACKGROUNDCOLORINDEX,
                                pm::gpi::ColorToRgb(SYSCLR_DIALOGBACKGROUND));
}

void Frame(HPS hps, const RECTL& rcl, uint32_t rgb) {
    if (rcl.xRight > rcl.xLeft && rcl.yTop > rcl.yBottom) pm::look::Outline(hps, rcl, rgb);
}

// Every other pixel of the rectangle, for the halftone styles.
void Halftone(HPS hps, const RECTL& rcl, uint32_t rgb) {
    for (LONG y = rcl.yBottom; y < rcl.yTop; ++y)
        for (LONG x = rcl.xLeft + ((y + rcl.xLeft) & 1); x < rcl.xRight; x += 2)
            pm::gpi::FillRgb(hps, {x, y, x + 1, y + 1}, rgb);
}

// Draws the text in rcl as the DT_* flags say. A text that breaks into
// several lines (DT_WORDBREAK, or line ends in it) is laid out line by
// line first, so that the block as a whole is aligned vertically.
void DrawTextBlock(HPS hps, const std::string& text, const RECTL& rcl, ULONG fl, uint32_t rgb, uint32_t rgbBack) {
    const ULONG flHorz = fl & (DT_CENTER | DT_RIGHT | DT_MNEMONIC | DT_HALFTONE | DT_WORDBREAK);
    std::vector<std::pair<LONG, LONG>> lines;  // start and length of each line's piece
    LONG off = 0, cch = LONG(text.size());
    while (off < cch && lines.size() < 1000) {
        RECTL q = rcl;
        LONG n = pm::gpi::DrawTextRgb(hps, cch - off, text.data() + off, &q, rgb, rgbBack, flHorz | DT_QUERYEXTENT);
        if (n <= 0) break;
        lines.emplace_back(off, n);
        off += n;
    }
    if (lines.size() <= 1) {
        RECTL r = rcl;
        pm::gpi::DrawTextRgb(hps, cch, text.data(), &r, rgb, rgbBack, fl);
        return;
    }
    pm::gpi::TextMetrics tm = pm::gpi::Metrics(hps);
    LONG cyLine = std::max(tm.ascent + tm.descent, 1);
    LONG cyAll = cyLine * LONG(lines.size());
    LONG yTop = rcl.yTop;
    if (fl & DT_VCENTER)
        yTop = rcl.yTop - (rcl.yTop - rcl.yBottom - cyAll) / 2;
    else if (fl & DT_BOTTOM)
        yTop = rcl.yBottom + cyAll;
    for (auto [start, n] : lines) {
        // The blanks and the line end where a line broke are not drawn.
        while (n > 0 && (text[size_t(start + n - 1)] == ' ' || text[size_t(start + n - 1)] == '\r' ||
                         text[size_t(start + n - 1)] == '\n'))
            --n;
        RECTL r = {rcl.xLeft, yTop - cyLine, rcl.xRight, yTop};
        if (n > 0) pm::gpi::DrawTextRgb(hps, n, text.data() + start, &r, rgb, rgbBack, flHorz);
        yTop -= cyLine;
    }
}

void PaintText(HWND hwnd, HPS hps, const RECTL& rcl) {
    ULONG fl = Style(hwnd) & 0xff00;
    if (!WinIsWindowEnabled(hwnd)) fl |= DT_HALFTONE;
    uint32_t back = Background(hwnd);
    pm::gpi::FillRgb(hps, rcl, back);
    pm::gpi::SelectWindowFont(hps, hwnd);
    DrawTextBlock(hps, pm::core::WindowTextOf(hwnd), rcl, fl, Foreground(hwnd, SYSCLR_WINDOWSTATICTEXT), back);
}

void PaintGroupBox(HWND hwnd, HPS hps, const RECTL& rcl) {
    pm::gpi::FillRgb(hps, rcl, Background(hwnd));
    pm::gpi::SelectWindowFont(hps, hwnd);
    pm::gpi::TextMetrics tm = pm::gpi::Metrics(hps);
    std::string text = pm::core::WindowTextOf(hwnd);
    // The frame runs through the middle of the title line: dark, with a
    // light line inside it (an etched look).
    LONG yFrameTop = rcl.yTop - tm.height / 2;
    RECTL rclFrame = {rcl.xLeft, rcl.yBottom, rcl.xRight, yFrameTop};
    Frame(hps, rclFrame, pm::look::DarkColor());
    Frame(hps, {rclFrame.xLeft + 1, rclFrame.yBottom, rclFrame.xRight, rclFrame.yTop - 1}, pm::look::LightColor());
    if (text.empty()) return;
    RECTL q = {rcl.xLeft + 8, rcl.yTop - tm.height, rcl.xRight - 4, rcl.yTop};
    uint32_t back = Background(hwnd);
    pm::gpi::DrawTextRgb(hps, LONG(text.size()), text.c_str(), &q, 0, back, DT_MNEMONIC | DT_QUERYEXTENT);
    RECTL rclTitle = {q.xLeft - 2, rcl.yTop - tm.height, q.xRight + 2, rcl.yTop};
    pm::gpi::FillRgb(hps, rclTitle, back);
    RECTL r = {rcl.xLeft + 8, rcl.yTop - tm.height, rcl.xRight - 4, rcl.yTop};
    pm::gpi::DrawTextRgb(hps, LONG(text.size()), text.c_str(), &r, Foreground(hwnd, SYSCLR_WINDOWSTATICTEXT), back,
                         DT_MNEMONIC | DT_VCENTER | (WinIsWindowEnabled(hwnd) ? 0 : DT_HALFTONE));
}

void PaintImage(Static* p, HPS hps, const RECTL& rcl) {
    pm::gpi::FillRgb(hps, rcl, Background(p->hwnd));
    if (p->hptr) {
        LONG cx = WinQuerySysValue(HWND_DESKTOP, SV_CXICON), cy = WinQuerySysValue(HWND_DESKTOP, SV_CYICON);
        LONG x = rcl.xLeft + (rcl.xRight - rcl.xLeft - cx) / 2;
        LONG y = rcl.yBottom + (rcl.yTop - rcl.yBottom - cy) / 2;
        WinDrawPointer(hps, x, y, p->hptr, WinIsWindowEnabled(p->hwnd) ? DP_NORMAL : DP_HALFTONED);
    } else if (p->hbm) {
        BITMAPINFOHEADER2 bmi{};
        bmi.cbFix = sizeof bmi;
        GpiQueryBitmapInfoHeader(p->hbm, &bmi);
        LONG cx = LONG(bmi.cx), cy = LONG(bmi.cy);
        pm::gpi::DrawImage(hps, p->hbm, rcl.xLeft + (rcl.xRight - rcl.xLeft - cx) / 2,
                           rcl.yBottom + (rcl.yTop - rcl.yBottom - cy) / 2, cx, cy);
    }
}

void Paint(Static* p, HPS hps) {
    RECTL rcl;
    WinQueryWindowRect(p->hwnd, &rcl);
    HWND hwnd = p->hwnd;
    switch (Type(hwnd)) {
        case SS_TEXT: PaintText(hwnd, hps, rcl); break;
        case SS_GROUPBOX: PaintGroupBox(hwnd, hps, rcl); break;
        case SS_ICON:
        case SS_SYSICON:
        case SS_BITMAP: PaintImage(p, hps, rcl); break;
        case SS_FGNDRECT: pm::gpi::FillRgb(hps, rcl, Foreground(hwnd, SYSCLR_WINDOWFRAME)); break;
        case SS_BKGNDRECT: pm::gpi::FillRgb(hps, rcl, Background(hwnd)); break;
        case SS_HALFTONERECT: Halftone(hps, rcl, Foreground(hwnd, SYSCLR_WINDOWFRAME)); break;
        // The frames are hollow: they draw their edge only, and their inside
        // stays as the window below painted it (a dialog that does not clip
        // its children draws there, as the about box's item frames do).
        case SS_FGNDFRAME: Frame(hps, rcl, Foreground(hwnd, SYSCLR_WINDOWFRAME)); break;
        case SS_BKGNDFRAME:
            // Outlined in the windows' background colour.
            Frame(hps, rcl, pm::gpi::ColorToRgb(SYSCLR_WINDOW));
            break;
        case SS_HALFTONEFRAME: {
            uint32_t rgb = Foreground(hwnd, SYSCLR_WINDOWFRAME);
            Halftone(hps, {rcl.xLeft, rcl.yTop - 1, rcl.xRight, rcl.yTop}, rgb);
            Halftone(hps, {rcl.xLeft, rcl.yBottom, rcl.xRight, rcl.yBottom + 1}, rgb);
            Halftone(hps, {rcl.xLeft, rcl.yBottom, rcl.xLeft + 1, rcl.yTop}, rgb);
            Halftone(hps, {rcl.xRight - 1, rcl.yBottom, rcl.xRight, rcl.yTop}, rgb);
            break;
        }
        default: break;
    }
}

// ---- Behaviour -------------------------------------------------------

void ReleaseImage(Static* p) {
    if (p->hptr && p->fOwnPointer) WinDestroyPointer(p->hptr);
    if (p->hbm && p->fOwnBitmap) GpiDeleteBitmap(p->hbm);
    p->hptr = 0;
    p->hbm = 0;
    p->fOwnPointer = p->fOwnBitmap = false;
}

// Icons, system icons and bitmaps are named by the text: "#n" for a
// resource (or system pointer) n of the program.
void LoadImageFromText(Static* p) {
    ULONG type = Type(p->hwnd);
    if (type != SS_ICON && type != SS_SYSICON && type != SS_BITMAP) return;
    ReleaseImage(p);
    ULONG id = pm::core::ResourceIdOfText(pm::core::WindowTextOf(p->hwnd));
    if (!id) return;
    if (type == SS_ICON) {
        // An icon resource, or else a pointer resource of that number.
        pm::res::Image img;
        if (pm::res::LoadImage(0, pm::res::kIcon, id, &img) && img.cx > 0 && img.cy > 0) {
            p->hbm = pm::gpi::CreateBitmapFromImage(img.cx, img.cy, img.argb);
            p->fOwnBitmap = p->hbm != 0;
        } else {
            p->hptr = WinLoadPointer(HWND_DESKTOP, 0, id);
            p->fOwnPointer = p->hptr != 0;
        }
    } else if (type == SS_SYSICON) {
        p->hptr = WinQuerySysPointer(HWND_DESKTOP, LONG(id), FALSE);
    } else {
        HPS hps = WinGetPS(p->hwnd);
        p->hbm = GpiLoadBitmap(hps, 0, id, 0, 0);
        if (hps) WinReleasePS(hps);
        p->fOwnBitmap = p->hbm != 0;
    }
}

// A static with DT_MNEMONIC answers for its underlined character, so that
// the dialog manager can move the focus to the control after it.
MRESULT OnMatchMnemonic(HWND hwnd, MPARAM mp1) {
    if (Type(hwnd) != SS_TEXT || !(Style(hwnd) & DT_MNEMONIC)) return MRFROMLONG(FALSE);
    std::string text = pm::core::WindowTextOf(hwnd);
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '~') continue;
        if (text[i + 1] == '~') {
            ++i;
            continue;
        }
        unsigned char a = static_cast<unsigned char>(text[i + 1]);
        unsigned char b = static_cast<unsigned char>(SHORT1FROMMP(mp1) & 0xff);
        return MRFROMLONG(std::tolower(a) == std::tolower(b));
    }
    return MRFROMLONG(FALSE);
}

MRESULT OnCreate(HWND hwnd) {
    auto* p = new (std::nothrow) Static;
    if (!p) return MRFROMLONG(TRUE);
    p->hwnd = hwnd;
    WinSetWindowPtr(hwnd, kSlot, p);
    // A static is never a tab stop.
    WinSetWindowBits(hwnd, QWL_STYLE, 0, WS_TABSTOP);
    LoadImageFromText(p);
    return MRFROMLONG(FALSE);
}

void OnDestroy(HWND hwnd, Static* p) {
    ReleaseImage(p);
    WinSetWindowPtr(hwnd, kSlot, nullptr);
    delete p;
}

void OnPaint(HWND hwnd, Static* p) {
    HPS hps = WinBeginPaint(hwnd, NULLHANDLE, nullptr);
    Paint(p, hps);
    WinEndPaint(hps);
}

MRESULT OnSetWindowParams(HWND hwnd, Static* p, MPARAM mp1, MPARAM mp2) {
    MRESULT mr = WinDefWindowProc(hwnd, WM_SETWINDOWPARAMS, mp1, mp2);
    auto* pwp = static_cast<PWNDPARAMS>(PVOIDFROMMP(mp1));
    if (pwp && (pwp->fsStatus & WPM_TEXT)) LoadImageFromText(p);
    WinInvalidateRect(hwnd, nullptr, FALSE);
    return mr;
}

MRESULT OnSetHandle(HWND hwnd, Static* p, MPARAM mp1) {
    ULONG h = LONGFROMMP(mp1);
    ReleaseImage(p);
    if (Type(hwnd) == SS_BITMAP)
        p->hbm = h;
    else
        p->hptr = h;
    WinInvalidateRect(hwnd, nullptr, FALSE);
    return MRFROMLONG(TRUE);
}

MRESULT EXPENTRY StaticProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_CREATE) return OnCreate(hwnd);
    Static* p = Data(hwnd);
    if (!p) return WinDefWindowProc(hwnd, msg, mp1, mp2);
    switch (msg) {
        case WM_DESTROY: OnDestroy(hwnd, p); return 0;
        case WM_PAINT: OnPaint(hwnd, p); return 0;
        case WM_HITTEST: return MRFROMLONG(ULONG(HT_TRANSPARENT));
        case WM_QUERYDLGCODE: return MRFROMLONG(DLGC_STATIC);
        case WM_MATCHMNEMONIC: return OnMatchMnemonic(hwnd, mp1);
        case WM_SETWINDOWPARAMS: return OnSetWindowParams(hwnd, p, mp1, mp2);
        case WM_ENABLE:
        case WM_SIZE:
        case WM_PRESPARAMCHANGED: WinInvalidateRect(hwnd, nullptr, FALSE); return WinDefWindowProc(hwnd, msg, mp1, mp2);
        case SM_SETHANDLE: return OnSetHandle(hwnd, p, mp1);
        case SM_QUERYHANDLE: return MRFROMLONG(p->hptr ? p->hptr : p->hbm);
        default: return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

pm::core::ClassRegistrar registrar(WC_STATIC, StaticProc, 0, 2 * sizeof(void*));

}  // namespace
