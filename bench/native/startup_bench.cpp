// Time from starting a program to its first frame on the X screen: the
// window manager lists a new client window, it is mapped, and the pixel in
// its middle is no longer the black of the empty screen. Our programs on
// the desktop backend are measured against xclock, a small X program
// started the same way.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "xbench.h"

namespace {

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

void StartToFirstFrame(benchmark::State& state, std::vector<std::string> argv) {
    xbench::Session session(state, "bench/native/startup.sh", argv[0]);
    if (!session.ok()) return;
    Display* d = session.display();
    for (auto _ : state) {
        std::set<Window> before = xbench::Clients(d);
        auto t0 = std::chrono::steady_clock::now();
        pid_t pid = xbench::Spawn(argv, session.root());
        bool shown = false;
        while (!shown && std::chrono::steady_clock::now() - t0 < std::chrono::seconds(20)) {
            for (Window w : xbench::Clients(d))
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
