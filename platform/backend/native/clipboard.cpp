// Reading another program's clipboard on the backend's own X connection.
// SDL's reader gives up on large texts, which arrive in pieces (the INCR
// protocol); this one takes them whole, and waits only a bounded time for
// an owner that does not answer, so a paste never hangs the program.
#include <poll.h>

#include <chrono>
#include <cstring>
#include <string>

#include "backend/native/hostmap.h"
#include "backend/native/native.h"

#include <X11/Xatom.h>

namespace pm::native {

namespace {

constexpr int kReplyMs = 2000;  // for the first answer and for each piece

struct Ctx {
    Display* d;
    ::Window w;
    Atom prop;
};

Bool IsSelectionNotify(Display*, XEvent* ev, XPointer arg) {
    auto* c = reinterpret_cast<Ctx*>(arg);
    return ev->type == SelectionNotify && ev->xselection.requestor == c->w;
}

Bool IsNewPiece(Display*, XEvent* ev, XPointer arg) {
    auto* c = reinterpret_cast<Ctx*>(arg);
    return ev->type == PropertyNotify && ev->xproperty.window == c->w && ev->xproperty.atom == c->prop &&
           ev->xproperty.state == PropertyNewValue;
}

// Waits for an event that pred accepts, leaving all others queued (drag
// messages among them) for their own handler.
bool WaitFor(Ctx* c, Bool (*pred)(Display*, XEvent*, XPointer), XEvent* out) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kReplyMs);
    for (;;) {
        if (!XDisplay()) return false;
        if (XCheckIfEvent(c->d, out, pred, reinterpret_cast<XPointer>(c))) return true;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        XFlush(c->d);
        pollfd p{ConnectionNumber(c->d), POLLIN, 0};
        if (poll(&p, 1, int(left.count())) > 0) XEventsQueued(c->d, QueuedAfterReading);
    }
}

// Reads and deletes the property; type and bytes.
bool TakeProperty(Ctx* c, Atom* type, std::string* bytes) {
    long offset = 0;
    bytes->clear();
    for (;;) {
        int format = 0;
        unsigned long count = 0, rest = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(c->d, c->w, c->prop, offset, 1 << 16, False, AnyPropertyType, type, &format, &count,
                               &rest, &data) != Success) {
            return false;
        }
        size_t unit = format == 32 ? sizeof(long) : format == 16 ? sizeof(short) : 1;
        if (data) bytes->append(reinterpret_cast<char*>(data), count * unit);
        if (data) XFree(data);
        // Offsets count 32-bit units of the server's data.
        offset = format == 32 ? offset + long(count) : long(bytes->size() / 4);
        if (rest == 0) break;
    }
    XDeleteProperty(c->d, c->w, c->prop);
    XFlush(c->d);
    return true;
}

std::string Latin1ToUtf8(const std::string& s) {
    std::string out;
    for (unsigned char ch : s) {
        if (ch < 0x80) {
            out.push_back(char(ch));
        } else {
            out.push_back(char(0xC0 | (ch >> 6)));
            out.push_back(char(0x80 | (ch & 0x3F)));
        }
    }
    return out;
}

// How a request for one format ended.
enum class Answer { Text, Refused, Silent };

// Asks the owner for the selection in `target`; the bytes and the type
// the owner gave them. Silent: the owner did not answer in time, or a
// transfer broke off (the owner went away in the middle of it).
Answer Convert(Ctx* c, Atom selection, Atom target, std::string* text, Atom* type, bool* incr = nullptr) {
    Atom incrType = XInternAtom(c->d, "INCR", False);
    XDeleteProperty(c->d, c->w, c->prop);
    XConvertSelection(c->d, selection, target, c->prop, c->w, CurrentTime);
    XFlush(c->d);
    XEvent ev;
    if (!WaitFor(c, IsSelectionNotify, &ev)) return Answer::Silent;
    if (ev.xselection.property == 0) return Answer::Refused;
    // The owner's writing of the answer left a property notice in the
    // queue; it must not pass for the first piece of a large transfer.
    while (XCheckIfEvent(c->d, &ev, IsNewPiece, reinterpret_cast<XPointer>(c))) {}
    std::string bytes;
    if (!TakeProperty(c, type, &bytes)) return Answer::Silent;
    if (*type != incrType) {
        *text = std::move(bytes);
        return Answer::Text;
    }
    if (incr) *incr = true;
    // Deleting the INCR property asked for the first piece; each piece is
    // a new value of the property, and an empty one ends the transfer.
    text->clear();
    for (;;) {
        if (!WaitFor(c, IsNewPiece, &ev)) return Answer::Silent;
        if (!TakeProperty(c, type, &bytes)) return Answer::Silent;
        if (bytes.empty()) return Answer::Text;
        text->append(bytes);
    }
}

}  // namespace

bool ReadForeignSelection(const char* selectionName, std::string* utf8) {
    Display* d = OwnDisplay();
    if (!d) return false;
    Ctx c{d, OwnWindow(), XInternAtom(d, "PM_CLIPBOARD_DATA", False)};
    Atom selection = XInternAtom(d, selectionName, False);
    if (XGetSelectionOwner(d, selection) == 0) return false;
    // The formats a text may come in, the best first: every one that
    // ForeignSelectionHasText counts as text, so that a paste the menu
    // offers also takes place. An owner that does not answer is not asked
    // again for another format.
    const Atom kFormats[] = {XInternAtom(d, "UTF8_STRING", False), XInternAtom(d, "text/plain;charset=utf-8", False),
                             XA_STRING, XInternAtom(d, "TEXT", False), XInternAtom(d, "text/plain", False)};
    for (Atom format : kFormats) {
        std::string text;
        Atom type = 0;
        Answer a = Convert(&c, selection, format, &text, &type);
        if (a == Answer::Silent) return false;
        if (a == Answer::Refused) continue;
        // Latin-1 when the owner says so (STRING, or TEXT answered as
        // STRING); anything else is read as UTF-8.
        *utf8 = type == XA_STRING ? Latin1ToUtf8(text) : Utf8OfForeignText(std::move(text));
        return !utf8->empty();
    }
    return false;
}

bool ForeignSelectionHasText(const char* selectionName) {
    Display* d = OwnDisplay();
    if (!d) return false;
    Ctx c{d, OwnWindow(), XInternAtom(d, "PM_CLIPBOARD_DATA", False)};
    Atom selection = XInternAtom(d, selectionName, False);
    if (XGetSelectionOwner(d, selection) == 0) return false;
    // The owner's list of formats: a few atoms, whatever the size of the
    // text behind them.
    std::string targets;
    Atom type = 0;
    bool incr = false;
    Answer a = Convert(&c, selection, XInternAtom(d, "TARGETS", False), &targets, &type, &incr);
    if (a == Answer::Silent) return false;
    if (a == Answer::Refused || incr) {
        // An owner that cannot list its formats: only the text itself tells.
        std::string text;
        return ReadForeignSelection(selectionName, &text);
    }
    const Atom kText[] = {XInternAtom(d, "UTF8_STRING", False), XA_STRING, XInternAtom(d, "TEXT", False),
                          XInternAtom(d, "text/plain;charset=utf-8", False), XInternAtom(d, "text/plain", False)};
    for (size_t i = 0; i + sizeof(long) <= targets.size(); i += sizeof(long)) {
        long a;
        memcpy(&a, targets.data() + i, sizeof a);
        for (Atom t : kText)
            if (Atom(a) == t) return true;
    }
    return false;
}

}  // namespace pm::native
