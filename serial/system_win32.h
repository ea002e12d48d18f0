// What the Win32 files of serial/ share: text between UTF-8 (ours) and UTF-16 (the W functions),
// and GetLastError's codes in this code's convention, errno values (serial/error_text.h).
#pragma once

#include <windows.h>

#include <string>

namespace tarnel {

inline std::wstring Wide(const std::string& text) {
    if (text.empty()) return {};
    const int n =
        ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
    return out;
}

inline std::string Utf8(const std::wstring& text) {
    if (text.empty()) return {};
    const int n = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                        nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(n), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n,
                          nullptr, nullptr);
    return out;
}

// The errno a GetLastError code stands for (EIO for those without one).
int ErrnoOfWin32(unsigned long code);
// FormatMessageW's text for the code, as one phrase without the final period.
std::string Win32ErrorText(unsigned long code);
// CSerialException with the code's errno and the system's text.
[[noreturn]] void ThrowWin32Exception(unsigned long code);
[[noreturn]] void ThrowLastWin32Exception();

}  // namespace tarnel
