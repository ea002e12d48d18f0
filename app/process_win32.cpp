#include "app/process.h"

// <shellapi.h> needs what <windows.h> declares.
// clang-format off
#include <io.h>
#include <windows.h>
#include <shellapi.h>
// clang-format on

namespace tarnel {

QStringList CommandLineArguments(int argc, char** argv) {
    int count = 0;
    LPWSTR* wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    QStringList arguments;
    if (!wide) {
        for (int i = 0; i < argc; ++i) arguments.append(QString::fromLocal8Bit(argv[i]));
        return arguments;
    }
    for (int i = 0; i < count; ++i) arguments.append(QString::fromWCharArray(wide[i]));
    ::LocalFree(wide);
    return arguments;
}

void LeaveOwnConsole() {
    DWORD processes[2];
    // One process on the console: ours, which the system made for us alone.
    if (::GetConsoleProcessList(processes, 2) == 1) ::FreeConsole();
}

bool RedrawsInPlace(std::FILE* stream) {
    const HANDLE handle = reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(stream)));
    DWORD mode = 0;
    if (handle == INVALID_HANDLE_VALUE || !::GetConsoleMode(handle, &mode)) return false;
    return (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0 ||
           ::SetConsoleMode(handle, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

}  // namespace tarnel
