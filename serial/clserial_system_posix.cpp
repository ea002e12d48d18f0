/*
 * Finds candidate serial libraries by file name and by the folders in CLSERIALPATH, then wraps the
 * dynamic loader, whose handle serves symbol lookups until it is unloaded.
 */
#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>

#include "serial/clserial_system.h"

namespace tarnel {

bool IsClSerialLibraryName(const std::string& file) {
    const bool prefix = file.starts_with("clser") || file.starts_with("libclser");
    return prefix && file.size() > 3 && file.ends_with(".so");
}

std::vector<std::string> SystemClSerialFolders() {
    std::vector<std::string> out;
    const char* env = std::getenv("CLSERIALPATH");
    if (env == nullptr) return out;
    const std::string text = env;
    std::string::size_type start = 0;
    while (start <= text.size()) {
        // With no ':' left, npos becomes the text's length, so the last folder is kept and the
        // loop ends; "/a::/b" gives "/a" and "/b".
        const auto end = std::min(text.find(':', start), text.size());
        if (end > start) out.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

std::string PathInFolder(const std::string& folder, const std::string& file) {
    return folder + (folder.ends_with('/') ? "" : "/") + file;
}

void* LoadClSerialLibrary(const std::string& path, std::string& failure) {
    // RTLD_NOW makes unresolved functions fail here, not at a later call; RTLD_LOCAL keeps
    // same-named exports of several libraries apart.
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        // Reading dlerror clears it, so it is called once.
        const char* why = ::dlerror();
        failure = why ? why : "dlopen failed";
    }
    return handle;
}

void* ClSerialSymbol(void* handle, const char* name) {
    return ::dlsym(handle, name);
}

void UnloadClSerialLibrary(void* handle) {
    ::dlclose(handle);
}

}  // namespace tarnel
