// COM ports. Every one is opened through the device namespace, "\\.\COM5": the plain "COM5" form
// reaches only COM1 to COM9.
#include <algorithm>
#include <string_view>

#include "serial/port_name.h"
#include "serial/port_name_system.h"

namespace tarnel {

namespace {

constexpr std::string_view kDeviceNamespace = "\\\\.\\";

// A device's name: no path, no drive, nothing a file name may not hold. Drivers name their ports
// as they like (COM5, CNCA0), so any such word is tried.
bool IsDeviceWord(std::string_view word) {
    if (word.empty()) return false;
    return std::none_of(word.begin(), word.end(), [](char c) {
        return static_cast<unsigned char>(c) <= ' ' ||
               std::string_view("\\/:*?\"<>|").find(c) != std::string_view::npos;
    });
}

}  // namespace

const char kSystemPortKindText[] = "COM port";

bool IsDevicePath(const std::string& name) {
    return name.starts_with(kDeviceNamespace);
}

std::string DevicePath(const std::string& name) {
    std::string word = IsDevicePath(name) ? name.substr(kDeviceNamespace.size()) : name;
    if (!IsDeviceWord(word)) return {};
    // Device names do not depend on case: one spelling, so "com5" and "COM5" are one port.
    for (char& c : word)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return std::string(kDeviceNamespace) + word;
}

}  // namespace tarnel
