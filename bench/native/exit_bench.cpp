// Time from a program's last window leaving the screen to the end of its
// process, with a text of 100 MB open in the editor, against a small text
// and against xclock closed the same way: the window manager's close (as
// its title-bar button sends it) goes to the window, the window leaves the
// client list, and the process ends. The iteration time is from the window
// leaving to the end; close_to_exit_ms counts from the close request.
#include <X11/Xlib.h>
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "xbench.h"

namespace {

using Clock = std::chrono::steady_clock;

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
    xbench::Session session(state, "bench/native/exit.sh", argv[0]);
    if (!session.ok()) return;
    Display* d = session.display();
    const std::string& root = session.root();
    if (mb > 0) argv.push_back(MakeText(root, mb));
    double closeToExitMs = 0;
    for (auto _ : state) {
        std::set<Window> before = xbench::Clients(d);
        pid_t pid = xbench::Spawn(argv, root);
        Window w = 0;
        auto t0 = Clock::now();
        while (!w && Clock::now() - t0 < std::chrono::seconds(30)) {
            for (Window c : xbench::Clients(d))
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
            if (!gone && !xbench::Clients(d).count(w)) {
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
