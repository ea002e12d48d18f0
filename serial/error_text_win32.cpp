// Error texts on Windows. The C runtime's strerror knows only the classic errno values; the
// network and time-out codes this code raises get glibc's words, so both builds read alike.
#include <windows.h>

#include <cerrno>
#include <cstring>

#include "serial/error_text.h"
#include "serial/system_win32.h"

namespace tarnel {

namespace {

struct ErrnoWords {
    int code;
    const char* text;
};
constexpr ErrnoWords kMoreErrnoWords[] = {
    {ETIMEDOUT, "Connection timed out"},     {ECONNREFUSED, "Connection refused"},
    {ENETUNREACH, "Network is unreachable"}, {EHOSTUNREACH, "No route to host"},
    {ENETDOWN, "Network is down"},           {ECANCELED, "Operation canceled"},
};

}  // namespace

std::string ErrnoText(int code) {
    for (const ErrnoWords& w : kMoreErrnoWords)
        if (w.code == code) return w.text;
    const char* text = std::strerror(code);
    return text != nullptr ? std::string(text) : "Unknown error " + std::to_string(code);
}

bool IsKnownErrno(int code) {
    return !ErrnoText(code).starts_with("Unknown error");
}

std::string Win32ErrorText(unsigned long code) {
    wchar_t* text = nullptr;
    const DWORD n = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring words(text != nullptr ? text : L"", n);
    ::LocalFree(text);
    // The system ends its messages with ".\r\n"; a message here is one phrase like strerror's.
    while (!words.empty() && (words.back() == L'\n' || words.back() == L'\r' ||
                              words.back() == L' ' || words.back() == L'.'))
        words.pop_back();
    if (words.empty()) return "system error " + std::to_string(code);
    return Utf8(words);
}

}  // namespace tarnel
