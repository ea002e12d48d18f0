#include <csignal>

#include "app/cli/interrupt_handler.h"

namespace tarnel::cli {

namespace {

void OnInterrupt(int) {
    CountInterrupt();
}

}  // namespace

void RouteInterrupts(bool catching) {
    struct sigaction sa {};
    sa.sa_handler = catching ? OnInterrupt : SIG_DFL;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;  // the port's waits restart on their own with the time left
    ::sigaction(SIGINT, &sa, nullptr);
}

}  // namespace tarnel::cli
