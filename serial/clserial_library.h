// Frame grabbers' Camera Link serial libraries: found by file name in the folders of
// CLSERIALPATH (on Windows also its registry value), the setting `clserial_path` and
// --clserial-path, loaded once with the system's loader (serial/clserial_system.h), each function
// on its own. A library stays loaded for the life of the process: its ports
// and any threads it started refer into it.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "serial/clserial_api.h"

namespace tarnel {

struct ClSerialLibrary {
    std::string path;          // as found
    std::string file;          // its file name
    std::string canonical;     // the file it is, links resolved: one library, one name
    std::string manufacturer;  // clGetManufacturerInfo's, or the file name (a 1.0 library)
    // 1.0, always present
    clserial::InitFn init = nullptr;
    clserial::ReadFn read = nullptr;
    clserial::WriteFn write = nullptr;
    clserial::CloseFn close = nullptr;
    // 1.1, each may be missing
    clserial::GetNumSerialPortsFn numSerialPorts = nullptr;
    clserial::GetSerialPortIdentifierFn serialPortIdentifier = nullptr;
    clserial::GetManufacturerInfoFn manufacturerInfo = nullptr;
    clserial::GetErrorTextFn errorText = nullptr;
    clserial::SetBaudRateFn setBaudRate = nullptr;
    clserial::GetSupportedBaudRatesFn supportedBaudRates = nullptr;
    clserial::FlushPortFn flushPort = nullptr;
    clserial::GetNumBytesAvailFn numBytesAvail = nullptr;

    // Our text for a standard code, else the library's own clGetErrorText, else "error <code>".
    std::string ErrorText(std::int32_t code) const;

    // Every call into the library passes here, named as the API names it: the API promises no
    // thread safety, so one thread is inside a library at a time (ports of one grabber share it).
    template <typename F>
    auto Call(const char* call, F&& f) const {
        static_cast<void>(call);
        std::lock_guard lock(gate);
        return f();
    }
    mutable std::mutex gate;
};

struct ClSerialPortEntry {
    std::string name;  // "Manufacturer#PortId"
    const ClSerialLibrary* library = nullptr;
    std::uint32_t index = 0;
};

struct ClSerialScan {
    std::vector<ClSerialPortEntry> ports;
    // One line per file that is no usable library: "\"<path>\" - cannot load: <reason>\n", or
    // whose ports cannot be listed: "\"<path>\" - cannot list its ports: <reason>\n".
    std::vector<std::string> notes;
};

// Folders searched besides those of CLSERIALPATH (which come first): the setting and the
// command line's. Any thread.
void SetClSerialFolders(const std::vector<std::string>& folders);
std::vector<std::string> ClSerialFolders();

// Loads what is new in the folders (files named clser*.so or libclser*.so; clser*.dll on
// Windows) and lists every
// library's ports. Any thread.
ClSerialScan ScanClSerialLibraries();

// The port of that name, from a new scan; false when no library has it.
bool FindClSerialPort(const std::string& name, ClSerialPortEntry& entry);

}  // namespace tarnel
