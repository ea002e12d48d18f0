#include "app/cli/interrupts.h"

#include <atomic>
#include <chrono>
#include <mutex>

#include "app/cli/interrupt_handler.h"

namespace tarnel::cli {

namespace {

// Written by the handler only; lock-free, so reading them is safe against it.
std::atomic<int> g_count{0};
std::atomic<std::int64_t> g_last{0};
std::atomic<std::int64_t> g_before{0};
static_assert(std::atomic<std::int64_t>::is_always_lock_free);

// Several cameras' transfers catch at once; Ctrl-C ends the program again after the last.
std::mutex g_catchersMutex;
int g_catchers = 0;

}  // namespace

void CountInterrupt() noexcept {
    using namespace std::chrono;
    const auto now = duration_cast<milliseconds>(steady_clock::now().time_since_epoch());
    g_before.store(g_last.load());
    g_last.store(now.count());
    g_count.fetch_add(1);
}

void CatchInterrupts() {
    std::lock_guard lock(g_catchersMutex);
    if (g_catchers++ > 0) return;
    g_count.store(0);
    RouteInterrupts(true);
}

void ReleaseInterrupts() {
    std::lock_guard lock(g_catchersMutex);
    if (g_catchers == 0 || --g_catchers > 0) return;
    RouteInterrupts(false);
}

Presses InterruptPresses() {
    Presses p;
    p.count = g_count.load();
    p.lastMs = g_last.load();
    p.beforeMs = g_before.load();
    return p;
}

}  // namespace tarnel::cli
