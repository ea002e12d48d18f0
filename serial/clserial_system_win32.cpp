// Camera Link serial libraries on Windows: clser*.dll, found where the standard puts the list of
// folders (the CLSERIALPATH variable and its registry value), loaded with LoadLibraryExW.
#include <windows.h>

#include <algorithm>
#include <cwchar>

#include "serial/clserial_system.h"
#include "serial/system_win32.h"

namespace tarnel {

namespace {

bool EndsWithNoCase(const std::string& text, const std::string& end) {
    if (text.size() < end.size()) return false;
    return std::equal(end.begin(), end.end(), text.end() - static_cast<std::ptrdiff_t>(end.size()),
                      [](char a, char b) { return std::tolower(a) == std::tolower(b); });
}

bool StartsWithNoCase(const std::string& text, const std::string& start) {
    if (text.size() < start.size()) return false;
    return std::equal(start.begin(), start.end(), text.begin(),
                      [](char a, char b) { return std::tolower(a) == std::tolower(b); });
}

void SplitInto(const std::wstring& list, std::vector<std::string>& out) {
    std::wstring::size_type start = 0;
    while (start <= list.size()) {
        const auto end = std::min(list.find(L';', start), list.size());
        if (end > start) {
            const std::string folder = Utf8(list.substr(start, end - start));
            if (std::find(out.begin(), out.end(), folder) == out.end()) out.push_back(folder);
        }
        start = end + 1;
    }
}

// The registry value (REG_SZ, or REG_EXPAND_SZ with %variables% expanded); empty when absent.
std::wstring RegistryFolders() {
    DWORD size = 0;
    constexpr DWORD kTypes = RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ;
    const wchar_t* key = L"SOFTWARE\\cameralink";
    if (::RegGetValueW(HKEY_LOCAL_MACHINE, key, L"CLSERIALPATH", kTypes, nullptr, nullptr, &size) !=
        ERROR_SUCCESS)
        return {};
    std::wstring value(size / sizeof(wchar_t) + 1, L'\0');
    size = static_cast<DWORD>(value.size() * sizeof(wchar_t));
    if (::RegGetValueW(HKEY_LOCAL_MACHINE, key, L"CLSERIALPATH", kTypes, nullptr, value.data(),
                       &size) != ERROR_SUCCESS)
        return {};
    value.resize(::wcsnlen(value.c_str(), value.size()));
    return value;
}

}  // namespace

bool IsClSerialLibraryName(const std::string& file) {
    return StartsWithNoCase(file, "clser") && EndsWithNoCase(file, ".dll");
}

std::vector<std::string> SystemClSerialFolders() {
    std::vector<std::string> out;
    if (const wchar_t* env = ::_wgetenv(L"CLSERIALPATH")) SplitInto(env, out);
    SplitInto(RegistryFolders(), out);
    return out;
}

std::string PathInFolder(const std::string& folder, const std::string& file) {
    const bool ends = folder.ends_with('\\') || folder.ends_with('/');
    return folder + (ends ? "" : "\\") + file;
}

void* LoadClSerialLibrary(const std::string& path, std::string& failure) {
    // The library's own folder is searched first for the DLLs it needs (grabbers ship them beside
    // it), then the usual places (their runtimes' folders are often on PATH) but not the current
    // folder, which HardenLibrarySearch took out at start. That takes a full path.
    std::wstring wide = Wide(path);
    std::replace(wide.begin(), wide.end(), L'/', L'\\');
    wchar_t full[MAX_PATH * 4];
    const DWORD n = ::GetFullPathNameW(wide.c_str(), sizeof full / sizeof full[0], full, nullptr);
    if (n > 0 && n < sizeof full / sizeof full[0]) wide = full;
    HMODULE module = ::LoadLibraryExW(wide.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (module == nullptr) failure = Win32ErrorText(::GetLastError());
    return reinterpret_cast<void*>(module);
}

void* ClSerialSymbol(void* handle, const char* name) {
    return reinterpret_cast<void*>(::GetProcAddress(static_cast<HMODULE>(handle), name));
}

void UnloadClSerialLibrary(void* handle) {
    ::FreeLibrary(static_cast<HMODULE>(handle));
}

}  // namespace tarnel
