// This program's selections as their owner: the selection of the moment
// (PRIMARY) and the clipboard (CLIPBOARD). Both are owned on the backend's
// own connection, with the drop target's hidden window, so that SDL never
// sees the requests (SDL copies the whole text into a property of the
// root window at once, which the server refuses for a text larger than
// one request, and cannot hand a large text out).
// - PRIMARY: the text is asked of the core only when another program asks
//   for it, and made for that reader.
// - CLIPBOARD: the copied text, held here once as it was at the moment of
//   copying; readers get pieces of that same string.
// A text larger than one piece goes out in pieces (the INCR protocol), one
// each time the reader has taken the last one.
#include <poll.h>

#include <chrono>
#include <cstring>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "backend/native/native.h"

#include <X11/Xatom.h>

namespace pm::native {

namespace {

// A reader that stops taking pieces is given up after this long, and its
// share of the text is let go.
constexpr auto kStallLimit = std::chrono::seconds(30);
constexpr int kStampMs = 2000;  // the server's answer to a property change
// A clipboard manager that asks for nothing this long at the end of the
// program is not waited for any longer.
constexpr auto kHandOverQuiet = std::chrono::seconds(2);

using Text = SharedText;

struct Atoms {
    Atom clipboard, targets, timestamp, multiple, utf8, text, plainUtf8, incr, stamp;
};

// One selection this program may own.
struct Owned {
    bool owned = false;
    Time since = 0;  // when it became ours (requests from before are refused)
    PrimaryText make;  // PRIMARY: makes the text when a reader asks
    Text held;  // CLIPBOARD: the copied text
};

// A text going out in pieces, taken from `source` (UTF-8) as they go.
struct Transfer {
    ::Window requestor = 0;
    Atom property = 0, type = 0;
    Text source;  // shared with the owner while it holds the same text
    size_t offset = 0;  // in source
    bool latin1 = false;  // pieces are converted to Latin-1 (STRING)
    bool lastSent = false;  // the empty piece that ends the transfer is out
    std::chrono::steady_clock::time_point active;
};

Owned g_primary, g_clipboard;
std::list<Transfer> g_transfers;
bool g_haveAtoms = false;
Atoms g_atoms;

const Atoms& A(Display* d) {
    if (!g_haveAtoms) {
        g_atoms.clipboard = XInternAtom(d, "CLIPBOARD", False);
        g_atoms.targets = XInternAtom(d, "TARGETS", False);
        g_atoms.timestamp = XInternAtom(d, "TIMESTAMP", False);
        g_atoms.multiple = XInternAtom(d, "MULTIPLE", False);
        g_atoms.utf8 = XInternAtom(d, "UTF8_STRING", False);
        g_atoms.text = XInternAtom(d, "TEXT", False);
        g_atoms.plainUtf8 = XInternAtom(d, "text/plain;charset=utf-8", False);
        g_atoms.incr = XInternAtom(d, "INCR", False);
        g_atoms.stamp = XInternAtom(d, "PM_SELECTION_STAMP", False);
        g_haveAtoms = true;
    }
    return g_atoms;
}

// The selection an event names, null when it is neither of ours.
Owned* Of(Display* d, Atom selection) {
    if (selection == XA_PRIMARY) return &g_primary;
    if (selection == A(d).clipboard) return &g_clipboard;
    return nullptr;
}

void Forget(Owned* s) {
    s->owned = false;
    s->make = nullptr;
    s->held.reset();
}

// Another program's window may be gone by the time we write to it: the
// server's error for that must not end this program. Errors are collected
// while a guard lives and the calls are synced before it ends.
int g_errors = 0;
int CountError(Display*, XErrorEvent*) {
    ++g_errors;
    return 0;
}

struct ErrorGuard {
    Display* d;
    XErrorHandler old;
    int before;
    bool synced = false;
    explicit ErrorGuard(Display* dpy) : d(dpy), old(XSetErrorHandler(CountError)), before(g_errors) {}
    ~ErrorGuard() {
        if (!synced) XSync(d, False);
        XSetErrorHandler(old);
    }
    // Whether a call since the guard began failed; no call may follow.
    bool Failed() {
        XSync(d, False);
        synced = true;
        return g_errors != before;
    }
};

// Bytes that go into one property change: a sixteenth of the largest
// request the server takes (its size counts four-byte units), as other
// owners keep to; pieces of that size pass quicker than larger ones.
size_t PieceSize(Display* d) {
    long units = XExtendedMaxRequestSize(d);
    if (units <= 0) units = XMaxRequestSize(d);
    units /= 4;
    return size_t(units > 1024 ? units : 1024);
}

Bool IsStamp(Display*, XEvent* ev, XPointer) {
    return ev->type == PropertyNotify && ev->xproperty.window == OwnWindow() && ev->xproperty.atom == g_atoms.stamp;
}

// A server time for the request to own a selection: the time of a
// property change on our own window (asking with "now" would let a late
// request of ours override a newer owner).
bool ServerTime(Display* d, Time* t) {
    A(d);
    XChangeProperty(d, OwnWindow(), g_atoms.stamp, XA_STRING, 8, PropModeAppend, nullptr, 0);
    XFlush(d);
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStampMs);
    XEvent ev;
    for (;;) {
        if (!XDisplay()) return false;
        if (XCheckIfEvent(d, &ev, IsStamp, nullptr)) {
            *t = ev.xproperty.time;
            return true;
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd p{ConnectionNumber(d), POLLIN, 0};
        if (poll(&p, 1, int(left.count())) > 0) XEventsQueued(d, QueuedAfterReading);
    }
}

// Takes the selection for this program's window; false when the server
// gave it to someone else.
bool Take(Display* d, Atom selection, Owned* s) {
    Time t = 0;
    s->owned = false;
    if (!ServerTime(d, &t)) return false;
    XSetSelectionOwner(d, selection, OwnWindow(), t);
    if (XGetSelectionOwner(d, selection) != OwnWindow()) return false;
    s->owned = true;
    s->since = t;
    return true;
}

// The length of a UTF-8 character from its first byte (a stray byte
// counts one).
size_t CharLength(unsigned char c) { return c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1; }

// Latin-1 of the UTF-8 text from `from` on, at most `max` bytes of it,
// appended to out ('?' for characters Latin-1 lacks); returns where the
// next piece starts.
size_t Latin1Piece(const std::string& s, size_t from, size_t max, std::string* out) {
    size_t i = from;
    for (size_t n = 0; n < max && i < s.size(); ++n) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        size_t len = CharLength(c);
        if (c < 0x80) {
            out->push_back(char(c));
        } else if (len == 2 && i + 1 < s.size()) {
            unsigned cp = ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(s[i + 1]) & 0x3Fu);
            out->push_back(cp < 0x100 ? char(cp) : '?');
        } else {
            out->push_back('?');
        }
        i += len;
    }
    return i < s.size() ? i : s.size();
}

// How many bytes the Latin-1 form of a UTF-8 text has.
size_t Latin1Size(const std::string& s) {
    size_t n = 0;
    for (size_t i = 0; i < s.size(); i += CharLength(static_cast<unsigned char>(s[i]))) ++n;
    return n;
}

bool WatchedByOthers(::Window w, const Transfer* except) {
    for (const Transfer& t : g_transfers)
        if (&t != except && t.requestor == w) return true;
    return false;
}

void EndTransfer(Display* d, std::list<Transfer>::iterator it) {
    if (!WatchedByOthers(it->requestor, &*it)) {
        ErrorGuard guard(d);
        XSelectInput(d, it->requestor, NoEventMask);
    }
    g_transfers.erase(it);
}

void WriteProperty(Display* d, ::Window w, Atom property, Atom type, int format, const void* data, int count) {
    XChangeProperty(d, w, property, type, format, PropModeReplace, static_cast<const unsigned char*>(data), count);
}

// Hands the text over (as UTF-8, or as Latin-1): at once when it fits one
// request, else announces the size (INCR) and sends the pieces as the
// reader deletes the property. The pieces are taken from the shared text
// itself; only a Latin-1 piece is made apart.
bool Send(Display* d, ::Window requestor, Atom property, Atom type, Text text, bool latin1) {
    ErrorGuard guard(d);
    size_t size = latin1 ? Latin1Size(*text) : text->size();
    if (size <= PieceSize(d)) {
        if (latin1) {
            std::string piece;
            Latin1Piece(*text, 0, size, &piece);
            WriteProperty(d, requestor, property, type, 8, piece.data(), int(piece.size()));
        } else {
            WriteProperty(d, requestor, property, type, 8, text->data(), int(size));
        }
        return !guard.Failed();
    }
    // The reader's deletions must be seen from the first one on.
    XSelectInput(d, requestor, PropertyChangeMask | StructureNotifyMask);
    long announced = long(size);
    WriteProperty(d, requestor, property, A(d).incr, 32, &announced, 1);
    if (guard.Failed()) {
        ErrorGuard again(d);
        if (!WatchedByOthers(requestor, nullptr)) XSelectInput(d, requestor, NoEventMask);
        return false;
    }
    Transfer t;
    t.requestor = requestor;
    t.property = property;
    t.type = type;
    t.source = std::move(text);
    t.latin1 = latin1;
    t.active = std::chrono::steady_clock::now();
    g_transfers.push_back(std::move(t));
    return true;
}

// The text of an owned selection for a reader: the clipboard's held
// string, or the selection of the moment made now.
Text TextFor(Owned* s) {
    if (s->held) return s->held;
    std::string made;
    if (!s->make || !s->make(&made)) return nullptr;
    return std::make_shared<const std::string>(std::move(made));
}

// Whether a selection of ours has a text to give.
bool HasText(const Owned& s) { return s.make || (s.held && !s.held->empty()); }

// Answers one format of an owned selection into the reader's property;
// false when it is refused.
bool AnswerFormat(Display* d, Owned* s, ::Window requestor, Atom target, Atom property) {
    const Atoms& a = A(d);
    bool text = HasText(*s);
    if (target == a.targets) {
        Atom list[] = {a.targets, a.timestamp, a.multiple, a.utf8, XA_STRING, a.text, a.plainUtf8};
        ErrorGuard guard(d);
        WriteProperty(d, requestor, property, XA_ATOM, 32, list, text ? 7 : 3);
        return !guard.Failed();
    }
    if (target == a.timestamp) {
        long t = long(s->since);
        ErrorGuard guard(d);
        WriteProperty(d, requestor, property, XA_INTEGER, 32, &t, 1);
        return !guard.Failed();
    }
    if (text && (target == a.utf8 || target == a.text || target == a.plainUtf8 || target == XA_STRING)) {
        Text t = TextFor(s);
        if (!t || t->empty()) return false;
        Atom type = target == a.text ? a.utf8 : target;
        return Send(d, requestor, property, type, std::move(t), target == XA_STRING);
    }
    return false;
}

// Several formats in one request (a clipboard manager saving the text):
// the reader's property lists pairs of a format and the property for it;
// a format refused gets None in place of its property.
bool AnswerMultiple(Display* d, Owned* s, ::Window requestor, Atom property) {
    std::vector<long> pairs;
    {
        ErrorGuard guard(d);
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, rest = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(d, requestor, property, 0, 1024, False, AnyPropertyType, &type, &format, &count, &rest,
                               &data) == Success &&
            data && format == 32) {
            pairs.assign(reinterpret_cast<long*>(data), reinterpret_cast<long*>(data) + count - count % 2);
        }
        if (data) XFree(data);
        if (guard.Failed() || pairs.empty()) return false;
    }
    for (size_t i = 0; i < pairs.size(); i += 2) {
        Atom target = Atom(pairs[i]), into = Atom(pairs[i + 1]);
        if (target == A(d).multiple || into == 0 || !AnswerFormat(d, s, requestor, target, into)) pairs[i + 1] = 0;
    }
    ErrorGuard guard(d);
    WriteProperty(d, requestor, property, XInternAtom(d, "ATOM_PAIR", False), 32, pairs.data(), int(pairs.size()));
    return !guard.Failed();
}

void OnRequest(Display* d, const XSelectionRequestEvent& r) {
    XSelectionEvent reply;
    std::memset(&reply, 0, sizeof reply);
    reply.type = SelectionNotify;
    reply.display = d;
    reply.requestor = r.requestor;
    reply.selection = r.selection;
    reply.target = r.target;
    reply.time = r.time;
    // An old reader names no property: the target's name is used.
    Atom property = r.property ? r.property : r.target;
    bool ok = false;
    Owned* s = Of(d, r.selection);
    bool ours = s && s->owned && (r.time == CurrentTime || r.time >= s->since);
    if (ours) {
        if (r.target == A(d).multiple)
            ok = r.property && AnswerMultiple(d, s, r.requestor, r.property);
        else
            ok = AnswerFormat(d, s, r.requestor, r.target, property);
    }
    reply.property = ok ? property : 0;
    ErrorGuard guard(d);
    XSendEvent(d, r.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
}

// The reader took a piece (deleted the property): the next one, and at
// the end an empty one.
void OnPropertyDeleted(Display* d, const XPropertyEvent& e) {
    for (auto it = g_transfers.begin(); it != g_transfers.end(); ++it) {
        if (it->requestor != e.window || it->property != e.atom) continue;
        if (it->lastSent) {
            EndTransfer(d, it);
            return;
        }
        const std::string& src = *it->source;
        size_t piece = PieceSize(d), n;
        ErrorGuard guard(d);
        if (it->latin1) {
            std::string bytes;
            it->offset = Latin1Piece(src, it->offset, piece, &bytes);
            n = bytes.size();
            WriteProperty(d, it->requestor, it->property, it->type, 8, bytes.data(), int(n));
        } else {
            n = std::min(piece, src.size() - it->offset);
            WriteProperty(d, it->requestor, it->property, it->type, 8, src.data() + it->offset, int(n));
            it->offset += n;
        }
        bool failed = guard.Failed();
        it->active = std::chrono::steady_clock::now();
        if (n == 0) it->lastSent = true;
        if (failed || n == 0) {
            // Nothing more to hand over; the reader's last deletion is not
            // waited for.
            EndTransfer(d, it);
        }
        return;
    }
}

void ExpireStalled(Display* d) {
    auto now = std::chrono::steady_clock::now();
    for (auto it = g_transfers.begin(); it != g_transfers.end();) {
        auto next = std::next(it);
        if (now - it->active > kStallLimit) EndTransfer(d, it);
        it = next;
    }
}

// Whether the server still names us as the selection's owner; a loss not
// yet heard of (its notice still queued) is taken now.
bool StillOurs(Display* d, Atom selection, Owned* s) {
    if (!s->owned) return false;
    if (XGetSelectionOwner(d, selection) == OwnWindow()) return true;
    Forget(s);
    return false;
}

}  // namespace

void PrimaryOwn(PrimaryText text) {
    Display* d = OwnDisplay();
    if (!d) return;
    if (!text) {
        g_primary.make = nullptr;
        if (!g_primary.owned) return;
        g_primary.owned = false;
        // With the time it became ours: a newer owner stays.
        XSetSelectionOwner(d, XA_PRIMARY, 0, g_primary.since);
        XFlush(d);
        return;
    }
    g_primary.make = std::move(text);
    if (g_primary.owned && XGetSelectionOwner(d, XA_PRIMARY) == OwnWindow()) return;
    if (!Take(d, XA_PRIMARY, &g_primary)) g_primary.make = nullptr;
}

bool PrimaryOwned() { return g_primary.owned && g_primary.make && OwnDisplay(); }

bool PrimaryOwnText(std::string* utf8) { return PrimaryOwned() && g_primary.make(utf8); }

bool ClipboardOwn(SharedText utf8) {
    Display* d = OwnDisplay();
    if (!d) return false;
    // The text up to a zero byte, which ends a C string for the readers
    // (a copy only for a text that has one).
    Text text = utf8 ? std::move(utf8) : std::make_shared<const std::string>();
    if (size_t end = text->find('\0'); end != std::string::npos)
        text = std::make_shared<const std::string>(*text, 0, end);
    // Owned anew even when it is ours already: watchers of the clipboard
    // learn of a new copy from the new owner's time.
    if (!Take(d, A(d).clipboard, &g_clipboard)) {
        Forget(&g_clipboard);
        return false;
    }
    g_clipboard.held = std::move(text);
    return true;
}

const std::string* ClipboardOwnText() {
    Display* d = OwnDisplay();
    if (!d || !StillOurs(d, A(d).clipboard, &g_clipboard)) return nullptr;
    return g_clipboard.held.get();
}

bool SelectionHandleEvent(const XEvent& ev) {
    Display* d = OwnDisplay();
    if (!d) return false;
    ExpireStalled(d);
    switch (ev.type) {
        case SelectionRequest:
            if (ev.xselectionrequest.owner != OwnWindow()) return false;
            OnRequest(d, ev.xselectionrequest);
            return true;
        case SelectionClear: {
            Owned* s = Of(d, ev.xselectionclear.selection);
            if (ev.xselectionclear.window != OwnWindow() || !s) return false;
            // Another program selected or copied something: the text is no
            // longer ours to give (pieces already on their way still go
            // out, from their share of it).
            Forget(s);
            return true;
        }
        case PropertyNotify:
            if (ev.xproperty.state != PropertyDelete || ev.xproperty.window == OwnWindow()) return false;
            OnPropertyDeleted(d, ev.xproperty);
            return true;
        case DestroyNotify:
            for (auto it = g_transfers.begin(); it != g_transfers.end();) {
                auto next = std::next(it);
                if (it->requestor == ev.xdestroywindow.window) g_transfers.erase(it);
                it = next;
            }
            return true;
        default: return false;
    }
}

namespace {

Bool IsSaveAnswer(Display*, XEvent* ev, XPointer arg) {
    return ev->type == SelectionNotify && ev->xselection.requestor == OwnWindow() &&
           ev->xselection.selection == *reinterpret_cast<Atom*>(arg);
}

// At the end of the program the copied text would go with it: a clipboard
// manager, where the desktop runs one, is asked to keep it (it reads the
// text in the formats named, takes the clipboard over and answers). Its
// requests are served until it answers, or until it has asked for
// nothing for a while.
void HandOverClipboard(Display* d) {
    const Atoms& a = A(d);
    if (!StillOurs(d, a.clipboard, &g_clipboard) || !HasText(g_clipboard)) return;
    Atom manager = XInternAtom(d, "CLIPBOARD_MANAGER", False);
    if (XGetSelectionOwner(d, manager) == 0) return;
    Time t = 0;
    if (!ServerTime(d, &t)) return;
    Atom formats[] = {a.utf8, XA_STRING, a.text, a.plainUtf8};
    Atom property = XInternAtom(d, "PM_SAVE_TARGETS", False);
    XChangeProperty(d, OwnWindow(), property, XA_ATOM, 32, PropModeReplace, reinterpret_cast<unsigned char*>(formats),
                    4);
    XConvertSelection(d, manager, XInternAtom(d, "SAVE_TARGETS", False), property, OwnWindow(), t);
    XFlush(d);
    auto last = std::chrono::steady_clock::now();
    for (;;) {
        if (!XDisplay()) return;
        XEvent ev;
        if (XCheckIfEvent(d, &ev, IsSaveAnswer, reinterpret_cast<XPointer>(&manager))) break;
        while (XPending(d) > 0) {
            XNextEvent(d, &ev);
            if (SelectionHandleEvent(ev)) last = std::chrono::steady_clock::now();
            if (IsSaveAnswer(d, &ev, reinterpret_cast<XPointer>(&manager))) return;
        }
        auto quiet = std::chrono::steady_clock::now() - last;
        if (quiet >= kHandOverQuiet && g_transfers.empty()) return;
        if (quiet >= kStallLimit) return;
        pollfd p{ConnectionNumber(d), POLLIN, 0};
        if (poll(&p, 1, 100) > 0) XEventsQueued(d, QueuedAfterReading);
    }
}

}  // namespace

void SelectionShutdown() {
    if (Display* d = OwnDisplay()) HandOverClipboard(d);
    Forget(&g_primary);
    Forget(&g_clipboard);
    g_transfers.clear();
    g_haveAtoms = false;
}

}  // namespace pm::native
