// Files dragged from other programs: the backend is the XDND drop target
// itself, on an X connection of its own. Every top-level window names a
// hidden window of that connection as its XdndProxy, so the drag messages
// reach this file and not SDL (which would answer them on its own and
// gives the PM layer no say while the file moves). Each position becomes a
// DragOver event with the local files of the drag's text/uri-list and the
// operation its action asks for; the core's answer (accept or refuse, and
// copy, move or link) goes back as XdndStatus before the backend waits
// again.
#include <unistd.h>

#include <cstring>
#include <string>

#include "backend/native/hostmap.h"
#include "backend/native/native.h"

#include <X11/Xatom.h>

namespace pm::native {

namespace {

constexpr long kXdndVersion = 5;

Display* g_xd = nullptr;  // the drop target's own connection
::Window g_proxy = 0;
Atom aAware, aProxy, aEnter, aPosition, aStatus, aLeave, aDrop, aFinished, aSelection, aTypeList, aActionCopy,
    aActionMove, aActionLink, aUriList, aData;

struct Drag {
    ::Window source = 0;
    ::Window target = 0;  // the window the source points at
    HostWindow host = 0;
    bool uriOffered = false;
    bool haveData = false;  // the uri list has arrived (files may be empty)
    std::vector<std::string> files;
    bool positionPending = false;  // a position waits for the data
    bool overSent = false;  // a DragOver went to the core
    bool answerPending = false;  // XdndStatus waits for the core's answer
    bool accept = true;
    unsigned answerOp = kDropCopy;  // the operation the core chose
    Atom action = 0;  // the one the source asks for
    bool dropPending = false;
    int x = 0, y = 0;
};
Drag g_drag;

void SendClient(::Window to, Atom type, long l0, long l1, long l2, long l3, long l4) {
    XEvent ev;
    std::memset(&ev, 0, sizeof ev);
    ev.xclient.type = ClientMessage;
    ev.xclient.display = g_xd;
    ev.xclient.window = to;
    ev.xclient.message_type = type;
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = l0;
    ev.xclient.data.l[1] = l1;
    ev.xclient.data.l[2] = l2;
    ev.xclient.data.l[3] = l3;
    ev.xclient.data.l[4] = l4;
    XSendEvent(g_xd, to, False, NoEventMask, &ev);
    XFlush(g_xd);
}

Atom ActionAtom(unsigned op) {
    if (op == kDropMove) return aActionMove;
    if (op == kDropLink) return aActionLink;
    return aActionCopy;
}

unsigned OperationOfAction(Atom action) {
    if (action == aActionCopy) return kDropCopy;
    if (action == aActionMove) return kDropMove;
    if (action == aActionLink) return kDropLink;
    // XdndActionAsk, a private action or none: the target chooses.
    return kDropDefault;
}

// Bit 1 asks for a position message on every move, so that each window
// under the pointer can answer for itself. The action is the one the
// window chose, so that the source's pointer shows it.
void SendStatus(bool accept) {
    if (!g_drag.source) return;
    SendClient(g_drag.source, aStatus, long(g_drag.target), (accept ? 1 : 0) | 2, 0, 0,
               accept ? long(ActionAtom(g_drag.answerOp)) : 0);
}

// A taken drop is reported as a copy whatever the window chose: the PM
// side only reads the dropped files, and a source told "move" would delete
// the file that was just opened.
void SendFinished(bool accepted) {
    if (!g_drag.source) return;
    SendClient(g_drag.source, aFinished, long(g_drag.target), accepted ? 1 : 0, accepted ? long(aActionCopy) : 0, 0, 0);
}

void Queue(EventType type) {
    Event ev;
    ev.type = type;
    ev.window = g_drag.host;
    ev.x = g_drag.x;
    ev.y = g_drag.y;
    if (type != EventType::DragLeave) {
        ev.files = g_drag.files;
        ev.dropOp = OperationOfAction(g_drag.action);
    }
    QueueEvent(ev);
}

std::string HostName() {
    char buf[256] = {0};
    if (gethostname(buf, sizeof buf - 1) != 0) return {};
    return buf;
}

// The position has its data: the core sees it and answers.
void DeliverPosition() {
    g_drag.positionPending = false;
    if (g_drag.files.empty()) {
        SendStatus(false);
        return;
    }
    g_drag.accept = true;
    g_drag.answerOp = kDropCopy;
    g_drag.overSent = true;
    g_drag.answerPending = true;
    Queue(EventType::DragOver);
}

void FinishDrop() {
    g_drag.dropPending = false;
    bool take = !g_drag.files.empty() && g_drag.accept;
    if (take)
        Queue(EventType::Drop);
    else if (g_drag.overSent)
        Queue(EventType::DragLeave);
    SendFinished(take);
    g_drag = Drag{};
}

void OnEnter(const XClientMessageEvent& m) {
    g_drag = Drag{};
    g_drag.source = ::Window(m.data.l[0]);
    g_drag.target = m.window;
    g_drag.host = HostOfXWindow(m.window);
    if (m.data.l[1] & 1) {
        // More than three types: the source lists them in a property.
        Atom type;
        int format;
        unsigned long count = 0, rest = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(g_xd, g_drag.source, aTypeList, 0, 1024, False, XA_ATOM, &type, &format, &count, &rest,
                               &data) == Success &&
            data && format == 32) {
            auto* atoms = reinterpret_cast<Atom*>(data);
            for (unsigned long i = 0; i < count; ++i)
                if (atoms[i] == aUriList) g_drag.uriOffered = true;
        }
        if (data) XFree(data);
    } else {
        for (int i = 2; i <= 4; ++i)
            if (Atom(m.data.l[i]) == aUriList) g_drag.uriOffered = true;
    }
    if (g_drag.uriOffered) XConvertSelection(g_xd, aSelection, aUriList, aData, g_proxy, CurrentTime);
    XFlush(g_xd);
}

void OnPosition(const XClientMessageEvent& m) {
    if (::Window(m.data.l[0]) != g_drag.source) {
        // A position without an enter (a source that skipped it): refuse.
        Drag saved = g_drag;
        g_drag.source = ::Window(m.data.l[0]);
        g_drag.target = m.window;
        SendStatus(false);
        g_drag = saved;
        return;
    }
    g_drag.target = m.window;
    g_drag.host = HostOfXWindow(m.window);
    RootToScreen(int((m.data.l[2] >> 16) & 0xFFFF), int(m.data.l[2] & 0xFFFF), &g_drag.x, &g_drag.y);
    g_drag.action = Atom(m.data.l[4]);
    if (!g_drag.uriOffered) {
        SendStatus(false);
    } else if (g_drag.haveData) {
        DeliverPosition();
    } else {
        g_drag.positionPending = true;  // answered once the data is here
    }
}

void OnSelectionNotify(const XSelectionEvent& s) {
    if (s.selection != aSelection || !g_drag.source) return;
    g_drag.haveData = true;
    if (s.property != 0) {
        Atom type;
        int format;
        unsigned long count = 0, rest = 0;
        unsigned char* data = nullptr;
        // A uri list of a few files is small; a megabyte is plenty.
        if (XGetWindowProperty(g_xd, g_proxy, s.property, 0, 1 << 18, True, AnyPropertyType, &type, &format, &count,
                               &rest, &data) == Success &&
            data && format == 8) {
            g_drag.files = LocalFilesOfUriList(std::string_view(reinterpret_cast<char*>(data), count), HostName());
        }
        if (data) XFree(data);
    }
    if (g_drag.positionPending) DeliverPosition();
    if (g_drag.dropPending) FinishDrop();
}

void OnLeave(const XClientMessageEvent& m) {
    if (::Window(m.data.l[0]) != g_drag.source) return;
    if (g_drag.overSent) Queue(EventType::DragLeave);
    g_drag = Drag{};
}

void OnDrop(const XClientMessageEvent& m) {
    if (::Window(m.data.l[0]) != g_drag.source) return;
    g_drag.target = m.window;
    if (g_drag.answerPending) {
        // The answer to the last position was never sent; the drop is
        // judged by it all the same.
        g_drag.answerPending = false;
    }
    if (!g_drag.uriOffered || (g_drag.haveData && g_drag.files.empty())) {
        g_drag.files.clear();
        FinishDrop();
    } else if (g_drag.haveData) {
        FinishDrop();
    } else {
        g_drag.dropPending = true;
    }
}

void SetAtomProperty(::Window w, Atom prop, Atom type, long value) {
    XChangeProperty(g_xd, w, prop, type, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&value), 1);
}

void OnXdndIoErrorExit(Display*, void*) {}

}  // namespace

bool XdndInit(const char* displayName) {
    g_xd = XOpenDisplay(displayName);
    if (!g_xd) return false;
    XSetIOErrorExitHandler(g_xd, OnXdndIoErrorExit, nullptr);
    aAware = XInternAtom(g_xd, "XdndAware", False);
    aProxy = XInternAtom(g_xd, "XdndProxy", False);
    aEnter = XInternAtom(g_xd, "XdndEnter", False);
    aPosition = XInternAtom(g_xd, "XdndPosition", False);
    aStatus = XInternAtom(g_xd, "XdndStatus", False);
    aLeave = XInternAtom(g_xd, "XdndLeave", False);
    aDrop = XInternAtom(g_xd, "XdndDrop", False);
    aFinished = XInternAtom(g_xd, "XdndFinished", False);
    aSelection = XInternAtom(g_xd, "XdndSelection", False);
    aTypeList = XInternAtom(g_xd, "XdndTypeList", False);
    aActionCopy = XInternAtom(g_xd, "XdndActionCopy", False);
    aActionMove = XInternAtom(g_xd, "XdndActionMove", False);
    aActionLink = XInternAtom(g_xd, "XdndActionLink", False);
    aUriList = XInternAtom(g_xd, "text/uri-list", False);
    aData = XInternAtom(g_xd, "PM_DROP_DATA", False);
    XSetWindowAttributes attrs;
    std::memset(&attrs, 0, sizeof attrs);
    attrs.override_redirect = True;
    g_proxy = XCreateWindow(g_xd, DefaultRootWindow(g_xd), -10, -10, 1, 1, 0, CopyFromParent, InputOnly, CopyFromParent,
                            CWOverrideRedirect, &attrs);
    // The proxy names itself, as the protocol asks of a proxy window.
    SetAtomProperty(g_proxy, aAware, XA_ATOM, kXdndVersion);
    SetAtomProperty(g_proxy, aProxy, XA_WINDOW, long(g_proxy));
    // Large clipboard transfers come in pieces announced by property changes.
    XSelectInput(g_xd, g_proxy, PropertyChangeMask);
    XFlush(g_xd);
    return true;
}

int XdndFd() { return g_xd && XDisplay() ? ConnectionNumber(g_xd) : -1; }

void XdndAttach(::Window xwin) {
    if (!g_xd || !XDisplay()) return;
    SetAtomProperty(xwin, aAware, XA_ATOM, kXdndVersion);
    SetAtomProperty(xwin, aProxy, XA_WINDOW, long(g_proxy));
    XFlush(g_xd);
}

void XdndPump() {
    if (!g_xd || !XDisplay()) return;
    while (XPending(g_xd) > 0) {
        XEvent ev;
        XNextEvent(g_xd, &ev);
        if (!XDisplay()) return;
        if (SelectionHandleEvent(ev)) continue;
        if (ev.type == SelectionNotify) {
            OnSelectionNotify(ev.xselection);
        } else if (ev.type == ClientMessage) {
            const XClientMessageEvent& m = ev.xclient;
            if (m.message_type == aEnter)
                OnEnter(m);
            else if (m.message_type == aPosition)
                OnPosition(m);
            else if (m.message_type == aLeave)
                OnLeave(m);
            else if (m.message_type == aDrop)
                OnDrop(m);
        }
    }
}

void XdndFlushAnswer() {
    if (!g_drag.answerPending || !XDisplay()) return;
    g_drag.answerPending = false;
    SendStatus(g_drag.accept);
}

void XdndSetAnswer(bool accept, unsigned op) {
    g_drag.accept = accept;
    g_drag.answerOp = op;
}

Display* OwnDisplay() { return XDisplay() ? g_xd : nullptr; }
::Window OwnWindow() { return g_proxy; }

void XdndShutdown() {
    if (!g_xd) return;
    SelectionShutdown();
    if (XDisplay()) {
        XDestroyWindow(g_xd, g_proxy);
        XCloseDisplay(g_xd);
    }
    g_xd = nullptr;
    g_proxy = 0;
    g_drag = Drag{};
}

}  // namespace pm::native
