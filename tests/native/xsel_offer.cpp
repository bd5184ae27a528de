// pmxsel-offer: owns an X selection and offers the bytes of a file in the
// formats given, as another program's clipboard does, each answered with
// a type of its own choosing. For tests: xclip and xsel answer a request
// for any format with their text, so they cannot stand for a program that
// offers only some.
//
//   pmxsel-offer [--break-off | --silent] SELECTION FILE FORMAT[@TYPE]...
//
// FORMAT is a target another program may ask for (text/plain, TEXT …);
// the answer carries TYPE (FORMAT itself when none is given). TARGETS
// lists the formats. --break-off: the text goes out in pieces (INCR) and
// the program ends after the first piece, as a program that crashes in
// the middle of a transfer; --silent: no request is ever answered. Prints
// "ready" once it owns the selection and "asked [FORMAT]" once it has
// answered a request, and ends when another program takes it. Exit status 2 for bad arguments, 1 when the display or the file
// cannot be had.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Format {
    Atom target, type;
};

}  // namespace

int main(int argc, char** argv) {
    bool breakOff = false, silent = false;
    int i = 1;
    for (; i < argc && std::strncmp(argv[i], "--", 2) == 0; ++i) {
        if (std::strcmp(argv[i], "--break-off") == 0) {
            breakOff = true;
        } else if (std::strcmp(argv[i], "--silent") == 0) {
            silent = true;
        } else {
            std::fprintf(stderr, "pmxsel-offer: unknown option %s\n", argv[i]);
            return 2;
        }
    }
    if (argc - i < 3) {
        std::fprintf(stderr, "usage: pmxsel-offer [--break-off | --silent] SELECTION FILE FORMAT[@TYPE]...\n");
        return 2;
    }
    Display* d = XOpenDisplay(nullptr);
    if (!d) return 1;
    std::ifstream in(argv[i + 1], std::ios::binary);
    if (!in) return 1;
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string data = ss.str();
    Atom selection = XInternAtom(d, argv[i], False);
    std::vector<Format> formats;
    for (int k = i + 2; k < argc; ++k) {
        std::string f = argv[k];
        size_t eq = f.find('@');
        Atom target = XInternAtom(d, f.substr(0, eq).c_str(), False);
        Atom type = eq == std::string::npos ? target : XInternAtom(d, f.substr(eq + 1).c_str(), False);
        formats.push_back({target, type});
    }
    Atom targets = XInternAtom(d, "TARGETS", False), incr = XInternAtom(d, "INCR", False);
    Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
    XSetSelectionOwner(d, selection, w, CurrentTime);
    if (XGetSelectionOwner(d, selection) != w) return 1;
    std::printf("ready\n");
    std::fflush(stdout);
    for (;;) {
        XEvent ev;
        XNextEvent(d, &ev);
        if (ev.type == SelectionClear) {
            XCloseDisplay(d);
            return 0;
        }
        if (ev.type != SelectionRequest) continue;
        const XSelectionRequestEvent r = ev.xselectionrequest;
        // Told once the answer is out (or would be).
        char* name = XGetAtomName(d, r.target);
        std::string asked = std::string("asked [") + (name ? name : "") + "]\n";
        if (name) XFree(name);
        auto tell = [&] {
            std::fputs(asked.c_str(), stdout);
            std::fflush(stdout);
        };
        if (silent) {
            tell();
            continue;
        }
        XEvent reply;
        std::memset(&reply, 0, sizeof reply);
        reply.xselection.type = SelectionNotify;
        reply.xselection.requestor = r.requestor;
        reply.xselection.selection = r.selection;
        reply.xselection.target = r.target;
        reply.xselection.time = r.time;
        Atom prop = r.property ? r.property : r.target;
        const Format* f = nullptr;
        for (const Format& g : formats)
            if (g.target == r.target) f = &g;
        if (r.target == targets) {
            std::vector<Atom> list{targets};
            for (const Format& g : formats) list.push_back(g.target);
            XChangeProperty(d, r.requestor, prop, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(list.data()), int(list.size()));
            reply.xselection.property = prop;
        } else if (f && breakOff) {
            // Announces the size, hands over the first piece when the
            // reader asks for it, and is gone.
            XSelectInput(d, r.requestor, PropertyChangeMask);
            long size = long(data.size());
            XChangeProperty(d, r.requestor, prop, incr, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&size),
                            1);
            reply.xselection.property = prop;
            XSendEvent(d, r.requestor, False, NoEventMask, &reply);
            for (;;) {
                XNextEvent(d, &ev);
                if (ev.type == PropertyNotify && ev.xproperty.window == r.requestor && ev.xproperty.atom == prop &&
                    ev.xproperty.state == PropertyDelete)
                    break;
            }
            XChangeProperty(d, r.requestor, prop, f->type, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(data.data()), int(data.size() / 2));
            XSync(d, False);
            tell();
            XCloseDisplay(d);
            return 0;
        } else if (f) {
            XChangeProperty(d, r.requestor, prop, f->type, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(data.data()), int(data.size()));
            reply.xselection.property = prop;
        }
        XSendEvent(d, r.requestor, False, NoEventMask, &reply);
        XSync(d, False);
        tell();
    }
}
