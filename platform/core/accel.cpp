// Accelerator tables: creation from records or resources, copies, the
// table of a frame (or of the queue), and the translation of a WM_CHAR into
// the command its table names. The frame's WM_TRANSLATEACCEL answers with
// WinTranslateAccel on its own table before the focus window sees the key.
#include <cstring>
#include <unordered_map>
#include <vector>

#include "pm/pmwin.h"
#include "resources.h"
#include "core.h"

namespace {

struct AccelTable {
    USHORT codepage = 850;
    std::vector<ACCEL> entries;
};

// Handles are 0x0A00nnnn: a tag in the high word keeps them apart from
// window handles in a debugger, and the low word is never 0.
constexpr ULONG kTag = 0x0A000000UL;

struct Tables {
    std::unordered_map<ULONG, AccelTable> byHandle;
    std::unordered_map<HWND, HACCEL> byFrame;  // 0 = the queue's table
    ULONG next = 1;
};

Tables& T() {
    static Tables t;
    return t;
}
const pm::core::LiveCount kAccels("accel-tables", [] { return T().byHandle.size(); });
const pm::core::LiveCount kAccelFrames("accel-frames", [] { return T().byFrame.size(); });

AccelTable* Lookup(HACCEL h) {
    auto it = T().byHandle.find(h);
    return it == T().byHandle.end() ? nullptr : &it->second;
}

HACCEL Store(AccelTable&& tab) {
    Tables& t = T();
    ULONG low = t.next;
    // Skip low words that are still in use once the counter wraps.
    for (ULONG tries = 0; tries < 0xffff; tries++) {
        if (low == 0 || low > 0xffff) low = 1;
        if (!t.byHandle.count(kTag | low)) break;
        low++;
    }
    t.next = low + 1;
    HACCEL h = kTag | low;
    t.byHandle[h] = std::move(tab);
    return h;
}

// Does one entry match the key of a WM_CHAR? Alt and Ctrl must match the
// entry exactly. For virtual keys Shift must match too; for characters the
// case of the character already says whether Shift was down, which is why
// tables list Alt+s and Alt+S as two entries.
bool Matches(const ACCEL& a, USHORT fs, USHORT usch, USHORT usvk, UCHAR scan) {
    bool fAlt = (fs & KC_ALT) != 0, fCtrl = (fs & KC_CTRL) != 0, fShift = (fs & KC_SHIFT) != 0;
    if (fAlt != ((a.fs & AF_ALT) != 0)) return false;
    if (fCtrl != ((a.fs & AF_CONTROL) != 0)) return false;
    if (a.fs & AF_LONEKEY) {
        // A lone key arrives with its release.
        return (fs & KC_LONEKEY) && (fs & KC_VIRTUALKEY) && usvk == a.key;
    }
    if (fs & KC_KEYUP) return false;
    if (a.fs & AF_VIRTUALKEY) {
        if (fShift != ((a.fs & AF_SHIFT) != 0)) return false;
        return (fs & KC_VIRTUALKEY) && usvk == a.key;
    }
    if (a.fs & AF_SCANCODE) {
        if (fShift != ((a.fs & AF_SHIFT) != 0)) return false;
        return (fs & KC_SCANCODE) && scan == a.key;
    }
    if (a.fs & AF_CHAR) return usch != 0 && usch == a.key;
    return false;
}

}  // namespace

extern "C" {

HACCEL WinCreateAccelTable(HAB, PACCELTABLE pAccelTable) {
    if (!pAccelTable) return NULLHANDLE;
    AccelTable tab;
    tab.codepage = pAccelTable->codepage ? pAccelTable->codepage : 850;
    tab.entries.assign(pAccelTable->aaccel, pAccelTable->aaccel + pAccelTable->cAccel);
    return Store(std::move(tab));
}

HACCEL WinLoadAccelTable(HAB, HMODULE hmod, ULONG idAccelTable) {
    std::vector<pm::res::AccelEntry> raw;
    if (!pm::res::LoadAccelTable(hmod, idAccelTable, &raw)) return NULLHANDLE;
    AccelTable tab;
    for (const auto& e : raw) tab.entries.push_back(ACCEL{e.fs, e.key, e.cmd});
    return Store(std::move(tab));
}

BOOL WinDestroyAccelTable(HACCEL haccel) {
    Tables& t = T();
    if (!t.byHandle.erase(haccel)) return FALSE;
    for (auto it = t.byFrame.begin(); it != t.byFrame.end();) {
        if (it->second == haccel)
            it = t.byFrame.erase(it);
        else
            ++it;
    }
    return TRUE;
}

// Copies the table into pAccelTable when it is given and cbCopyMax bytes
// hold the whole table; returns the bytes the whole table needs (or, with
// a buffer, the bytes copied), 0 for a bad handle or a buffer too small.
ULONG WinCopyAccelTable(HACCEL haccel, PACCELTABLE pAccelTable, ULONG cbCopyMax) {
    AccelTable* tab = Lookup(haccel);
    if (!tab) return 0;
    size_t n = tab->entries.size();
    ULONG cbNeed = ULONG(offsetof(ACCELTABLE, aaccel) + (n ? n : 1) * sizeof(ACCEL));
    if (!pAccelTable) return cbNeed;
    if (cbCopyMax < cbNeed) return 0;
    pAccelTable->cAccel = USHORT(n);
    pAccelTable->codepage = tab->codepage;
    if (n) std::memcpy(pAccelTable->aaccel, tab->entries.data(), n * sizeof(ACCEL));
    return cbNeed;
}

BOOL WinSetAccelTable(HAB, HACCEL haccel, HWND hwndFrame) {
    Tables& t = T();
    if (haccel == NULLHANDLE) {
        t.byFrame.erase(hwndFrame);
        return TRUE;
    }
    if (!Lookup(haccel)) return FALSE;
    if (hwndFrame != NULLHANDLE && !WinIsWindow(0, hwndFrame)) return FALSE;
    t.byFrame[hwndFrame] = haccel;
    return TRUE;
}

HACCEL WinQueryAccelTable(HAB, HWND hwndFrame) {
    auto& m = T().byFrame;
    auto it = m.find(hwndFrame);
    return it == m.end() ? NULLHANDLE : it->second;
}

// Turns a key press in *pqmsg into the command of the first matching
// entry of haccel (of hwnd's table when haccel is 0): the record becomes a
// WM_COMMAND (WM_SYSCOMMAND, WM_HELP for entries so marked) for hwnd with
// mp1 = command and mp2 = MPFROM2SHORT(CMDSRC_ACCELERATOR, FALSE).
// Returns TRUE when it did; FALSE leaves *pqmsg as it was.
BOOL WinTranslateAccel(HAB hab, HWND hwnd, HACCEL haccel, PQMSG pqmsg) {
    if (!pqmsg || pqmsg->msg != WM_CHAR) return FALSE;
    if (haccel == NULLHANDLE) haccel = WinQueryAccelTable(hab, hwnd);
    AccelTable* tab = Lookup(haccel);
    if (!tab) return FALSE;
    USHORT fs = SHORT1FROMMP(pqmsg->mp1);
    UCHAR scan = CHAR4FROMMP(pqmsg->mp1);
    USHORT usch = SHORT1FROMMP(pqmsg->mp2);
    USHORT usvk = SHORT2FROMMP(pqmsg->mp2);
    for (const ACCEL& a : tab->entries) {
        if (!Matches(a, fs, usch, usvk, scan)) continue;
        ULONG msg = WM_COMMAND;
        if (a.fs & AF_SYSCOMMAND)
            msg = WM_SYSCOMMAND;
        else if (a.fs & AF_HELP)
            msg = WM_HELP;
        pqmsg->hwnd = hwnd;
        pqmsg->msg = msg;
        pqmsg->mp1 = MPFROMSHORT(a.cmd);
        pqmsg->mp2 = MPFROM2SHORT(CMDSRC_ACCELERATOR, FALSE);
        return TRUE;
    }
    return FALSE;
}

}  // extern "C"
