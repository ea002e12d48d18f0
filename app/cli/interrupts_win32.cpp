#include <windows.h>

#include "app/cli/interrupt_handler.h"

namespace tarnel::cli {

namespace {

// Runs on a thread of its own that the console starts for each press.
BOOL WINAPI OnConsoleControl(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
    CountInterrupt();
    return TRUE;
}

}  // namespace

void RouteInterrupts(bool catching) {
    // Removed first: a handler added twice would count each press twice.
    ::SetConsoleCtrlHandler(OnConsoleControl, FALSE);
    if (catching) ::SetConsoleCtrlHandler(OnConsoleControl, TRUE);
}

}  // namespace tarnel::cli
