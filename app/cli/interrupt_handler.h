// Where Ctrl-C goes, for interrupts.cpp: the platform's handler is installed by
// interrupts_posix.cpp or interrupts_win32.cpp and calls CountInterrupt for each press.
#pragma once

namespace tarnel::cli {

// One press; safe in a signal handler and from another thread.
void CountInterrupt() noexcept;
// Ctrl-C is counted (`catching`) or ends the program, as it does by default.
void RouteInterrupts(bool catching);

}  // namespace tarnel::cli
