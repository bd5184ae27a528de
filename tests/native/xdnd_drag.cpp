// pmxdnd-drag: drags a list of URIs with the XDND protocol onto whatever
// window of the X display is at a root position, as a file manager does,
// and reports what the target answered. For tests: Debian has no XDND
// source that a script can drive.
//
//   pmxdnd-drag [--action copy|move|link|ask|none] [--no-drop] X Y URI...
//
// The pointer is moved to X, Y first (so the window manager and the target
// see it there); the drag enters the XdndAware window under it (through its
// XdndProxy when it names one), moves in three positions onto X, Y, then
// drops (or leaves with --no-drop). Output, one line each:
//   target WINDOW [proxy PROXY]
//   status accept=0|1 action=NAME        (one per position)
//   finished accepted=0|1 action=NAME    (after a drop)
// Exit status 0 when the target answered every message, 1 when there is no
// XDND window at the point or the target did not answer in time, 2 for bad
// arguments.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include "xsession_x.h"

namespace {

Display* d;
Atom aAware, aProxy, aEnter, aPosition, aStatus, aLeave, aDrop, aFinished, aSelection, aTypeList, aUri, aText;

int IgnoreErrors(Display*, XErrorEvent*) { return 0; }

bool WindowProperty(Window w, Atom prop, Atom type, long* out) {
    Atom t;
    int format;
    unsigned long count = 0, rest = 0;
    unsigned char* data = nullptr;
    bool ok = XGetWindowProperty(d, w, prop, 0, 1, False, type, &t, &format, &count, &rest, &data) == Success && data &&
              count == 1 && format == 32;
    if (ok) *out = *reinterpret_cast<long*>(data);
    if (data) XFree(data);
    return ok;
}

// The innermost window at the root point that says it takes XDND drags.
Window AwareWindowAt(int rx, int ry, long* version) {
    Window root = DefaultRootWindow(d), w = root, found = 0;
    for (;;) {
        long v;
        if (w != root && WindowProperty(w, aAware, XA_ATOM, &v)) {
            found = w;
            *version = v;
        }
        Window child = 0;
        int cx, cy;
        if (!XTranslateCoordinates(d, root, w, rx, ry, &cx, &cy, &child) || !child) break;
        w = child;
    }
    return found;
}

void Send(Window to, Window target, Atom type, long l0, long l1, long l2, long l3, long l4) {
    xs::SendClientMessage(d, to, target, type, l0, l1, l2, l3, l4);
}

// Waits for a client message of the type, serving the target's requests
// for the drag's data (as text/uri-list or text/plain) meanwhile.
bool WaitFor(Atom type, const std::string& uris, XClientMessageEvent* out, int ms) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    XEvent ev;
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (!xs::NextEvent(d, &ev, int(left.count() > 0 ? left.count() : 0))) return false;
        if (ev.type == SelectionRequest) xs::ServeSelection(d, ev.xselectionrequest, uris, {aUri, aText});
        if (ev.type == ClientMessage && ev.xclient.message_type == type) {
            *out = ev.xclient;
            return true;
        }
    }
}

std::string AtomName(Atom a) {
    if (!a) return "none";
    char* n = XGetAtomName(d, a);
    std::string s = n ? n : "?";
    if (n) XFree(n);
    return s;
}

int Usage() {
    std::fprintf(stderr, "usage: pmxdnd-drag [--action copy|move|link|ask|none] [--no-drop] X Y URI...\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string action = "copy";
    bool drop = true;
    int i = 1;
    for (; i < argc && std::strncmp(argv[i], "--", 2) == 0; ++i) {
        if (std::strcmp(argv[i], "--no-drop") == 0) {
            drop = false;
        } else if (std::strcmp(argv[i], "--action") == 0 && i + 1 < argc) {
            action = argv[++i];
        } else {
            return Usage();
        }
    }
    if (argc - i < 3) return Usage();
    int rx = std::atoi(argv[i]), ry = std::atoi(argv[i + 1]);
    std::string uris;
    for (int k = i + 2; k < argc; ++k) uris += std::string(argv[k]) + "\r\n";

    d = XOpenDisplay(nullptr);
    if (!d) {
        std::fprintf(stderr, "pmxdnd-drag: no display\n");
        return 1;
    }
    XSetErrorHandler(IgnoreErrors);
    aAware = XInternAtom(d, "XdndAware", False);
    aProxy = XInternAtom(d, "XdndProxy", False);
    aEnter = XInternAtom(d, "XdndEnter", False);
    aPosition = XInternAtom(d, "XdndPosition", False);
    aStatus = XInternAtom(d, "XdndStatus", False);
    aLeave = XInternAtom(d, "XdndLeave", False);
    aDrop = XInternAtom(d, "XdndDrop", False);
    aFinished = XInternAtom(d, "XdndFinished", False);
    aSelection = XInternAtom(d, "XdndSelection", False);
    aTypeList = XInternAtom(d, "XdndTypeList", False);
    aUri = XInternAtom(d, "text/uri-list", False);
    aText = XInternAtom(d, "text/plain", False);
    Atom aAction = 0;
    if (action == "copy")
        aAction = XInternAtom(d, "XdndActionCopy", False);
    else if (action == "move")
        aAction = XInternAtom(d, "XdndActionMove", False);
    else if (action == "link")
        aAction = XInternAtom(d, "XdndActionLink", False);
    else if (action == "ask")
        aAction = XInternAtom(d, "XdndActionAsk", False);
    else if (action != "none")
        return Usage();

    Window root = DefaultRootWindow(d);
    XWarpPointer(d, 0, root, 0, 0, 0, 0, rx, ry);
    XSync(d, False);
    long version = 0;
    Window target = AwareWindowAt(rx, ry, &version);
    if (!target) {
        std::printf("no XDND window at %d %d\n", rx, ry);
        return 1;
    }
    if (version > 5) version = 5;
    Window to = target;
    long proxy;
    if (WindowProperty(target, aProxy, XA_WINDOW, &proxy)) {
        // A proxy counts only when it names itself.
        long self;
        if (WindowProperty(Window(proxy), aProxy, XA_WINDOW, &self) && self == proxy) to = Window(proxy);
    }
    if (to != target)
        std::printf("target 0x%lx proxy 0x%lx\n", target, to);
    else
        std::printf("target 0x%lx\n", target);

    Window src = XCreateSimpleWindow(d, root, -10, -10, 1, 1, 0, 0, 0);
    Atom types[2] = {aUri, aText};
    XChangeProperty(d, src, aTypeList, XA_ATOM, 32, PropModeReplace, reinterpret_cast<unsigned char*>(types), 2);
    XSetSelectionOwner(d, aSelection, src, CurrentTime);
    Send(to, target, aEnter, long(src), version << 24, long(aUri), long(aText), 0);
    int status = 0;
    const int path[3][2] = {{rx - 6, ry - 6}, {rx - 3, ry - 3}, {rx, ry}};
    for (const auto& p : path) {
        Send(to, target, aPosition, long(src), 0, (long(p[0]) << 16) | long(p[1]), CurrentTime, long(aAction));
        XClientMessageEvent m;
        if (!WaitFor(aStatus, uris, &m, 5000)) {
            std::printf("no status\n");
            status = 1;
            break;
        }
        std::printf("status accept=%ld action=%s\n", m.data.l[1] & 1, AtomName(Atom(m.data.l[4])).c_str());
        std::fflush(stdout);
    }
    if (status == 0 && drop) {
        Send(to, target, aDrop, long(src), 0, CurrentTime, 0, 0);
        XClientMessageEvent m;
        if (WaitFor(aFinished, uris, &m, 10000)) {
            std::printf("finished accepted=%ld action=%s\n", m.data.l[1] & 1, AtomName(Atom(m.data.l[2])).c_str());
        } else {
            std::printf("no finish\n");
            status = 1;
        }
    } else {
        Send(to, target, aLeave, long(src), 0, 0, 0, 0);
    }
    // Requests that come after the finish (none should) are still served briefly.
    XClientMessageEvent unused;
    WaitFor(None, uris, &unused, 100);
    XDestroyWindow(d, src);
    XCloseDisplay(d);
    return status;
}
