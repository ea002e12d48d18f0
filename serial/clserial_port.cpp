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
// Libraries that return at once with nothing are asked again after a pause that grows to this.
constexpr int kMaxBackoffMs = 16;
constexpr std::size_t kReadChunk = 4096;

int LeftMs(Clock::time_point deadline) {
    if (deadline == Clock::time_point::max()) return kSliceMs;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    return static_cast<int>(std::clamp<long long>(left.count(), 0, kSliceMs));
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
    m_backoffMs = 0;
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
    const std::int32_t code = m_library->Call("clSerialRead", [&] {
        return m_library->read(m_ref, reinterpret_cast<char*>(buf), &n, static_cast<Count>(ms));
    });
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

        // Our own deadline decides; the library's time-out only bounds one call.
        if (m_library->numBytesAvail) {
            Count waiting = 0;
            const std::int32_t code = m_library->Call(
                "clGetNumBytesAvail", [&] { return m_library->numBytesAvail(m_ref, &waiting); });
            if (code != CL_ERR_NO_ERR) Fail("cannot tell the bytes waiting", code);
            if (waiting > 0) {
                ReadSome(std::min<Count>(waiting, kReadChunk), slice);
                continue;
            }
        }
        const auto before = Clock::now();
        if (ReadSome(1, slice) > 0) {
            m_backoffMs = 0;
            continue;
        }
        if (Clock::now() - before >= std::chrono::milliseconds(slice / 2)) continue;
        // The library came back at once with nothing: do not spin on it.
        m_backoffMs = std::clamp(m_backoffMs * 2, 1, kMaxBackoffMs);
        const int pause = std::min(m_backoffMs, std::max(LeftMs(deadline), 1));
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
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        Count n = count;
        const std::int32_t code = m_library->Call("clSerialWrite", [&] {
            return m_library->write(
                m_ref, p, &n, static_cast<Count>(std::clamp<long long>(left.count(), 1, kSliceMs)));
        });
        if (code == CL_ERR_NO_ERR) return;  // a write that succeeds has written everything
        if (code != CL_ERR_TIMEOUT) Fail("write failed", code);
        n = std::min<Count>(n, count);
        if (n < count) {
            p += n;
            count -= static_cast<std::size_t>(n);
        }
        if (Clock::now() >= deadline) ThrowSerialException(ETIMEDOUT);
    }
}

void CClSerialPort::PurgeReceive() {
    Require();
    m_rx.clear();
    m_rxPos = 0;
    if (m_library->flushPort) {
        const std::int32_t code =
            m_library->Call("clFlushPort", [&] { return m_library->flushPort(m_ref); });
        if (code != CL_ERR_NO_ERR) Fail("flush failed", code);
        return;
    }
    // A 1.0 library cannot flush: read away what is there (bounded, a talking device never
    // stops).
    for (int i = 0; i < 64 && ReadSome(kReadChunk, 0) > 0; ++i) {
    }
    m_rx.clear();
    m_rxPos = 0;
}

void CClSerialPort::Flush() {
    Require();  // the library's writes return once sent: nothing is left to drain
}

int CClSerialPort::GetStatus() {
    Require();
    Count waiting = 0;
    if (m_library->numBytesAvail) {
        const std::int32_t code = m_library->Call(
            "clGetNumBytesAvail", [&] { return m_library->numBytesAvail(m_ref, &waiting); });
        if (code != CL_ERR_NO_ERR) Fail("cannot tell the bytes waiting", code);
    } else if (m_rxPos == m_rx.size()) {
        ReadSome(1, 0);  // a 1.0 library tells only by giving a byte
    }
    return static_cast<int>(
        std::min<Count>(m_rx.size() - m_rxPos + std::min<Count>(waiting, 1 << 20), 1 << 20));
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
