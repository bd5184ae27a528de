// WC_BUTTON: push buttons, check boxes (two and three states) and radio
// buttons. A push button looks pressed while button 1 or Space is held on
// it and, released over it, posts WM_COMMAND (id, CMDSRC_PUSHBUTTON,
// pointer flag) to its owner; check boxes and radio buttons send WM_CONTROL
// (id, BN_CLICKED). The automatic kinds change their own check state, and an
// automatic radio button unchecks the other radio buttons of its group (the
// siblings from the WS_GROUP item before it to the next WS_GROUP item).
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "core.h"
#include "gpi.h"
#include "pm/pmgpi.h"
#include "pm/pmwin.h"
#include "resources.h"

namespace {

struct Button {
    HWND hwnd = 0;
    USHORT usCheck = 0;      // 0 unchecked, 1 checked, 2 indeterminate
    bool fHilite = false;    // shown pressed
    bool fFocus = false;
    bool fMouseDown = false; // button 1 went down on it and is still held
    bool fSpaceDown = false;
    HPOINTER hptr = 0;       // BS_ICON
    HBITMAP hbm = 0;         // BS_BITMAP
};

constexpr LONG kSlot = sizeof(void*);  // the first window word is the application's

Button* Data(HWND hwnd) { return static_cast<Button*>(WinQueryWindowPtr(hwnd, kSlot)); }
ULONG Style(HWND hwnd) { return WinQueryWindowULong(hwnd, QWL_STYLE); }
ULONG Kind(HWND hwnd) { return Style(hwnd) & BS_PRIMARYSTYLES; }
bool IsPush(HWND hwnd) { return Kind(hwnd) == BS_PUSHBUTTON || Kind(hwnd) == BS_USERBUTTON; }
bool IsRadio(HWND hwnd) { return Kind(hwnd) == BS_RADIOBUTTON || Kind(hwnd) == BS_AUTORADIOBUTTON; }
// Three-state boxes also take 2 (indeterminate).
USHORT MaxCheck(HWND hwnd) { return (Kind(hwnd) == BS_3STATE || Kind(hwnd) == BS_AUTO3STATE) ? 2 : 1; }

std::string WindowText(HWND hwnd) {
    LONG cch = WinQueryWindowTextLength(hwnd);
    if (cch <= 0) return std::string();
    std::string s(size_t(cch) + 1, '\0');
    LONG got = WinQueryWindowText(hwnd, cch + 1, s.data());
    s.resize(size_t(std::clamp<LONG>(got, 0, cch)));
    return s;
}

ULONG ResourceId(const std::string& s) {
    if (s.size() < 2 || s[0] != '#') return 0;
    char* end = nullptr;
    unsigned long v = std::strtoul(s.c_str() + 1, &end, 10);
    return (end && *end == 0 && v <= 0xffff) ? ULONG(v) : 0;
}

// The text as drawn: "~" marks the mnemonic, which is underlined.
struct Label {
    std::string text;
    int iMnemonic = -1;
};

Label LabelOf(const std::string& s) {
    Label l;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '~' && i + 1 < s.size()) {
            if (s[i + 1] != '~') {
                if (l.iMnemonic < 0) l.iMnemonic = int(l.text.size());
                continue;
            }
            ++i;
        }
        l.text.push_back(s[i]);
    }
    return l;
}

// ---- Looks -----------------------------------------------------------

uint32_t Sys(LONG clr) { return pm::gpi::ColorToRgb(clr); }

void Fill(HPS hps, LONG x0, LONG y0, LONG x1, LONG y1, uint32_t rgb) { pm::gpi::FillRgb(hps, {x0, y0, x1, y1}, rgb); }

void Frame(HPS hps, const RECTL& r, uint32_t rgb) {
    Fill(hps, r.xLeft, r.yTop - 1, r.xRight, r.yTop, rgb);
    Fill(hps, r.xLeft, r.yBottom, r.xRight, r.yBottom + 1, rgb);
    Fill(hps, r.xLeft, r.yBottom, r.xLeft + 1, r.yTop, rgb);
    Fill(hps, r.xRight - 1, r.yBottom, r.xRight, r.yTop, rgb);
}

// Raised (or, pressed, sunken) edges `w` pixels wide along the inside of r.
void Bevel(HPS hps, const RECTL& r, LONG w, bool fSunken) {
    uint32_t tl = Sys(fSunken ? SYSCLR_BUTTONDARK : SYSCLR_BUTTONLIGHT);
    uint32_t br = Sys(fSunken ? SYSCLR_BUTTONLIGHT : SYSCLR_BUTTONDARK);
    for (LONG i = 0; i < w; ++i) {
        Fill(hps, r.xLeft + i, r.yTop - 1 - i, r.xRight - i, r.yTop - i, tl);
        Fill(hps, r.xLeft + i, r.yBottom + i, r.xLeft + i + 1, r.yTop - i, tl);
        Fill(hps, r.xLeft + i + 1, r.yBottom + i, r.xRight - i, r.yBottom + i + 1, br);
        Fill(hps, r.xRight - 1 - i, r.yBottom + i, r.xRight - i, r.yTop - i - 1, br);
    }
}

void Dotted(HPS hps, const RECTL& r, uint32_t rgb) {
    for (LONG x = r.xLeft; x < r.xRight; x += 2) {
        Fill(hps, x, r.yBottom, x + 1, r.yBottom + 1, rgb);
        Fill(hps, x, r.yTop - 1, x + 1, r.yTop, rgb);
    }
    for (LONG y = r.yBottom; y < r.yTop; y += 2) {
        Fill(hps, r.xLeft, y, r.xLeft + 1, y + 1, rgb);
        Fill(hps, r.xRight - 1, y, r.xRight, y + 1, rgb);
    }
}

uint32_t TextColor(HWND hwnd) {
    if (!WinIsWindowEnabled(hwnd))
        return pm::gpi::WindowColor(hwnd, PP_DISABLEDFOREGROUNDCOLOR, PP_DISABLEDFOREGROUNDCOLORINDEX,
                                    Sys(SYSCLR_MENUDISABLEDTEXT));
    return pm::gpi::WindowColor(hwnd, PP_FOREGROUNDCOLOR, PP_FOREGROUNDCOLORINDEX, Sys(SYSCLR_MENUTEXT));
}

// Draws the label with its left edge at x, vertically centred in r;
// returns the rectangle it covers.
RECTL DrawLabel(HPS hps, const Label& l, LONG x, const RECTL& r, uint32_t rgb) {
    pm::gpi::TextMetrics tm = pm::gpi::Metrics(hps);
    LONG cx = pm::gpi::TextWidth(hps, l.text.data(), int(l.text.size()));
    LONG yLow = r.yBottom + (r.yTop - r.yBottom - tm.height) / 2;
    LONG yBase = yLow + tm.descent;
    if (!l.text.empty()) {
        GpiCreateLogColorTable(hps, 0, LCOLF_RGB, 0, 0, nullptr);
        GpiSetColor(hps, LONG(rgb));
        POINTL ptl = {x, yBase};
        GpiCharStringAt(hps, &ptl, LONG(l.text.size()), l.text.c_str());
    }
    if (l.iMnemonic >= 0 && l.iMnemonic < int(l.text.size())) {
        LONG x0 = x + pm::gpi::TextWidth(hps, l.text.data(), l.iMnemonic);
        LONG x1 = x + pm::gpi::TextWidth(hps, l.text.data(), l.iMnemonic + 1);
        Fill(hps, x0, yBase - 2, x1, yBase - 1, rgb);
    }
    return {x - 1, yLow, x + cx + 1, yLow + tm.height};
}

void PaintPush(Button* p, HPS hps, const RECTL& rclWin) {
    HWND hwnd = p->hwnd;
    RECTL r = rclWin;
    bool fDefault = (Style(hwnd) & BS_DEFAULT) != 0;
    bool fNoBorder = (Style(hwnd) & BS_NOBORDER) != 0;
    uint32_t face = pm::gpi::WindowColor(hwnd, PP_BACKGROUNDCOLOR, PP_BACKGROUNDCOLORINDEX, Sys(SYSCLR_BUTTONMIDDLE));
    // Outside the face: the dialog background, and for the default button
    // a thick dark outline.
    pm::gpi::FillRgb(hps, r, face);
    if (fDefault) {
        uint32_t outline = pm::gpi::WindowColor(hwnd, PP_BORDERCOLOR, PP_BORDERCOLORINDEX, Sys(SYSCLR_BUTTONDEFAULT));
        Frame(hps, r, outline);
        Frame(hps, {r.xLeft + 1, r.yBottom + 1, r.xRight - 1, r.yTop - 1}, outline);
        WinInflateRect(0, &r, -2, -2);
    } else if (!fNoBorder) {
        Frame(hps, r, Sys(SYSCLR_BUTTONDARK));
        WinInflateRect(0, &r, -1, -1);
    }
    if (!fNoBorder) Bevel(hps, r, 2, p->fHilite);
    RECTL inner = r;
    WinInflateRect(0, &inner, -2, -2);
    // Pressed: the content moves one pixel down and right.
    LONG d = p->fHilite ? 1 : 0;
    RECTL content = {inner.xLeft + d, inner.yBottom - d, inner.xRight + d, inner.yTop - d};
    if (p->hptr) {
        LONG cx = WinQuerySysValue(HWND_DESKTOP, SV_CXICON), cy = WinQuerySysValue(HWND_DESKTOP, SV_CYICON);
        WinDrawPointer(hps, content.xLeft + (content.xRight - content.xLeft - cx) / 2,
                       content.yBottom + (content.yTop - content.yBottom - cy) / 2, p->hptr,
                       WinIsWindowEnabled(hwnd) ? DP_NORMAL : DP_HALFTONED);
    } else if (p->hbm) {
        BITMAPINFOHEADER2 bmi{};
        bmi.cbFix = sizeof bmi;
        GpiQueryBitmapInfoHeader(p->hbm, &bmi);
        LONG cx = LONG(bmi.cx), cy = LONG(bmi.cy);
        pm::gpi::DrawImage(hps, p->hbm, content.xLeft + (content.xRight - content.xLeft - cx) / 2,
                           content.yBottom + (content.yTop - content.yBottom - cy) / 2, cx, cy);
    } else if (!(Style(hwnd) & (BS_ICON | BS_BITMAP))) {
        pm::gpi::SelectWindowFont(hps, hwnd);
        Label l = LabelOf(WindowText(hwnd));
        LONG cx = pm::gpi::TextWidth(hps, l.text.data(), int(l.text.size()));
        GpiIntersectClipRectangle(hps, &inner);
        DrawLabel(hps, l, content.xLeft + (content.xRight - content.xLeft - cx) / 2, content, TextColor(hwnd));
    }
    if (p->fFocus) Dotted(hps, {inner.xLeft + 1, inner.yBottom + 1, inner.xRight - 1, inner.yTop - 1},
                          Sys(SYSCLR_MENUTEXT));
}

// The square of a check box or the circle of a radio button, at the left,
// vertically centred; the label follows it.
void PaintCheck(Button* p, HPS hps, const RECTL& rclWin) {
    HWND hwnd = p->hwnd;
    uint32_t back = pm::gpi::WindowColor(hwnd, PP_BACKGROUNDCOLOR, PP_BACKGROUNDCOLORINDEX,
                                         Sys(SYSCLR_DIALOGBACKGROUND));
    pm::gpi::FillRgb(hps, rclWin, back);
    pm::gpi::SelectWindowFont(hps, hwnd);
    pm::gpi::TextMetrics tm = pm::gpi::Metrics(hps);
    LONG s = std::clamp<LONG>(tm.height - 2, 9, 15) | 1;  // odd, so that the mark has a middle
    s = std::min<LONG>(s, std::max<LONG>(1, rclWin.yTop - rclWin.yBottom));
    LONG x0 = rclWin.xLeft, y0 = rclWin.yBottom + (rclWin.yTop - rclWin.yBottom - s) / 2;
    RECTL box = {x0, y0, x0 + s, y0 + s};
    bool fEnabled = WinIsWindowEnabled(hwnd);
    uint32_t mark = fEnabled ? Sys(SYSCLR_WINDOWTEXT) : Sys(SYSCLR_MENUDISABLEDTEXT);
    uint32_t well = p->fHilite ? Sys(SYSCLR_BUTTONMIDDLE) : Sys(SYSCLR_ENTRYFIELD);
    if (IsRadio(hwnd)) {
        // A circle: rows of a disc, a dark rim and, checked, a dot.
        LONG rad = s / 2, xc = x0 + rad, yc = y0 + rad;
        for (LONG dy = -rad; dy <= rad; ++dy) {
            LONG w = LONG(std::sqrt(double(rad * rad - dy * dy)) + 0.5);
            Fill(hps, xc - w, yc + dy, xc + w + 1, yc + dy + 1, Sys(SYSCLR_BUTTONDARK));
            if (w > 0) Fill(hps, xc - w + 1, yc + dy, xc + w, yc + dy + 1, well);
        }
        if (p->usCheck) {
            LONG r = std::max<LONG>(1, rad / 2);
            for (LONG dy = -r; dy <= r; ++dy) {
                LONG w = LONG(std::sqrt(double(r * r - dy * dy)) + 0.5);
                Fill(hps, xc - w, yc + dy, xc + w + 1, yc + dy + 1, mark);
            }
        }
    } else {
        pm::gpi::FillRgb(hps, box, well);
        Frame(hps, box, Sys(SYSCLR_BUTTONDARK));
        if (p->usCheck == 1) {
            // A check mark: a short stroke down to the lower middle, a long one up to the right.
            LONG xm = x0 + s / 2 - 1, yb = y0 + 3;
            for (LONG i = 0; i < s / 2 - 1; ++i) Fill(hps, xm - i, yb + i, xm - i + 2, yb + i + 2, mark);
            for (LONG i = 0; i < s - 6; ++i) Fill(hps, xm + i, yb + i, xm + i + 2, yb + i + 2, mark);
        } else if (p->usCheck == 2) {
            for (LONG y = y0 + 2; y < y0 + s - 2; ++y)
                for (LONG x = x0 + 2 + ((y + x0) & 1); x < x0 + s - 2; x += 2) Fill(hps, x, y, x + 1, y + 1, mark);
        }
    }
    Label l = LabelOf(WindowText(hwnd));
    RECTL rclText = DrawLabel(hps, l, x0 + s + 4, rclWin, TextColor(hwnd));
    if (p->fFocus && !l.text.empty()) Dotted(hps, rclText, TextColor(hwnd));
}

void Paint(Button* p, HPS hps) {
    RECTL rcl;
    WinQueryWindowRect(p->hwnd, &rcl);
    if (IsPush(p->hwnd)) PaintPush(p, hps, rcl);
    else PaintCheck(p, hps, rcl);
}

// ---- Behaviour -------------------------------------------------------

void Redraw(Button* p) { WinInvalidateRect(p->hwnd, nullptr, FALSE); }

USHORT Id(HWND hwnd) { return WinQueryWindowUShort(hwnd, QWS_ID); }

void SetHilite(Button* p, bool f) {
    if (p->fHilite == f) return;
    p->fHilite = f;
    Redraw(p);
}

void SetCheck(Button* p, USHORT us) {
    if (p->usCheck == us) return;
    p->usCheck = us;
    Redraw(p);
}

// Unchecks the other radio buttons of this one's group.
void UncheckGroup(HWND hwnd) {
    HWND first = hwnd;
    while (!(Style(first) & WS_GROUP)) {
        HWND prev = WinQueryWindow(first, QW_PREV);
        if (!prev) break;
        first = prev;
    }
    for (HWND h = first; h; h = WinQueryWindow(h, QW_NEXT)) {
        if (h != first && (Style(h) & WS_GROUP)) break;
        if (h != hwnd && pm::core::IsClass(h, WC_BUTTON) && IsRadio(h) &&
            LONGFROMMR(WinSendMsg(h, BM_QUERYCHECK, 0, 0)) != 0)
            WinSendMsg(h, BM_SETCHECK, MPFROMSHORT(0), 0);
    }
}

// What a completed press does, from the mouse (fPointer), Space or BM_CLICK.
void Activate(Button* p, bool fPointer) {
    HWND hwnd = p->hwnd;
    HWND hwndOwner = WinQueryWindow(hwnd, QW_OWNER);
    switch (Kind(hwnd)) {
        case BS_AUTOCHECKBOX: SetCheck(p, p->usCheck ? 0 : 1); break;
        case BS_AUTO3STATE: SetCheck(p, USHORT((p->usCheck + 1) % 3)); break;
        case BS_AUTORADIOBUTTON:
            SetCheck(p, 1);
            UncheckGroup(hwnd);
            break;
        default: break;
    }
    if (!hwndOwner) return;
    if (IsPush(hwnd)) {
        ULONG style = Style(hwnd);
        ULONG msg = (style & BS_HELP) ? WM_HELP : (style & BS_SYSCOMMAND) ? WM_SYSCOMMAND : WM_COMMAND;
        WinPostMsg(hwndOwner, msg, MPFROMSHORT(Id(hwnd)), MPFROM2SHORT(CMDSRC_PUSHBUTTON, fPointer));
    } else {
        WinSendMsg(hwndOwner, WM_CONTROL, MPFROM2SHORT(Id(hwnd), BN_CLICKED), MPFROMHWND(hwnd));
    }
}

bool Inside(HWND hwnd, MPARAM mp1) {
    RECTL rcl;
    WinQueryWindowRect(hwnd, &rcl);
    LONG x = SHORT(SHORT1FROMMP(mp1)), y = SHORT(SHORT2FROMMP(mp1));
    return x >= rcl.xLeft && x < rcl.xRight && y >= rcl.yBottom && y < rcl.yTop;
}

MRESULT OnButton1Down(Button* p) {
    HWND hwnd = p->hwnd;
    if (!WinIsWindowEnabled(hwnd)) return MRFROMLONG(TRUE);
    if (!(Style(hwnd) & BS_NOPOINTERFOCUS) && WinQueryFocus(HWND_DESKTOP) != hwnd) WinSetFocus(HWND_DESKTOP, hwnd);
    p->fMouseDown = true;
    WinSetCapture(HWND_DESKTOP, hwnd);
    SetHilite(p, true);
    return MRFROMLONG(TRUE);
}

MRESULT OnMouseMove(Button* p, HWND hwnd, MPARAM mp1, MPARAM mp2) {
    if (!p->fMouseDown) return WinDefWindowProc(hwnd, WM_MOUSEMOVE, mp1, mp2);
    SetHilite(p, Inside(hwnd, mp1));
    return MRFROMLONG(TRUE);
}

MRESULT OnButton1Up(Button* p, MPARAM mp1) {
    if (!p->fMouseDown) return MRFROMLONG(TRUE);
    p->fMouseDown = false;
    if (WinQueryCapture(HWND_DESKTOP) == p->hwnd) WinSetCapture(HWND_DESKTOP, NULLHANDLE);
    bool fInside = Inside(p->hwnd, mp1);
    SetHilite(p, p->fSpaceDown);
    if (fInside && WinIsWindowEnabled(p->hwnd)) Activate(p, true);
    return MRFROMLONG(TRUE);
}

// Space presses the button: down shows it pressed, up activates it.
MRESULT OnChar(Button* p, HWND hwnd, MPARAM mp1, MPARAM mp2) {
    USHORT fs = SHORT1FROMMP(mp1);
    bool fSpace = ((fs & KC_VIRTUALKEY) && SHORT2FROMMP(mp2) == VK_SPACE) ||
                  (!(fs & KC_VIRTUALKEY) && (fs & KC_CHAR) && SHORT1FROMMP(mp2) == ' ');
    if (!fSpace || (fs & (KC_CTRL | KC_ALT))) return WinDefWindowProc(hwnd, WM_CHAR, mp1, mp2);
    if (fs & KC_KEYUP) {
        if (p->fSpaceDown) {
            p->fSpaceDown = false;
            SetHilite(p, p->fMouseDown);
            Activate(p, false);
        }
    } else if (!(fs & KC_PREVDOWN)) {
        p->fSpaceDown = true;
        SetHilite(p, true);
    }
    return MRFROMLONG(TRUE);
}

MRESULT OnSetFocus(Button* p, MPARAM mp2) {
    p->fFocus = LONGFROMMP(mp2) != 0;
    if (!p->fFocus && p->fSpaceDown) {
        p->fSpaceDown = false;
        SetHilite(p, p->fMouseDown);
    }
    Redraw(p);
    return 0;
}

// The index of the checked radio button within its group, or -1.
MRESULT OnQueryCheckIndex(HWND hwnd) {
    if (!IsRadio(hwnd)) return MRFROMLONG(ULONG(-1));
    HWND first = hwnd;
    while (!(Style(first) & WS_GROUP)) {
        HWND prev = WinQueryWindow(first, QW_PREV);
        if (!prev) break;
        first = prev;
    }
    LONG i = 0;
    for (HWND h = first; h; h = WinQueryWindow(h, QW_NEXT)) {
        if (h != first && (Style(h) & WS_GROUP)) break;
        if (!pm::core::IsClass(h, WC_BUTTON) || !IsRadio(h)) continue;
        if (LONGFROMMR(WinSendMsg(h, BM_QUERYCHECK, 0, 0))) return MRFROMLONG(ULONG(i));
        ++i;
    }
    return MRFROMLONG(ULONG(-1));
}

void LoadImageFromText(Button* p) {
    HWND hwnd = p->hwnd;
    if (p->hptr) WinDestroyPointer(p->hptr);
    if (p->hbm) GpiDeleteBitmap(p->hbm);
    p->hptr = 0;
    p->hbm = 0;
    ULONG style = Style(hwnd);
    if (!(style & (BS_ICON | BS_BITMAP))) return;
    ULONG id = ResourceId(WindowText(hwnd));
    if (!id) return;
    pm::res::Image img;
    if ((style & BS_ICON) && pm::res::LoadImage(0, pm::res::kIcon, id, &img) && img.cx > 0 && img.cy > 0) {
        // An icon resource, drawn as an image with its transparency.
        p->hbm = pm::gpi::CreateBitmapFromImage(img.cx, img.cy, img.argb);
    } else if (style & BS_ICON) {
        p->hptr = WinLoadPointer(HWND_DESKTOP, 0, id);
    } else {
        HPS hps = WinGetPS(hwnd);
        p->hbm = GpiLoadBitmap(hps, 0, id, 0, 0);
        if (hps) WinReleasePS(hps);
    }
}

MRESULT OnCreate(HWND hwnd) {
    auto* p = new (std::nothrow) Button;
    if (!p) return MRFROMLONG(TRUE);
    p->hwnd = hwnd;
    WinSetWindowPtr(hwnd, kSlot, p);
    LoadImageFromText(p);
    return MRFROMLONG(FALSE);
}

void OnDestroy(HWND hwnd, Button* p) {
    if (WinQueryCapture(HWND_DESKTOP) == hwnd) WinSetCapture(HWND_DESKTOP, NULLHANDLE);
    if (p->hptr) WinDestroyPointer(p->hptr);
    if (p->hbm) GpiDeleteBitmap(p->hbm);
    WinSetWindowPtr(hwnd, kSlot, nullptr);
    delete p;
}

void OnPaint(HWND hwnd, Button* p) {
    HPS hps = WinBeginPaint(hwnd, NULLHANDLE, nullptr);
    Paint(p, hps);
    WinEndPaint(hps);
}

MRESULT OnQueryDlgCode(HWND hwnd) {
    if (IsPush(hwnd)) return MRFROMLONG(DLGC_BUTTON | DLGC_PUSHBUTTON | ((Style(hwnd) & BS_DEFAULT) ? DLGC_DEFAULT : 0));
    if (IsRadio(hwnd)) return MRFROMLONG(DLGC_BUTTON | DLGC_RADIOBUTTON);
    return MRFROMLONG(DLGC_BUTTON | DLGC_CHECKBOX);
}

MRESULT OnSetWindowParams(HWND hwnd, Button* p, MPARAM mp1, MPARAM mp2) {
    MRESULT mr = WinDefWindowProc(hwnd, WM_SETWINDOWPARAMS, mp1, mp2);
    auto* pwp = static_cast<PWNDPARAMS>(PVOIDFROMMP(mp1));
    if (pwp && (pwp->fsStatus & WPM_TEXT)) LoadImageFromText(p);
    Redraw(p);
    return mr;
}

MRESULT OnClick(Button* p) {
    if (!WinIsWindowEnabled(p->hwnd)) return MRFROMLONG(FALSE);
    Activate(p, false);
    return MRFROMLONG(TRUE);
}

MRESULT OnSetDefault(Button* p, MPARAM mp1) {
    if (!IsPush(p->hwnd)) return MRFROMLONG(FALSE);
    WinSetWindowBits(p->hwnd, QWL_STYLE, LONGFROMMP(mp1) ? BS_DEFAULT : 0, BS_DEFAULT);
    Redraw(p);
    return MRFROMLONG(TRUE);
}

MRESULT EXPENTRY ButtonProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_CREATE) return OnCreate(hwnd);
    Button* p = Data(hwnd);
    if (!p) return WinDefWindowProc(hwnd, msg, mp1, mp2);
    switch (msg) {
        case WM_DESTROY: OnDestroy(hwnd, p); return 0;
        case WM_PAINT: OnPaint(hwnd, p); return 0;
        case WM_BUTTON1DOWN:
        case WM_BUTTON1DBLCLK: return OnButton1Down(p);
        case WM_BUTTON1UP: return OnButton1Up(p, mp1);
        case WM_MOUSEMOVE: return OnMouseMove(p, hwnd, mp1, mp2);
        case WM_CHAR: return OnChar(p, hwnd, mp1, mp2);
        case WM_SETFOCUS: return OnSetFocus(p, mp2);
        case WM_QUERYDLGCODE: return OnQueryDlgCode(hwnd);
        case WM_SETWINDOWPARAMS: return OnSetWindowParams(hwnd, p, mp1, mp2);
        case WM_ENABLE:
        case WM_SIZE:
        case WM_PRESPARAMCHANGED: Redraw(p); return WinDefWindowProc(hwnd, msg, mp1, mp2);
        case BM_CLICK: return OnClick(p);
        case BM_QUERYCHECK: return MRFROMSHORT(p->usCheck);
        case BM_SETCHECK: {
            USHORT old = p->usCheck;
            if (!IsPush(hwnd)) SetCheck(p, std::min<USHORT>(SHORT1FROMMP(mp1), MaxCheck(hwnd)));
            return MRFROMSHORT(old);
        }
        case BM_QUERYCHECKINDEX: return OnQueryCheckIndex(hwnd);
        case BM_QUERYHILITE: return MRFROMLONG(p->fHilite);
        case BM_SETHILITE: {
            bool old = p->fHilite;
            SetHilite(p, SHORT1FROMMP(mp1) != 0);
            return MRFROMLONG(old);
        }
        case BM_SETDEFAULT: return OnSetDefault(p, mp1);
        default: return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

pm::core::ClassRegistrar registrar(WC_BUTTON, ButtonProc, 0, 2 * sizeof(void*));

}  // namespace
