// The dialog manager: dialog windows made from template records (frame and
// items, dialog units turned into pixels), the modeless WinLoadDlg, the modal
// WinDlgBox and WinProcessDlg, WinDismissDlg, and the item helpers
// (WinQueryDlgItemText and the rest). Keyboard handling is in dlgproc.cpp.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <unordered_map>

#include "core.h"
#include "dialogs/dialog_manager.h"
#include "gpi.h"

namespace pm::dlg {
namespace {

// Dialog records by window. Nodes of an unordered_map keep their address
// when the table grows, so a record pointer stays valid while nested
// messages create further dialogs; a record is erased only at its window's
// WM_DESTROY.
std::unordered_map<HWND, DialogInfo>& Table() {
    static std::unordered_map<HWND, DialogInfo> table;
    return table;
}
const pm::core::LiveCount kDialogs("dialog-records", [] { return Table().size(); });

bool IsFrameControlId(ULONG id) { return id >= FID_SYSMENU && id <= FID_CLIENT; }

// The window procedure of every dialog window: the application's dialog
// procedure (or WinDefDlgProc when none was given), with the record dropped
// after WM_DESTROY.
MRESULT EXPENTRY DialogWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    DialogInfo* info = Find(hwnd);
    if (!info) return WinDefWindowProc(hwnd, msg, mp1, mp2);
    PFNWP pfn = info->pfnDlgProc ? info->pfnDlgProc : WinDefDlgProc;
    MRESULT mr = pfn(hwnd, msg, mp1, mp2);
    if (msg == WM_DESTROY) {
        info = Find(hwnd);
        if (info) {
            // A dialog destroyed while its modal loop runs ends that loop;
            // WinDlgBox then reports what was dismissed, or DID_ERROR.
            if (info->run) info->run->fDone = true;
            Table().erase(hwnd);
        }
    }
    return mr;
}

// A PRESPARAMS block (cb, then id, cb, bytes for each entry, packed) for
// WinCreateWindow, or an empty vector when there are none.
std::vector<uint8_t> BuildPresParams(const std::vector<res::PresParamTemplate>& pps) {
    std::vector<uint8_t> block;
    if (pps.empty()) return block;
    auto put32 = [&block](uint32_t v) {
        for (int i = 0; i < 4; i++) block.push_back(uint8_t(v >> (8 * i)));
    };
    put32(0);
    for (const auto& pp : pps) {
        put32(pp.id);
        put32(uint32_t(pp.value.size()));
        block.insert(block.end(), pp.value.begin(), pp.value.end());
    }
    uint32_t cb = uint32_t(block.size() - 4);
    std::memcpy(block.data(), &cb, 4);
    // Room for readers that copy a whole PARAM header past the last entry.
    block.resize(block.size() + 8, 0);
    return block;
}

struct Placement {
    LONG x, y, cx, cy;
};

Placement Place(const res::DialogItemTemplate& item, Units units, const UnitScale& scale) {
    if (units == Units::kPixels) return {item.x, item.y, item.cx, item.cy};
    return {UnitsToX(scale, item.x), UnitsToY(scale, item.y), UnitsToX(scale, item.cx), UnitsToY(scale, item.cy)};
}

// A static that only decorates: a hollow frame, a group box, a filled
// rectangle or an empty text panel. Such items often enclose others
// (a frame drawn around a check box, a panel under texts); they go to the
// bottom of the z-order so that, since a window is clipped by the siblings
// above it, what they enclose stays visible and paints over them.
bool IsDecoration(const res::DialogItemTemplate& item) {
    if (ClassFromName(item.className) != WC_STATIC) return false;
    switch (item.style & 0x7f) {
        case SS_GROUPBOX:
        case SS_FGNDRECT:
        case SS_HALFTONERECT:
        case SS_BKGNDRECT:
        case SS_FGNDFRAME:
        case SS_HALFTONEFRAME:
        case SS_BKGNDFRAME: return true;
        case SS_TEXT: return item.text.empty();
        default: return false;
    }
}

// Creates items in template order, each below the ones before it, and the
// children an item's template gives it inside that item. Every item is
// owned by the dialog, so that its notifications and unused keys reach it.
// Returns the windows made, in template order.
std::vector<HWND> CreateItems(HWND hwndParent, HWND hwndDlg, const std::vector<res::DialogItemTemplate>& items,
                              Units units, const UnitScale& scale) {
    std::vector<HWND> made, decorations;
    for (const auto& item : items) {
        Placement p = Place(item, units, scale);
        std::vector<uint8_t> pp = BuildPresParams(item.presParams);
        PVOID pCtl = item.ctlData.empty() ? nullptr : (PVOID)item.ctlData.data();
        // An item that cannot be made (an unknown class) is left out; the
        // dialog still opens with the others.
        HWND h = WinCreateWindow(hwndParent, ClassFromName(item.className), item.text.c_str(), item.style, p.x, p.y,
                                 p.cx, p.cy, hwndDlg, HWND_BOTTOM, item.id, pCtl, pp.empty() ? nullptr : pp.data());
        if (!h) continue;
        made.push_back(h);
        if (IsDecoration(item)) decorations.push_back(h);
        if (!item.children.empty()) CreateItems(h, hwndDlg, item.children, units, scale);
    }
    for (HWND h : decorations) WinSetWindowPos(h, HWND_BOTTOM, 0, 0, 0, 0, SWP_ZORDER | SWP_NOREDRAW);
    return made;
}

HWND FirstTabItem(HWND hwndDlg) { return WinEnumDlgItem(hwndDlg, NULLHANDLE, EDI_FIRSTTABITEM); }

}  // namespace

DialogInfo* Find(HWND hwnd) {
    if (hwnd == NULLHANDLE) return nullptr;
    auto it = Table().find(hwnd);
    if (it == Table().end()) return nullptr;
    return &it->second;
}

PCSZ ClassFromName(const std::string& name) {
    if (name.size() > 1 && name[0] == '#') {
        char* end = nullptr;
        unsigned long n = std::strtoul(name.c_str() + 1, &end, 10);
        if (end && *end == '\0' && n <= 0xffff) return (PCSZ)(uintptr_t)(0xffff0000UL | n);
    }
    return name.c_str();
}

UnitScale ScaleForFont(const char* pszNameSize) {
    UnitScale s{6, 12};  // used only when no presentation space can be had
    HPS hps = WinGetScreenPS(HWND_DESKTOP);
    if (hps == NULLHANDLE) return s;
    const char* name = (pszNameSize && *pszNameSize) ? pszNameSize : gpi::DefaultFontName();
    if (!gpi::SelectFontByName(hps, name)) gpi::SelectFontByName(hps, gpi::DefaultFontName());
    gpi::TextMetrics tm = gpi::Metrics(hps);
    WinReleasePS(hps);
    if (tm.avgWidth > 0) s.cxAvgChar = tm.avgWidth;
    if (tm.height > 0) s.cyChar = tm.height;
    return s;
}

HWND TopLevelOf(HWND hwnd) {
    if (hwnd == NULLHANDLE || hwnd == HWND_DESKTOP || hwnd == HWND_OBJECT) return NULLHANDLE;
    if (!WinIsWindow(0, hwnd)) return NULLHANDLE;
    HWND desktop = WinQueryDesktopWindow(0, NULLHANDLE);
    HWND object = WinQueryObjectWindow(HWND_DESKTOP);
    for (int guard = 0; guard < 1000; guard++) {
        HWND parent = WinQueryWindow(hwnd, QW_PARENT);
        if (parent == NULLHANDLE || parent == desktop || parent == HWND_DESKTOP) return hwnd;
        if (parent == object || parent == HWND_OBJECT) return NULLHANDLE;
        hwnd = parent;
    }
    return NULLHANDLE;
}

std::vector<HWND> Items(HWND hwndDlg) {
    std::vector<HWND> items;
    DialogInfo* info = Find(hwndDlg);
    if (info) {
        for (HWND h : info->items)
            if (WinIsWindow(0, h) && WinQueryWindow(h, QW_PARENT) == hwndDlg) items.push_back(h);
    }
    for (HWND h = WinQueryWindow(hwndDlg, QW_TOP); h != NULLHANDLE; h = WinQueryWindow(h, QW_NEXT)) {
        if (IsFrameControlId(WinQueryWindowUShort(h, QWS_ID))) continue;
        if (info && std::find(info->items.begin(), info->items.end(), h) != info->items.end()) continue;
        items.push_back(h);
        if (items.size() > 100000) break;  // a broken sibling chain must not hang the dialog
    }
    return items;
}

HWND CreateFromTemplate(HWND hwndParent, HWND hwndOwner, const res::DialogTemplate& tmpl, Units units, PFNWP pfnDlgProc,
                        PVOID pCreateParams, bool fShow) {
    const res::DialogItemTemplate& fr = tmpl.frame;
    // Dialog units are those of the system font whatever font the dialog
    // shows its texts in, so that a template laid out with room for its
    // texts keeps that room.
    UnitScale scale = units == Units::kDialog ? ScaleForFont(nullptr) : UnitScale{4, 8};
    Placement pf = Place(fr, units, scale);
    // A template's height in dialog units is the room its items are laid out
    // in; a title bar comes on top of it, so that no item ends up under the
    // title bar whatever the font's height.
    if (units == Units::kDialog && (tmpl.flCreateFlags & FCF_TITLEBAR))
        pf.cy += WinQuerySysValue(HWND_DESKTOP, SV_CYTITLEBAR);

    FRAMECDATA fcd;
    std::memset(&fcd, 0, sizeof fcd);
    fcd.cb = sizeof fcd;
    fcd.flCreateFlags = tmpl.flCreateFlags;
    std::vector<uint8_t> ppFrame = BuildPresParams(fr.presParams);
    ULONG flStyle = fr.style & ~WS_VISIBLE;
    HWND hwndDlg = WinCreateWindow(hwndParent, WC_FRAME, fr.text.c_str(), flStyle, pf.x, pf.y, pf.cx, pf.cy, hwndOwner,
                                   HWND_TOP, fr.id, &fcd, ppFrame.empty() ? nullptr : ppFrame.data());
    if (hwndDlg == NULLHANDLE) return NULLHANDLE;

    // The title bar the frame made for itself shows the dialog's title.
    if (!fr.text.empty()) WinSetWindowText(hwndDlg, fr.text.c_str());

    DialogInfo& info = Table()[hwndDlg];
    info = DialogInfo{};
    info.pfnDlgProc = pfnDlgProc;

    std::vector<HWND> made = CreateItems(hwndDlg, hwndDlg, fr.children, units, scale);
    if (DialogInfo* pi = Find(hwndDlg)) {
        pi->items = std::move(made);
        for (HWND h : pi->items) {
            if ((DialogCode(h) & (DLGC_PUSHBUTTON | DLGC_DEFAULT)) == (DLGC_PUSHBUTTON | DLGC_DEFAULT)) {
                pi->hwndDefault = h;
                break;
            }
        }
    }

    // From here on the dialog procedure sees the dialog's messages; what it
    // does not handle goes through WinDefDlgProc to the frame's procedure.
    PFNWP pfnFrame = WinSubclassWindow(hwndDlg, DialogWindowProc);
    DialogInfo* pinfo = Find(hwndDlg);
    if (!pinfo) return NULLHANDLE;
    pinfo->pfnFrame = pfnFrame;

    HWND hwndFirst = FirstTabItem(hwndDlg);
    BOOL fFocusSet = LONGFROMMR(WinSendMsg(hwndDlg, WM_INITDLG, MPFROMHWND(hwndFirst), MPFROMP(pCreateParams)));
    if (!WinIsWindow(0, hwndDlg)) return NULLHANDLE;  // the procedure destroyed its own dialog

    // Which window gets the focus once the dialog shows: the procedure's
    // choice when WM_INITDLG answered TRUE, else the first tab stop.
    HWND hwndFocus = NULLHANDLE;
    if (fFocusSet) {
        HWND f = WinQueryFocus(HWND_DESKTOP);
        if (f == hwndDlg || WinIsChild(f, hwndDlg)) hwndFocus = f;
    } else {
        hwndFocus = FirstTabItem(hwndDlg);  // WM_INITDLG may have disabled or hidden items
    }

    DialogInfo* after = Find(hwndDlg);
    bool fDismissedInInit = after && after->fDismissed;
    if ((fShow || (fr.style & WS_VISIBLE)) && !fDismissedInInit) {
        WinSetWindowPos(hwndDlg, HWND_TOP, 0, 0, 0, 0, SWP_SHOW | SWP_ZORDER | SWP_ACTIVATE);
    }
    if (!fDismissedInInit) {
        if (hwndFocus != NULLHANDLE) {
            WinSetFocus(HWND_DESKTOP, hwndFocus);
        } else if (WinIsWindowVisible(hwndDlg)) {
            HWND f = WinQueryFocus(HWND_DESKTOP);
            if (f != hwndDlg && !WinIsChild(f, hwndDlg)) WinSetFocus(HWND_DESKTOP, hwndDlg);
        }
        FollowFocusWithDefault(hwndDlg);
    }
    return hwndDlg;
}

ULONG RunModal(HWND hwndDlg) {
    DialogInfo* info = Find(hwndDlg);
    if (!info) return DID_ERROR;
    if (info->run) return DID_ERROR;  // a second loop for the same dialog
    if (info->fDismissed) return info->result;

    HWND hwndOwnerTop = TopLevelOf(WinQueryWindow(hwndDlg, QW_OWNER));
    bool fOwnerDisabled = false;
    if (hwndOwnerTop != NULLHANDLE && hwndOwnerTop != hwndDlg && WinIsWindowEnabled(hwndOwnerTop)) {
        WinEnableWindow(hwndOwnerTop, FALSE);
        fOwnerDisabled = true;
    }
    if (!WinIsWindowVisible(hwndDlg)) {
        HWND f = WinQueryFocus(HWND_DESKTOP);
        bool fFocusInside = f == hwndDlg || WinIsChild(f, hwndDlg);
        WinSetWindowPos(hwndDlg, HWND_TOP, 0, 0, 0, 0, SWP_SHOW | SWP_ZORDER | SWP_ACTIVATE);
        if (!fFocusInside) {
            HWND first = FirstTabItem(hwndDlg);
            WinSetFocus(HWND_DESKTOP, first ? first : hwndDlg);
        }
    }

    ModalRun run;
    info->run = &run;
    core::PushModal(hwndDlg);
    core::RunModalLoop(hwndDlg, &run.fDone);
    core::PopModal(hwndDlg);

    ULONG result = DID_ERROR;
    info = Find(hwndDlg);
    if (info) info->run = nullptr;
    if (run.fDismissed)
        result = run.result;
    else if (info)
        result = DID_CANCEL;  // ended by WM_QUIT: neither confirmed nor broken
    if (fOwnerDisabled && WinIsWindow(0, hwndOwnerTop)) WinEnableWindow(hwndOwnerTop, TRUE);
    return result;
}

ULONG DialogBox(HWND hwndParent, HWND hwndOwner, const res::DialogTemplate& tmpl, Units units, PFNWP pfnDlgProc,
                PVOID pCreateParams, HWND* phwndDlg) {
    if (phwndDlg) *phwndDlg = NULLHANDLE;
    if (hwndParent == NULLHANDLE) hwndParent = HWND_DESKTOP;
    // Without a message queue there is no loop to run the dialog in.
    if (WinQueryWindowULong(HWND_DESKTOP, QWL_HMQ) == 0) return DID_ERROR;
    // A program that is being ended from outside has no one to answer.
    if (core::ForcedEnd() != FORCEDEND_NONE) return DID_ERROR;
    if (hwndParent != HWND_DESKTOP && !WinIsWindow(0, hwndParent)) return DID_ERROR;
    if (hwndOwner != NULLHANDLE && hwndOwner != HWND_DESKTOP && !WinIsWindow(0, hwndOwner)) return DID_ERROR;
    // The owner is disabled before WM_INITDLG, so that a procedure which
    // activates itself there already finds its owner inactive.
    HWND hwndOwnerTop = TopLevelOf(hwndOwner);
    bool fOwnerDisabled = false;
    if (hwndOwnerTop != NULLHANDLE && WinIsWindowEnabled(hwndOwnerTop)) {
        WinEnableWindow(hwndOwnerTop, FALSE);
        fOwnerDisabled = true;
    }
    ULONG result = DID_ERROR;
    HWND hwndDlg = CreateFromTemplate(hwndParent, hwndOwner, tmpl, units, pfnDlgProc, pCreateParams, true);
    if (phwndDlg) *phwndDlg = hwndDlg;
    if (hwndDlg != NULLHANDLE) result = RunModal(hwndDlg);
    if (fOwnerDisabled && WinIsWindow(0, hwndOwnerTop)) WinEnableWindow(hwndOwnerTop, TRUE);
    if (hwndDlg != NULLHANDLE && WinIsWindow(0, hwndDlg)) WinDestroyWindow(hwndDlg);
    // The owner is active again, as before the dialog; a hidden owner (a
    // program that shows nothing but its dialogs) stays as it was.
    if (hwndOwnerTop != NULLHANDLE && WinIsWindow(0, hwndOwnerTop) && WinIsWindowVisible(hwndOwnerTop))
        WinSetActiveWindow(HWND_DESKTOP, hwndOwnerTop);
    return result;
}

}  // namespace pm::dlg

using namespace pm;

// ---- Loading and running dialogs ----------------------------------------

PMAPI HWND WinLoadDlg(HWND hwndParent, HWND hwndOwner, PFNWP pfnDlgProc, HMODULE hmod, ULONG idDlg,
                      PVOID pCreateParams) {
    res::DialogTemplate tmpl;
    if (!res::LoadDialogTemplate(hmod, idDlg, &tmpl)) return NULLHANDLE;
    if (hwndParent == NULLHANDLE) hwndParent = HWND_DESKTOP;
    return dlg::CreateFromTemplate(hwndParent, hwndOwner, tmpl, dlg::Units::kDialog, pfnDlgProc, pCreateParams, false);
}

PMAPI ULONG WinProcessDlg(HWND hwndDlg) {
    if (!dlg::Find(hwndDlg)) return DID_ERROR;
    return dlg::RunModal(hwndDlg);
}

PMAPI ULONG WinDlgBox(HWND hwndParent, HWND hwndOwner, PFNWP pfnDlgProc, HMODULE hmod, ULONG idDlg,
                      PVOID pCreateParams) {
    res::DialogTemplate tmpl;
    if (!res::LoadDialogTemplate(hmod, idDlg, &tmpl)) return DID_ERROR;
    return dlg::DialogBox(hwndParent, hwndOwner, tmpl, dlg::Units::kDialog, pfnDlgProc, pCreateParams);
}

PMAPI BOOL WinDismissDlg(HWND hwndDlg, ULONG usResult) {
    if (hwndDlg == NULLHANDLE || !WinIsWindow(0, hwndDlg)) return FALSE;
    dlg::DialogInfo* info = dlg::Find(hwndDlg);
    HWND f = WinQueryFocus(HWND_DESKTOP);
    bool fFocusInside = f == hwndDlg || WinIsChild(f, hwndDlg);
    if (info) {
        info->result = usResult;
        info->fDismissed = true;
        if (info->run) {
            info->run->result = usResult;
            info->run->fDismissed = true;
            info->run->fDone = true;
        }
    }
    WinShowWindow(hwndDlg, FALSE);
    // A hidden dialog hands the activation back to its owner, so that the
    // keyboard goes on working where the user came from.
    if (fFocusInside && !(info && info->run)) {
        HWND owner = dlg::TopLevelOf(WinQueryWindow(hwndDlg, QW_OWNER));
        if (owner != NULLHANDLE && owner != hwndDlg && WinIsWindowEnabled(owner))
            WinSetActiveWindow(HWND_DESKTOP, owner);
    }
    return TRUE;
}

// ---- Items ---------------------------------------------------------------

PMAPI ULONG WinQueryDlgItemText(HWND hwndDlg, ULONG idItem, LONG cchBufferMax, PSZ pchBuffer) {
    if (pchBuffer && cchBufferMax > 0) pchBuffer[0] = '\0';
    HWND hwnd = WinWindowFromID(hwndDlg, idItem);
    if (hwnd == NULLHANDLE || !pchBuffer || cchBufferMax <= 0) return 0;
    LONG n = WinQueryWindowText(hwnd, cchBufferMax, pchBuffer);
    return n < 0 ? 0 : ULONG(n);
}

PMAPI BOOL WinSetDlgItemText(HWND hwndDlg, ULONG idItem, PCSZ pszText) {
    HWND hwnd = WinWindowFromID(hwndDlg, idItem);
    if (hwnd == NULLHANDLE) return FALSE;
    return WinSetWindowText(hwnd, pszText ? pszText : "");
}

PMAPI BOOL WinQueryDlgItemShort(HWND hwndDlg, ULONG idItem, PSHORT pResult, BOOL fSigned) {
    if (!pResult) return FALSE;
    HWND hwnd = WinWindowFromID(hwndDlg, idItem);
    if (hwnd == NULLHANDLE) return FALSE;
    char sz[64];
    LONG n = WinQueryWindowText(hwnd, sizeof sz, sz);
    if (n <= 0) return FALSE;
    const char* p = sz;
    while (*p == ' ') p++;
    bool neg = false;
    if (*p == '-' || *p == '+') {
        if (*p == '-' && !fSigned) return FALSE;
        neg = *p == '-';
        p++;
    }
    if (*p < '0' || *p > '9') return FALSE;
    long v = 0;
    while (*p >= '0' && *p <= '9') {
        v = v * 10 + (*p - '0');
        if (v > 65535) return FALSE;
        p++;
    }
    while (*p == ' ') p++;
    if (*p != '\0') return FALSE;
    if (neg) v = -v;
    if (fSigned ? (v < -32768 || v > 32767) : (v > 65535)) return FALSE;
    *pResult = SHORT(uint16_t(v));
    return TRUE;
}

PMAPI BOOL WinSetDlgItemShort(HWND hwndDlg, ULONG idItem, USHORT usValue, BOOL fSigned) {
    char sz[16];
    if (fSigned)
        std::snprintf(sz, sizeof sz, "%d", int(SHORT(usValue)));
    else
        std::snprintf(sz, sizeof sz, "%u", unsigned(usValue));
    return WinSetDlgItemText(hwndDlg, idItem, sz);
}

PMAPI MRESULT WinSendDlgItemMsg(HWND hwndDlg, ULONG idItem, ULONG msg, MPARAM mp1, MPARAM mp2) {
    HWND hwnd = WinWindowFromID(hwndDlg, idItem);
    if (hwnd == NULLHANDLE) return (MRESULT)0;
    return WinSendMsg(hwnd, msg, mp1, mp2);
}
