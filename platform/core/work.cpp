// Work of other threads: a count of it and a wait for its end.
#include <condition_variable>
#include <mutex>

#include "core.h"

namespace pm::core {
namespace {
std::mutex g_mutex;
std::condition_variable g_ended;
int g_running = 0;
}  // namespace

void BeginThreadWork() {
    std::lock_guard<std::mutex> lock(g_mutex);
    ++g_running;
}

void EndThreadWork() {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (--g_running == 0) g_ended.notify_all();
}

void WaitForThreadWork() {
    std::unique_lock<std::mutex> lock(g_mutex);
    g_ended.wait(lock, [] { return g_running == 0; });
}

}  // namespace pm::core
