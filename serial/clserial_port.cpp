#include "serial/clserial_port.h"

#include <QCryptographicHash>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <thread>

#include "serial/clserial_init.h"
#include "serial/port_hint.h"

namespace tarnel {

namespace {

using Clock = std::chrono::steady_clock;
using clserial::CL_ERR_NO_ERR;
using clserial::CL_ERR_TIMEOUT;
using clserial::Count;

// The longest a library call may block us: a wake-up or the cancel flag is seen between calls.
constexpr int kSliceMs = 50;
// While nothing comes, the library is asked again after a pause: a millisecond longer each time
// while an answer is due soon, then twice as long, up to the most a wait may go unchecked for a
// cancel. A command or data starts it afresh.
constexpr int kStepPauseMs = 10;
constexpr int kMaxPauseMs = 100;
int NextPause(int pauseMs) {
    return pauseMs < kStepPauseMs ? pauseMs + 1 : std::min(pauseMs * 2, kMaxPauseMs);
}
constexpr std::size_t kReadChunk = 4096;
// A count of waiting bytes beyond this is no count: believed up to it.
constexpr std::size_t kMostWaiting = 1 << 20;
// A purge reads away at most this much.
constexpr std::size_t kMostDrained = 64 * 1024;

// The time `count` bytes take on the line at 19200 baud, 10 bits a byte, rounded up.
long long LineMs(std::size_t count) {
    return (static_cast<long long>(count) * 10 * 1000 + 19200 - 1) / 19200;
}

// The time to the deadline, at most `most`.
int LeftMs(Clock::time_point deadline, int most = kSliceMs) {
    if (deadline == Clock::time_point::max()) return most;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    return static_cast<int>(std::clamp<long long>(left.count(), 0, most));
}

std::string SupportedRates(const ClSerialLibrary& lib, clserial::SerRef ref) {
    if (!lib.supportedBaudRates) return "it does not say which it supports";
    Count bits = 0;
    if (lib.Call("clGetSupportedBaudRates", [&] { return lib.supportedBaudRates(ref, &bits); }) !=
        CL_ERR_NO_ERR)
        return "it does not say which";
    std::string rates;
    for (const clserial::BaudRate& r : clserial::kBaudRates) {
        if (!(bits & r.bit)) continue;
        rates += (rates.empty() ? "" : ", ") + std::to_string(r.baud);
    }
    return rates.empty() ? "it supports none it names" : "it supports " + rates;
}

}  // namespace

std::string ClSerialLockName(const ClSerialPortEntry& entry) {
    const QByteArray digest = QCryptographicHash::hash(
        QByteArray::fromStdString(entry.library->canonical), QCryptographicHash::Sha256);
    const std::string& path = entry.library->canonical;
    const std::string file = path.substr(path.find_last_of("/\\") + 1);
    std::string name = "tarnel-" + file + "-" + std::to_string(entry.index) + "-" +
                       digest.left(8).toHex().toStdString();
    // Anything odd in the file name as '_': the name must be fit for a file and a kernel object.
    for (char& c : name)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.')) c = '_';
    return name + ".lock";
}

CClSerialPort::CClSerialPort(const WakePipe* wake) : CWakeablePort(wake) {}

CClSerialPort::~CClSerialPort() {
    Close();
}

void CClSerialPort::OpenFailed(int error, std::string hint) {
    m_openError.store(error);
    m_openHint = std::move(hint);
}

void CClSerialPort::Open(const std::string& name) {
    Close();
    // The last scan's entry, asked for afresh once when the library no longer has that index.
    for (bool rescanned = false;; rescanned = true) {
        m_openError.store(0);
        m_openHint.clear();
        m_openNotes.clear();
        ClSerialPortEntry entry;
        if (!FindClSerialPort(name, entry)) {
            PortFacts facts;
            facts.error = ENOENT;
            facts.device = name;
            facts.kind = PortKind::ClSerial;
            facts.wasOpen = DeviceWasOpened(name);
            facts.libraryFolders = ClSerialFolders();
            OpenFailed(ENOENT, PortHintText(facts));
            return;
        }
        const std::int32_t code = OpenEntry(name, entry);
        if (code != clserial::CL_ERR_INVALID_INDEX || rescanned) return;
        ScanClSerialLibraries();
    }
}

std::int32_t CClSerialPort::OpenEntry(const std::string& name, const ClSerialPortEntry& entry) {
    const ClSerialLibrary& lib = *entry.library;

    // Nothing stops two programs from opening one grabber port: our own lock keeps a second
    // tarnel off it, as the flock does for ttys.
    std::string why;
    if (const int error = m_lock.Take(ClSerialLockName(entry), why); error == EBUSY) {
        PortFacts facts;
        facts.error = EBUSY;
        facts.device = name;
        facts.holders = PortHolders(m_lock.Where());
        OpenFailed(EBUSY, PortHintText(facts));
        return CL_ERR_NO_ERR;
    } else if (error != 0) {
        OpenFailed(error,
                   "  " + name + ": cannot take the lock " + m_lock.Where() + ": " + why + "\n");
        return CL_ERR_NO_ERR;
    }

    clserial::SerRef ref = nullptr;
    std::int32_t code = CL_ERR_NO_ERR;
    try {
        const ClSerialInitResult init = InitClSerialPort(lib, entry.index, m_cancel);
        code = init.code;
        ref = init.ref;
        if (code == CL_ERR_NO_ERR && lib.setBaudRate) {
            code = lib.Call("clSetBaudRate",
                            [&] { return lib.setBaudRate(ref, clserial::CL_BAUDRATE_19200); });
            if (code != CL_ERR_NO_ERR) {
                std::string hint;
                if (code == clserial::CL_ERR_BAUD_RATE_NOT_SUPPORTED)
                    hint = "  " + lib.file + " does not support 19200 baud on " + name + "; " +
                           SupportedRates(lib, ref) + "\n";
                lib.Call("clSerialClose", [&] { lib.close(ref); });
                if (!hint.empty()) {
                    m_lock.Release();
                    OpenFailed(EINVAL, hint);
                    return code;
                }
            }
        }
    } catch (const CSerialException& e) {
        // The library is out of use: a call into it hangs.
        m_lock.Release();
        OpenFailed(EIO, "  " + name + ": " + e.what() + "\n");
        return CL_ERR_NO_ERR;
    } catch (const CSerialCancelled&) {
        m_lock.Release();
        throw;
    }
    if (code != CL_ERR_NO_ERR) {
        m_lock.Release();
        if (code == clserial::CL_ERR_PORT_IN_USE) {
            OpenFailed(EBUSY, "  " + name +
                                  " is in use by another program (the frame grabber's own "
                                  "tools, for example)\n");
        } else {
            const int error = code == clserial::CL_ERR_INVALID_INDEX ? ENOENT : EIO;
            OpenFailed(error, "  " + name + ": " + lib.ErrorText(code) + "\n");
        }
        return code;
    }

    m_library = &lib;
    m_ref = ref;
    m_rx.clear();
    m_rxPos = 0;
    m_pauseMs = 0;
    m_countsWaiting = lib.numBytesAvail != nullptr;
    if (!lib.setBaudRate)
        m_openNotes = "  " + lib.file +
                      " has no clSetBaudRate: the port stays at the library's default, 9600 "
                      "baud, and the camera talks at 19200\n";
    m_open.store(true);
    NoteDeviceOpened(name);
    return code;
}

void CClSerialPort::Close() {
    if (!m_open.exchange(false)) return;
    try {
        m_library->Call("clSerialClose", [&] { m_library->close(m_ref); });
    } catch (const CSerialException&) {
        // Out of use: the library cannot be asked any more; the port is ours no longer.
    }
    m_ref = nullptr;
    m_library = nullptr;
    m_lock.Release();
    m_rx.clear();
    m_rxPos = 0;
}

void CClSerialPort::SetTimeouts(int ms) {
    if (!IsOpen()) return;
    m_timeoutMs.store(std::max(ms, 0));
}

void CClSerialPort::Require() const {
    if (!IsOpen()) ThrowSerialException(EBADF);
}

void CClSerialPort::Fail(const char* what, std::int32_t code) const {
    // The library no longer serves the port: to the caller this is a device that is gone.
    throw CSerialException(EIO, m_library->file + ": " + what + ": " + m_library->ErrorText(code));
}

std::size_t CClSerialPort::ReadSome(std::size_t want, int ms) {
    std::uint8_t buf[kReadChunk];
    want = std::min(want, sizeof buf);
    // Zero-initialised 64-bit storage: a library that writes 32 bits leaves the rest 0.
    Count n = want;
    const std::int32_t code = m_library->Call(
        "clSerialRead",
        [&] {
            return m_library->read(m_ref, reinterpret_cast<char*>(buf), &n, static_cast<Count>(ms));
        },
        ms);
    if (code == CL_ERR_TIMEOUT) {
        // The standard copies nothing on a time-out; some libraries copy what they have and say
        // how much. A count left at what was asked says nothing was copied.
        if (n >= want) n = 0;
    } else if (code != CL_ERR_NO_ERR) {
        Fail("read failed", code);
    }
    n = std::min<Count>(n, want);  // never believe more than the buffer holds
    if (m_rxPos == m_rx.size()) {
        m_rx.clear();
        m_rxPos = 0;
    }
    m_rx.insert(m_rx.end(), buf, buf + n);
    return static_cast<std::size_t>(n);
}

bool CClSerialPort::CountsWaiting() {
    if (!m_countsWaiting) return false;
    Count waiting = 0;
    const std::int32_t code = m_library->Call(
        "clGetNumBytesAvail", [&] { return m_library->numBytesAvail(m_ref, &waiting); });
    // A dispatcher in front of a library without it says so: read as without one.
    if (code == clserial::CL_ERR_FUNCTION_NOT_FOUND) {
        m_countsWaiting = false;
        return false;
    }
    if (code != CL_ERR_NO_ERR) Fail("cannot tell the bytes waiting", code);
    m_waiting = static_cast<std::size_t>(std::min<Count>(waiting, kMostWaiting));
    return true;
}

template <typename Deadline>
CClSerialPort::Fill CClSerialPort::FillUntil(const Deadline& deadline, bool wakeable) {
    for (;;) {
        if (m_rxPos < m_rx.size()) return Fill::Data;
        if (m_cancel != nullptr && m_cancel->load(std::memory_order_acquire))
            throw CSerialCancelled();
        if (wakeable && m_wake->Wait(0)) return Fill::Woken;
        const int slice = LeftMs(deadline);
        if (slice <= 0 && deadline != Clock::time_point::max() && Clock::now() >= deadline)
            return Fill::Timeout;

        // Our own deadline decides. The library is shared by its ports, one call at a time, so
        // no call waits in it: where it tells what waits, only that is read; else one byte, at
        // time-out 0 (reads that give all that is asked or nothing give that much).
        m_pauseMs = NextPause(m_pauseMs);
        const std::size_t got =
            CountsWaiting() ? (m_waiting > 0 ? ReadSome(m_waiting, slice) : 0) : ReadSome(1, 0);
        if (got > 0) {
            m_pauseMs = 0;
            continue;
        }
        // Nothing yet: the wait is done outside the library, its other ports' calls meanwhile.
        const int pause = std::min(m_pauseMs, std::max(LeftMs(deadline, kMaxPauseMs), 1));
        if (wakeable) {
            if (m_wake->Wait(pause)) return Fill::Woken;
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(pause));
        }
    }
}

int CClSerialPort::ReadByte(std::uint8_t& byte) {
    Require();
    const auto deadline = Clock::now() + std::chrono::milliseconds(m_timeoutMs.load());
    if (FillUntil(deadline, false) != Fill::Data) return 0;
    byte = m_rx[m_rxPos++];
    return 1;
}

void CClSerialPort::Write(const void* data, std::size_t count) {
    Require();
    const auto deadline = Clock::now() + std::chrono::milliseconds(m_timeoutMs.load());
    const char* p = static_cast<const char*>(data);
    while (count > 0) {
        if (m_cancel != nullptr && m_cancel->load(std::memory_order_acquire))
            throw CSerialCancelled();
        // A library may write part of the bytes, on success as on a time-out, and says how many:
        // the rest follows, and what was written is never sent again.
        Count n = count;
        const std::int32_t code = m_library->Call(
            "clSerialWrite",
            [&] {
                // The whole time left once the library is ours (another port may have had it), and
                // never less than the bytes take on the line: a library that keeps its time-out
                // must not be made to stop mid-command.
                const auto left =
                    std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
                const Count timeout = static_cast<Count>(std::max<long long>(left, LineMs(count)));
                return m_library->write(m_ref, p, &n, timeout);
            },
            static_cast<int>(std::max<long long>(m_timeoutMs.load(), LineMs(count))));
        if (code != CL_ERR_NO_ERR && code != CL_ERR_TIMEOUT) Fail("write failed", code);
        n = std::min<Count>(n, count);
        p += n;
        count -= static_cast<std::size_t>(n);
        if (count == 0) break;
        if (Clock::now() >= deadline) ThrowSerialException(ETIMEDOUT);
        if (n == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));  // no spin
    }
    m_pauseMs = 0;
}

void CClSerialPort::PurgeReceive() {
    Require();
    m_rx.clear();
    m_rxPos = 0;
    if (m_library->flushPort) {
        const std::int32_t code =
            m_library->Call("clFlushPort", [&] { return m_library->flushPort(m_ref); });
        // A dispatcher in front of a library without it says so: drained as without one.
        if (code == CL_ERR_NO_ERR) return;
        if (code != clserial::CL_ERR_FUNCTION_NOT_FOUND) Fail("flush failed", code);
    }
    // Read away what is there, in reads of what waits or of one byte: a library whose reads give
    // all that is asked or nothing gives nothing to a larger read. Bounded: a talking device
    // never stops.
    for (std::size_t drained = 0; drained < kMostDrained;) {
        const std::size_t want = CountsWaiting() ? m_waiting : 1;
        const std::size_t got = want > 0 ? ReadSome(want, 0) : 0;
        if (got == 0) break;
        drained += got;
    }
    m_rx.clear();
    m_rxPos = 0;
}

void CClSerialPort::Flush() {
    Require();  // the library's writes return once sent: nothing is left to drain
}

int CClSerialPort::GetStatus() {
    Require();
    std::size_t waiting = 0;
    if (CountsWaiting())
        waiting = m_waiting;
    else if (m_rxPos == m_rx.size())
        ReadSome(1, 0);  // a library that cannot count tells only by giving a byte
    return static_cast<int>(std::min(m_rx.size() - m_rxPos + waiting, kMostWaiting));
}

CSerialPort::Wait CClSerialPort::WaitReadable(int timeoutMs) {
    Require();
    const auto deadline = timeoutMs < 0 ? Clock::time_point::max()
                                        : Clock::now() + std::chrono::milliseconds(timeoutMs);
    switch (FillUntil(deadline, true)) {
        case Fill::Data:
            return Wait::Readable;
        case Fill::Woken:
            return Wait::Woken;
        case Fill::Timeout:
            break;
    }
    return Wait::Timeout;
}

}  // namespace tarnel
