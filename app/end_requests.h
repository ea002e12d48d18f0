// Requests from outside to end the program: SIGINT, SIGTERM and SIGHUP on POSIX; Ctrl-C,
// Ctrl-Break, the console window closing, logoff and shutdown on Windows. Each one wakes a pipe
// instead of ending the process at once, so that the window closes the ordinary way (worker
// ended, port closed) rather than in the middle of a camera exchange.
#pragma once

#include "serial/wake_pipe.h"

namespace tarnel {

// From now on every request wakes `pipe`, which lives until the process ends.
void WakeOnEndRequests(const WakePipe& pipe);

}  // namespace tarnel
