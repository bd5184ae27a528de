// The desktop benchmarks' shared session and program start (see xbench.h).
#include "xbench.h"

#include <X11/Xatom.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

namespace xbench {

namespace {

// Xlib's default handler ends the process on a protocol error; with this one a call on a window
// that has just vanished merely fails. Xlib ignores the value returned.
int IgnoreErrors(Display*, XErrorEvent*) { return 0; }

}  // namespace

std::set<Window> Clients(Display* d) {
    std::set<Window> out;
    Atom list = XInternAtom(d, "_NET_CLIENT_LIST", False);
    Atom type;
    int format;
    unsigned long count = 0, rest = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, DefaultRootWindow(d), list, 0, 4096, False, XA_WINDOW, &type, &format, &count, &rest,
                           &data) == Success &&
        data) {
        // Xlib delivers format 32 items as an array of long, so they can be read as Window, itself
        // an unsigned long; count is in items, not bytes.
        auto* w = reinterpret_cast<Window*>(data);
        out.insert(w, w + count);
    }
    if (data) XFree(data);
    return out;
}

pid_t Spawn(const std::vector<std::string>& argv, const std::string& root) {
    pid_t pid = fork();
    if (pid == 0) {
        unsetenv("PM_BACKEND");
        setenv("PM_ROOT", root.c_str(), 1);
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        int null = ::open("/dev/null", O_WRONLY);
        if (null >= 0) {
            dup2(null, 1);
            dup2(null, 2);
        }
        execvp(args[0], args.data());
        // Reached only when execvp fails. _exit skips the exit handlers and stdio buffers
        // inherited from the parent.
        _exit(127);
    }
    return pid;
}

Session::Session(benchmark::State& state, const std::string& script, const std::string& program) : state_(state) {
    display_ = XOpenDisplay(nullptr);
    if (!display_) {
        std::string why = "no X display: run ";
        why += script;
        state.SkipWithError(why.c_str());
        return;
    }
    XSetErrorHandler(IgnoreErrors);
    // Only a path is checked here; a bare name such as xclock is left to execvp's search of PATH.
    if (program.find('/') != std::string::npos && access(program.c_str(), X_OK) != 0) {
        std::string why = "not built: ";
        why += program;
        state.SkipWithError(why.c_str());
        return;
    }
    // mkdtemp writes the chosen name over the X's, so this must be a writable array.
    char root[] = "/tmp/pmnative-benchXXXXXX";
    if (!mkdtemp(root)) {
        state.SkipWithError("no temporary folder");
        return;
    }
    root_ = root;
}

Session::~Session() {
    // An empty root_ means the constructor stopped early and there is no folder to remove.
    if (!root_.empty()) {
        std::string rm = "rm -rf ";
        rm += root_;
        if (std::system(rm.c_str()) != 0) state_.SkipWithError("cannot remove the temporary folder");
    }
    if (display_) XCloseDisplay(display_);
}

}  // namespace xbench
