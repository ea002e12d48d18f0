#include <windows.h>

#include <atomic>
#include <iterator>
#include <string>

#include "app/cli/hidden_input.h"

namespace tarnel::cli {

namespace {

HANDLE OpenConsole(const wchar_t* name) {
    return ::CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                         nullptr, OPEN_EXISTING, 0, nullptr);
}

void Show(HANDLE out, const std::wstring& text) {
    DWORD written = 0;
    ::WriteConsoleW(out, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

std::atomic<bool> g_interrupted{false};

// Runs on a thread the console starts for the press; taking it keeps the program alive to put
// the console's echo back.
BOOL WINAPI OnConsoleControl(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
    g_interrupted = true;
    return TRUE;
}

// Ctrl-C taken while the prompt waits: added last, so asked first.
class InterruptCaught {
public:
    InterruptCaught() {
        g_interrupted = false;
        ::SetConsoleCtrlHandler(OnConsoleControl, TRUE);
    }
    ~InterruptCaught() { ::SetConsoleCtrlHandler(OnConsoleControl, FALSE); }
    InterruptCaught(const InterruptCaught&) = delete;
    InterruptCaught& operator=(const InterruptCaught&) = delete;
};

}  // namespace

// The console itself, whatever the standard handles are redirected to, as /dev/tty is.
HiddenLine ReadHiddenLine(const char* prompt) {
    const HANDLE in = OpenConsole(L"CONIN$");
    if (in == INVALID_HANDLE_VALUE) return {};
    const HANDLE out = OpenConsole(L"CONOUT$");
    Show(out, QString::fromUtf8(prompt).toStdWString());
    DWORD saved = 0;
    const bool haveMode = ::GetConsoleMode(in, &saved) != 0;
    if (haveMode)
        ::SetConsoleMode(
            in, (saved & ~DWORD{ENABLE_ECHO_INPUT}) | ENABLE_LINE_INPUT | ENABLE_PROCESSED_INPUT);
    // The whole line, up to its line end, so that nothing of it is left for the next reader.
    std::wstring line;
    wchar_t chunk[256];
    DWORD n = 0;
    bool cancelled = false;
    {
        const InterruptCaught interrupt;
        while (line.find(L'\n') == std::wstring::npos) {
            // Ctrl-C ends the read with nothing and ERROR_OPERATION_ABORTED, which tells even
            // before the handler's thread has run.
            n = 0;
            ::SetLastError(ERROR_SUCCESS);
            const bool read = ::ReadConsoleW(in, chunk, DWORD{std::size(chunk)}, &n, nullptr);
            if (g_interrupted || (n == 0 && ::GetLastError() == ERROR_OPERATION_ABORTED)) {
                cancelled = true;
                // The press's handler thread may still be on its way: it must find ours, not
                // the default one that ends the program.
                for (int wait = 0; wait < 20 && !g_interrupted; ++wait) ::Sleep(10);
                break;
            }
            if (!read || n == 0) break;  // the console has gone
            line.append(chunk, n);
        }
        if (haveMode) ::SetConsoleMode(in, saved);
    }
    Show(out, L"\r\n");  // the Enter that was not echoed
    if (out != INVALID_HANDLE_VALUE) ::CloseHandle(out);
    ::CloseHandle(in);
    if (cancelled) return {HiddenLine::Cancelled, {}};
    if (const auto end = line.find_first_of(L"\r\n"); end != std::wstring::npos) line.resize(end);
    return {HiddenLine::Typed, QString::fromStdWString(line)};
}

bool StdinIsTerminal() {
    DWORD mode = 0;
    return ::GetConsoleMode(::GetStdHandle(STD_INPUT_HANDLE), &mode) != 0;
}

}  // namespace tarnel::cli
