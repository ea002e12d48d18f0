// Frame grabbers' Camera Link serial libraries: found by file name in the folders of
// CLSERIALPATH (on Windows also its registry value), the setting `clserial_path` and
// --clserial-path, loaded once with the system's loader (serial/clserial_system.h), each function
// on its own. A library stays loaded for the life of the process: its ports
// and any threads it started refer into it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "serial/clserial_api.h"

namespace tarnel {

// The way into one library: the API promises no thread safety, so one call is inside at a time
// (ports of one grabber share it). A call that stays inside past its limit (the time-out it was
// passed plus the grace SetClSerialCallLimitMs sets) puts the library out of use for the run: every
// later call, and every caller still waiting for the gate, gets a CSerialException naming the
// library and the call that hangs, instead of waiting for ever. The thread stuck inside stays
// stuck; nothing can take it back from a library.
class ClSerialGate {
public:
    // Waits for the gate and records `call` as inside. Throws once the library is out of use.
    void Enter(const std::string& file, const char* call, int timeoutMs);
    void Leave() noexcept;
    // The text saying the library is out of use ("" while it is in use); judges the call inside
    // first, so a hang is found also when nobody waits for the gate.
    std::string OutOfUse(const std::string& file);
    // The call inside, or null.
    const char* Inside();

private:
    using Clock = std::chrono::steady_clock;
    // Under m_mutex: marks the library out of use when the call inside is past its limit.
    void JudgeLocked(const std::string& file);

    std::mutex m_mutex;
    std::condition_variable m_left;
    const char* m_inside = nullptr;
    Clock::time_point m_limit;  // when the call inside is taken for hung
    std::string m_outOfUse;
};

// The grace a library call has beyond the time-out passed to it (5000 ms; tests shorten it).
void SetClSerialCallLimitMs(int ms);

// "libX.so: clSerialRead" for each library with a call inside: what a thread that gives up
// waiting for another leaves behind.
std::vector<std::string> ClSerialCallsInside();

// The texts of the libraries that have gone out of use since the last call, each said once: for
// a log that watches, as a thread stuck in a call cannot say it.
std::vector<std::string> ClSerialLibrariesGoneOutOfUse();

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

    // Every call into the library passes here, named as the API names it, through the gate;
    // `timeoutMs`: the time-out the call itself was passed. Throws CSerialException (EIO) when
    // the library is out of use.
    template <typename F>
    auto Call(const char* call, F&& f, int timeoutMs = 0) const {
        gate.Enter(file, call, timeoutMs);
        struct Leave {
            ClSerialGate& gate;
            ~Leave() { gate.Leave(); }
        } leave{gate};
        return f();
    }
    mutable ClSerialGate gate;
};

struct ClSerialPortEntry {
    std::string name;  // "Manufacturer#PortId"
    const ClSerialLibrary* library = nullptr;
    std::uint32_t index = 0;
};

struct ClSerialScan {
    std::vector<ClSerialPortEntry> ports;
    // One line per file that is no usable library: "\"<path>\" - cannot load: <reason>\n", or
    // whose ports cannot be listed: "\"<path>\" - cannot list its ports: <reason>\n"; and one per
    // library out of use, its gate's text and "\n".
    std::vector<std::string> notes;
};

// Folders searched besides those of CLSERIALPATH (which come first): the setting and the
// command line's. Any thread.
void SetClSerialFolders(const std::vector<std::string>& folders);
std::vector<std::string> ClSerialFolders();

// Loads what is new in the folders (regular files named clser*.so or libclser*.so; clser*.dll on
// Windows) and asks every library once for its ports. A library out of use is not asked: its
// ports are those it gave before, with a note saying why. Any thread; a library that hangs holds
// up only the scans that reach it, never other threads' calls into other libraries.
ClSerialScan ScanClSerialLibraries();

// The last scan of the folders searched now, or a new one when there was none: for what follows a
// scan (its notes, the libraries' listing), so a slow library is not asked again.
ClSerialScan LastClSerialScan();

// The port of that name as the last scan of the folders searched now found it; scans when there
// was none or it did not have the name. False when no library has it.
bool FindClSerialPort(const std::string& name, ClSerialPortEntry& entry);

}  // namespace tarnel
