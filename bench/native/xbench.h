// What the desktop benchmarks share: the window manager's client list, a
// program started as a user starts it (its output dropped, its profile in
// a folder of its own), and the X session one benchmark runs in.
#pragma once

#include <X11/Xlib.h>
#include <benchmark/benchmark.h>
#include <sys/types.h>

#include <set>
#include <string>
#include <vector>

namespace xbench {

// The window manager's client windows now.
std::set<Window> Clients(Display* d);

// Starts argv (a path, or a name looked up in PATH) on the desktop backend
// with PM_ROOT set to root; its output goes nowhere.
pid_t Spawn(const std::vector<std::string>& argv, const std::string& root);

// One benchmark's session: the X display (its errors about windows gone
// meanwhile ignored) and a temporary PM_ROOT, removed again at the end.
// Without a display, with the program not built or without a temporary
// folder the benchmark is skipped with a message and ok() is false.
class Session {
public:
    // script: the bench script that runs the benchmark in an X session.
    Session(benchmark::State& state, const std::string& script, const std::string& program);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    bool ok() const { return display_ != nullptr && !root_.empty(); }
    Display* display() const { return display_; }
    const std::string& root() const { return root_; }

private:
    benchmark::State& state_;
    Display* display_ = nullptr;
    std::string root_;
};

}  // namespace xbench
