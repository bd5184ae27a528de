// The default dialog procedure and the keyboard rules of dialogs: Escape
// gives DID_CANCEL, Enter the default push button, Tab and Shift+Tab move
// between tab stops, the arrows within a group (radio buttons are checked as
// the focus reaches them), a mnemonic letter activates its item. Controls pass
// the keys they do not use to their owner, the dialog, which is how the keys
// arrive here.
#include <cctype>

#include "core.h"
#include "dialogs/dialog_manager.h"
#include "gpi.h"
#include "helpmgr.h"

namespace pm::dlg {
namespace {

std::string WindowText(HWND hwnd) {
    LONG cch = WinQueryWindowTextLength(hwnd);
    if (cch <= 0) return std::string();
    std::string s(size_t(cch) + 1, '\0');
    LONG n = WinQueryWindowText(hwnd, cch + 1, s.data());
    s.resize(n > 0 ? size_t(n) : 0);
    return s;
}

ULONG Style(HWND hwnd) { return WinQueryWindowULong(hwnd, QWL_STYLE); }

// An item that can take the focus: its own visible bit set and not disabled.
// The item's own bits count, not its parent's, so that the first tab stop
// can be found at WM_INITDLG while the dialog is still hidden.
bool Usable(HWND hwnd) { return (Style(hwnd) & (WS_VISIBLE | WS_DISABLED)) == WS_VISIBLE; }

// Lower case of a code page 850 letter, for comparing mnemonics.
unsigned char Lower850(unsigned char c) {
    if (c >= 'A' && c <= 'Z') return c + 32;
    switch (c) {
        case 0x8e: return 0x84;  // Ä ä
        case 0x99: return 0x94;  // Ö ö
        case 0x9a: return 0x81;  // Ü ü
        case 0x90: return 0x82;  // É é
        case 0x80: return 0x87;  // Ç ç
        case 0x8f: return 0x86;  // Å å
        case 0x92: return 0x91;  // Æ æ
        case 0xa5: return 0xa4;  // Ñ ñ
        default: return c;
    }
}

// Index of hwnd among the items, or -1.
int IndexOf(const std::vector<HWND>& items, HWND hwnd) {
    for (size_t i = 0; i < items.size(); i++)
        if (items[i] == hwnd) return int(i);
    return -1;
}

// The group of item i: [first, last] indexes. A group begins at an item with
// WS_GROUP and runs until the next one; items before the first WS_GROUP
// belong to the first group.
void GroupBounds(const std::vector<HWND>& items, int i, int* first, int* last) {
    int f = i;
    while (f > 0 && !(Style(items[size_t(f)]) & WS_GROUP)) f--;
    int l = i;
    while (l + 1 < int(items.size()) && !(Style(items[size_t(l + 1)]) & WS_GROUP)) l++;
    *first = f;
    *last = l;
}

// The item of the dialog that has the focus or contains it (an entry field
// inside a spin button, say), or 0.
HWND FocusItem(HWND hwndDlg) {
    HWND f = WinQueryFocus(HWND_DESKTOP);
    for (int guard = 0; f != NULLHANDLE && guard < 100; guard++) {
        HWND parent = WinQueryWindow(f, QW_PARENT);
        if (parent == hwndDlg) return f;
        f = parent;
    }
    return NULLHANDLE;
}

bool IsRadio(HWND hwnd) { return (DialogCode(hwnd) & DLGC_RADIOBUTTON) != 0; }

// Moves the focus to an item; a radio button reached from the keyboard is
// also checked (clicked, so that an auto radio button unchecks its group
// and the owner hears of it).
void FocusItemFromKeyboard(HWND hwndItem, bool fCheckRadio) {
    if (hwndItem == NULLHANDLE) return;
    WinSetFocus(HWND_DESKTOP, hwndItem);
    if (fCheckRadio && IsRadio(hwndItem)) WinSendMsg(hwndItem, BM_CLICK, MPFROMSHORT(FALSE), 0);
}

// Tab: the next tab stop; for a radio group, its checked button. The radio
// buttons of the group that the focus leaves are passed over, also when
// several of them are tab stops: their checked one would be where the focus
// already is.
HWND TabTarget(HWND hwndDlg, HWND from, bool fBack) {
    ULONG code = fBack ? EDI_PREVTABITEM : EDI_NEXTTABITEM;
    std::vector<HWND> items = Items(hwndDlg);
    int iFrom = IndexOf(items, from), fromFirst = -1, fromLast = -1;
    if (iFrom >= 0 && IsRadio(from)) GroupBounds(items, iFrom, &fromFirst, &fromLast);
    HWND h = WinEnumDlgItem(hwndDlg, from, code);
    for (size_t guard = 0; h != NULLHANDLE && h != from && guard < items.size(); guard++) {
        if (!IsRadio(h)) return h;
        int i = IndexOf(items, h), first = 0, last = 0;
        if (i < 0) return h;
        if (i >= fromFirst && i <= fromLast) {
            h = WinEnumDlgItem(hwndDlg, h, code);
            continue;
        }
        GroupBounds(items, i, &first, &last);
        for (int k = first; k <= last; k++) {
            HWND r = items[size_t(k)];
            if (Usable(r) && IsRadio(r) && LONGFROMMR(WinSendMsg(r, BM_QUERYCHECK, 0, 0)) == 1) return r;
        }
        return h;
    }
    return h;
}

// The push button that Enter presses: the focused push button, else the
// dialog's default button.
HWND DefaultButton(HWND hwndDlg) {
    HWND f = FocusItem(hwndDlg);
    if (f && Usable(f) && (DialogCode(f) & DLGC_PUSHBUTTON)) return f;
    for (HWND h : Items(hwndDlg)) {
        if (!Usable(h)) continue;
        ULONG code = DialogCode(h);
        if ((code & DLGC_PUSHBUTTON) && (code & DLGC_DEFAULT)) return h;
    }
    return NULLHANDLE;
}

// A mnemonic typed in the dialog: the item whose text has "~c". A button is
// pressed (a push button's command, a check box or radio button clicked); a
// static hands the focus to the next tab stop after it.
bool MatchMnemonic(HWND hwndDlg, unsigned char c) {
    c = Lower850(c);
    if (c == 0) return false;
    std::vector<HWND> items = Items(hwndDlg);
    for (size_t i = 0; i < items.size(); i++) {
        HWND h = items[i];
        if (!Usable(h)) continue;
        if (MnemonicOf(WindowText(h)) != c) continue;
        ULONG code = DialogCode(h);
        if (code & DLGC_STATIC) {
            for (size_t k = i + 1; k < items.size(); k++) {
                if (Usable(items[k]) && (Style(items[k]) & WS_TABSTOP)) {
                    WinSetFocus(HWND_DESKTOP, items[k]);
                    break;
                }
            }
            return true;
        }
        if (code & DLGC_PUSHBUTTON) {
            WinSetFocus(HWND_DESKTOP, h);
            PressPushButton(hwndDlg, h);
            return true;
        }
        if (code & (DLGC_CHECKBOX | DLGC_RADIOBUTTON | DLGC_BUTTON)) {
            WinSetFocus(HWND_DESKTOP, h);
            WinSendMsg(h, BM_CLICK, MPFROMSHORT(FALSE), 0);
            return true;
        }
        WinSetFocus(HWND_DESKTOP, h);
        return true;
    }
    return false;
}

MRESULT OnChar(HWND hwndDlg, MPARAM mp1, MPARAM mp2) {
    USHORT fs = SHORT1FROMMP(mp1);
    if (fs & KC_KEYUP) return (MRESULT)FALSE;
    USHORT vk = SHORT2FROMMP(mp2);
    USHORT ch = SHORT1FROMMP(mp2);
    bool fShift = fs & KC_SHIFT, fCtrl = fs & KC_CTRL, fAlt = fs & KC_ALT;
    if (fs & KC_VIRTUALKEY) {
        HWND from = FocusItem(hwndDlg);
        switch (vk) {
            case VK_ESC:
                if (fShift || fCtrl || fAlt) break;
                WinPostMsg(hwndDlg, WM_COMMAND, MPFROMSHORT(DID_CANCEL), MPFROM2SHORT(CMDSRC_OTHER, TRUE));
                return (MRESULT)TRUE;
            case VK_F1:
                // The dialog's help panel, when a help instance serves it.
                if (fShift || fCtrl || fAlt) break;
                if (help::DialogHelp(hwndDlg, from ? WinQueryWindowUShort(from, QWS_ID) : 0)) return (MRESULT)TRUE;
                break;
            case VK_ENTER:
            case VK_NEWLINE: {
                if (fCtrl || fAlt) break;
                HWND b = DefaultButton(hwndDlg);
                if (b) PressPushButton(hwndDlg, b);
                return (MRESULT)TRUE;
            }
            case VK_TAB:
            case VK_BACKTAB: {
                if (fCtrl || fAlt) break;
                HWND to = TabTarget(hwndDlg, from, vk == VK_BACKTAB || fShift);
                if (to) WinSetFocus(HWND_DESKTOP, to);
                FollowFocusWithDefault(hwndDlg);
                return (MRESULT)TRUE;
            }
            case VK_LEFT:
            case VK_UP:
            case VK_RIGHT:
            case VK_DOWN: {
                if (fCtrl || fAlt || !from) break;
                bool fBack = vk == VK_LEFT || vk == VK_UP;
                HWND to = WinEnumDlgItem(hwndDlg, from, fBack ? EDI_PREVGROUPITEM : EDI_NEXTGROUPITEM);
                if (to && to != from) FocusItemFromKeyboard(to, true);
                FollowFocusWithDefault(hwndDlg);
                return (MRESULT)TRUE;
            }
            default: break;
        }
    }
    // A letter, alone or with Alt (Alt chords carry the key's character).
    if (!fCtrl && ch > ' ' && ch < 0x100 && ((fs & KC_CHAR) || fAlt)) {
        if (MatchMnemonic(hwndDlg, (unsigned char)ch)) {
            FollowFocusWithDefault(hwndDlg);
            return (MRESULT)TRUE;
        }
    }
    return (MRESULT)FALSE;
}

// The face of a dialog whose procedure does not paint one: the dialog
// background colour inside the frame's border.
MRESULT OnPaint(HWND hwndDlg, DialogInfo* info, MPARAM mp1, MPARAM mp2) {
    if (info && info->pfnFrame) {
        // The frame paints its border and face; nothing of the dialog's own
        // needs drawing under the items.
        return info->pfnFrame(hwndDlg, WM_PAINT, mp1, mp2);
    }
    RECTL rcl;
    HPS hps = WinBeginPaint(hwndDlg, NULLHANDLE, &rcl);
    if (hps) {
        WinQueryWindowRect(hwndDlg, &rcl);
        WinFillRect(hps, &rcl, SYSCLR_DIALOGBACKGROUND);
        WinEndPaint(hps);
    }
    return (MRESULT)0;
}

}  // namespace

unsigned char MnemonicOf(const std::string& text) {
    for (size_t i = 0; i + 1 < text.size(); i++) {
        if (text[i] != '~') continue;
        if (text[i + 1] == '~') {  // "~~" is a tilde of its own
            i++;
            continue;
        }
        return Lower850((unsigned char)text[i + 1]);
    }
    return 0;
}

ULONG DialogCode(HWND hwnd) {
    ULONG code = LONGFROMMR(WinSendMsg(hwnd, WM_QUERYDLGCODE, 0, 0));
    ULONG style = Style(hwnd);
    if (core::IsClass(hwnd, WC_BUTTON)) {
        code |= DLGC_BUTTON;
        switch (style & BS_PRIMARYSTYLES) {
            case BS_PUSHBUTTON:
            case BS_USERBUTTON:
                code |= DLGC_PUSHBUTTON;
                if (style & BS_DEFAULT) code |= DLGC_DEFAULT;
                break;
            case BS_RADIOBUTTON:
            case BS_AUTORADIOBUTTON: code |= DLGC_RADIOBUTTON; break;
            default: code |= DLGC_CHECKBOX; break;
        }
    } else if (core::IsClass(hwnd, WC_STATIC)) {
        code |= DLGC_STATIC;
    } else if (core::IsClass(hwnd, WC_ENTRYFIELD)) {
        code |= DLGC_ENTRYFIELD;
    } else if (core::IsClass(hwnd, WC_MLE)) {
        code |= DLGC_MLE;
    } else if (core::IsClass(hwnd, WC_SCROLLBAR)) {
        code |= DLGC_SCROLLBAR;
    }
    return code;
}

void FollowFocusWithDefault(HWND hwndDlg) {
    DialogInfo* info = Find(hwndDlg);
    if (!info || !info->hwndDefault) return;  // a dialog without a default button shows none
    HWND f = FocusItem(hwndDlg);
    bool fOnPush = f && (DialogCode(f) & DLGC_PUSHBUTTON) && !(Style(f) & BS_HELP);
    HWND target = fOnPush ? f : info->hwndDefault;
    for (HWND h : Items(hwndDlg)) {
        if (!(DialogCode(h) & DLGC_PUSHBUTTON)) continue;
        bool fDefault = (Style(h) & BS_DEFAULT) != 0;
        if (fDefault != (h == target)) WinSendMsg(h, BM_SETDEFAULT, MPFROMSHORT(h == target), 0);
    }
}

void PressPushButton(HWND hwndDlg, HWND hwndButton) {
    ULONG style = Style(hwndButton);
    USHORT id = WinQueryWindowUShort(hwndButton, QWS_ID);
    HWND target = WinQueryWindow(hwndButton, QW_OWNER);
    if (target == NULLHANDLE) target = hwndDlg;
    if (style & BS_HELP)
        WinPostMsg(target, WM_HELP, MPFROMSHORT(id), MPFROM2SHORT(CMDSRC_PUSHBUTTON, FALSE));
    else if (style & BS_SYSCOMMAND)
        WinPostMsg(target, WM_SYSCOMMAND, MPFROMSHORT(id), MPFROM2SHORT(CMDSRC_PUSHBUTTON, FALSE));
    else
        WinPostMsg(target, WM_COMMAND, MPFROMSHORT(id), MPFROM2SHORT(CMDSRC_PUSHBUTTON, FALSE));
}

}  // namespace pm::dlg

using namespace pm;

PMAPI HWND WinEnumDlgItem(HWND hwndDlg, HWND hwnd, ULONG code) {
    if (hwndDlg == NULLHANDLE || !WinIsWindow(0, hwndDlg)) return NULLHANDLE;
    std::vector<HWND> items = dlg::Items(hwndDlg);
    if (items.empty()) return NULLHANDLE;
    auto usable = [](HWND h) { return dlg::Usable(h); };
    auto tabstop = [&](HWND h) { return usable(h) && (WinQueryWindowULong(h, QWL_STYLE) & WS_TABSTOP); };
    int n = int(items.size());
    switch (code) {
        case EDI_FIRSTTABITEM:
            for (int i = 0; i < n; i++)
                if (tabstop(items[size_t(i)])) return items[size_t(i)];
            return NULLHANDLE;
        case EDI_LASTTABITEM:
            for (int i = n - 1; i >= 0; i--)
                if (tabstop(items[size_t(i)])) return items[size_t(i)];
            return NULLHANDLE;
        case EDI_NEXTTABITEM:
        case EDI_PREVTABITEM: {
            int at = dlg::IndexOf(items, hwnd);
            int step = code == EDI_NEXTTABITEM ? 1 : -1;
            if (at < 0) return WinEnumDlgItem(hwndDlg, NULLHANDLE, step > 0 ? EDI_FIRSTTABITEM : EDI_LASTTABITEM);
            for (int k = 1; k <= n; k++) {
                HWND h = items[size_t(((at + step * k) % n + n) % n)];
                if (tabstop(h)) return h;
            }
            return NULLHANDLE;
        }
        case EDI_FIRSTGROUPITEM:
        case EDI_LASTGROUPITEM:
        case EDI_NEXTGROUPITEM:
        case EDI_PREVGROUPITEM: {
            int at = dlg::IndexOf(items, hwnd);
            if (at < 0) return NULLHANDLE;
            int first = 0, last = 0;
            dlg::GroupBounds(items, at, &first, &last);
            if (code == EDI_FIRSTGROUPITEM) {
                for (int i = first; i <= last; i++)
                    if (usable(items[size_t(i)])) return items[size_t(i)];
                return NULLHANDLE;
            }
            if (code == EDI_LASTGROUPITEM) {
                for (int i = last; i >= first; i--)
                    if (usable(items[size_t(i)])) return items[size_t(i)];
                return NULLHANDLE;
            }
            int size = last - first + 1;
            int step = code == EDI_NEXTGROUPITEM ? 1 : -1;
            for (int k = 1; k <= size; k++) {
                int i = first + (((at - first) + step * k) % size + size) % size;
                HWND h = items[size_t(i)];
                // Statics and group boxes take no focus; the arrows skip them.
                if (usable(h) && !(dlg::DialogCode(h) & DLGC_STATIC)) return h;
            }
            return hwnd;
        }
        default: return NULLHANDLE;
    }
}

PMAPI MRESULT WinDefDlgProc(HWND hwndDlg, ULONG msg, MPARAM mp1, MPARAM mp2) {
    dlg::DialogInfo* info = dlg::Find(hwndDlg);
    switch (msg) {
        case WM_INITDLG: return (MRESULT)FALSE;
        case WM_CLOSE:
            WinPostMsg(hwndDlg, WM_COMMAND, MPFROMSHORT(DID_CANCEL), MPFROM2SHORT(CMDSRC_OTHER, FALSE));
            return (MRESULT)0;
        case WM_COMMAND: {
            USHORT id = SHORT1FROMMP(mp1);
            if (id == DID_OK || id == DID_CANCEL) WinDismissDlg(hwndDlg, id);
            return (MRESULT)0;
        }
        case WM_CHAR:
            if (dlg::OnChar(hwndDlg, mp1, mp2)) return (MRESULT)TRUE;
            // The frame's own keys (Alt+Space for a system menu) still work;
            // the frame passes nothing on, so a key the dialog does not use
            // never reaches the owner, where it would be typed into the
            // window the dialog belongs to.
            if (info && info->pfnFrame) return info->pfnFrame(hwndDlg, msg, mp1, mp2);
            return (MRESULT)FALSE;
        case WM_PAINT: return dlg::OnPaint(hwndDlg, info, mp1, mp2);
        default: break;
    }
    if (info && info->pfnFrame) return info->pfnFrame(hwndDlg, msg, mp1, mp2);
    return WinDefWindowProc(hwndDlg, msg, mp1, mp2);
}
