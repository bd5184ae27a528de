// Helpers for the end-to-end tests of the desktop backend (see xsession.h).
#include "xsession.h"

#include "xsession_x.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

namespace xs {

// An empty answer means the session can be used; any other text is the reason to skip.
// PM_XSESSION_MISSING wins even when DISPLAY and XVFB_PID are both set.
std::string MissingSession() {
    if (const char* m = std::getenv("PM_XSESSION_MISSING")) return m;
    if (!std::getenv("DISPLAY") || !std::getenv("XVFB_PID")) return "no X session: run through scripts/xvfb-run-wm.sh";
    return {};
}

// Returns what the command wrote to standard output; its standard error is not captured. The
// status is -1 when popen fails or the shell dies by a signal, otherwise the exit code.
std::string Sh(const std::string& cmd, int* status) {
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) {
        if (status) *status = -1;
        return out;
    }
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    // Comes after reading to the end: pclose waits for the shell, which could otherwise be stuck
    // writing into a full pipe.
    int st = pclose(p);
    if (status) *status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return out;
}

// Standard output goes to a pipe that Read empties, standard error to a temporary file, so error
// text cannot fill a pipe and block the program. argv[0] must be a path, since execv does not
// search PATH.
Child::Child(const std::vector<std::string>& argv, const std::vector<std::string>& env) {
    int fds[2];
    if (pipe(fds) != 0) return;
    char tmpl[] = "/tmp/pmnative-errXXXXXX";
    int errFd = mkstemp(tmpl);
    errPath_ = tmpl;
    pid_ = fork();
    if (pid_ == 0) {
        dup2(fds[1], 1);
        if (errFd >= 0) dup2(errFd, 2);
        close(fds[0]);
        close(fds[1]);
        for (const std::string& e : env) {
            size_t eq = e.find('=');
            std::string name = e.substr(0, eq);
            // An entry with nothing after the "=" removes the variable: "A=" has eq 1 and size 2,
            // so A is unset, while "A=x" sets it.
            if (eq + 1 == e.size())
                unsetenv(name.c_str());
            else
                setenv(name.c_str(), e.substr(eq + 1).c_str(), 1);
        }
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        // _exit skips the exit handlers and stdio buffers copied from the test program, which
        // would otherwise run or be written twice. 127 is what shells report for a command that
        // cannot be run.
        _exit(127);
    }
    // While the parent held this write end open, reading the pipe would never report its end.
    close(fds[1]);
    if (errFd >= 0) close(errFd);
    out_ = fds[0];
}

// A process already reaped by Wait is left alone, because its number may belong to another one by
// now.
Child::~Child() {
    if (pid_ > 0 && !exited_) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) close(out_);
    if (!errPath_.empty()) unlink(errPath_.c_str());
}

// Does at most one poll and one read, so a call may add no line, one or several. Callers loop with
// their own deadline.
void Child::Read(int timeoutMs) {
    if (out_ < 0) return;
    pollfd p{out_, POLLIN, 0};
    if (poll(&p, 1, timeoutMs) <= 0) return;
    char buf[65536];
    ssize_t n = read(out_, buf, sizeof buf);
    // End of output or a read error. out_ at -1 is how the other methods know that nothing more
    // will come.
    if (n <= 0) {
        close(out_);
        out_ = -1;
        return;
    }
    partial_.append(buf, size_t(n));
    size_t nl;
    // Only whole lines move on: "ab\ncd" adds "ab" and keeps "cd" until a later read brings its
    // newline.
    while ((nl = partial_.find('\n')) != std::string::npos) {
        lines_.push_back(partial_.substr(0, nl));
        partial_.erase(0, nl + 1);
    }
}

// scanned_ lives on between calls, so each line is looked at once. Lines passed over while waiting
// for one prefix are not found by a later call, hence waits must follow the order of the output.
// Returns an empty string on timeout or end of output.
std::string Child::WaitLine(const std::string& prefix, int timeoutMs) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        for (; scanned_ < lines_.size(); ++scanned_)
            if (lines_[scanned_].compare(0, prefix.size(), prefix) == 0) return lines_[scanned_++];
        // Checked after the lines already held, so a timeout of 0 still finds a line that was read
        // earlier.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0 || out_ < 0) return {};
        Read(int(left.count()));
    }
}

// Gathers output without moving scanned_, so WaitLine can still find these lines afterwards.
void Child::Drain(int ms) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0 || out_ < 0) return;
        Read(int(left.count()));
    }
}

std::string Child::err() {
    std::ifstream f(errPath_);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// Gives the exit code, or -1 after killing a program that outlasts the timeout.
int Child::Wait(int timeoutMs) {
    if (exited_) return status_;
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        int st = 0;
        pid_t r = waitpid(pid_, &st, WNOHANG);
        if (r == pid_) {
            exited_ = true;
            // A death by signal counts as 128 plus its number, as in shells: SIGTERM (15) gives
            // 143. The rest of the pipe is then read so that the last lines are not lost.
            status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
            while (out_ >= 0) Read(100);
            return status_;
        }
        if (std::chrono::steady_clock::now() >= end) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
            exited_ = true;
            return -1;
        }
        // Emptying the pipe while waiting matters: a program blocked on a full pipe would never
        // exit.
        Read(50);
    }
}

// y counts from the bottom, while the rows are stored from the top: with cy 600, y 0 is row 599.
// The result is 0x00RRGGBB, so 0xFFFFFFFF for a point outside cannot be mistaken for a pixel.
uint32_t Shot::At(int x, int y) const {
    int row = cy - 1 - y;
    if (x < 0 || row < 0 || x >= cx || row >= cy) return 0xFFFFFFFF;
    size_t i = (size_t(row) * size_t(cx) + size_t(x)) * 3;
    return (uint32_t(rgb[i]) << 16) | (uint32_t(rgb[i + 1]) << 8) | rgb[i + 2];
}

// A failed import gives empty output, which the check of the magic turns into false. The size
// fields may have been overwritten even then.
bool TakeShot(Shot* shot) {
    std::string ppm = Sh("import -window root -depth 8 ppm:- 2>/dev/null");
    // P6 header: magic, width, height, maximum, one white-space byte.
    std::istringstream in(ppm);
    std::string magic;
    int maxval = 0;
    in >> magic >> shot->cx >> shot->cy >> maxval;
    if (magic != "P6" || maxval != 255 || shot->cx <= 0 || shot->cy <= 0) return false;
    // tellg stands just behind the maximum: in "P6\n800 600\n255\n" that is 14, so the pixels
    // start at 15.
    size_t start = size_t(in.tellg()) + 1;
    size_t need = size_t(shot->cx) * size_t(shot->cy) * 3;
    if (ppm.size() < start + need) return false;
    shot->rgb.assign(ppm.begin() + long(start), ppm.begin() + long(start + need));
    return true;
}

// The sum of user and system time since the process began, in clock ticks; load over a period is
// the difference of two calls. -1 when the stat file cannot be read.
long CpuTicks(pid_t pid) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    // Fields after the command name (which may hold blanks) in parentheses.
    size_t close = stat.rfind(')');
    if (close == std::string::npos) return -1;
    // Skips the parenthesis and the blank, so the first field read is number 3, the state. The
    // loop below counts from there to 14 (user time) and 15 (system time).
    std::istringstream in(stat.substr(close + 2));
    std::string field;
    long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && in >> field; ++i) {
        if (i == 14) utime = std::stol(field);
        if (i == 15) stime = std::stol(field);
    }
    return utime + stime;
}

// The name is used as a regular expression that must match the whole title, inside single quotes
// of a shell command. At least one search is made even with a timeout of 0; 0 means not found.
unsigned long FindWindow(const std::string& name, int timeoutMs) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    do {
        std::string out = Sh("xdotool search --name '^" + name + "$' 2>/dev/null | head -1");
        if (!out.empty()) return std::stoul(out);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    } while (std::chrono::steady_clock::now() < end);
    return 0;
}

namespace {

// Windows of other programs may go while they are looked at; such errors
// are expected and must not end the test program.
int IgnoreXErrors(Display*, XErrorEvent*) { return 0; }

}  // namespace

bool NextEvent(Display* d, XEvent* ev, int ms) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        // Xlib may already have read events from the socket into its queue, where poll would not
        // see them. XPending also sends out buffered requests. A wake-up may bring no event, hence
        // the loop with the time left.
        if (XPending(d) > 0) {
            XNextEvent(d, ev);
            return true;
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd p{ConnectionNumber(d), POLLIN, 0};
        poll(&p, 1, int(left.count()));
    }
}

// The window that receives the message and the window named in it are separate, because an XDND
// proxy receives messages that still name the real target.
void SendClientMessage(Display* d, Window to, Window target, Atom type, long l0, long l1, long l2, long l3, long l4) {
    XEvent ev;
    std::memset(&ev, 0, sizeof ev);
    ev.xclient.type = ClientMessage;
    ev.xclient.window = target;
    ev.xclient.message_type = type;
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = l0;
    ev.xclient.data.l[1] = l1;
    ev.xclient.data.l[2] = l2;
    ev.xclient.data.l[3] = l3;
    ev.xclient.data.l[4] = l4;
    XSendEvent(d, to, False, NoEventMask, &ev);
    XFlush(d);
}

// An empty list of offered formats means every target is answered with the data.
void ServeSelection(Display* d, const XSelectionRequestEvent& r, const std::string& data,
                    const std::vector<Atom>& offered) {
    XEvent reply;
    std::memset(&reply, 0, sizeof reply);
    reply.xselection.type = SelectionNotify;
    reply.xselection.requestor = r.requestor;
    reply.xselection.selection = r.selection;
    reply.xselection.target = r.target;
    reply.xselection.time = r.time;
    // No property in the answer tells the requestor that it was refused; it stays so unless the
    // format is offered.
    reply.xselection.property = 0;
    bool offers = offered.empty();
    for (Atom a : offered) offers = offers || a == r.target;
    if (offers) {
        // A requestor of the old kind names no property: the target serves.
        Atom prop = r.property ? r.property : r.target;
        XChangeProperty(d, r.requestor, prop, r.target, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(data.data()), int(data.size()));
        reply.xselection.property = prop;
    }
    // Sent after the property is written, since the requestor may read it as soon as this arrives.
    XSendEvent(d, r.requestor, False, NoEventMask, &reply);
    XFlush(d);
}

// Lists the viewable windows that the window manager names in _NET_CLIENT_LIST. Without a display
// or that property the list is empty.
std::vector<HostRect> ClientWindows() {
    std::vector<HostRect> out;
    Display* d = XOpenDisplay(nullptr);
    if (!d) return out;
    XSetErrorHandler(IgnoreXErrors);
    Atom list = XInternAtom(d, "_NET_CLIENT_LIST", False);
    Atom type;
    int format;
    unsigned long count = 0, rest = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, DefaultRootWindow(d), list, 0, 4096, False, XA_WINDOW, &type, &format, &count, &rest,
                           &data) == Success &&
        data) {
        // Xlib hands over 32-bit items as an array of long, whatever the size of long, so they can
        // be read as Window values.
        auto* w = reinterpret_cast<Window*>(data);
        for (unsigned long i = 0; i < count; ++i) {
            XWindowAttributes a;
            if (!XGetWindowAttributes(d, w[i], &a) || a.map_state != IsViewable) continue;
            HostRect r;
            r.window = w[i];
            Window child;
            // The position in the attributes is relative to the parent, which may be a window
            // manager's frame; translating the corner gives root coordinates.
            XTranslateCoordinates(d, w[i], DefaultRootWindow(d), 0, 0, &r.x, &r.y, &child);
            r.cx = a.width;
            r.cy = a.height;
            out.push_back(r);
        }
    }
    if (data) XFree(data);
    XCloseDisplay(d);
    return out;
}

HostRect ClientNow(unsigned long window) {
    for (const HostRect& r : ClientWindows())
        if (r.window == window) return r;
    return HostRect{};
}

HostRect OtherClient(unsigned long except, int timeoutMs) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    do {
        for (const HostRect& r : ClientWindows())
            if (r.window != except) return r;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    } while (std::chrono::steady_clock::now() < end);
    return HostRect{};
}

// Waits until there is exactly one client and it is wider than minCx: with 300, a width of 300
// keeps waiting and 301 is returned.
HostRect OnlyClient(int minCx, int timeoutMs) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    do {
        std::vector<HostRect> clients = ClientWindows();
        if (clients.size() == 1 && clients[0].cx > minCx) return clients[0];
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    } while (std::chrono::steady_clock::now() < end);
    return HostRect{};
}

std::string Bin(const std::string& name) {
    const char* bin = std::getenv("PM_BIN");
    std::string path = bin ? bin : ".";
    path += "/";
    path += name;
    return path;
}

// The path is filled in only once a session is found.
std::string MissingWexa(std::string* wexa) {
    std::string why = MissingSession();
    if (!why.empty()) return why;
    *wexa = Bin("wexa");
    if (access(wexa->c_str(), X_OK) != 0) return "wexa not built (PM_BUILD_EDITOR=ON builds it)";
    return {};
}

TempFolder::TempFolder(const std::string& prefix) {
    std::string tmpl = "/tmp/";
    tmpl += prefix;
    tmpl += "XXXXXX";
    // mkdtemp writes the final name over the X characters, so it needs a writable buffer ending in
    // a null byte.
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    if (mkdtemp(buf.data())) path_ = buf.data();
}

void TempFolder::Remove() {
    // An empty path means the folder was never made or is already removed, so a repeated call does
    // nothing.
    if (path_.empty()) return;
    std::string rm = "rm -rf '";
    rm += path_;
    rm += "'";
    Sh(rm);
    path_.clear();
}

// Plays the source of an XDND drag: enter, one position, then drop or leave. The result records
// separately how far the target answered.
DragResult DragUri(unsigned long target, const std::string& uriList, int rx, int ry, bool drop) {
    DragResult res;
    Display* d = XOpenDisplay(nullptr);
    if (!d) return res;
    XSetErrorHandler(IgnoreXErrors);
    Atom aProxy = XInternAtom(d, "XdndProxy", False);
    Atom aEnter = XInternAtom(d, "XdndEnter", False), aPosition = XInternAtom(d, "XdndPosition", False);
    Atom aStatus = XInternAtom(d, "XdndStatus", False), aLeave = XInternAtom(d, "XdndLeave", False);
    Atom aDrop = XInternAtom(d, "XdndDrop", False), aFinished = XInternAtom(d, "XdndFinished", False);
    Atom aSelection = XInternAtom(d, "XdndSelection", False), aCopy = XInternAtom(d, "XdndActionCopy", False);
    Atom aUri = XInternAtom(d, "text/uri-list", False);

    Window to = target;
    Atom type;
    int format;
    unsigned long count = 0, rest = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, target, aProxy, 0, 1, False, XA_WINDOW, &type, &format, &count, &rest, &data) ==
            Success &&
        data && count == 1) {
        to = *reinterpret_cast<Window*>(data);
        res.proxyFound = true;
    }
    if (data) XFree(data);

    // Stands for the source in the messages and owns the selection before the target hears of the
    // drag, so a request for the data reaches this connection.
    Window src = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
    XSetSelectionOwner(d, aSelection, src, CurrentTime);
    // The protocol version sits in the top byte. The lowest bit is clear, so the formats are those
    // named in the message itself, here just one.
    SendClientMessage(d, to, target, aEnter, long(src), 5L << 24, long(aUri), 0, 0);
    // The root position is packed with x in the upper 16 bits: 100, 50 becomes 0x00640032.
    SendClientMessage(d, to, target, aPosition, long(src), 0, (long(rx) << 16) | long(ry), CurrentTime, long(aCopy));
    XEvent ev;
    // The 3000 ms count anew for each event, so they limit the silence between events and not the
    // whole wait.
    while (!res.status && NextEvent(d, &ev, 3000)) {
        if (ev.type == SelectionRequest) {
            ServeSelection(d, ev.xselectionrequest, uriList);
            continue;
        }
        if (ev.type == ClientMessage && ev.xclient.message_type == aStatus) {
            res.status = true;
            res.accepted = (ev.xclient.data.l[1] & 1) != 0;
        }
    }
    if (drop) {
        SendClientMessage(d, to, target, aDrop, long(src), 0, CurrentTime, 0, 0);
        // The target may fetch the data only now, before it reports the finish, so requests are
        // served in this wait too.
        while (!res.finished && NextEvent(d, &ev, 3000)) {
            if (ev.type == SelectionRequest) {
                ServeSelection(d, ev.xselectionrequest, uriList);
                continue;
            }
            if (ev.type == ClientMessage && ev.xclient.message_type == aFinished) {
                res.finished = true;
                res.dropTaken = (ev.xclient.data.l[1] & 1) != 0;
            }
        }
    } else {
        SendClientMessage(d, to, target, aLeave, long(src), 0, 0, 0, 0);
    }
    // Destroyed last, because the target's answers and requests for data are addressed to this
    // window.
    XDestroyWindow(d, src);
    XCloseDisplay(d);
    return res;
}

}  // namespace xs
