// The selection of the moment (PRIMARY) as its owner. The program owns it
// on the backend's own connection, with the drop target's hidden window,
// so that SDL never sees the requests (SDL would copy the whole text to
// the server at once when the user selects, and cannot hand a large text
// out). The text is asked of the core only when another program asks for
// it; a text larger than the server takes in one request goes out in
// pieces (the INCR protocol), one piece each time the reader has taken the
// last one.
#include <poll.h>

#include <chrono>
#include <cstring>
#include <list>
#include <string>

#include "backend/native/native.h"

#include <X11/Xatom.h>

namespace pm::native {

namespace {

// A reader that stops taking pieces is given up after this long, and its
// copy of the text is freed.
constexpr auto kStallLimit = std::chrono::seconds(30);
constexpr int kStampMs = 2000;  // the server's answer to a property change

struct Atoms {
    Atom targets, timestamp, utf8, text, plainUtf8, incr, stamp;
};

// A text going out in pieces.
struct Transfer {
    ::Window requestor = 0;
    Atom property = 0, type = 0;
    std::string data;
    size_t offset = 0;
    bool lastSent = false;  // the empty piece that ends the transfer is out
    std::chrono::steady_clock::time_point active;
};

PrimaryText g_text;  // set while this program owns the selection
bool g_owned = false;
Time g_since = 0;  // when it became ours (requests from before are refused)
std::list<Transfer> g_transfers;
bool g_haveAtoms = false;
Atoms g_atoms;

const Atoms& A(Display* d) {
    if (!g_haveAtoms) {
        g_atoms.targets = XInternAtom(d, "TARGETS", False);
        g_atoms.timestamp = XInternAtom(d, "TIMESTAMP", False);
        g_atoms.utf8 = XInternAtom(d, "UTF8_STRING", False);
        g_atoms.text = XInternAtom(d, "TEXT", False);
        g_atoms.plainUtf8 = XInternAtom(d, "text/plain;charset=utf-8", False);
        g_atoms.incr = XInternAtom(d, "INCR", False);
        g_atoms.stamp = XInternAtom(d, "PM_PRIMARY_STAMP", False);
        g_haveAtoms = true;
    }
    return g_atoms;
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

// A server time for the request to own the selection: the time of a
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

std::string Utf8ToLatin1(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            out.push_back(char(c));
            ++i;
            continue;
        }
        int len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        if (len == 2 && i + 1 < s.size()) {
            unsigned cp = ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(s[i + 1]) & 0x3Fu);
            out.push_back(cp < 0x100 ? char(cp) : '?');
        } else {
            out.push_back('?');
        }
        i += size_t(len);
    }
    return out;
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

// Hands the text over: at once when it fits one request, else announces
// the size (INCR) and sends the pieces as the reader deletes the property.
bool Send(Display* d, ::Window requestor, Atom property, Atom type, std::string data) {
    ErrorGuard guard(d);
    if (data.size() <= PieceSize(d)) {
        XChangeProperty(d, requestor, property, type, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(data.data()), int(data.size()));
        return !guard.Failed();
    }
    // The reader's deletions must be seen from the first one on.
    XSelectInput(d, requestor, PropertyChangeMask | StructureNotifyMask);
    long size = long(data.size());
    XChangeProperty(d, requestor, property, A(d).incr, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&size), 1);
    if (guard.Failed()) {
        ErrorGuard again(d);
        if (!WatchedByOthers(requestor, nullptr)) XSelectInput(d, requestor, NoEventMask);
        return false;
    }
    Transfer t;
    t.requestor = requestor;
    t.property = property;
    t.type = type;
    t.data = std::move(data);
    t.active = std::chrono::steady_clock::now();
    g_transfers.push_back(std::move(t));
    return true;
}

void WriteProperty(Display* d, ::Window w, Atom property, Atom type, int format, const void* data, int count) {
    XChangeProperty(d, w, property, type, format, PropModeReplace, static_cast<const unsigned char*>(data), count);
}

void OnRequest(Display* d, const XSelectionRequestEvent& r) {
    const Atoms& a = A(d);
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
    bool ours = r.selection == XA_PRIMARY && g_owned && g_text && (r.time == CurrentTime || r.time >= g_since);
    if (ours) {
        if (r.target == a.targets) {
            Atom list[] = {a.targets, a.timestamp, a.utf8, XA_STRING, a.text, a.plainUtf8};
            ErrorGuard guard(d);
            WriteProperty(d, r.requestor, property, XA_ATOM, 32, list, int(sizeof list / sizeof list[0]));
            ok = !guard.Failed();
        } else if (r.target == a.timestamp) {
            long t = long(g_since);
            ErrorGuard guard(d);
            WriteProperty(d, r.requestor, property, XA_INTEGER, 32, &t, 1);
            ok = !guard.Failed();
        } else if (r.target == a.utf8 || r.target == a.text || r.target == a.plainUtf8 || r.target == XA_STRING) {
            // The text is made now, as the selection stands.
            std::string text;
            if (g_text(&text) && !text.empty()) {
                Atom type = r.target == a.text ? a.utf8 : r.target;
                if (r.target == XA_STRING) text = Utf8ToLatin1(text);
                ok = Send(d, r.requestor, property, type, std::move(text));
            }
        }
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
        size_t n = std::min(PieceSize(d), it->data.size() - it->offset);
        ErrorGuard guard(d);
        WriteProperty(d, it->requestor, it->property, it->type, 8, it->data.data() + it->offset, int(n));
        bool failed = guard.Failed();
        it->offset += n;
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

}  // namespace

void PrimaryOwn(PrimaryText text) {
    Display* d = OwnDisplay();
    if (!d) return;
    ::Window w = OwnWindow();
    if (!text) {
        g_text = nullptr;
        if (!g_owned) return;
        g_owned = false;
        // With the time it became ours: a newer owner stays.
        XSetSelectionOwner(d, XA_PRIMARY, 0, g_since);
        XFlush(d);
        return;
    }
    g_text = std::move(text);
    if (g_owned && XGetSelectionOwner(d, XA_PRIMARY) == w) return;
    Time t = 0;
    g_owned = false;
    if (!ServerTime(d, &t)) {
        g_text = nullptr;
        return;
    }
    XSetSelectionOwner(d, XA_PRIMARY, w, t);
    if (XGetSelectionOwner(d, XA_PRIMARY) != w) {
        g_text = nullptr;
        return;
    }
    g_owned = true;
    g_since = t;
}

bool PrimaryOwned() { return g_owned && g_text && OwnDisplay(); }

bool PrimaryOwnText(std::string* utf8) { return PrimaryOwned() && g_text(utf8); }

bool PrimaryHandleEvent(const XEvent& ev) {
    Display* d = OwnDisplay();
    if (!d) return false;
    ExpireStalled(d);
    switch (ev.type) {
        case SelectionRequest:
            if (ev.xselectionrequest.owner != OwnWindow()) return false;
            OnRequest(d, ev.xselectionrequest);
            return true;
        case SelectionClear:
            if (ev.xselectionclear.window != OwnWindow() || ev.xselectionclear.selection != XA_PRIMARY) return false;
            // Another program selected something: the text is no longer
            // ours to give (pieces already on their way still go out).
            g_owned = false;
            g_text = nullptr;
            return true;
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

void PrimaryShutdown() {
    g_text = nullptr;
    g_owned = false;
    g_transfers.clear();
    g_haveAtoms = false;
}

}  // namespace pm::native
