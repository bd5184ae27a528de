// WC_BUTTON: push buttons, check boxes (two and three states) and radio
// buttons. A push button looks pressed while button 1 or Space is held on
// it and, released over it, posts WM_COMMAND (id, CMDSRC_PUSHBUTTON,
// pointer flag) to its owner; check boxes and radio buttons send WM_CONTROL
// (id, BN_CLICKED). The automatic kinds change their own check state, and an
// automatic radio button unchecks the other radio buttons of its group (the
// siblings from the WS_GROUP item before it to the next WS_GROUP item).
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "core.h"
#include "gpi.h"
#include "look.h"
#include "pm/pmgpi.h"
#include "pm/pmwin.h"
#include "resources.h"

namespace {

// Per-window state, allocated in OnCreate, kept in the window word at kSlot and freed in
// OnDestroy; ButtonProc fetches it for the messages in between. The handlers change the pressed
// look and the check state through SetHilite and SetCheck, which invalidate the window, and the
// paint functions read the result. Mouse and Space have a flag each, so that letting go of one
// leaves the button pressed while the other is still held.
struct Button {
    HWND hwnd = 0;
    USHORT usCheck = 0;  // 0 unchecked, 1 checked, 2 indeterminate
    bool fHilite = false;  // shown pressed
    bool fFocus = false;
    bool fMouseDown = false;  // button 1 went down on it and is still held
    bool fSpaceDown = false;
    // Both handles belong to this struct, and at most one of them is set. An icon found as an
    // image resource ends up in hbm, so hptr holds only what WinLoadPointer gave.
    HPOINTER hptr = 0;  // BS_ICON
    HBITMAP hbm = 0;  // BS_BITMAP
};

// Must agree with the window bytes reserved by the registrar at the end: with 8-byte pointers the
// application has bytes 0 to 7 and the Button pointer sits in 8 to 15.
constexpr LONG kSlot = sizeof(void*);  // the first window word is the application's

Button* Data(HWND hwnd) { return static_cast<Button*>(WinQueryWindowPtr(hwnd, kSlot)); }
ULONG Style(HWND hwnd) { return WinQueryWindowULong(hwnd, QWL_STYLE); }
// The primary style is a number within the masked bits, not a set of flags, so kinds are compared
// with == and never tested with &.
ULONG Kind(HWND hwnd) { return Style(hwnd) & BS_PRIMARYSTYLES; }
bool IsPush(HWND hwnd) { return Kind(hwnd) == BS_PUSHBUTTON || Kind(hwnd) == BS_USERBUTTON; }
bool IsRadio(HWND hwnd) { return Kind(hwnd) == BS_RADIOBUTTON || Kind(hwnd) == BS_AUTORADIOBUTTON; }
// Three-state boxes also take 2 (indeterminate).
USHORT MaxCheck(HWND hwnd) { return (Kind(hwnd) == BS_3STATE || Kind(hwnd) == BS_AUTO3STATE) ? 2 : 1; }

// ---- Looks -----------------------------------------------------------

uint32_t Sys(LONG clr) { return pm::gpi::ColorToRgb(clr); }

uint32_t TextColor(HWND hwnd) {
    if (!WinIsWindowEnabled(hwnd))
        return pm::gpi::WindowColor(hwnd, PP_DISABLEDFOREGROUNDCOLOR, PP_DISABLEDFOREGROUNDCOLORINDEX,
                                    Sys(SYSCLR_MENUDISABLEDTEXT));
    return pm::gpi::WindowColor(hwnd, PP_FOREGROUNDCOLOR, PP_FOREGROUNDCOLORINDEX, Sys(SYSCLR_MENUTEXT));
}

// Draws the label ("~" marks the mnemonic) from x to the right edge of r,
// vertically centred; returns the rectangle it covers.
// A disabled button's label is drawn whole, in the disabled text colour
// that TextColor gives.
RECTL DrawLabel(HPS hps, const std::string& text, LONG x, const RECTL& r, uint32_t rgb, uint32_t rgbBack) {
    ULONG fl = DT_LEFT | DT_VCENTER | DT_MNEMONIC;
    RECTL q = {x, r.yBottom, r.xRight, r.yTop};
    // DT_QUERYEXTENT only measures and writes the extent into q, which is why the drawing call
    // below gets a fresh rectangle of its own.
    pm::gpi::DrawTextRgb(hps, LONG(text.size()), text.c_str(), &q, rgb, rgbBack, fl | DT_QUERYEXTENT);
    RECTL d = {x, r.yBottom, r.xRight, r.yTop};
    if (!text.empty()) pm::gpi::DrawTextRgb(hps, LONG(text.size()), text.c_str(), &d, rgb, rgbBack, fl);
    // One pixel of air on each side for the focus rectangle, but not past the right edge: text
    // from 20 to 60 gives 19 to 61.
    return {q.xLeft - 1, q.yBottom, std::min(q.xRight + 1, r.xRight), q.yTop};
}

// Only the states common to all kinds; PaintPush adds the default flag and PaintCheck the check
// flags.
unsigned LookFlags(const Button* p) {
    unsigned fl = 0;
    if (p->fHilite) fl |= pm::look::kPressed;
    if (!WinIsWindowEnabled(p->hwnd)) fl |= pm::look::kDisabled;
    if (p->fFocus) fl |= pm::look::kFocus;
    return fl;
}

void PaintPush(Button* p, HPS hps, const RECTL& rclWin) {
    HWND hwnd = p->hwnd;
    unsigned fl = LookFlags(p);
    if (Style(hwnd) & BS_DEFAULT) fl |= pm::look::kDefault;
    uint32_t face = pm::gpi::WindowColor(hwnd, PP_BACKGROUNDCOLOR, PP_BACKGROUNDCOLORINDEX, Sys(SYSCLR_BUTTONMIDDLE));
    uint32_t text = TextColor(hwnd);  // the disabled text colour while disabled
    pm::gpi::SelectWindowFont(hps, hwnd);
    bool fPicture = (Style(hwnd) & (BS_ICON | BS_BITMAP)) != 0;
    // With a picture style the window text names the resource to load, so it must not show up as a
    // label.
    std::string label = fPicture ? std::string() : pm::core::WindowTextOf(hwnd);
    pm::look::PushButton(hps, rclWin, label.c_str(), fl, text, face);
    if (!p->hptr && !p->hbm) return;
    // The picture in the middle; pressed, one pixel down and right like a text.
    LONG d = p->fHilite ? 1 : 0;
    // Window coordinates grow upwards, so one pixel down is minus d: an 80 by 30 button has its
    // centre at 40,15, and at 41,14 while pressed.
    LONG xc = (rclWin.xLeft + rclWin.xRight) / 2 + d, yc = (rclWin.yBottom + rclWin.yTop) / 2 - d;
    if (p->hptr) {
        LONG cx = WinQuerySysValue(HWND_DESKTOP, SV_CXICON), cy = WinQuerySysValue(HWND_DESKTOP, SV_CYICON);
        WinDrawPointer(hps, xc - cx / 2, yc - cy / 2, p->hptr, WinIsWindowEnabled(hwnd) ? DP_NORMAL : DP_HALFTONED);
    } else {
        BITMAPINFOHEADER2 bmi{};
        bmi.cbFix = sizeof bmi;
        GpiQueryBitmapInfoHeader(p->hbm, &bmi);
        LONG cx = LONG(bmi.cx), cy = LONG(bmi.cy);
        pm::gpi::DrawImage(hps, p->hbm, xc - cx / 2, yc - cy / 2, cx, cy);
    }
}

// The square of a check box or the circle of a radio button, at the left,
// vertically centred; the label follows it.
void PaintCheck(Button* p, HPS hps, const RECTL& rclWin) {
    HWND hwnd = p->hwnd;
    uint32_t back =
        pm::gpi::WindowColor(hwnd, PP_BACKGROUNDCOLOR, PP_BACKGROUNDCOLORINDEX, Sys(SYSCLR_DIALOGBACKGROUND));
    pm::gpi::FillRgb(hps, rclWin, back);
    pm::gpi::SelectWindowFont(hps, hwnd);
    const LONG s = pm::look::kCheckBoxSize;
    // A box of 13 in a window 21 high starts 4 above the bottom. In a window lower than the box
    // the offset is negative and the box sticks out at both ends.
    LONG y0 = rclWin.yBottom + (rclWin.yTop - rclWin.yBottom - s) / 2;
    RECTL box = {rclWin.xLeft, y0, rclWin.xLeft + s, y0 + s};
    // Focus is shown by the rectangle around the label below, not on the box itself.
    unsigned fl = LookFlags(p) & ~pm::look::kFocus;
    if (p->usCheck == 1) fl |= pm::look::kChecked;
    if (p->usCheck == 2) fl |= pm::look::kIndeterminate;
    if (IsRadio(hwnd))
        pm::look::RadioButton(hps, box, fl);
    else
        pm::look::CheckBox(hps, box, fl);
    std::string text = pm::core::WindowTextOf(hwnd);
    RECTL rclText = DrawLabel(hps, text, box.xRight + 4, rclWin, TextColor(hwnd), back);
    if (p->fFocus && !text.empty()) pm::look::FocusRect(hps, rclText);
}

void Paint(Button* p, HPS hps) {
    RECTL rcl;
    WinQueryWindowRect(p->hwnd, &rcl);
    if (IsPush(p->hwnd))
        PaintPush(p, hps, rcl);
    else
        PaintCheck(p, hps, rcl);
}

// ---- Behaviour -------------------------------------------------------

void Redraw(Button* p) { WinInvalidateRect(p->hwnd, nullptr, FALSE); }

USHORT Id(HWND hwnd) { return WinQueryWindowUShort(hwnd, QWS_ID); }

void SetHilite(Button* p, bool f) {
    // OnMouseMove calls this for every move of a held button; without the test each one would
    // cause a repaint.
    if (p->fHilite == f) return;
    p->fHilite = f;
    Redraw(p);
}

// Stores us unchecked, so callers keep it in range: BM_SETCHECK limits it with MaxCheck, and
// Activate produces only values that fit the kind. The owner is not told from here.
void SetCheck(Button* p, USHORT us) {
    if (p->usCheck == us) return;
    p->usCheck = us;
    Redraw(p);
}

// Unchecks the other radio buttons of this one's group.
void UncheckGroup(HWND hwnd) {
    // Finds the start of the group, or the first sibling if no WS_GROUP item comes before. With A
    // (WS_GROUP), B, C, D (WS_GROUP) and hwnd C, the walk back stops at A and the loop below
    // visits A, B and C.
    HWND first = hwnd;
    while (!(Style(first) & WS_GROUP)) {
        HWND prev = WinQueryWindow(first, QW_PREV);
        if (!prev) break;
        first = prev;
    }
    for (HWND h = first; h; h = WinQueryWindow(h, QW_NEXT)) {
        // The first item normally carries WS_GROUP itself and must not end the loop before it
        // starts.
        if (h != first && (Style(h) & WS_GROUP)) break;
        // The class is checked before the style, because the low style bits mean something else in
        // other classes. Controls that are not radio buttons are passed over without ending the
        // group.
        if (h != hwnd && pm::core::IsClass(h, WC_BUTTON) && IsRadio(h) &&
            LONGFROMMR(WinSendMsg(h, BM_QUERYCHECK, 0, 0)) != 0)
            WinSendMsg(h, BM_SETCHECK, MPFROMSHORT(0), 0);
    }
}

// What a completed press does, from the mouse (fPointer), Space or BM_CLICK.
void Activate(Button* p, bool fPointer) {
    // The check state changes before the owner hears of it, so an owner that asks with
    // BM_QUERYCHECK during WM_CONTROL gets the new value. The kinds that are not automatic keep
    // their state; the owner has to set it.
    HWND hwnd = p->hwnd;
    HWND hwndOwner = WinQueryWindow(hwnd, QW_OWNER);
    switch (Kind(hwnd)) {
        case BS_AUTOCHECKBOX: SetCheck(p, p->usCheck ? 0 : 1); break;
        // Goes round 0, 1, 2 and back to 0.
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
        // BS_HELP wins if BS_SYSCOMMAND is set as well.
        ULONG msg = (style & BS_HELP) ? WM_HELP : (style & BS_SYSCOMMAND) ? WM_SYSCOMMAND : WM_COMMAND;
        WinPostMsg(hwndOwner, msg, MPFROMSHORT(Id(hwnd)), MPFROM2SHORT(CMDSRC_PUSHBUTTON, fPointer));
    } else {
        // Sent, not posted, so the owner's handler runs before this returns and may even destroy
        // the button. Nothing here or in the callers uses p afterwards; keep it that way.
        WinSendMsg(hwndOwner, WM_CONTROL, MPFROM2SHORT(Id(hwnd), BN_CLICKED), MPFROMHWND(hwnd));
    }
}

bool Inside(HWND hwnd, MPARAM mp1) {
    RECTL rcl;
    WinQueryWindowRect(hwnd, &rcl);
    // The coordinates are signed 16-bit values. Under capture the pointer can be left of or below
    // the window: 0xFFFB has to be read as -5, not 65531. The right and top edges count as
    // outside.
    LONG x = SHORT(SHORT1FROMMP(mp1)), y = SHORT(SHORT2FROMMP(mp1));
    return x >= rcl.xLeft && x < rcl.xRight && y >= rcl.yBottom && y < rcl.yTop;
}

// Also handles the double click, so the second of two quick clicks is a full press of its own.
MRESULT OnButton1Down(Button* p) {
    HWND hwnd = p->hwnd;
    if (!WinIsWindowEnabled(hwnd)) return MRFROMLONG(TRUE);
    if (!(Style(hwnd) & BS_NOPOINTERFOCUS) && WinQueryFocus(HWND_DESKTOP) != hwnd) WinSetFocus(HWND_DESKTOP, hwnd);
    p->fMouseDown = true;
    // With the capture, moves and the release reach the button even when the pointer has left it.
    // OnButton1Up gives it back, and so does OnDestroy if the window goes away during a press.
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
    // Someone else may have taken the capture meanwhile; theirs is left alone.
    if (WinQueryCapture(HWND_DESKTOP) == p->hwnd) WinSetCapture(HWND_DESKTOP, NULLHANDLE);
    bool fInside = Inside(p->hwnd, mp1);
    SetHilite(p, p->fSpaceDown);
    // Enabled is asked again because the button may have been disabled while it was held. The
    // release position decides, not the last highlight, since no move need have come before it.
    if (fInside && WinIsWindowEnabled(p->hwnd)) Activate(p, true);
    return MRFROMLONG(TRUE);
}

// Space presses the button: down shows it pressed, up activates it.
MRESULT OnChar(Button* p, HWND hwnd, MPARAM mp1, MPARAM mp2) {
    USHORT fs = SHORT1FROMMP(mp1);
    // Space can arrive as a virtual key or as a plain character; both forms count.
    bool fSpace = ((fs & KC_VIRTUALKEY) && SHORT2FROMMP(mp2) == VK_SPACE) ||
                  (!(fs & KC_VIRTUALKEY) && (fs & KC_CHAR) && SHORT1FROMMP(mp2) == ' ');
    if (!fSpace || (fs & (KC_CTRL | KC_ALT))) return WinDefWindowProc(hwnd, WM_CHAR, mp1, mp2);
    if (fs & KC_KEYUP) {
        // A key-up whose key-down went to another window, for example when the focus moved here
        // with Space held, activates nothing.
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
    // The key-up will go to the new focus window, so a press by Space is dropped here without
    // activating. A press by mouse goes on, as the capture still holds it.
    if (!p->fFocus && p->fSpaceDown) {
        p->fSpaceDown = false;
        SetHilite(p, p->fMouseDown);
    }
    Redraw(p);
    return 0;
}

// The index of the checked radio button within its group, or -1.
MRESULT OnQueryCheckIndex(HWND hwnd) {
    // Finds the group the same way as UncheckGroup. Only radio buttons are counted: in a group of
    // a static text, radio A and checked radio B the answer is 1.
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
    // The old picture goes first, so this can be called again whenever the text changes. Every
    // early return below then leaves a button without a picture, not one with a stale handle.
    if (p->hptr) WinDestroyPointer(p->hptr);
    if (p->hbm) GpiDeleteBitmap(p->hbm);
    p->hptr = 0;
    p->hbm = 0;
    ULONG style = Style(hwnd);
    if (!(style & (BS_ICON | BS_BITMAP))) return;
    ULONG id = pm::core::ResourceIdOfText(pm::core::WindowTextOf(hwnd));
    if (!id) return;
    pm::res::Image img;
    // BS_ICON is tried first as an image resource and, failing that, as a pointer; a bitmap is
    // loaded only if BS_ICON is not set.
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
    // TRUE from WM_CREATE stops the creation of the window.
    if (!p) return MRFROMLONG(TRUE);
    // Needed before LoadImageFromText, which reads style and text through p->hwnd.
    p->hwnd = hwnd;
    WinSetWindowPtr(hwnd, kSlot, p);
    LoadImageFromText(p);
    return MRFROMLONG(FALSE);
}

void OnDestroy(HWND hwnd, Button* p) {
    if (WinQueryCapture(HWND_DESKTOP) == hwnd) WinSetCapture(HWND_DESKTOP, NULLHANDLE);
    if (p->hptr) WinDestroyPointer(p->hptr);
    if (p->hbm) GpiDeleteBitmap(p->hbm);
    // Cleared before the delete, so that a later message finds no Button and takes the default
    // path in ButtonProc.
    WinSetWindowPtr(hwnd, kSlot, nullptr);
    delete p;
}

void OnPaint(HWND hwnd, Button* p) {
    HPS hps = WinBeginPaint(hwnd, NULLHANDLE, nullptr);
    Paint(p, hps);
    WinEndPaint(hps);
}

MRESULT OnQueryDlgCode(HWND hwnd) {
    if (IsPush(hwnd))
        return MRFROMLONG(DLGC_BUTTON | DLGC_PUSHBUTTON | ((Style(hwnd) & BS_DEFAULT) ? DLGC_DEFAULT : 0));
    if (IsRadio(hwnd)) return MRFROMLONG(DLGC_BUTTON | DLGC_RADIOBUTTON);
    return MRFROMLONG(DLGC_BUTTON | DLGC_CHECKBOX);
}

MRESULT OnSetWindowParams(HWND hwnd, Button* p, MPARAM mp1, MPARAM mp2) {
    // The default procedure goes first because LoadImageFromText reads the window text back and
    // has to see the new one.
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
    // The last argument is the mask: only the BS_DEFAULT bit changes. PaintPush and OnQueryDlgCode
    // read it from the style each time, so there is no copy to update.
    WinSetWindowBits(p->hwnd, QWL_STYLE, LONGFROMMP(mp1) ? BS_DEFAULT : 0, BS_DEFAULT);
    Redraw(p);
    return MRFROMLONG(TRUE);
}

MRESULT EXPENTRY ButtonProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_CREATE) return OnCreate(hwnd);
    Button* p = Data(hwnd);
    // True for messages that come before OnCreate has stored the pointer or after OnDestroy has
    // cleared it.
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
            // A value too large for the kind is cut down: 2 becomes 1 on a two-state box. Push
            // buttons ignore the request; in each case the previous state is returned.
            if (!IsPush(hwnd)) SetCheck(p, std::min<USHORT>(SHORT1FROMMP(mp1), MaxCheck(hwnd)));
            return MRFROMSHORT(old);
        }
        case BM_QUERYCHECKINDEX: return OnQueryCheckIndex(hwnd);
        case BM_QUERYHILITE: return MRFROMLONG(p->fHilite);
        case BM_SETHILITE: {
            bool old = p->fHilite;
            // Changes the look only; the press flags stay as they are, so this never leads to an
            // activation.
            SetHilite(p, SHORT1FROMMP(mp1) != 0);
            return MRFROMLONG(old);
        }
        case BM_SETDEFAULT: return OnSetDefault(p, mp1);
        default: return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

// Registers the class when this object is constructed. The two pointer-sized words are the
// application's and the one at kSlot.
pm::core::ClassRegistrar registrar(WC_BUTTON, ButtonProc, 0, 2 * sizeof(void*));

}  // namespace
