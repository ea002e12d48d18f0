#include "app/cli/interrupts.h"

#include <atomic>
#include <csignal>
#include <ctime>

namespace tarnel::cli {

namespace {

// Written by the handler only; lock-free, so reading them is safe against it.
std::atomic<int> g_count{0};
std::atomic<std::int64_t> g_last{0};
std::atomic<std::int64_t> g_before{0};
static_assert(std::atomic<std::int64_t>::is_always_lock_free);

void OnInterrupt(int) {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    g_before.store(g_last.load());
    g_last.store(std::int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000);
    g_count.fetch_add(1);
}

void Install(void (*handler)(int)) {
    struct sigaction sa {};
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;  // the port's waits restart on their own with the time left
    ::sigaction(SIGINT, &sa, nullptr);
}

}  // namespace

void CatchInterrupts() {
    g_count.store(0);
    Install(OnInterrupt);
}

void ReleaseInterrupts() {
    Install(SIG_DFL);
}

Presses InterruptPresses() {
    Presses p;
    p.count = g_count.load();
    p.lastMs = g_last.load();
    p.beforeMs = g_before.load();
    return p;
}

}  // namespace tarnel::cli
