// The PM clipboard. Text goes through the backend (UTF-8 on the host side)
// so that the native backend shares it with other programs; CF_TEXT is the
// code page 850 view of it with CR LF line ends, CF_UTF8TEXT the UTF-8 view.
// Other formats stay inside this process. Data handed with CFI_POINTER is
// copied; what the query calls return stays valid until the clipboard is
// emptied, set again or closed.
#include <cstring>
#include <map>
#include <string>

#include "backend.h"
#include "codepage.h"
#include "core.h"
#include "pm/pmwin.h"

namespace {

struct Clipboard {
    int cOpen = 0;
    bool fText = false;      // a text is held (both views below are valid)
    std::string utf8;        // CF_UTF8TEXT
    std::string cp850;       // CF_TEXT
    std::string lastHost;    // the host text as last seen or set, to spot changes
    std::map<ULONG, uintptr_t> other;  // formats that are not text
    std::map<ULONG, ULONG> otherInfo;
};

Clipboard& Clip() {
    static Clipboard c;
    return c;
}

// Code page 850 text for CF_TEXT: characters without a byte become '?',
// lone LF and lone CR become CR LF.
std::string ToCfText(const std::string& utf8) {
    std::string cp;
    pm::cp850::FromUtf8(utf8, &cp);
    std::string out;
    out.reserve(cp.size() + cp.size() / 32);
    for (size_t i = 0; i < cp.size(); ++i) {
        char c = cp[i];
        if (c == '\r') {
            out += "\r\n";
            if (i + 1 < cp.size() && cp[i + 1] == '\n') ++i;
        } else if (c == '\n') {
            out += "\r\n";
        } else {
            out += c;
        }
    }
    return out;
}

// Takes a text another program put on the host's clipboard.
void SyncFromHost() {
    Clipboard& c = Clip();
    pm::BackendFuncs* b = pm::Backend();
    std::string s;
    if (!b->getClipboard(&s)) return;
    if (s == c.lastHost) return;  // nothing new since we last looked or set it
    c.lastHost = s;
    c.utf8 = s;
    c.cp850 = ToCfText(s);
    c.fText = true;
}

void PushToHost() {
    Clipboard& c = Clip();
    pm::BackendFuncs* b = pm::Backend();
    c.lastHost = c.utf8;
    b->setClipboard(c.utf8);
}

bool IsText(ULONG fmt) { return fmt == CF_TEXT || fmt == CF_UTF8TEXT || fmt == CF_DSPTEXT; }

// A selection waiting to be handed to the host (OwnPrimary).
struct PendingPrimary {
    HWND hwnd = 0;
    std::function<std::string()> text;
};

PendingPrimary& Pending() {
    static PendingPrimary p;
    return p;
}

}  // namespace

namespace pm::core {

void OwnPrimary(HWND hwnd, std::function<std::string()> text) {
    Pending() = PendingPrimary{hwnd, std::move(text)};
}

void FlushPrimary() {
    PendingPrimary& p = Pending();
    if (!p.hwnd) return;
    PendingPrimary taken = std::move(p);
    p = PendingPrimary{};
    pm::BackendFuncs* b = pm::Backend();
    if (!WinIsWindow(0, taken.hwnd) || !taken.text) return;
    std::string s = taken.text();
    if (!s.empty()) b->setPrimary(s);
}

bool QueryPrimary(std::string* utf8) {
    FlushPrimary();
    pm::BackendFuncs* b = pm::Backend();
    std::string s;
    if (!b->getPrimary(&s) || s.empty()) return false;
    *utf8 = std::move(s);
    return true;
}

}  // namespace pm::core

extern "C" {

BOOL WinOpenClipbrd(HAB) {
    ++Clip().cOpen;
    return TRUE;
}

BOOL WinCloseClipbrd(HAB) {
    Clipboard& c = Clip();
    if (c.cOpen == 0) return FALSE;
    --c.cOpen;
    return TRUE;
}

BOOL WinEmptyClipbrd(HAB) {
    Clipboard& c = Clip();
    if (c.cOpen == 0) return FALSE;
    c.fText = false;
    c.utf8.clear();
    c.cp850.clear();
    c.other.clear();
    c.otherInfo.clear();
    return TRUE;
}

BOOL WinSetClipbrdData(HAB, uintptr_t ulData, ULONG fmt, ULONG rgfFmtInfo) {
    Clipboard& c = Clip();
    if (c.cOpen == 0 || fmt == 0) return FALSE;
    if (IsText(fmt)) {
        if (!ulData) return FALSE;
        const char* psz = reinterpret_cast<const char*>(ulData);
        if (fmt == CF_UTF8TEXT) {
            c.utf8 = psz;
            c.cp850 = ToCfText(c.utf8);
        } else {
            c.cp850 = psz;
            c.utf8 = pm::cp850::ToUtf8(c.cp850);
        }
        c.fText = true;
        PushToHost();
        return TRUE;
    }
    c.other[fmt] = ulData;
    c.otherInfo[fmt] = rgfFmtInfo;
    return TRUE;
}

uintptr_t WinQueryClipbrdData(HAB, ULONG fmt) {
    Clipboard& c = Clip();
    if (c.cOpen == 0) return 0;
    if (IsText(fmt)) {
        SyncFromHost();
        if (!c.fText) return 0;
        return reinterpret_cast<uintptr_t>(fmt == CF_UTF8TEXT ? c.utf8.c_str() : c.cp850.c_str());
    }
    auto it = c.other.find(fmt);
    return it == c.other.end() ? 0 : it->second;
}

BOOL WinQueryClipbrdFmtInfo(HAB, ULONG fmt, PULONG prgfFmtInfo) {
    Clipboard& c = Clip();
    if (IsText(fmt)) {
        SyncFromHost();
        if (!c.fText) return FALSE;
        if (prgfFmtInfo) *prgfFmtInfo = CFI_POINTER;
        return TRUE;
    }
    auto it = c.otherInfo.find(fmt);
    if (it == c.otherInfo.end()) return FALSE;
    if (prgfFmtInfo) *prgfFmtInfo = it->second;
    return TRUE;
}

// The next format held after `fmt` (0: the first), 0 after the last.
ULONG WinEnumClipbrdFmts(HAB, ULONG fmt) {
    Clipboard& c = Clip();
    SyncFromHost();
    std::map<ULONG, bool> held;
    if (c.fText) {
        held[CF_TEXT] = true;
        held[CF_UTF8TEXT] = true;
    }
    for (auto& kv : c.other) held[kv.first] = true;
    auto it = held.upper_bound(fmt);
    return it == held.end() ? 0 : it->first;
}

}  // extern "C"
