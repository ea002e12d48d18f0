/*
 * One handler serves three signals and wakes the pipe through a file-wide pointer.
 */
#include <csignal>

#include "app/end_requests.h"

namespace tarnel {

namespace {

const WakePipe* g_pipe = nullptr;

void OnSignal(int) {
    g_pipe->Wake();
}

}  // namespace

void WakeOnEndRequests(const WakePipe& pipe) {
    // Set before sigaction, because OnSignal dereferences it.
    g_pipe = &pipe;
    struct sigaction sa {};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    // Restartable system calls resume instead of failing with EINTR.
    sa.sa_flags = SA_RESTART;
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(sig, &sa, nullptr);
}

}  // namespace tarnel
