// Error texts and codes on Windows. The C runtime's strerror knows only the classic errno values;
// the network and time-out codes this code raises get glibc's words, so both builds read alike.
#include <windows.h>

#include <cerrno>
#include <cstring>

#include "serial/error_text.h"
#include "serial/serial_port.h"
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

struct Win32Errno {
    DWORD win32;
    int error;
};
// What a failed call's GetLastError means here. A device that vanished (unplugged USB adapter,
// removed driver) is a failing device, EIO, as a tty that hangs up; never a time-out.
constexpr Win32Errno kWin32Errno[] = {
    {ERROR_FILE_NOT_FOUND, ENOENT},
    {ERROR_PATH_NOT_FOUND, ENOENT},
    {ERROR_INVALID_NAME, ENOENT},
    // Windows opens a COM port for one program at a time: "denied" is someone else holding it.
    {ERROR_ACCESS_DENIED, EBUSY},
    {ERROR_SHARING_VIOLATION, EBUSY},
    {ERROR_BAD_COMMAND, EIO},
    {ERROR_OPERATION_ABORTED, EIO},
    {ERROR_GEN_FAILURE, EIO},
    {ERROR_DEVICE_REMOVED, EIO},
    {ERROR_DEVICE_NOT_CONNECTED, EIO},
    {ERROR_NOT_READY, EIO},
    {ERROR_INVALID_HANDLE, EBADF},
    {ERROR_INVALID_PARAMETER, EINVAL},
    {ERROR_INVALID_FUNCTION, ENOTTY},  // not a communications device
    {ERROR_NOT_ENOUGH_MEMORY, ENOMEM},
    {ERROR_OUTOFMEMORY, ENOMEM},
    {ERROR_SEM_TIMEOUT, ETIMEDOUT},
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

int ErrnoOfWin32(unsigned long code) {
    for (const Win32Errno& e : kWin32Errno)
        if (e.win32 == code) return e.error;
    return EIO;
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

void ThrowWin32Exception(unsigned long code) {
    throw CSerialException(ErrnoOfWin32(code), Win32ErrorText(code));
}

void ThrowLastWin32Exception() {
    ThrowWin32Exception(::GetLastError());
}

}  // namespace tarnel
