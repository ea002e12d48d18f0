#include <windows.h>

#include "app/end_requests.h"

namespace tarnel {

namespace {

const WakePipe* g_pipe = nullptr;

// Runs on a thread of its own that the console starts for the event.
BOOL WINAPI OnConsoleControl(DWORD event) {
    switch (event) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
            g_pipe->Wake();
            return TRUE;
        case CTRL_CLOSE_EVENT:
        case CTRL_LOGOFF_EVENT:
        case CTRL_SHUTDOWN_EVENT:
            g_pipe->Wake();
            // Windows ends the process as soon as this returns, and about 5 s after the console
            // closed in any case: held here, the window has that long to close, and the process
            // ends on its own once it has.
            ::Sleep(INFINITE);
            return TRUE;
        default:
            return FALSE;
    }
}

}  // namespace

void WakeOnEndRequests(const WakePipe& pipe) {
    g_pipe = &pipe;
    ::SetConsoleCtrlHandler(OnConsoleControl, TRUE);
}

}  // namespace tarnel
