// The system's part of finding and loading Camera Link serial libraries (clserial_library.cpp):
// their file names, the system's list of folders, and the loader. dlopen on POSIX
// (clserial_system_posix.cpp), LoadLibraryW on Windows (clserial_system_win32.cpp).
#pragma once

#include <string>
#include <vector>

namespace tarnel {

// Whether a file in a search folder is a library to try: clser*.so, libclser*.so; on Windows
// clser*.dll in any case.
bool IsClSerialLibraryName(const std::string& file);

// The folders the system names, in order: CLSERIALPATH (':'-separated; ';' on Windows), then on
// Windows the registry value HKLM\SOFTWARE\cameralink\CLSERIALPATH that grabbers' installers set.
std::vector<std::string> SystemClSerialFolders();

// A file's path in a folder, as the system writes it.
std::string PathInFolder(const std::string& folder, const std::string& file);

// Loads the library at `path`: its handle, or null with the loader's reason in `failure`.
void* LoadClSerialLibrary(const std::string& path, std::string& failure);
void* ClSerialSymbol(void* handle, const char* name);
void UnloadClSerialLibrary(void* handle);

}  // namespace tarnel
