// Time from starting a program to its first frame on the X screen: the
// window manager lists a new client window, it is mapped, and the pixel in
// its middle is no longer the black of the empty screen. Our programs on
// the desktop backend are measured against xclock, a small X program
// started the same way.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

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

// True when window w is mapped and shows something: one of five points
// (its middle and the middles of its quarters) is not black. A clock's
// hands meet black in the middle, hence more than one point.
bool Painted(Display* d, Window w) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(d, w, &a) || a.map_state != IsViewable) return false;
    const int fx[] = {2, 1, 3, 1, 3}, fy[] = {2, 1, 1, 3, 3};
    for (int i = 0; i < 5; ++i) {
        int x = 0, y = 0;
        Window child;
        XTranslateCoordinates(d, w, DefaultRootWindow(d), a.width * fx[i] / 4, a.height * fy[i] / 4, &x, &y, &child);
        XImage* img = XGetImage(d, DefaultRootWindow(d), x, y, 1, 1, AllPlanes, ZPixmap);
        if (!img) continue;
        unsigned long px = XGetPixel(img, 0, 0);
        XDestroyImage(img);
        if (px != 0) return true;
    }
    return false;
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

void StartToFirstFrame(benchmark::State& state, std::vector<std::string> argv) {
    Display* d = XOpenDisplay(nullptr);
    if (!d) {
        state.SkipWithError("no X display: run bench/native/startup.sh");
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
    for (auto _ : state) {
        std::set<Window> before = Clients(d);
        auto t0 = std::chrono::steady_clock::now();
        pid_t pid = Spawn(argv, root);
        bool shown = false;
        while (!shown && std::chrono::steady_clock::now() - t0 < std::chrono::seconds(20)) {
            for (Window w : Clients(d))
                if (!before.count(w) && Painted(d, w)) shown = true;
            if (!shown) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        auto t1 = std::chrono::steady_clock::now();
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        if (!shown) {
            state.SkipWithError("no frame within 20 s");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
        // Let the window manager forget the window before the next start.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    std::string rm = std::string("rm -rf ") + root;
    if (std::system(rm.c_str()) != 0) state.SkipWithError("cannot remove the temporary folder");
    XCloseDisplay(d);
}

const std::string kBin = PM_BIN_DIR;

}  // namespace

BENCHMARK_CAPTURE(StartToFirstFrame, xclock, std::vector<std::string>{"xclock"})
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(StartToFirstFrame, pmnative_probe,
                  std::vector<std::string>{kBin + "/pmnative-probe", "100", "200", "300", "150"})
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(StartToFirstFrame, pmdemo, std::vector<std::string>{kBin + "/pmdemo"})
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(StartToFirstFrame, wexa, std::vector<std::string>{kBin + "/wexa"})
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
