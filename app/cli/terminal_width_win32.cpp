#include "app/cli/terminal_width.h"

// clang-format off
#include <io.h>
#include <windows.h>
// clang-format on

namespace tarnel::cli {

// A console, not merely a character device: NUL is one too.
bool IsTerminal(std::FILE* stream) {
    const HANDLE handle = reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(stream)));
    DWORD mode = 0;
    return handle != INVALID_HANDLE_VALUE && ::GetConsoleMode(handle, &mode) != 0;
}

int TerminalColumns(std::FILE* stream) {
    const HANDLE handle = reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(stream)));
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (handle == INVALID_HANDLE_VALUE || !::GetConsoleScreenBufferInfo(handle, &info)) return 0;
    // A console wraps at its buffer's width, which may be wider than the window shows.
    return info.dwSize.X;
}

}  // namespace tarnel::cli
