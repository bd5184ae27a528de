// WC_ENTRYFIELD: a one-line text field. It keeps its text (code page 850)
// itself, edits it from the keyboard, the mouse and the clipboard, limits
// it to a number of characters (32 unless EM_SETTEXTLIMIT says otherwise),
// scrolls it sideways to keep the caret in view and tells its owner of
// changes and focus moves through WM_CONTROL (id, EN_*). Keys it has no use
// for (Enter, Escape, Tab, F-keys) go on to WinDefWindowProc, which hands
// them to the owner, so the dialog manager sees them.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "codepage.h"
#include "core.h"
#include "editchord.h"
#include "gpi.h"
#include "look.h"
#include "pm/pmgpi.h"
#include "pm/pmwin.h"

namespace {

constexpr LONG kDefaultLimit = 32;
constexpr LONG kMargin = 3;  // ES_MARGIN: border plus gap, outside the given rectangle
constexpr LONG kInset = 1;  // gap between the text area and the window edge without a margin

struct EntryField {
    HWND hwnd = 0;
    std::string text;  // code page 850
    LONG cchLimit = kDefaultLimit;
    LONG iAnchor = 0;  // selection is [min(anchor, cursor), max(anchor, cursor))
    LONG iCursor = 0;
    LONG iFirst = 0;  // first character shown at the left edge
    bool fChanged = false;  // changed since the last EM_QUERYCHANGED
    bool fReadOnly = false;
    bool fInsert = true;  // insert mode (Insert toggles overwrite)
    bool fFocus = false;
    bool fTracking = false;  // button 1 held: the selection follows the pointer
    bool fMarginApplied = false;
    // The selection last handed to the host's selection (PRIMARY).
    LONG iPrimaryAnchor = -1, iPrimaryCursor = -1;
    bool fOwnsPrimary = false;
};

constexpr LONG kSlot = sizeof(void*);  // the first window word is the application's

EntryField* Data(HWND hwnd) { return static_cast<EntryField*>(WinQueryWindowPtr(hwnd, kSlot)); }

ULONG Style(const EntryField* p) { return WinQueryWindowULong(p->hwnd, QWL_STYLE); }
LONG Len(const EntryField* p) { return LONG(p->text.size()); }
LONG SelMin(const EntryField* p) { return std::min(p->iAnchor, p->iCursor); }
LONG SelMax(const EntryField* p) { return std::max(p->iAnchor, p->iCursor); }
bool HasSel(const EntryField* p) { return p->iAnchor != p->iCursor; }

// ---- Text as shown ---------------------------------------------------

// ES_UNREADABLE shows an asterisk for every character.
std::string Shown(const EntryField* p) {
    if (Style(p) & ES_UNREADABLE) return std::string(p->text.size(), '*');
    return p->text;
}

RECTL TextArea(const EntryField* p) {
    RECTL rcl;
    WinQueryWindowRect(p->hwnd, &rcl);
    LONG in = (Style(p) & ES_MARGIN) ? kMargin : kInset;
    rcl.xLeft += in;
    rcl.xRight -= in;
    rcl.yBottom += in;
    rcl.yTop -= in;
    if (rcl.xRight < rcl.xLeft) rcl.xRight = rcl.xLeft;
    if (rcl.yTop < rcl.yBottom) rcl.yTop = rcl.yBottom;
    return rcl;
}

// Pixel widths need a presentation space with the window's font.
struct FontPS {
    HPS hps;
    explicit FontPS(HWND hwnd) : hps(WinGetPS(hwnd)) {
        if (hps) pm::gpi::SelectWindowFont(hps, hwnd);
    }
    ~FontPS() {
        if (hps) WinReleasePS(hps);
    }
};

LONG WidthOf(HPS hps, const std::string& s, LONG from, LONG to) {
    if (!hps || to <= from) return 0;
    return pm::gpi::TextWidth(hps, s.data() + from, int(to - from));
}

// Where the text starts horizontally (alignment applies while it all fits).
LONG TextOrigin(const EntryField* p, HPS hps, const std::string& shown, const RECTL& area) {
    LONG avail = area.xRight - area.xLeft;
    LONG total = WidthOf(hps, shown, 0, LONG(shown.size()));
    if (p->iFirst == 0 && total < avail) {
        if (Style(p) & ES_RIGHT) return area.xRight - total - 1;
        if (Style(p) & ES_CENTER) return area.xLeft + (avail - total) / 2;
    }
    return area.xLeft - WidthOf(hps, shown, 0, p->iFirst);
}

// Moves the first shown character so that the cursor is in view.
void ScrollToCursor(EntryField* p) {
    if (p->iCursor < p->iFirst) {
        p->iFirst = p->iCursor;
        return;
    }
    FontPS fps(p->hwnd);
    RECTL area = TextArea(p);
    LONG avail = area.xRight - area.xLeft - 2;  // room for the caret
    std::string shown = Shown(p);
    while (p->iFirst < p->iCursor && WidthOf(fps.hps, shown, p->iFirst, p->iCursor) > avail) ++p->iFirst;
    // Text removed at the end: show as much as fits again.
    while (p->iFirst > 0 && WidthOf(fps.hps, shown, p->iFirst - 1, Len(p)) <= avail) --p->iFirst;
}

// The character boundary nearest to window x.
LONG IndexAt(EntryField* p, LONG x) {
    FontPS fps(p->hwnd);
    std::string shown = Shown(p);
    RECTL area = TextArea(p);
    LONG x0 = TextOrigin(p, fps.hps, shown, area);
    LONG best = 0, bestDist = LONG(0x7fffffff);
    for (LONG i = 0; i <= Len(p); ++i) {
        LONG xi = x0 + WidthOf(fps.hps, shown, 0, i);
        LONG d = std::abs(xi - x);
        if (d < bestDist) {
            bestDist = d;
            best = i;
        }
    }
    return best;
}

// ---- Looks -----------------------------------------------------------

void PaintField(EntryField* p, HPS hps) {
    RECTL rclWin;
    WinQueryWindowRect(p->hwnd, &rclWin);
    bool fEnabled = WinIsWindowEnabled(p->hwnd);
    uint32_t back = pm::gpi::WindowColor(p->hwnd, PP_BACKGROUNDCOLOR, PP_BACKGROUNDCOLORINDEX,
                                         pm::gpi::ColorToRgb(SYSCLR_ENTRYFIELD));
    uint32_t fore = fEnabled
                        ? pm::gpi::WindowColor(p->hwnd, PP_FOREGROUNDCOLOR, PP_FOREGROUNDCOLORINDEX,
                                               pm::gpi::ColorToRgb(SYSCLR_WINDOWTEXT))
                        : pm::gpi::WindowColor(p->hwnd, PP_DISABLEDFOREGROUNDCOLOR, PP_DISABLEDFOREGROUNDCOLORINDEX,
                                               pm::gpi::ColorToRgb(SYSCLR_MENUDISABLEDTEXT));
    pm::gpi::FillRgb(hps, rclWin, back);
    if (Style(p) & ES_MARGIN) pm::look::SunkenWell(hps, rclWin);
    RECTL area = TextArea(p);
    GpiIntersectClipRectangle(hps, &area);
    pm::gpi::SelectWindowFont(hps, p->hwnd);
    pm::gpi::TextMetrics tm = pm::gpi::Metrics(hps);
    std::string shown = Shown(p);
    LONG x0 = TextOrigin(p, hps, shown, area);
    LONG yBase = area.yBottom + std::max<LONG>(0, (area.yTop - area.yBottom - tm.height) / 2) + tm.descent;
    if (!shown.empty()) {
        GpiCreateLogColorTable(hps, 0, LCOLF_RGB, 0, 0, nullptr);
        GpiSetColor(hps, LONG(fore));
        POINTL ptl = {x0, yBase};
        GpiCharStringAt(hps, &ptl, LONG(shown.size()), shown.c_str());
    }
    LONG yLow = yBase - tm.descent, yHigh = yLow + tm.height;
    if (p->fFocus && HasSel(p)) {
        RECTL sel = {x0 + WidthOf(hps, shown, 0, SelMin(p)), yLow, x0 + WidthOf(hps, shown, 0, SelMax(p)), yHigh};
        pm::gpi::InvertRect(hps, sel);
    }
    if (p->fFocus) {
        // The caret: a one-pixel bar in the gap between the characters on
        // either side (a block in overwrite mode).
        LONG xc = x0 + WidthOf(hps, shown, 0, p->iCursor);
        if (p->fInsert) {
            int i = p->iCursor;
            char32_t before = i > 0 && i <= int(shown.size()) ? pm::cp850::GlyphOf(uint8_t(shown[size_t(i - 1)])) : 0;
            char32_t after = i >= 0 && i < int(shown.size()) ? pm::cp850::GlyphOf(uint8_t(shown[size_t(i)])) : 0;
            xc = pm::gpi::CaretColumn(hps, before, after, xc);
        }
        LONG cx = p->fInsert ? 1 : std::max<LONG>(2, tm.avgWidth);
        pm::gpi::FillRgb(hps, {xc, yLow, xc + cx, yHigh}, fore);
    }
}

// ---- Changes ---------------------------------------------------------

// Tells the owner; answers whether the field still exists afterwards (an
// owner may destroy it in answer).
bool Notify(EntryField* p, USHORT code) {
    HWND hwnd = p->hwnd;
    HWND hwndOwner = WinQueryWindow(hwnd, QW_OWNER);
    if (hwndOwner)
        WinSendMsg(hwndOwner, WM_CONTROL, MPFROM2SHORT(WinQueryWindowUShort(hwnd, QWS_ID), code), MPFROMHWND(hwnd));
    return WinIsWindow(0, hwnd) && Data(hwnd) == p;
}

void Redraw(EntryField* p) { WinInvalidateRect(p->hwnd, nullptr, FALSE); }

// The window system keeps a copy of every window's text (the dump and the
// default processing read it); keep it equal to ours.
void SyncWindowText(EntryField* p) {
    WNDPARAMS wp{};
    wp.fsStatus = WPM_TEXT;
    wp.cchText = ULONG(p->text.size());
    wp.pszText = const_cast<char*>(p->text.c_str());
    WinDefWindowProc(p->hwnd, WM_SETWINDOWPARAMS, MPFROMP(&wp), 0);
}

bool TextChanged(EntryField* p) {
    p->fChanged = true;
    SyncWindowText(p);
    ScrollToCursor(p);
    Redraw(p);
    return Notify(p, EN_CHANGE);
}

void Overflow(EntryField* p) {
    WinAlarm(HWND_DESKTOP, WA_ERROR);
    Notify(p, EN_OVERFLOW);
}

// Replaces the selection with `s` (code page 850), cut to what the limit
// leaves room for. Returns false (after the alarm and EN_OVERFLOW) when
// anything had to be cut.
bool ReplaceSel(EntryField* p, std::string s) {
    LONG lo = SelMin(p), hi = SelMax(p);
    LONG room = p->cchLimit - (Len(p) - (hi - lo));
    bool fFits = LONG(s.size()) <= room;
    if (!fFits) s.resize(size_t(std::max<LONG>(0, room)));
    if (s.empty() && lo == hi) {
        if (!fFits) Overflow(p);
        return fFits;
    }
    p->text.replace(size_t(lo), size_t(hi - lo), s);
    p->iCursor = p->iAnchor = lo + LONG(s.size());
    if (TextChanged(p) && !fFits) Overflow(p);
    return fFits;
}

void SetSel(EntryField* p, LONG iAnchor, LONG iCursor) {
    p->iAnchor = std::clamp<LONG>(iAnchor, 0, Len(p));
    p->iCursor = std::clamp<LONG>(iCursor, 0, Len(p));
    ScrollToCursor(p);
    Redraw(p);
}

// Moves the cursor; with fExtend the anchor stays (Shift+arrows).
void MoveTo(EntryField* p, LONG i, bool fExtend) { SetSel(p, fExtend ? p->iAnchor : i, i); }

// ---- Clipboard -------------------------------------------------------

bool Copy(EntryField* p) {
    if (!HasSel(p) || (Style(p) & ES_UNREADABLE)) return false;
    std::string s = p->text.substr(size_t(SelMin(p)), size_t(SelMax(p) - SelMin(p)));
    if (!WinOpenClipbrd(0)) return false;
    WinEmptyClipbrd(0);
    BOOL f = WinSetClipbrdData(0, reinterpret_cast<uintptr_t>(s.c_str()), CF_TEXT, CFI_POINTER);
    WinCloseClipbrd(0);
    return f != FALSE;
}

bool Clear(EntryField* p) {
    if (p->fReadOnly || !HasSel(p)) return false;
    ReplaceSel(p, std::string());
    return true;
}

bool Cut(EntryField* p) {
    if (p->fReadOnly || !Copy(p)) return false;
    return Clear(p);
}

// Puts a text (code page 850) up to its first line end in place of the
// selection.
void PasteLine(EntryField* p, std::string s) {
    size_t eol = s.find_first_of("\r\n");
    if (eol != std::string::npos) s.resize(eol);
    ReplaceSel(p, s);
}

// After input that may have changed the selection: a new selection made by
// the user owns the host's selection (a hidden text never does).
void NoteUserSelection(EntryField* p) {
    if (!HasSel(p) || (Style(p) & ES_UNREADABLE)) return;
    if (p->iAnchor == p->iPrimaryAnchor && p->iCursor == p->iPrimaryCursor) return;
    p->iPrimaryAnchor = p->iAnchor;
    p->iPrimaryCursor = p->iCursor;
    p->fOwnsPrimary = true;
    HWND hwnd = p->hwnd;
    // The host gets a way to the text, made when the selection is read.
    pm::core::OwnPrimary(hwnd, [hwnd]() {
        EntryField* q = Data(hwnd);
        if (!q || !HasSel(q)) return std::string();
        return pm::cp850::ToUtf8(q->text.substr(size_t(SelMin(q)), size_t(SelMax(q) - SelMin(q))));
    });
}

// After any message: a selection that owned the host's selection and is
// gone now gives it up.
void NoteSelectionGone(HWND hwnd) {
    EntryField* p = Data(hwnd);
    if (!p || !p->fOwnsPrimary || HasSel(p)) return;
    p->fOwnsPrimary = false;
    p->iPrimaryAnchor = p->iPrimaryCursor = -1;
    pm::core::DisownPrimary(hwnd);
}

// Pastes the clipboard's text up to its first line end.
bool Paste(EntryField* p) {
    if (p->fReadOnly || !WinOpenClipbrd(0)) return false;
    std::string s;
    bool fHave = false;
    if (uintptr_t u = WinQueryClipbrdData(0, CF_TEXT)) {
        s = reinterpret_cast<const char*>(u);
        fHave = true;
    } else if (uintptr_t u8 = WinQueryClipbrdData(0, CF_UTF8TEXT)) {
        pm::cp850::FromUtf8(reinterpret_cast<const char*>(u8), &s);
        fHave = true;
    }
    WinCloseClipbrd(0);
    if (!fHave) return false;
    PasteLine(p, s);
    return true;
}

// ---- Keyboard --------------------------------------------------------

bool IsWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || static_cast<unsigned char>(c) >= 0x80; }

LONG WordLeft(const EntryField* p, LONG i) {
    while (i > 0 && !IsWordChar(p->text[size_t(i - 1)])) --i;
    while (i > 0 && IsWordChar(p->text[size_t(i - 1)])) --i;
    return i;
}

LONG WordRight(const EntryField* p, LONG i) {
    while (i < Len(p) && IsWordChar(p->text[size_t(i)])) ++i;
    while (i < Len(p) && !IsWordChar(p->text[size_t(i)])) ++i;
    return i;
}

void TypeChar(EntryField* p, char ch) {
    if (p->fReadOnly) {
        WinAlarm(HWND_DESKTOP, WA_WARNING);
        return;
    }
    // Overwrite mode replaces the character after the cursor.
    if (!p->fInsert && !HasSel(p) && p->iCursor < Len(p)) p->iAnchor = p->iCursor + 1;
    ReplaceSel(p, std::string(1, ch));
}

void DeleteKey(EntryField* p, bool fBackward) {
    if (p->fReadOnly) return;
    if (!HasSel(p)) {
        if (fBackward ? p->iCursor == 0 : p->iCursor >= Len(p)) return;
        p->iAnchor = p->iCursor + (fBackward ? -1 : 1);
    }
    ReplaceSel(p, std::string());
}

// Virtual keys the field uses; false for keys that go on to the owner.
bool VirtualKey(EntryField* p, USHORT vk, USHORT fs) {
    bool fShift = fs & KC_SHIFT, fCtrl = fs & KC_CTRL;
    switch (vk) {
        case VK_LEFT:
            if (!fShift && HasSel(p))
                MoveTo(p, SelMin(p), false);
            else
                MoveTo(p, fCtrl ? WordLeft(p, p->iCursor) : p->iCursor - 1, fShift);
            return true;
        case VK_RIGHT:
            if (!fShift && HasSel(p))
                MoveTo(p, SelMax(p), false);
            else
                MoveTo(p, fCtrl ? WordRight(p, p->iCursor) : p->iCursor + 1, fShift);
            return true;
        case VK_HOME: MoveTo(p, 0, fShift); return true;
        case VK_END: MoveTo(p, Len(p), fShift); return true;
        case VK_BACKSPACE: DeleteKey(p, true); return true;
        case VK_DELETE:
            if (fShift)
                Cut(p);
            else
                DeleteKey(p, false);
            return true;
        case VK_INSERT:
            if (fShift)
                Paste(p);
            else if (fCtrl)
                Copy(p);
            else {
                p->fInsert = !p->fInsert;
                Redraw(p);
                Notify(p, EN_INSERTMODETOGGLE);
            }
            return true;
        default: return false;
    }
}

// Ctrl chords the field takes: cut, copy, paste and select all; it keeps
// no undo.
bool CtrlChord(EntryField* p, USHORT ch) {
    switch (pm::controls::ClassifyCtrlChord(ch)) {
        case pm::controls::EditChord::Cut: Cut(p); return true;
        case pm::controls::EditChord::Copy: Copy(p); return true;
        case pm::controls::EditChord::Paste: Paste(p); return true;
        case pm::controls::EditChord::SelectAll: SetSel(p, 0, Len(p)); return true;
        default: return false;
    }
}

MRESULT OnChar(EntryField* p, HWND hwnd, MPARAM mp1, MPARAM mp2) {
    USHORT fs = SHORT1FROMMP(mp1);
    USHORT ch = SHORT1FROMMP(mp2), vk = SHORT2FROMMP(mp2);
    if (fs & KC_KEYUP) return WinDefWindowProc(hwnd, WM_CHAR, mp1, mp2);
    if ((fs & KC_CTRL) && !(fs & KC_ALT) && (fs & KC_CHAR) && CtrlChord(p, ch)) return MRFROMLONG(TRUE);
    if ((fs & KC_VIRTUALKEY) && VirtualKey(p, vk, fs)) return MRFROMLONG(TRUE);
    if ((fs & KC_CHAR) && !(fs & (KC_CTRL | KC_ALT)) && ch >= 0x20 && ch <= 0xff && ch != 0x7f &&
        !((fs & KC_VIRTUALKEY) && vk != VK_SPACE)) {
        TypeChar(p, char(ch));
        return MRFROMLONG(TRUE);
    }
    return WinDefWindowProc(hwnd, WM_CHAR, mp1, mp2);
}

// ---- Mouse -----------------------------------------------------------

MRESULT OnButton1Down(EntryField* p, MPARAM mp1, MPARAM mp2) {
    if (!WinIsWindowEnabled(p->hwnd)) return MRFROMLONG(TRUE);
    // Tracking first: the focus that this click brings must not select
    // the whole text (see OnSetFocus), whenever it arrives.
    p->fTracking = true;
    WinSetCapture(HWND_DESKTOP, p->hwnd);
    if (WinQueryFocus(HWND_DESKTOP) != p->hwnd) WinSetFocus(HWND_DESKTOP, p->hwnd);
    LONG i = IndexAt(p, SHORT(SHORT1FROMMP(mp1)));
    MoveTo(p, i, (SHORT2FROMMP(mp2) & KC_SHIFT) != 0);
    return MRFROMLONG(TRUE);
}

// A middle click pastes the host's selection at the pointer.
MRESULT OnButton3Down(EntryField* p, MPARAM mp1) {
    if (!WinIsWindowEnabled(p->hwnd)) return MRFROMLONG(TRUE);
    if (WinQueryFocus(HWND_DESKTOP) != p->hwnd) WinSetFocus(HWND_DESKTOP, p->hwnd);
    std::string utf8, cp;
    if (p->fReadOnly || !pm::core::QueryPrimary(&utf8)) return MRFROMLONG(TRUE);
    pm::cp850::FromUtf8(utf8, &cp);
    MoveTo(p, IndexAt(p, SHORT(SHORT1FROMMP(mp1))), false);
    PasteLine(p, cp);
    p->iPrimaryAnchor = p->iAnchor;
    p->iPrimaryCursor = p->iCursor;
    return MRFROMLONG(TRUE);
}

MRESULT OnMouseMove(EntryField* p, HWND hwnd, MPARAM mp1, MPARAM mp2) {
    if (!p->fTracking) {
        WinSetPointer(HWND_DESKTOP, WinQuerySysPointer(HWND_DESKTOP, SPTR_TEXT, FALSE));
        return MRFROMLONG(TRUE);
    }
    (void)hwnd;
    (void)mp2;
    MoveTo(p, IndexAt(p, SHORT(SHORT1FROMMP(mp1))), true);
    return MRFROMLONG(TRUE);
}

MRESULT OnButton1Up(EntryField* p) {
    if (p->fTracking) {
        p->fTracking = false;
        if (WinQueryCapture(HWND_DESKTOP) == p->hwnd) WinSetCapture(HWND_DESKTOP, NULLHANDLE);
    }
    return MRFROMLONG(TRUE);
}

// A double click selects the word under the pointer.
MRESULT OnButton1DblClk(EntryField* p, MPARAM mp1) {
    LONG i = IndexAt(p, SHORT(SHORT1FROMMP(mp1)));
    LONG lo = i, hi = i;
    while (lo > 0 && IsWordChar(p->text[size_t(lo - 1)])) --lo;
    while (hi < Len(p) && IsWordChar(p->text[size_t(hi)])) ++hi;
    SetSel(p, lo, hi);
    return MRFROMLONG(TRUE);
}

// ---- Window messages -------------------------------------------------

// Sets the whole text (WinSetWindowText), cut to the limit; the cursor goes
// to the start.
void SetText(EntryField* p, const char* pch, LONG cch) {
    p->text.assign(pch, size_t(std::min(cch, p->cchLimit)));
    p->iAnchor = p->iCursor = 0;
    p->iFirst = 0;
    TextChanged(p);
}

MRESULT OnSetWindowParams(EntryField* p, MPARAM mp1) {
    auto* pwp = static_cast<PWNDPARAMS>(PVOIDFROMMP(mp1));
    if (!pwp) return MRFROMLONG(FALSE);
    if (pwp->fsStatus & WPM_TEXT) {
        const char* psz = pwp->pszText ? pwp->pszText : "";
        LONG cch = LONG(std::strlen(psz));
        if (pwp->fsStatus & WPM_CCHTEXT) cch = std::min<LONG>(cch, LONG(pwp->cchText));
        SetText(p, psz, cch);
    }
    return MRFROMLONG(TRUE);
}

MRESULT OnQueryWindowParams(EntryField* p, MPARAM mp1) {
    auto* pwp = static_cast<PWNDPARAMS>(PVOIDFROMMP(mp1));
    if (!pwp) return MRFROMLONG(FALSE);
    if (pwp->fsStatus & WPM_TEXT) {
        if (pwp->pszText && pwp->cchText > 0) {
            LONG n = std::min<LONG>(Len(p), LONG(pwp->cchText) - 1);
            std::memcpy(pwp->pszText, p->text.data(), size_t(n));
            pwp->pszText[n] = 0;
            pwp->cchText = ULONG(n);
        } else {
            pwp->cchText = 0;
        }
    } else if (pwp->fsStatus & WPM_CCHTEXT) {
        pwp->cchText = ULONG(Len(p));
    }
    if (pwp->fsStatus & WPM_CBCTLDATA) pwp->cbCtlData = 0;
    if (pwp->fsStatus & WPM_CBPRESPARAMS) pwp->cbPresParams = 0;
    return MRFROMLONG(TRUE);
}

MRESULT OnSetFocus(EntryField* p, MPARAM mp2) {
    p->fFocus = LONGFROMMP(mp2) != 0;
    if (p->fFocus && !p->fTracking) {
        // Arriving by the keyboard (Tab) or from the program selects the
        // whole text; a click places the cursor instead.
        p->iAnchor = 0;
        p->iCursor = Len(p);
        ScrollToCursor(p);
    } else if (!p->fFocus && p->fTracking) {
        OnButton1Up(p);
    }
    Redraw(p);
    Notify(p, p->fFocus ? EN_SETFOCUS : EN_KILLFOCUS);
    return 0;
}

// ES_MARGIN draws its border outside the rectangle the creator gave: the
// window grows by the margin on every side, once, when it first has a size.
void ApplyMargin(EntryField* p) {
    if (p->fMarginApplied || !(Style(p) & ES_MARGIN)) return;
    SWP swp;
    if (!WinQueryWindowPos(p->hwnd, &swp) || swp.cx <= 0 || swp.cy <= 0) return;
    p->fMarginApplied = true;
    WinSetWindowPos(p->hwnd, NULLHANDLE, swp.x - kMargin, swp.y - kMargin, swp.cx + 2 * kMargin, swp.cy + 2 * kMargin,
                    SWP_MOVE | SWP_SIZE);
}

MRESULT OnCreate(HWND hwnd) {
    auto* p = new (std::nothrow) EntryField;
    if (!p) return MRFROMLONG(TRUE);
    p->hwnd = hwnd;
    p->fReadOnly = (WinQueryWindowULong(hwnd, QWL_STYLE) & ES_READONLY) != 0;
    WinSetWindowPtr(hwnd, kSlot, p);
    // The creation text is in the window system's copy; take it over.
    char buf[512];
    WNDPARAMS wp{};
    wp.fsStatus = WPM_TEXT;
    wp.cchText = sizeof buf;
    wp.pszText = buf;
    buf[0] = 0;
    if (WinDefWindowProc(hwnd, WM_QUERYWINDOWPARAMS, MPFROMP(&wp), 0)) {
        buf[sizeof buf - 1] = 0;
        p->text.assign(buf, std::min<size_t>(std::strlen(buf), size_t(p->cchLimit)));
    }
    ApplyMargin(p);
    return MRFROMLONG(FALSE);
}

void OnDestroy(HWND hwnd) {
    EntryField* p = Data(hwnd);
    pm::core::DisownPrimary(hwnd);
    if (!p) return;
    if (WinQueryCapture(HWND_DESKTOP) == hwnd) WinSetCapture(HWND_DESKTOP, NULLHANDLE);
    WinSetWindowPtr(hwnd, kSlot, nullptr);
    delete p;
}

void OnPaint(HWND hwnd, EntryField* p) {
    HPS hps = WinBeginPaint(hwnd, NULLHANDLE, nullptr);
    PaintField(p, hps);
    WinEndPaint(hps);
}

MRESULT OnSetTextLimit(EntryField* p, MPARAM mp1) {
    LONG lim = SHORT(SHORT1FROMMP(mp1));
    if (lim < 0) return MRFROMLONG(FALSE);
    p->cchLimit = lim;
    if (Len(p) > lim) {
        p->text.resize(size_t(lim));
        SetSel(p, std::min(p->iAnchor, lim), std::min(p->iCursor, lim));
        TextChanged(p);
    }
    return MRFROMLONG(TRUE);
}

MRESULT EntryFieldHandle(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_CREATE) return OnCreate(hwnd);
    EntryField* p = Data(hwnd);
    if (!p) return WinDefWindowProc(hwnd, msg, mp1, mp2);
    switch (msg) {
        case WM_DESTROY: OnDestroy(hwnd); return 0;
        case WM_PAINT: OnPaint(hwnd, p); return 0;
        case WM_SIZE:
            ApplyMargin(p);
            ScrollToCursor(p);
            Redraw(p);
            return 0;
        case WM_ENABLE:
        case WM_PRESPARAMCHANGED: Redraw(p); return WinDefWindowProc(hwnd, msg, mp1, mp2);
        case WM_SETFOCUS: return OnSetFocus(p, mp2);
        case WM_CHAR:
        case WM_BUTTON1UP:
        case WM_BUTTON1DBLCLK: {
            MRESULT r = msg == WM_CHAR        ? OnChar(p, hwnd, mp1, mp2)
                        : msg == WM_BUTTON1UP ? OnButton1Up(p)
                                              : OnButton1DblClk(p, mp1);
            if (EntryField* q = Data(hwnd)) NoteUserSelection(q);
            return r;
        }
        case WM_BUTTON1DOWN: return OnButton1Down(p, mp1, mp2);
        case WM_BUTTON3DOWN:
        case WM_BUTTON3DBLCLK: return OnButton3Down(p, mp1);  // each press pastes
        case WM_MOUSEMOVE: return OnMouseMove(p, hwnd, mp1, mp2);
        case WM_SETWINDOWPARAMS: return OnSetWindowParams(p, mp1);
        case WM_QUERYWINDOWPARAMS: return OnQueryWindowParams(p, mp1);
        case WM_QUERYDLGCODE: return MRFROMLONG(DLGC_ENTRYFIELD);
        case EM_QUERYCHANGED: {
            bool f = p->fChanged;
            p->fChanged = false;
            return MRFROMLONG(f);
        }
        case EM_QUERYSEL: return MRFROM2SHORT(SelMin(p), SelMax(p));
        case EM_SETSEL: SetSel(p, SHORT(SHORT1FROMMP(mp1)), SHORT(SHORT2FROMMP(mp1))); return MRFROMLONG(TRUE);
        case EM_SETTEXTLIMIT: return OnSetTextLimit(p, mp1);
        case EM_CUT: return MRFROMLONG(Cut(p));
        case EM_COPY: return MRFROMLONG(Copy(p));
        case EM_CLEAR: return MRFROMLONG(Clear(p));
        case EM_PASTE: return MRFROMLONG(Paste(p));
        case EM_QUERYFIRSTCHAR: return MRFROMSHORT(p->iFirst);
        case EM_SETFIRSTCHAR: {
            LONG i = SHORT(SHORT1FROMMP(mp1));
            if (i < 0 || i > Len(p)) return MRFROMLONG(FALSE);
            p->iFirst = i;
            Redraw(p);
            return MRFROMLONG(TRUE);
        }
        case EM_QUERYREADONLY: return MRFROMLONG(p->fReadOnly);
        case EM_SETREADONLY: {
            bool fOld = p->fReadOnly;
            p->fReadOnly = LONGFROMMP(mp1) != 0;
            return MRFROMLONG(fOld);
        }
        case EM_SETINSERTMODE: {
            bool fOld = p->fInsert;
            p->fInsert = LONGFROMMP(mp1) != 0;
            Redraw(p);
            return MRFROMLONG(fOld);
        }
        default: return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

MRESULT EXPENTRY EntryFieldProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    MRESULT r = EntryFieldHandle(hwnd, msg, mp1, mp2);
    NoteSelectionGone(hwnd);
    return r;
}

pm::core::ClassRegistrar registrar(WC_ENTRYFIELD, EntryFieldProc, CS_SIZEREDRAW, 2 * sizeof(void*));

}  // namespace
