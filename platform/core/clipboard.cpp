// The PM clipboard. Text goes through the backend (UTF-8 on the host side)
// so that the native backend shares it with other programs; CF_TEXT is the
// code page 850 view of it with CR LF line ends, CF_UTF8TEXT the UTF-8 view.
// Other formats stay inside this process. Data handed with CFI_POINTER is
// copied; what the query calls return stays valid until the clipboard is
// emptied, set again or closed.
//
// Asking whether text is there (WinQueryClipbrdFmtInfo, WinEnumClipbrdFmts)
// never fetches it: a menu that enables "Einfügen" must cost the same with
// a hundred megabytes held by another program as with nothing. The text is
// fetched when WinQueryClipbrdData asks for it, held once while the
// clipboard is open, and let go when it closes if the host keeps it anyway.
// A text set here is shared with the host's clipboard, not copied to it:
// a copied text is held once, in its UTF-8 form. A text set as CF_TEXT
// gets its CF_TEXT view back from it byte for byte (each code page 850
// byte has a character of its own), made only when asked for.
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "backend.h"
#include "codepage.h"
#include "core.h"
#include "pm/pmwin.h"

namespace {

struct Clipboard {
    int cOpen = 0;
    bool fText = false;  // a text is held in utf8
    bool fOwn = false;  // it was set here (and handed to the host)
    bool fCp850 = false;  // cp850 holds its CF_TEXT view
    bool fSetAsCfText = false;  // set here as CF_TEXT: its view is those bytes again
    bool fEmptied = false;  // emptied while open: the host is told at closing
    bool fAsked = false;  // the host was asked for its text since the clipboard was opened
    pm::SharedText utf8;  // CF_UTF8TEXT (shared with the host), null without text
    std::string cp850;  // CF_TEXT, made when first asked for
    std::map<ULONG, uintptr_t> other;  // formats that are not text
    std::map<ULONG, ULONG> otherInfo;
};

int g_cReads = 0;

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

void Release(std::string* s) { std::string().swap(*s); }

// Takes the host's text, which another program may have put there. A text
// set here and still on the host keeps its CF_TEXT view as it was set.
void SyncFromHost() {
    Clipboard& c = Clip();
    pm::BackendFuncs* b = pm::Backend();
    // This program's own text, still on the host's clipboard, is the one
    // held here: fetching it would copy and compare it whole.
    if (c.fText && c.fOwn && c.utf8 && b->ownClipboardText() == c.utf8.get()) return;
    std::string s;
    ++g_cReads;
    if (!b->getClipboard(&s)) {
        if (!c.fOwn) c.fText = false;
        return;
    }
    if (c.fText && c.fOwn && c.utf8 && s == *c.utf8) return;
    c.utf8 = std::make_shared<const std::string>(std::move(s));
    Release(&c.cp850);
    c.fCp850 = false;
    c.fSetAsCfText = false;
    c.fOwn = false;
    c.fText = true;
}

// Whether the host holds a text (or this program's own text is still
// here), without fetching it.
bool HostHasText() {
    Clipboard& c = Clip();
    pm::BackendFuncs* b = pm::Backend();
    return b->hasClipboardText() || (c.fText && c.fOwn);
}

const std::string& CfText() {
    Clipboard& c = Clip();
    if (!c.fCp850) {
        if (!c.utf8)
            c.cp850.clear();
        else if (c.fSetAsCfText)
            pm::cp850::FromUtf8(*c.utf8, &c.cp850);
        else
            c.cp850 = ToCfText(*c.utf8);
        c.fCp850 = true;
    }
    return c.cp850;
}

void PushToHost() {
    Clipboard& c = Clip();
    pm::BackendFuncs* b = pm::Backend();
    c.fOwn = true;
    b->setClipboard(c.utf8);
}

bool IsText(ULONG fmt) { return fmt == CF_TEXT || fmt == CF_UTF8TEXT || fmt == CF_DSPTEXT; }

// The window whose selection is the host's selection of the moment, and
// how it gives its text. `told` is what the host was last told: the host
// hears of a new owner (or of none) only once the program is about to wait
// for input, so a selection growing with every mouse move costs the host
// nothing until it stands.
struct PrimaryOwner {
    HWND hwnd = 0;
    std::function<std::string()> text;
    bool pending = false;  // the host has not been told of the change yet
};

PrimaryOwner& Owner() {
    static PrimaryOwner o;
    return o;
}

int g_cPrimaryTexts = 0;

// What the host calls when the selection is read: the owner's text as it
// is now, made only at that moment.
bool OwnersText(std::string* utf8) {
    PrimaryOwner& o = Owner();
    if (!o.hwnd || !o.text || !WinIsWindow(0, o.hwnd)) return false;
    ++g_cPrimaryTexts;
    std::string s = o.text();
    if (s.empty()) return false;
    *utf8 = std::move(s);
    return true;
}

}  // namespace

namespace pm::core {

int ClipboardReads() { return g_cReads; }

int PrimaryTexts() { return g_cPrimaryTexts; }

bool SetClipboardText(std::string utf8, bool fFromCfText) {
    Clipboard& c = Clip();
    if (!WinOpenClipbrd(0)) return false;
    WinEmptyClipbrd(0);
    if (size_t end = utf8.find('\0'); end != std::string::npos) utf8.resize(end);
    c.utf8 = std::make_shared<const std::string>(std::move(utf8));
    c.fSetAsCfText = fFromCfText;
    c.fText = true;
    c.fEmptied = false;
    PushToHost();
    WinCloseClipbrd(0);
    return true;
}

void OwnPrimary(HWND hwnd, std::function<std::string()> text) {
    PrimaryOwner& o = Owner();
    o.hwnd = hwnd;
    o.text = std::move(text);
    o.pending = true;
}

void DisownPrimary(HWND hwnd) {
    PrimaryOwner& o = Owner();
    if (!hwnd || o.hwnd != hwnd) return;
    o.hwnd = 0;
    o.text = nullptr;
    o.pending = true;
}

void FlushPrimary() {
    PrimaryOwner& o = Owner();
    if (!o.pending) return;
    o.pending = false;
    pm::BackendFuncs* b = pm::Backend();
    if (o.hwnd && WinIsWindow(0, o.hwnd)) {
        b->ownPrimary(OwnersText);
    } else {
        o.hwnd = 0;
        o.text = nullptr;
        b->ownPrimary(nullptr);
    }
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
    Clipboard& c = Clip();
    if (c.cOpen++ == 0) c.fAsked = false;
    return TRUE;
}

BOOL WinCloseClipbrd(HAB) {
    Clipboard& c = Clip();
    if (c.cOpen == 0) return FALSE;
    if (c.cOpen == 1 && c.fEmptied) {
        // Emptied and no text set since: the host's text goes as well.
        c.fEmptied = false;
        PushToHost();
    }
    // A text fetched from another program stays with the host: holding a
    // second copy of it here between pastes would only cost memory.
    if (--c.cOpen == 0 && c.fText && !c.fOwn) {
        c.fText = false;
        c.fCp850 = false;
        c.utf8.reset();
        Release(&c.cp850);
    }
    return TRUE;
}

BOOL WinEmptyClipbrd(HAB) {
    Clipboard& c = Clip();
    if (c.cOpen == 0) return FALSE;
    c.fText = false;
    c.fOwn = false;
    c.fCp850 = false;
    c.fSetAsCfText = false;
    c.fEmptied = true;
    c.utf8.reset();
    Release(&c.cp850);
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
            c.utf8 = std::make_shared<const std::string>(psz);
            c.fSetAsCfText = false;
        } else {
            c.utf8 = std::make_shared<const std::string>(pm::cp850::ToUtf8(psz));
            c.fSetAsCfText = true;
        }
        Release(&c.cp850);
        c.fCp850 = false;
        c.fText = true;
        c.fEmptied = false;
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
        // Once an opening: the forms of text are views of the one text, and
        // an owner that does not answer costs its time only once.
        if (!c.fAsked) SyncFromHost();
        c.fAsked = true;
        if (!c.fText || !c.utf8) return 0;
        return reinterpret_cast<uintptr_t>(fmt == CF_UTF8TEXT ? c.utf8->c_str() : CfText().c_str());
    }
    auto it = c.other.find(fmt);
    return it == c.other.end() ? 0 : it->second;
}

BOOL WinQueryClipbrdFmtInfo(HAB, ULONG fmt, PULONG prgfFmtInfo) {
    Clipboard& c = Clip();
    if (IsText(fmt)) {
        if (!HostHasText()) return FALSE;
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
    std::map<ULONG, bool> held;
    if (HostHasText()) {
        held[CF_TEXT] = true;
        held[CF_UTF8TEXT] = true;
    }
    for (auto& kv : c.other) held[kv.first] = true;
    auto it = held.upper_bound(fmt);
    return it == held.end() ? 0 : it->first;
}

}  // extern "C"
