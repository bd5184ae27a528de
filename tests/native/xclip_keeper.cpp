// pmxclip-keeper: a clipboard manager as desktops run one, for tests. It
// owns CLIPBOARD_MANAGER; a program that owns the clipboard and ends asks
// it to save the clipboard (the target SAVE_TARGETS, the formats to keep
// in the request's property). It then reads all those formats in one
// MULTIPLE request, answers the program, takes the clipboard over and
// gives the kept formats to every later reader.
//
//   pmxclip-keeper
//
// Prints "ready" once it owns CLIPBOARD_MANAGER, "kept FORMAT BYTES" for
// each format it got, then "owner" once the clipboard is its own. Ends
// when another program takes the clipboard or when killed.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

Display* d;

// A property's 32-bit items (atoms and atom pairs) or bytes.
bool ReadProperty(Window w, Atom prop, std::vector<long>* items, std::string* bytes, Atom* type) {
    int format = 0;
    unsigned long count = 0, rest = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, w, prop, 0, 1 << 20, True, AnyPropertyType, type, &format, &count, &rest, &data) !=
        Success)
        return false;
    if (data && format == 32 && items)
        items->assign(reinterpret_cast<long*>(data), reinterpret_cast<long*>(data) + count);
    if (data && format == 8 && bytes) bytes->assign(reinterpret_cast<char*>(data), count);
    if (data) XFree(data);
    return true;
}

void Reply(const XSelectionRequestEvent& r, Atom property) {
    XEvent reply;
    std::memset(&reply, 0, sizeof reply);
    reply.xselection.type = SelectionNotify;
    reply.xselection.requestor = r.requestor;
    reply.xselection.selection = r.selection;
    reply.xselection.target = r.target;
    reply.xselection.time = r.time;
    reply.xselection.property = property;
    XSendEvent(d, r.requestor, False, NoEventMask, &reply);
    XFlush(d);
}

}  // namespace

int main() {
    d = XOpenDisplay(nullptr);
    if (!d) return 1;
    Atom manager = XInternAtom(d, "CLIPBOARD_MANAGER", False), save = XInternAtom(d, "SAVE_TARGETS", False);
    Atom clipboard = XInternAtom(d, "CLIPBOARD", False), multiple = XInternAtom(d, "MULTIPLE", False);
    Atom targets = XInternAtom(d, "TARGETS", False), pairProp = XInternAtom(d, "KEEPER_MULTIPLE", False);
    Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
    XSetSelectionOwner(d, manager, w, CurrentTime);
    if (XGetSelectionOwner(d, manager) != w) return 1;
    std::printf("ready\n");
    std::fflush(stdout);
    std::map<Atom, std::string> kept;
    for (;;) {
        XEvent ev;
        XNextEvent(d, &ev);
        if (ev.type == SelectionClear && ev.xselectionclear.selection == clipboard) {
            XCloseDisplay(d);
            return 0;
        }
        if (ev.type != SelectionRequest) continue;
        const XSelectionRequestEvent r = ev.xselectionrequest;
        if (r.selection == manager && r.target == save) {
            std::vector<long> formats;
            Atom type = 0;
            if (!r.property || !ReadProperty(r.requestor, r.property, &formats, nullptr, &type) || formats.empty()) {
                Reply(r, 0);
                continue;
            }
            // Every format into a property of its own, in one request.
            std::vector<long> pairs;
            for (size_t i = 0; i < formats.size(); ++i) {
                pairs.push_back(formats[i]);
                pairs.push_back(long(XInternAtom(d, ("KEEPER_" + std::to_string(i)).c_str(), False)));
            }
            XChangeProperty(d, w, pairProp, XInternAtom(d, "ATOM_PAIR", False), 32, PropModeReplace,
                            reinterpret_cast<unsigned char*>(pairs.data()), int(pairs.size()));
            XConvertSelection(d, clipboard, multiple, pairProp, w, r.time);
            XEvent answer;
            do XNextEvent(d, &answer);
            while (answer.type != SelectionNotify || answer.xselection.selection != clipboard);
            std::vector<long> got;
            if (answer.xselection.property) ReadProperty(w, pairProp, &got, nullptr, &type);
            for (size_t i = 0; i + 1 < got.size(); i += 2) {
                if (got[i + 1] == 0) continue;
                std::string bytes;
                if (!ReadProperty(w, Atom(got[i + 1]), nullptr, &bytes, &type)) continue;
                char* name = XGetAtomName(d, Atom(got[i]));
                std::printf("kept %s %zu\n", name ? name : "?", bytes.size());
                if (name) XFree(name);
                kept[Atom(got[i])] = bytes;
            }
            std::fflush(stdout);
            Reply(r, r.property);
            if (!kept.empty()) {
                XSetSelectionOwner(d, clipboard, w, CurrentTime);
                std::printf("owner\n");
                std::fflush(stdout);
            }
            continue;
        }
        if (r.selection != clipboard) {
            Reply(r, 0);
            continue;
        }
        Atom prop = r.property ? r.property : r.target;
        if (r.target == targets) {
            std::vector<Atom> list{targets};
            for (const auto& [format, bytes] : kept) list.push_back(format);
            XChangeProperty(d, r.requestor, prop, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<unsigned char*>(list.data()), int(list.size()));
            Reply(r, prop);
        } else if (auto it = kept.find(r.target); it != kept.end()) {
            XChangeProperty(d, r.requestor, prop,
                            r.target == XInternAtom(d, "TEXT", False) ? XInternAtom(d, "UTF8_STRING", False) : r.target,
                            8, PropModeReplace, reinterpret_cast<const unsigned char*>(it->second.data()),
                            int(it->second.size()));
            Reply(r, prop);
        } else {
            Reply(r, 0);
        }
    }
}
