// libclsertarnelsim.so: a frame grabber's Camera Link serial library whose ports each lead to a
// simulated camera, in process. Built in three variants (sim/CMakeLists.txt): counts as the
// standard's 32 bits, counts as unsigned long (64 bits, as some vendors' Linux headers have
// them), and a 1.0 library without the 1.1 functions.
//
// Knobs, from TARNEL_CLSIM (comma-separated) or tarnelsimConfigure():
//   ports=N        number of ports, each with its own camera (default 1)
//   nocam=I        port I has no camera cabled: nothing ever answers
//   busy=I         clSerialInit of port I says CL_ERR_PORT_IN_USE
//   no19200        19200 baud is not supported
//   timeout=MODE   what a read that times out does: "standard" (copies nothing, CL_ERR_TIMEOUT),
//                  "partial" (copies what it has, CL_ERR_TIMEOUT), "zero" (success with zero
//                  bytes at once, never waiting); "standard" and "zero" reads are all-or-nothing:
//                  a read copies bytes only when it can give every byte asked
//   slow=MS        every read takes at least MS
//   latency=MS     the camera's delay before each reply line
//   mdt=MS         the camera's map generation time (default 1500)
//   maker=NAME     the manufacturer's name (default tarnelsim); its error texts begin with it
//   portid=TEXT    port I's identifier is TEXT followed by I (default "port")
//   slowinit=MS    clSerialInit takes MS before it does its work (without holding up other calls)
//   hang=CALL      CALL (clSerialInit, clSerialRead, clSerialWrite, clGetNumSerialPorts,
//                  clGetNumBytesAvail) does not return until the knobs are set again (a read or
//                  write then times out with nothing done, a count says none waits); tests
//                  release it that way before they end
//   onethread      a second thread entering any of the library's functions while another thread
//                  is inside one aborts the process, with the two functions on stderr
//   shortwrite=N   each write writes at most N bytes and succeeds, its count set to what it wrote
//   linewrite      a write takes its bytes' line time at the port's rate (10 bits a byte); one
//                  whose time-out is shorter writes what fits in it and says CL_ERR_TIMEOUT with
//                  the count written
//   noflush        clFlushPort says CL_ERR_FUNCTION_NOT_FOUND, as the standard's dispatcher does
//                  for a library without it
//   nocount        clGetNumBytesAvail says CL_ERR_FUNCTION_NOT_FOUND, the same way
//   numportsfail   clGetNumSerialPorts fails with the library's own code -20002
// tarnelsimReturned(CALL) counts the calls of CALL that returned since the knobs were last set.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "sim/camera_model.h"

#ifndef CLSIM_COUNT
#define CLSIM_COUNT std::uint32_t
#endif

namespace {

using Count = CLSIM_COUNT;
using Clock = std::chrono::steady_clock;

constexpr std::int32_t kNoErr = 0;
constexpr std::int32_t kBufferTooSmall = -10001;
constexpr std::int32_t kPortInUse = -10003;
constexpr std::int32_t kTimeout = -10004;
constexpr std::int32_t kInvalidIndex = -10005;
constexpr std::int32_t kInvalidReference = -10006;
constexpr std::int32_t kErrorNotFound = -10007;
constexpr std::int32_t kBaudNotSupported = -10008;
constexpr std::int32_t kFunctionNotFound = -10099;
constexpr std::int32_t kOwnFailure = -20002;  // a code of this library's own
constexpr Count kVersion_1_1 = 3;             // CL_DLL_VERSION_1_1 (1.0 is 2)
constexpr std::uint32_t kRatesAll = 1 | 2 | 4 | 8 | 16;
constexpr std::uint32_t kRatesNo19200 = 1 | 8 | 16;  // 9600, 57600, 115200

enum class TimeoutMode { Standard, Partial, Zero };

struct Knobs {
    int ports = 1;
    std::set<int> noCamera;
    std::set<int> busy;
    bool no19200 = false;
    TimeoutMode timeout = TimeoutMode::Standard;
    int slowMs = 0;
    int latencyMs = 0;
    int mdtMs = 1500;
    std::string maker = "tarnelsim";
    std::string portId = "port";
    int slowInitMs = 0;
    std::string hang;
    bool oneThread = false;
    std::size_t shortWrite = 0;  // 0: whole writes
    bool lineWrite = false;
    bool noFlush = false;
    bool noCount = false;
    bool numPortsFail = false;
};

Knobs ParseKnobs(const std::string& text) {
    Knobs k;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = std::min(text.find(',', start), text.size());
        const std::string item = text.substr(start, end - start);
        start = end + 1;
        const std::size_t eq = item.find('=');
        const std::string key = item.substr(0, eq);
        const std::string value = eq == std::string::npos ? "" : item.substr(eq + 1);
        const int number = std::atoi(value.c_str());
        if (key == "ports") k.ports = std::clamp(number, 0, 16);
        if (key == "nocam") k.noCamera.insert(number);
        if (key == "busy") k.busy.insert(number);
        if (key == "no19200") k.no19200 = true;
        if (key == "slow") k.slowMs = std::max(number, 0);
        if (key == "latency") k.latencyMs = std::max(number, 0);
        if (key == "mdt") k.mdtMs = std::max(number, 0);
        if (key == "maker") k.maker = value;
        if (key == "portid") k.portId = value;
        if (key == "slowinit") k.slowInitMs = std::max(number, 0);
        if (key == "hang") k.hang = value;
        if (key == "onethread") k.oneThread = true;
        if (key == "shortwrite") k.shortWrite = static_cast<std::size_t>(std::max(number, 1));
        if (key == "linewrite") k.lineWrite = true;
        if (key == "noflush") k.noFlush = true;
        if (key == "nocount") k.noCount = true;
        if (key == "numportsfail") k.numPortsFail = true;
        if (key == "timeout")
            k.timeout = value == "partial" ? TimeoutMode::Partial
                        : value == "zero"  ? TimeoutMode::Zero
                                           : TimeoutMode::Standard;
    }
    return k;
}

// One port: the camera model behind it, the bytes on their way to it and back.
struct Port {
    int index = 0;
    bool open = false;
    std::uint32_t baudBit = 1;  // 9600 until set
    tarnel::sim::CameraModel model;
    std::string inbound;  // a command line being received
    struct Pending {
        Clock::time_point at;
        std::string bytes;
    };
    std::deque<Pending> outbound;  // reply lines, each from its time on
    std::string ready;             // bytes the tool may read
    std::vector<std::string> received;
};

std::mutex g_mutex;
std::condition_variable g_cv;
Knobs g_knobs;
std::vector<std::unique_ptr<Port>> g_ports;
bool g_configured = false;
std::uint64_t g_generation = 0;         // counts the times the knobs were set
std::map<std::string, int> g_returned;  // calls that returned, by name

std::condition_variable& HangEnds();
// Outside g_mutex: whether a caller enters while another is inside is decided before the
// library's own lock would make them wait.
std::atomic<bool> g_oneThread{false};
std::atomic<const char*> g_inside{nullptr};

void ConfigureLocked(const std::string& text) {
    ++g_generation;
    HangEnds().notify_all();
    g_returned.clear();
    g_knobs = ParseKnobs(text);
    g_oneThread.store(g_knobs.oneThread);
    g_ports.clear();
    for (int i = 0; i < g_knobs.ports; ++i) {
        g_ports.push_back(std::make_unique<Port>());
        g_ports.back()->index = i;
    }
    g_configured = true;
}

void EnsureConfigured() {
    if (g_configured) return;
    const char* env = std::getenv("TARNEL_CLSIM");
    ConfigureLocked(env ? env : "");
}

// Marks a caller inside one of the library's functions for as long as it is in it.
class Inside {
public:
    explicit Inside(const char* function) {
        const char* other = nullptr;
        m_entered = g_inside.compare_exchange_strong(other, function);
        {
            std::lock_guard lock(g_mutex);
            EnsureConfigured();  // the knobs, on the first call
        }
        if (!m_entered && g_oneThread.load()) {
            std::fprintf(stderr,
                         "libclsertarnelsim: %s entered while another thread is inside %s\n",
                         function, other);
            std::abort();
        }
    }
    ~Inside() {
        if (m_entered) g_inside.store(nullptr);
    }
    Inside(const Inside&) = delete;
    Inside& operator=(const Inside&) = delete;

private:
    bool m_entered = false;
};

Port* FromRef(void* ref) {
    for (auto& p : g_ports)
        if (p.get() == ref && p->open) return p.get();
    return nullptr;
}

// Moves reply lines whose time has come to the readable bytes.
void Ripen(Port& p) {
    const auto now = Clock::now();
    while (!p.outbound.empty() && p.outbound.front().at <= now) {
        p.ready += p.outbound.front().bytes;
        p.outbound.pop_front();
    }
}

void OnLine(Port& p, const std::string& line) {
    p.received.push_back(line);
    if (g_knobs.noCamera.count(p.index)) return;
    tarnel::sim::Knobs cameraKnobs;
    cameraKnobs.mdtDelayMs = g_knobs.mdtMs;
    const tarnel::sim::CameraModel::Reply reply = p.model.Handle(line, cameraKnobs);
    auto at = p.outbound.empty() ? Clock::now() : p.outbound.back().at;
    for (std::size_t i = 0; i < reply.lines.size(); ++i) {
        const int delay = i < reply.delaysMs.size() ? reply.delaysMs[i] : 0;
        at += std::chrono::milliseconds(g_knobs.latencyMs + delay);
        p.outbound.push_back({at, reply.lines[i] + "\n"});
    }
}

// The `hang` knob: waits (the library's lock released) until the knobs are set again; true when
// it did. Its condition variable is never destroyed: a process may end with a call still hanging.
std::condition_variable& HangEnds() {
    static auto* const ends = new std::condition_variable;
    return *ends;
}
bool HangIfAsked(std::unique_lock<std::mutex>& lock, const char* call) {
    const std::uint64_t generation = g_generation;
    if (g_knobs.hang != call) return false;
    while (g_generation == generation) HangEnds().wait(lock);
    return true;
}

// Counts a call as returned when it goes out of scope, under the library's lock.
struct Returns {
    const char* call;
    ~Returns() { ++g_returned[call]; }
};

int BaudOfBit(std::uint32_t bit) {
    int baud = 9600;
    for (std::uint32_t b = 1; b < bit && baud < 921600; b <<= 1) baud *= 2;
    return baud;
}

template <typename T>
void Put(T* out, T value) {
    if (out) *out = value;
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) std::int32_t clSerialInit(Count serialIndex,
                                                                 void** serialRefPtr) {
    const Inside inside("clSerialInit");
    std::unique_lock lock(g_mutex);
    EnsureConfigured();
    if (const int ms = g_knobs.slowInitMs; ms > 0) {
        lock.unlock();
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        lock.lock();
    }
    HangIfAsked(lock, "clSerialInit");
    const Returns returns{"clSerialInit"};
    if (serialIndex >= g_ports.size()) return kInvalidIndex;
    Port& p = *g_ports[serialIndex];
    if (g_knobs.busy.count(p.index) || p.open) return kPortInUse;
    p.open = true;
    p.baudBit = 1;
    p.inbound.clear();
    p.outbound.clear();
    p.ready.clear();
    *serialRefPtr = &p;
    return kNoErr;
}

__attribute__((visibility("default"))) std::int32_t clSerialRead(void* serialRef, char* buffer,
                                                                 Count* numBytes,
                                                                 Count serialTimeout) {
    const Inside inside("clSerialRead");
    std::unique_lock lock(g_mutex);
    if (HangIfAsked(lock, "clSerialRead")) {
        *numBytes = 0;  // released: a time-out, so a reader goes on as after any silence
        return kTimeout;
    }
    Port* p = FromRef(serialRef);
    if (p == nullptr) return kInvalidReference;
    const std::size_t want = *numBytes;
    const Knobs k = g_knobs;
    if (k.slowMs > 0) {
        lock.unlock();
        std::this_thread::sleep_for(std::chrono::milliseconds(k.slowMs));
        lock.lock();
        p = FromRef(serialRef);
        if (p == nullptr) return kInvalidReference;
    }
    const auto deadline = Clock::now() + std::chrono::milliseconds(serialTimeout);
    for (;;) {
        Ripen(*p);
        if (p->ready.size() >= want) break;
        if (k.timeout == TimeoutMode::Zero) {
            *numBytes = 0;
            return kNoErr;
        }
        const auto now = Clock::now();
        if (now >= deadline) {
            if (k.timeout == TimeoutMode::Partial) {
                const std::size_t n = p->ready.size();
                std::memcpy(buffer, p->ready.data(), n);
                p->ready.erase(0, n);
                *numBytes = static_cast<Count>(n);
            } else {
                *numBytes = 0;
            }
            return kTimeout;
        }
        auto until = deadline;
        if (!p->outbound.empty()) until = std::min(until, p->outbound.front().at);
        g_cv.wait_until(lock, until);
        p = FromRef(serialRef);
        if (p == nullptr) return kInvalidReference;
    }
    std::memcpy(buffer, p->ready.data(), want);
    p->ready.erase(0, want);
    *numBytes = static_cast<Count>(want);
    return kNoErr;
}

__attribute__((visibility("default"))) std::int32_t clSerialWrite(void* serialRef,
                                                                  const char* buffer,
                                                                  Count* bufferSize,
                                                                  Count serialTimeout) {
    const Inside inside("clSerialWrite");
    std::unique_lock lock(g_mutex);
    if (HangIfAsked(lock, "clSerialWrite")) {
        *bufferSize = 0;
        return kTimeout;
    }
    Port* p = FromRef(serialRef);
    if (p == nullptr) return kInvalidReference;
    const Knobs k = g_knobs;
    std::size_t n = *bufferSize;
    if (k.shortWrite > 0) n = std::min(n, k.shortWrite);
    std::int32_t code = kNoErr;
    if (k.lineWrite) {
        const auto byteTime = std::chrono::microseconds(10'000'000 / BaudOfBit(p->baudBit));
        const auto timeout = std::chrono::milliseconds(serialTimeout);
        const std::size_t fit = static_cast<std::size_t>(timeout / byteTime);
        if (fit < n) {
            n = fit;
            code = kTimeout;
        }
        lock.unlock();
        std::this_thread::sleep_for(code == kTimeout
                                        ? std::chrono::duration_cast<Clock::duration>(timeout)
                                        : byteTime * static_cast<long>(n));
        lock.lock();
        p = FromRef(serialRef);
        if (p == nullptr) return kInvalidReference;
    }
    for (std::size_t i = 0; i < n; ++i) {
        const char c = buffer[i];
        if (c == '\r') {
            OnLine(*p, p->inbound);
            p->inbound.clear();
        } else {
            p->inbound += c;
        }
    }
    *bufferSize = static_cast<Count>(n);
    g_cv.notify_all();
    return code;
}

__attribute__((visibility("default"))) void clSerialClose(void* serialRef) {
    const Inside inside("clSerialClose");
    std::lock_guard lock(g_mutex);
    const Returns returns{"clSerialClose"};
    if (Port* p = FromRef(serialRef)) p->open = false;
    g_cv.notify_all();
}

#ifndef CLSIM_VERSION_1_0

__attribute__((visibility("default"))) std::int32_t clGetNumSerialPorts(Count* numSerialPorts) {
    const Inside inside("clGetNumSerialPorts");
    std::unique_lock lock(g_mutex);
    EnsureConfigured();
    HangIfAsked(lock, "clGetNumSerialPorts");
    const Returns returns{"clGetNumSerialPorts"};
    if (g_knobs.numPortsFail) return kOwnFailure;
    *numSerialPorts = static_cast<Count>(g_ports.size());
    return kNoErr;
}

__attribute__((visibility("default"))) std::int32_t clGetSerialPortIdentifier(Count serialIndex,
                                                                              char* portId,
                                                                              Count* bufferSize) {
    const Inside inside("clGetSerialPortIdentifier");
    std::lock_guard lock(g_mutex);
    EnsureConfigured();
    if (serialIndex >= g_ports.size()) return kInvalidIndex;
    const std::string id = g_knobs.portId + std::to_string(serialIndex);
    if (*bufferSize < id.size() + 1) {
        *bufferSize = static_cast<Count>(id.size() + 1);
        return kBufferTooSmall;
    }
    std::memcpy(portId, id.c_str(), id.size() + 1);
    *bufferSize = static_cast<Count>(id.size() + 1);
    return kNoErr;
}

__attribute__((visibility("default"))) std::int32_t clGetManufacturerInfo(char* manufacturerName,
                                                                          Count* bufferSize,
                                                                          Count* version) {
    const Inside inside("clGetManufacturerInfo");
    std::lock_guard lock(g_mutex);
    EnsureConfigured();
    const std::string name = g_knobs.maker;
    Put(version, kVersion_1_1);
    if (*bufferSize < name.size() + 1) {
        *bufferSize = static_cast<Count>(name.size() + 1);
        return kBufferTooSmall;
    }
    std::memcpy(manufacturerName, name.c_str(), name.size() + 1);
    *bufferSize = static_cast<Count>(name.size() + 1);
    return kNoErr;
}

// Only its own codes have texts; the tool uses its own for the standard's.
__attribute__((visibility("default"))) std::int32_t clGetErrorText(std::int32_t errorCode,
                                                                   char* errorText,
                                                                   Count* errorTextSize) {
    const Inside inside("clGetErrorText");
    std::lock_guard lock(g_mutex);
    EnsureConfigured();
    const std::string text =
        g_knobs.maker + ": simulated grabber error " + std::to_string(errorCode);
    if (errorCode > -20000) return kErrorNotFound;
    if (*errorTextSize < text.size() + 1) {
        *errorTextSize = static_cast<Count>(text.size() + 1);
        return kBufferTooSmall;
    }
    std::memcpy(errorText, text.c_str(), text.size() + 1);
    *errorTextSize = static_cast<Count>(text.size() + 1);
    return kNoErr;
}

__attribute__((visibility("default"))) std::int32_t clSetBaudRate(void* serialRef, Count baudRate) {
    const Inside inside("clSetBaudRate");
    std::lock_guard lock(g_mutex);
    Port* p = FromRef(serialRef);
    if (p == nullptr) return kInvalidReference;
    const std::uint32_t supported = g_knobs.no19200 ? kRatesNo19200 : kRatesAll;
    // One bit of the rates it supports; 19200 itself is no bit, as the standard's libraries say.
    if (baudRate == 0 || (baudRate & (baudRate - 1)) != 0 || !(baudRate & supported))
        return kBaudNotSupported;
    p->baudBit = static_cast<std::uint32_t>(baudRate);
    return kNoErr;
}

__attribute__((visibility("default"))) std::int32_t clGetSupportedBaudRates(void* serialRef,
                                                                            Count* baudRates) {
    const Inside inside("clGetSupportedBaudRates");
    std::lock_guard lock(g_mutex);
    if (FromRef(serialRef) == nullptr) return kInvalidReference;
    *baudRates = g_knobs.no19200 ? kRatesNo19200 : kRatesAll;
    return kNoErr;
}

__attribute__((visibility("default"))) std::int32_t clFlushPort(void* serialRef) {
    const Inside inside("clFlushPort");
    std::lock_guard lock(g_mutex);
    Port* p = FromRef(serialRef);
    if (p == nullptr) return kInvalidReference;
    if (g_knobs.noFlush) return kFunctionNotFound;
    Ripen(*p);
    p->ready.clear();
    return kNoErr;
}

__attribute__((visibility("default"))) std::int32_t clGetNumBytesAvail(void* serialRef,
                                                                       Count* numBytes) {
    const Inside inside("clGetNumBytesAvail");
    std::unique_lock lock(g_mutex);
    if (HangIfAsked(lock, "clGetNumBytesAvail")) {
        *numBytes = 0;
        return kNoErr;
    }
    Port* p = FromRef(serialRef);
    if (p == nullptr) return kInvalidReference;
    if (g_knobs.noCount) return kFunctionNotFound;
    Ripen(*p);
    *numBytes = static_cast<Count>(p->ready.size());
    return kNoErr;
}

#endif  // CLSIM_VERSION_1_0

// ---- for tests: not part of the standard
// ---------------------------------------------------------

// Replaces the knobs and gives every port a new camera.
__attribute__((visibility("default"))) void tarnelsimConfigure(const char* knobs) {
    std::lock_guard lock(g_mutex);
    ConfigureLocked(knobs ? knobs : "");
    g_cv.notify_all();
}

// The command lines port `index` received, each ended by "\n", into buf; the length they need.
__attribute__((visibility("default"))) std::size_t tarnelsimReceived(int index, char* buf,
                                                                     std::size_t size) {
    std::lock_guard lock(g_mutex);
    EnsureConfigured();
    std::string all;
    if (index >= 0 && index < static_cast<int>(g_ports.size()))
        for (const std::string& l : g_ports[index]->received) all += l + "\n";
    if (buf && size > 0) {
        const std::size_t n = std::min(all.size(), size - 1);
        std::memcpy(buf, all.data(), n);
        buf[n] = '\0';
    }
    return all.size();
}

// How many calls of `call` returned since the knobs were last set.
__attribute__((visibility("default"))) int tarnelsimReturned(const char* call) {
    std::lock_guard lock(g_mutex);
    const auto it = g_returned.find(call ? call : "");
    return it == g_returned.end() ? 0 : it->second;
}

// Runs f on port `index`'s camera model under the library's lock.
__attribute__((visibility("default"))) void tarnelsimWithModel(
    int index, void (*f)(tarnel::sim::CameraModel&, void*), void* context) {
    std::lock_guard lock(g_mutex);
    EnsureConfigured();
    if (index >= 0 && index < static_cast<int>(g_ports.size())) f(g_ports[index]->model, context);
}

}  // extern "C"
