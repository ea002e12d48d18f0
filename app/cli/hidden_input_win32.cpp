#include <windows.h>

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

}  // namespace

// The console itself, whatever the standard handles are redirected to, as /dev/tty is.
std::optional<QString> ReadHiddenLine(const char* prompt) {
    const HANDLE in = OpenConsole(L"CONIN$");
    if (in == INVALID_HANDLE_VALUE) return std::nullopt;
    const HANDLE out = OpenConsole(L"CONOUT$");
    Show(out, QString::fromLocal8Bit(prompt).toStdWString());
    DWORD saved = 0;
    const bool haveMode = ::GetConsoleMode(in, &saved) != 0;
    if (haveMode)
        ::SetConsoleMode(
            in, (saved & ~DWORD{ENABLE_ECHO_INPUT}) | ENABLE_LINE_INPUT | ENABLE_PROCESSED_INPUT);
    // The whole line, up to its line end, so that nothing of it is left for the next reader.
    std::wstring line;
    wchar_t chunk[256];
    DWORD n = 0;
    while (line.find(L'\n') == std::wstring::npos &&
           ::ReadConsoleW(in, chunk, DWORD{std::size(chunk)}, &n, nullptr) && n > 0)
        line.append(chunk, n);
    if (haveMode) ::SetConsoleMode(in, saved);
    Show(out, L"\r\n");  // the Enter that was not echoed
    if (out != INVALID_HANDLE_VALUE) ::CloseHandle(out);
    ::CloseHandle(in);
    if (const auto end = line.find_first_of(L"\r\n"); end != std::wstring::npos) line.resize(end);
    return QString::fromStdWString(line);
}

bool StdinIsTerminal() {
    DWORD mode = 0;
    return ::GetConsoleMode(::GetStdHandle(STD_INPUT_HANDLE), &mode) != 0;
}

}  // namespace tarnel::cli
