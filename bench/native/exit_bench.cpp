// Time from a program's last window leaving the screen to the end of its
// process, with a text of 100 MB open in the editor, against a small text
// and against xclock closed the same way: the window manager's close (as
// its title-bar button sends it) goes to the window, the window leaves the
// client list, and the process ends. The iteration time is from the window
// leaving to the end; close_to_exit_ms counts from the close request.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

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
        auto* w = reinterpret_cast<Window*>(data);
        out.insert(w, w + count);
    }
    if (data) XFree(data);
    return out;
}

int IgnoreErrors(Display*, XErrorEvent*) { return 0; }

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
        _exit(127);
    }
    return pid;
}

// The window manager's close of a client window.
void RequestClose(Display* d, Window w) {
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = w;
    ev.xclient.message_type = XInternAtom(d, "_NET_CLOSE_WINDOW", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = CurrentTime;
    ev.xclient.data.l[1] = 2;  // from a pager or the task bar
    XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask, &ev);
    XFlush(d);
}

// A text of `mb` megabytes of short German lines in the temporary folder.
std::string MakeText(const std::string& dir, int mb) {
    std::string path = dir + "/text-" + std::to_string(mb) + "mb.txt";
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return {};
    const std::string line = "Zeile mit etwas Text, Grüße und Umlauten äöü, damit es nach Arbeit aussieht.\n";
    size_t want = size_t(mb) << 20, n = 0;
    while (n < want) {
        std::fwrite(line.data(), 1, line.size(), f);
        n += line.size();
    }
    std::fclose(f);
    return path;
}

void CloseToExit(benchmark::State& state, std::vector<std::string> argv, int mb) {
    Display* d = XOpenDisplay(nullptr);
    if (!d) {
        state.SkipWithError("no X display: run bench/native/exit.sh");
        return;
    }
    XSetErrorHandler(IgnoreErrors);
    if (argv[0].find('/') != std::string::npos && access(argv[0].c_str(), X_OK) != 0) {
        state.SkipWithError(("not built: " + argv[0]).c_str());
        XCloseDisplay(d);
        return;
    }
    char root[] = "/tmp/pmnative-benchXXXXXX";
    if (!mkdtemp(root)) {
        state.SkipWithError("no temporary folder");
        XCloseDisplay(d);
        return;
    }
    if (mb > 0) argv.push_back(MakeText(root, mb));
    double closeToExitMs = 0;
    for (auto _ : state) {
        std::set<Window> before = Clients(d);
        pid_t pid = Spawn(argv, root);
        Window w = 0;
        auto t0 = Clock::now();
        while (!w && Clock::now() - t0 < std::chrono::seconds(30)) {
            for (Window c : Clients(d))
                if (!before.count(c)) w = c;
            if (!w) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        if (!w) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            state.SkipWithError("no window within 30 s");
            break;
        }
        // The text is loaded and shown well within this time.
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        auto tClose = Clock::now();
        RequestClose(d, w);
        bool gone = false;
        auto tGone = tClose;
        int status = 0;
        pid_t ended = 0;
        while (Clock::now() - tClose < std::chrono::seconds(30)) {
            if (!gone && !Clients(d).count(w)) {
                gone = true;
                tGone = Clock::now();
            }
            ended = waitpid(pid, &status, WNOHANG);
            if (ended == pid) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        auto tEnd = Clock::now();
        if (ended != pid) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            state.SkipWithError("the process did not end within 30 s of the close");
            break;
        }
        if (!gone) tGone = tEnd;  // the window went with the process
        state.SetIterationTime(std::chrono::duration<double>(tEnd - tGone).count());
        closeToExitMs += std::chrono::duration<double, std::milli>(tEnd - tClose).count();
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    state.counters["close_to_exit_ms"] = benchmark::Counter(closeToExitMs, benchmark::Counter::kAvgIterations);
    std::string rm = std::string("rm -rf ") + root;
    if (std::system(rm.c_str()) != 0) state.SkipWithError("cannot remove the temporary folder");
    XCloseDisplay(d);
}

const std::string kBin = PM_BIN_DIR;

}  // namespace

BENCHMARK_CAPTURE(CloseToExit, xclock, std::vector<std::string>{"xclock"}, 0)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(CloseToExit, wexa_small_text, std::vector<std::string>{kBin + "/wexa"}, 1)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(CloseToExit, wexa_100mb_text, std::vector<std::string>{kBin + "/wexa"}, 100)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
