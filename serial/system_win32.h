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

// FormatMessageW's text for the code, as one phrase without the final period. The errno a code
// stands for: serial/windows_errors.h.
std::string Win32ErrorText(unsigned long code);

}  // namespace tarnel
