// WC_SPINBUTTON: a one-line entry field with an up and a down arrow on its
// right that step through a range of numbers (SPBM_SETLIMITS) or a list of
// texts (SPBM_SETARRAY). The text lives in an entry field child; what the
// user types there becomes the value only when it is valid (a number within
// the limits, or one of the texts), which SPBM_QUERYVALUE checks. The
// owner hears of spins, changes and focus moves through WM_CONTROL
// (id, SPBN_*).
#include <algorithm>
#include <cerrno>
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

namespace {

constexpr USHORT kidEntry = 1;  // the entry field child
constexpr ULONG kidRepeat = 1;  // timer for a held arrow
constexpr LONG kBorder = 1;

struct SpinButton {
    HWND hwnd = 0;
    HWND hwndEntry = 0;
    LONG lLower = 0, lUpper = 0;
    LONG lValue = 0;  // the current value (an index in array mode)
    std::vector<std::string> array;  // array mode when not empty
    int iHeld = 0;  // +1 up arrow held, -1 down arrow held, 0 none
    bool fUpdating = false;  // the text is being set by the spin button itself
};

constexpr LONG kSlot = sizeof(void*);  // the first window word is the application's

SpinButton* Data(HWND hwnd) { return static_cast<SpinButton*>(WinQueryWindowPtr(hwnd, kSlot)); }

bool ArrayMode(const SpinButton* p) { return !p->array.empty(); }
LONG Lower(const SpinButton* p) { return ArrayMode(p) ? 0 : p->lLower; }
LONG Upper(const SpinButton* p) { return ArrayMode(p) ? LONG(p->array.size()) - 1 : p->lUpper; }

// ---- Geometry --------------------------------------------------------

LONG ArrowWidth(HWND hwnd) {
    RECTL rcl;
    WinQueryWindowRect(hwnd, &rcl);
    LONG cx = WinQuerySysValue(HWND_DESKTOP, SV_CXVSCROLL);
    if (cx <= 0) cx = 16;
    return std::min<LONG>(cx, (rcl.xRight - rcl.xLeft) / 2);
}

RECTL ArrowArea(HWND hwnd) {
    RECTL rcl;
    WinQueryWindowRect(hwnd, &rcl);
    return {rcl.xRight - kBorder - ArrowWidth(hwnd), rcl.yBottom + kBorder, rcl.xRight - kBorder, rcl.yTop - kBorder};
}

void PlaceEntry(SpinButton* p) {
    if (!p->hwndEntry) return;
    RECTL rcl;
    WinQueryWindowRect(p->hwnd, &rcl);
    LONG cx = std::max<LONG>(0, rcl.xRight - 2 * kBorder - ArrowWidth(p->hwnd));
    LONG cy = std::max<LONG>(0, rcl.yTop - 2 * kBorder);
    WinSetWindowPos(p->hwndEntry, HWND_TOP, kBorder, kBorder, cx, cy, SWP_MOVE | SWP_SIZE | SWP_SHOW);
}

// ---- Looks -----------------------------------------------------------

void PaintSpin(SpinButton* p, HPS hps) {
    RECTL rcl;
    WinQueryWindowRect(p->hwnd, &rcl);
    if (!(WinQueryWindowULong(p->hwnd, QWL_STYLE) & SPBS_NOBORDER)) pm::look::Outline(hps, rcl, pm::look::DarkColor());
    RECTL a = ArrowArea(p->hwnd);
    LONG ym = a.yBottom + (a.yTop - a.yBottom) / 2;
    unsigned fl = WinIsWindowEnabled(p->hwnd) ? 0 : pm::look::kDisabled;
    pm::look::ScrollArrow(hps, {a.xLeft, ym, a.xRight, a.yTop}, pm::look::Arrow::Up,
                          fl | (p->iHeld > 0 ? pm::look::kPressed : 0));
    pm::look::ScrollArrow(hps, {a.xLeft, a.yBottom, a.xRight, ym}, pm::look::Arrow::Down,
                          fl | (p->iHeld < 0 ? pm::look::kPressed : 0));
}

// ---- Value and text --------------------------------------------------

// Tells the owner; answers whether the spin button still exists afterwards
// (an owner may destroy it in answer).
bool Notify(SpinButton* p, USHORT code) {
    HWND hwnd = p->hwnd;
    HWND hwndOwner = WinQueryWindow(hwnd, QW_OWNER);
    if (hwndOwner)
        WinSendMsg(hwndOwner, WM_CONTROL, MPFROM2SHORT(WinQueryWindowUShort(hwnd, QWS_ID), code), MPFROMHWND(hwnd));
    return WinIsWindow(0, hwnd) && Data(hwnd) == p;
}

std::string TextOfValue(const SpinButton* p, LONG v) {
    if (ArrayMode(p)) return p->array[size_t(std::clamp<LONG>(v, 0, Upper(p)))];
    return std::to_string(v);
}

std::string EntryText(const SpinButton* p) {
    char buf[256] = {0};
    if (p->hwndEntry) WinQueryWindowText(p->hwndEntry, sizeof buf, buf);
    return buf;
}

// Shows the current value in the entry field.
void ShowValue(SpinButton* p) {
    if (!p->hwndEntry) return;
    p->fUpdating = true;
    WinSetWindowText(p->hwndEntry, TextOfValue(p, p->lValue).c_str());
    p->fUpdating = false;
}

// The value a text stands for, if it is a valid one.
bool ParseValue(const SpinButton* p, const std::string& s, LONG* pl) {
    if (ArrayMode(p)) {
        for (size_t i = 0; i < p->array.size(); ++i)
            if (p->array[i] == s) {
                *pl = LONG(i);
                return true;
            }
        return false;
    }
    size_t b = s.find_first_not_of(' '), e = s.find_last_not_of(' ');
    if (b == std::string::npos) return false;
    std::string t = s.substr(b, e - b + 1);
    errno = 0;
    char* end = nullptr;
    long v = std::strtol(t.c_str(), &end, 10);
    if (errno || !end || *end || end == t.c_str()) return false;
    if (v < p->lLower || v > p->lUpper) return false;
    *pl = LONG(v);
    return true;
}

bool SetValue(SpinButton* p, LONG v) {
    bool fChanged = v != p->lValue;
    p->lValue = v;
    ShowValue(p);
    return !fChanged || Notify(p, SPBN_CHANGE);
}

// Steps by n (negative: down); the value stays within the limits.
bool Spin(SpinButton* p, LONG n) {
    LONG cur = p->lValue;
    LONG typed;
    if (ParseValue(p, EntryText(p), &typed)) cur = typed;
    long long v = (long long)cur + n;
    v = std::clamp<long long>(v, Lower(p), std::max(Lower(p), Upper(p)));
    if (!SetValue(p, LONG(v))) return false;
    // A spin shows the full value, selected, after a step.
    if (p->hwndEntry) WinSendMsg(p->hwndEntry, EM_SETSEL, MPFROM2SHORT(0, 0x7fff), 0);
    return true;
}

// ---- Messages --------------------------------------------------------

MRESULT OnSetLimits(SpinButton* p, MPARAM mp1, MPARAM mp2) {
    LONG lUpper = LONG(LONGFROMMP(mp1)), lLower = LONG(LONGFROMMP(mp2));
    if (lUpper < lLower) return MRFROMLONG(FALSE);
    p->array.clear();
    p->lLower = lLower;
    p->lUpper = lUpper;
    SetValue(p, std::clamp(p->lValue, lLower, lUpper));
    return MRFROMLONG(TRUE);
}

MRESULT OnSetCurrentValue(SpinButton* p, MPARAM mp1) {
    LONG v = LONG(LONGFROMMP(mp1));
    if (v < Lower(p) || v > Upper(p)) return MRFROMLONG(FALSE);
    SetValue(p, v);
    return MRFROMLONG(TRUE);
}

MRESULT OnSetArray(SpinButton* p, MPARAM mp1, MPARAM mp2) {
    auto** apsz = static_cast<const char**>(PVOIDFROMMP(mp1));
    LONG n = LONG(LONGFROMMP(mp2));
    if (n < 0 || (n > 0 && !apsz)) return MRFROMLONG(FALSE);
    p->array.clear();
    for (LONG i = 0; i < n; ++i) p->array.emplace_back(apsz[i] ? apsz[i] : "");
    p->lValue = 0;
    ShowValue(p);
    return MRFROMLONG(TRUE);
}

// mp1: a LONG to receive the value (size 0) or a buffer for the text;
// mp2: MPFROM2SHORT(buffer size, SPBQ_*). Answers whether the text in the
// field was valid.
MRESULT OnQueryValue(SpinButton* p, MPARAM mp1, MPARAM mp2) {
    USHORT cb = SHORT1FROMMP(mp2), how = SHORT2FROMMP(mp2);
    LONG typed;
    bool fValid = ParseValue(p, EntryText(p), &typed);
    LONG v = fValid ? typed : p->lValue;
    std::string s = TextOfValue(p, v);
    if (how != SPBQ_DONOTUPDATE) {
        if (fValid && !SetValue(p, typed)) return MRFROMLONG(fValid);
        if (!fValid && how == SPBQ_ALWAYSUPDATE) ShowValue(p);
    }
    if (void* pv = PVOIDFROMMP(mp1)) {
        if (cb == 0) {
            *static_cast<LONG*>(pv) = v;
        } else {
            size_t n = std::min<size_t>(s.size(), size_t(cb) - 1);
            std::memcpy(pv, s.data(), n);
            static_cast<char*>(pv)[n] = 0;
        }
    }
    return MRFROMLONG(fValid);
}

MRESULT OnQueryLimits(SpinButton* p, MPARAM mp1, MPARAM mp2) {
    if (auto* pl = static_cast<LONG*>(PVOIDFROMMP(mp1))) *pl = Upper(p);
    if (auto* pl = static_cast<LONG*>(PVOIDFROMMP(mp2))) *pl = Lower(p);
    return MRFROMLONG(TRUE);
}

// Notifications of the entry field child become the spin button's own.
MRESULT OnControl(SpinButton* p, MPARAM mp1) {
    if (SHORT1FROMMP(mp1) != kidEntry) return 0;
    switch (SHORT2FROMMP(mp1)) {
        case EN_SETFOCUS: Notify(p, SPBN_SETFOCUS); break;
        case EN_KILLFOCUS: Notify(p, SPBN_KILLFOCUS); break;
        case EN_CHANGE:
            if (!p->fUpdating) Notify(p, SPBN_CHANGE);
            break;
        default: break;
    }
    return 0;
}

void EndHeld(SpinButton* p) {
    if (!p->iHeld) return;
    p->iHeld = 0;
    WinStopTimer(0, p->hwnd, kidRepeat);
    if (WinQueryCapture(HWND_DESKTOP) == p->hwnd) WinSetCapture(HWND_DESKTOP, NULLHANDLE);
    WinInvalidateRect(p->hwnd, nullptr, FALSE);
    Notify(p, SPBN_ENDSPIN);
}

bool StepHeld(SpinButton* p) {
    LONG n = p->iHeld;
    return Notify(p, n > 0 ? SPBN_UPARROW : SPBN_DOWNARROW) && Spin(p, n);
}

MRESULT OnButton1Down(SpinButton* p, MPARAM mp1) {
    if (!WinIsWindowEnabled(p->hwnd)) return MRFROMLONG(TRUE);
    LONG x = SHORT(SHORT1FROMMP(mp1)), y = SHORT(SHORT2FROMMP(mp1));
    RECTL a = ArrowArea(p->hwnd);
    if (x < a.xLeft || x >= a.xRight || y < a.yBottom || y >= a.yTop) return MRFROMLONG(TRUE);
    if (p->hwndEntry) WinSetFocus(HWND_DESKTOP, p->hwndEntry);
    p->iHeld = y >= a.yBottom + (a.yTop - a.yBottom) / 2 ? 1 : -1;
    WinSetCapture(HWND_DESKTOP, p->hwnd);
    WinInvalidateRect(p->hwnd, nullptr, FALSE);
    if (!StepHeld(p)) return MRFROMLONG(TRUE);
    LONG first = WinQuerySysValue(HWND_DESKTOP, SV_FIRSTSCROLLRATE);
    WinStartTimer(0, p->hwnd, kidRepeat, first > 0 ? ULONG(first) : 200);
    return MRFROMLONG(TRUE);
}

MRESULT OnTimer(SpinButton* p, HWND hwnd, MPARAM mp1, MPARAM mp2) {
    if (SHORT1FROMMP(mp1) != kidRepeat) return WinDefWindowProc(hwnd, WM_TIMER, mp1, mp2);
    if (!p->iHeld) {
        WinStopTimer(0, hwnd, kidRepeat);
        return 0;
    }
    LONG rate = WinQuerySysValue(HWND_DESKTOP, SV_SCROLLRATE);
    WinStartTimer(0, hwnd, kidRepeat, rate > 0 ? ULONG(rate) : 50);
    StepHeld(p);
    return 0;
}

// Up and Down (from the entry field, which hands on what it does not use)
// spin; everything else goes on to the owner.
MRESULT OnChar(SpinButton* p, HWND hwnd, MPARAM mp1, MPARAM mp2) {
    USHORT fs = SHORT1FROMMP(mp1), vk = SHORT2FROMMP(mp2);
    if ((fs & KC_VIRTUALKEY) && (vk == VK_UP || vk == VK_DOWN) && !(fs & (KC_CTRL | KC_ALT))) {
        if (fs & KC_KEYUP) {
            Notify(p, SPBN_ENDSPIN);
        } else {
            if (Notify(p, vk == VK_UP ? SPBN_UPARROW : SPBN_DOWNARROW)) Spin(p, vk == VK_UP ? 1 : -1);
        }
        return MRFROMLONG(TRUE);
    }
    return WinDefWindowProc(hwnd, WM_CHAR, mp1, mp2);
}

// SPBS_NUMERICONLY: the entry field child takes digits (and a leading
// minus sign) only; any other character sounds the alarm. Every entry field
// has the same class procedure, so one saved procedure serves all.
PFNWP g_pfnEntry = nullptr;

MRESULT EXPENTRY NumericEntryProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_CHAR) {
        USHORT fs = SHORT1FROMMP(mp1), ch = SHORT1FROMMP(mp2);
        bool fTyped = (fs & KC_CHAR) && !(fs & (KC_CTRL | KC_ALT | KC_KEYUP)) && ch >= ' ' &&
                      !((fs & KC_VIRTUALKEY) && SHORT2FROMMP(mp2) != VK_SPACE);
        if (fTyped && !(ch >= '0' && ch <= '9') && ch != '-') {
            WinAlarm(HWND_DESKTOP, WA_WARNING);
            return MRFROMLONG(TRUE);
        }
    }
    return g_pfnEntry ? g_pfnEntry(hwnd, msg, mp1, mp2) : WinDefWindowProc(hwnd, msg, mp1, mp2);
}

MRESULT OnCreate(HWND hwnd) {
    auto* p = new (std::nothrow) SpinButton;
    if (!p) return MRFROMLONG(TRUE);
    p->hwnd = hwnd;
    WinSetWindowPtr(hwnd, kSlot, p);
    ULONG style = WinQueryWindowULong(hwnd, QWL_STYLE);
    ULONG es = ES_AUTOSCROLL | WS_VISIBLE;
    if (style & SPBS_READONLY) es |= ES_READONLY;
    if ((style & SPBS_JUSTCENTER) == SPBS_JUSTCENTER)
        es |= ES_CENTER;
    else if (style & SPBS_JUSTRIGHT)
        es |= ES_RIGHT;
    p->hwndEntry =
        WinCreateWindow(hwnd, WC_ENTRYFIELD, "0", es, 0, 0, 0, 0, hwnd, HWND_TOP, kidEntry, nullptr, nullptr);
    if (p->hwndEntry && (style & SPBS_NUMERICONLY)) {
        PFNWP pfn = WinSubclassWindow(p->hwndEntry, NumericEntryProc);
        if (!g_pfnEntry) g_pfnEntry = pfn;
    }
    PlaceEntry(p);
    ShowValue(p);
    return MRFROMLONG(FALSE);
}

void OnDestroy(HWND hwnd, SpinButton* p) {
    WinStopTimer(0, hwnd, kidRepeat);
    if (WinQueryCapture(HWND_DESKTOP) == hwnd) WinSetCapture(HWND_DESKTOP, NULLHANDLE);
    WinSetWindowPtr(hwnd, kSlot, nullptr);
    delete p;
}

void OnPaint(HWND hwnd, SpinButton* p) {
    HPS hps = WinBeginPaint(hwnd, NULLHANDLE, nullptr);
    PaintSpin(p, hps);
    WinEndPaint(hps);
}

MRESULT EXPENTRY SpinButtonProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_CREATE) return OnCreate(hwnd);
    SpinButton* p = Data(hwnd);
    if (!p) return WinDefWindowProc(hwnd, msg, mp1, mp2);
    switch (msg) {
        case WM_DESTROY: OnDestroy(hwnd, p); return 0;
        case WM_PAINT: OnPaint(hwnd, p); return 0;
        case WM_SIZE:
            PlaceEntry(p);
            WinInvalidateRect(hwnd, nullptr, FALSE);
            return 0;
        case WM_SETFOCUS:
            // The focus belongs in the entry field.
            if (LONGFROMMP(mp2) && p->hwndEntry) WinSetFocus(HWND_DESKTOP, p->hwndEntry);
            return 0;
        case WM_ENABLE:
            if (p->hwndEntry) WinEnableWindow(p->hwndEntry, LONGFROMMP(mp1) != 0);
            WinInvalidateRect(hwnd, nullptr, FALSE);
            return 0;
        case WM_PRESPARAMCHANGED: WinInvalidateRect(hwnd, nullptr, TRUE); return WinDefWindowProc(hwnd, msg, mp1, mp2);
        case WM_CONTROL: return OnControl(p, mp1);
        case WM_CHAR: return OnChar(p, hwnd, mp1, mp2);
        case WM_BUTTON1DOWN:
        case WM_BUTTON1DBLCLK: return OnButton1Down(p, mp1);
        case WM_BUTTON1UP: EndHeld(p); return MRFROMLONG(TRUE);
        case WM_TIMER: return OnTimer(p, hwnd, mp1, mp2);
        case WM_QUERYDLGCODE: return MRFROMLONG(DLGC_ENTRYFIELD);
        case SPBM_SETLIMITS:
        case SPBM_OVERRIDESETLIMITS: return OnSetLimits(p, mp1, mp2);
        case SPBM_QUERYLIMITS: return OnQueryLimits(p, mp1, mp2);
        case SPBM_SETCURRENTVALUE: return OnSetCurrentValue(p, mp1);
        case SPBM_QUERYVALUE: return OnQueryValue(p, mp1, mp2);
        case SPBM_SETARRAY: return OnSetArray(p, mp1, mp2);
        case SPBM_SPINUP: Spin(p, std::max<LONG>(1, LONG(LONGFROMMP(mp1)))); return MRFROMLONG(TRUE);
        case SPBM_SPINDOWN: Spin(p, -std::max<LONG>(1, LONG(LONGFROMMP(mp1)))); return MRFROMLONG(TRUE);
        case SPBM_SETTEXTLIMIT:
            return p->hwndEntry ? WinSendMsg(p->hwndEntry, EM_SETTEXTLIMIT, mp1, 0) : MRFROMLONG(FALSE);
        case SPBM_SETMASTER: return MRFROMLONG(TRUE);
        default: return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

pm::core::ClassRegistrar registrar(WC_SPINBUTTON, SpinButtonProc, CS_CLIPCHILDREN, 2 * sizeof(void*));

}  // namespace
