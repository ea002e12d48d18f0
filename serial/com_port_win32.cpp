// CComPort. Every operation is overlapped and finished (or cancelled) before its call returns, so
// nothing is in flight between calls. Waits are WaitForMultipleObjects against a steady-clock
// deadline of our own, in slices of at most 100 ms so that a shutdown can end them. A wait for
// input is a read of one byte; what is waiting is read in one go. Either is held in our own
// buffer until ReadByte takes it. (Reading is
// the one wait every serial driver serves; WaitCommEvent is not: Wine's ends at once on a
// pseudo-terminal.) A read that ends with nothing is followed by a pause, never at once by the
// next. A failing call on the open port raises with the device said gone where the code means it.
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <system_error>
#include <thread>

#include "serial/com_port.h"
#include "serial/port_hint.h"
#include "serial/port_name.h"
#include "serial/system_win32.h"
#include "serial/windows_errors.h"

namespace tarnel {

namespace {

using Clock = std::chrono::steady_clock;
constexpr DWORD kSliceMs = 100;
constexpr DWORD kReadChunk = 4096;
// After a read that ended with nothing, the next one waits this long.
constexpr auto kEmptyReadPause = std::chrono::milliseconds(20);
// Bytes the driver counts as waiting come within this, or the read of them is given up.
constexpr auto kQueuedReadLimit = std::chrono::seconds(1);
constexpr std::string_view kDeviceNamespace = "\\\\.\\";

HANDLE NewEvent() {
    HANDLE event = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (event == nullptr)
        throw std::system_error(static_cast<int>(::GetLastError()), std::system_category(),
                                "CreateEvent");
    return event;
}

// A call on the open port `device` failed: a device gone is said as such.
[[noreturn]] void ThrowComFailure(DWORD code, const std::string& device) {
    throw CSerialException(ErrnoOfWindowsError(code, ComStep::InUse),
                           ComFailureText(code, device, Win32ErrorText(code)));
}

HANDLE OpenHandleOrThrow(const std::atomic<void*>& handle) {
    HANDLE h = handle.load();
    if (h == nullptr) ThrowSerialException(EBADF);
    return h;
}

// Waits until one of `events` is set or the deadline passes (null: no limit). The index of the one
// set (the lowest when several are), or -1 at the deadline.
int WaitAny(const HANDLE* events, DWORD count, const Clock::time_point* deadline,
            const std::atomic<bool>* cancel, const std::string& device) {
    for (;;) {
        if (cancel != nullptr && cancel->load(std::memory_order_acquire)) throw CSerialCancelled();
        DWORD slice = kSliceMs;
        if (deadline != nullptr) {
            // Round up so a wait never ends before its deadline.
            const auto left =
                std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now());
            slice = static_cast<DWORD>(std::clamp<long long>(left.count(), 0, kSliceMs));
        }
        const DWORD r = ::WaitForMultipleObjects(count, events, FALSE, slice);
        if (r < WAIT_OBJECT_0 + count) return static_cast<int>(r - WAIT_OBJECT_0);
        if (r == WAIT_FAILED) ThrowComFailure(::GetLastError(), device);
        if (deadline != nullptr && Clock::now() >= *deadline) return -1;
    }
}

// One overlapped operation on the port. Left unfinished (a time-out, a wake-up, the cancel flag,
// an exception), it is cancelled and waited for, so its OVERLAPPED and buffer are free again.
class Overlapped {
public:
    Overlapped(HANDLE port, HANDLE event, const std::string& device)
        : m_port(port), m_device(device) {
        m_ov.hEvent = event;
        ::ResetEvent(event);
    }
    ~Overlapped() { Cancel(); }
    Overlapped(const Overlapped&) = delete;
    Overlapped& operator=(const Overlapped&) = delete;

    OVERLAPPED* Get() { return &m_ov; }
    // Given the starting call's result: true while the operation is under way. Raises when it
    // could not start (a vanished device among others).
    bool Started(BOOL ok) {
        if (ok) return false;
        const DWORD error = ::GetLastError();
        if (error != ERROR_IO_PENDING) ThrowComFailure(error, m_device);
        m_pending = true;
        return true;
    }
    // Once finished: the bytes it moved. Raises when it failed.
    DWORD Result() {
        m_pending = false;
        DWORD n = 0;
        if (!::GetOverlappedResult(m_port, &m_ov, &n, FALSE))
            ThrowComFailure(::GetLastError(), m_device);
        return n;
    }
    // Ends it if still under way: the bytes it moved before it ended (0 when cancelled).
    DWORD Cancel() noexcept {
        if (!m_pending) return 0;
        m_pending = false;
        ::CancelIoEx(m_port, &m_ov);
        DWORD n = 0;
        return ::GetOverlappedResult(m_port, &m_ov, &n, TRUE) ? n : 0;
    }

private:
    HANDLE m_port;
    const std::string& m_device;
    OVERLAPPED m_ov{};
    bool m_pending = false;
};

DWORD Waiting(HANDLE port, const std::string& device) {
    COMSTAT status{};
    DWORD errors = 0;  // framing, overrun, parity: read and cleared, the bytes tell the rest
    if (!::ClearCommError(port, &errors, &status)) ThrowComFailure(::GetLastError(), device);
    return status.cbInQue;
}

}  // namespace

CComPort::CComPort(const WakePipe* wake)
    : CWakeablePort(wake), m_readEvent(NewEvent()), m_writeEvent(NewEvent()) {}

CComPort::~CComPort() {
    Close();
    for (void* event : {m_readEvent, m_writeEvent}) ::CloseHandle(event);
}

std::string CComPort::OpenHint() const {
    if (m_openError.load() == 0) return {};
    return ComPortHint(m_openCode, ComStep::Open, m_device, m_openReason,
                       DeviceWasOpened(m_device));
}

void CComPort::Open(const std::string& name) {
    Close();
    m_openError.store(0);
    m_openCode = 0;
    m_openReason.clear();
    const std::string path = DevicePath(name);
    m_device = path.empty() ? name : path.substr(kDeviceNamespace.size());
    if (path.empty()) {
        FailOpen(ERROR_INVALID_PARAMETER, {});
        return;
    }
    // No sharing: Windows then refuses the port to every other program (and another tarnel)
    // while we hold it, and refuses it to us while another does.
    HANDLE h = ::CreateFileW(Wide(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                             OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        FailOpen(error, Win32ErrorText(error));  // the caller sees IsOpen() false
        return;
    }
    auto fail = [h, this] {
        const DWORD error = ::GetLastError();
        ::CloseHandle(h);
        ThrowComFailure(error, m_device);
    };

    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    if (!::GetCommState(h, &dcb)) {
        // Not a communications device: it does not open as a port, as a tty's ENOTTY.
        const DWORD error = ::GetLastError();
        ::CloseHandle(h);
        FailOpen(error, Win32ErrorText(error));
        return;
    }
    dcb.BaudRate = CBR_19200;
    dcb.ByteSize = 8;
    dcb.Parity = NOPARITY;
    dcb.StopBits = ONESTOPBIT;
    dcb.fBinary = TRUE;
    dcb.fParity = FALSE;
    // No flow control of any kind; DTR and RTS stay up, as a tty raises them at open.
    dcb.fOutxCtsFlow = FALSE;
    dcb.fOutxDsrFlow = FALSE;
    dcb.fDsrSensitivity = FALSE;
    dcb.fDtrControl = DTR_CONTROL_ENABLE;
    dcb.fRtsControl = RTS_CONTROL_ENABLE;
    dcb.fOutX = FALSE;
    dcb.fInX = FALSE;
    dcb.fTXContinueOnXoff = TRUE;
    // Every byte as it came: no error replacement, no NUL stripping, no stop on a line error.
    dcb.fErrorChar = FALSE;
    dcb.fNull = FALSE;
    dcb.fAbortOnError = FALSE;
    if (!::SetCommState(h, &dcb)) fail();

    // No time-outs of the driver's: a read waits for its byte, a write until it is sent. Our own
    // deadline, a wake-up or the cancel flag cancel them.
    COMMTIMEOUTS timeouts{};
    if (!::SetCommTimeouts(h, &timeouts)) fail();

    m_handle.store(h);
    NoteDeviceOpened(m_device);
}

void CComPort::FailOpen(unsigned long code, const std::string& reason) {
    m_openCode = code;
    m_openReason = reason;
    m_openError.store(ErrnoOfWindowsError(code, ComStep::Open));
}

void CComPort::Close() {
    HANDLE h = m_handle.exchange(nullptr);
    if (h != nullptr) ::CloseHandle(h);
    m_rx.clear();
    m_rxPos = 0;
}

void CComPort::SetTimeouts(int ms) {
    if (!IsOpen()) return;
    m_timeoutMs.store(std::max(ms, 0));
}

CComPort::Got CComPort::Fill(void* port, const Clock::time_point* deadline, bool wakeable) {
    for (;;) {
        // Asking the queue first also finds a vanished device (ClearCommError fails).
        const DWORD waiting = Waiting(port, m_device);
        // What is waiting comes in one read, at once; with nothing waiting, a read of one byte
        // is the wait for it.
        const DWORD want = std::clamp<DWORD>(waiting, 1, kReadChunk);
        std::uint8_t buf[kReadChunk];  // outlives the read, which the destructor below may cancel
        Overlapped read(port, m_readEvent, m_device);
        DWORD got = 0;
        if (read.Started(::ReadFile(port, buf, want, nullptr, read.Get()))) {
            const HANDLE handles[2] = {m_readEvent, m_wake->Event()};
            // Bytes already waiting come at once: no deadline or wake-up of the caller's cuts
            // that read short, only one of its own, for a driver that counts bytes it never gives.
            const Clock::time_point queued = Clock::now() + kQueuedReadLimit;
            const int which =
                waiting > 0 ? WaitAny(handles, 1, &queued, m_cancel, m_device)
                            : WaitAny(handles, wakeable ? 2 : 1, deadline, m_cancel, m_device);
            if (which != 0) {
                // A byte that came while the read was being cancelled is kept all the same.
                if (Keep(buf, read.Cancel())) return Got::Data;
                if (which == 1) return Got::Woken;
                if (waiting == 0) return Got::Timeout;
            } else {
                got = read.Result();
            }
        } else {
            got = read.Result();
        }
        if (Keep(buf, got)) return Got::Data;
        if (deadline != nullptr && Clock::now() >= *deadline) return Got::Timeout;
        // A read that ended with nothing, though nothing made it end (some drivers answer so
        // instead of waiting): a pause before the next one, so that the wait does not spin.
        if (PauseWoken(deadline, wakeable)) return Got::Woken;
    }
}

bool CComPort::PauseWoken(const Clock::time_point* deadline, bool wakeable) {
    Clock::time_point until = Clock::now() + kEmptyReadPause;
    if (deadline != nullptr) until = std::min(until, *deadline);
    const HANDLE wake = m_wake->Event();
    if (wakeable) return WaitAny(&wake, 1, &until, m_cancel, m_device) == 0;
    std::this_thread::sleep_until(until);
    return false;
}

bool CComPort::Keep(const std::uint8_t* data, DWORD count) {
    if (m_rxPos == m_rx.size()) {
        m_rx.clear();
        m_rxPos = 0;
    }
    m_rx.insert(m_rx.end(), data, data + count);
    return count > 0;
}

int CComPort::ReadByte(std::uint8_t& byte) {
    HANDLE h = OpenHandleOrThrow(m_handle);
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(m_timeoutMs.load());
    if (m_rxPos == m_rx.size() && Fill(h, &deadline, false) != Got::Data) return 0;
    byte = m_rx[m_rxPos++];
    return 1;
}

void CComPort::Write(const void* data, std::size_t count) {
    HANDLE h = OpenHandleOrThrow(m_handle);
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(m_timeoutMs.load());
    const auto* p = static_cast<const std::uint8_t*>(data);
    while (count > 0) {
        Overlapped write(h, m_writeEvent, m_device);
        const auto chunk = static_cast<DWORD>(std::min<std::size_t>(count, 1u << 20));
        if (write.Started(::WriteFile(h, p, chunk, nullptr, write.Get()))) {
            HANDLE event = m_writeEvent;
            if (WaitAny(&event, 1, &deadline, m_cancel, m_device) < 0)
                ThrowSerialException(ETIMEDOUT);
        }
        const DWORD n = write.Result();
        p += n;
        count -= n;
        if (n == 0 && Clock::now() >= deadline) ThrowSerialException(ETIMEDOUT);
    }
}

void CComPort::PurgeReceive() {
    HANDLE h = OpenHandleOrThrow(m_handle);
    m_rx.clear();
    m_rxPos = 0;
    if (!::PurgeComm(h, PURGE_RXCLEAR)) ThrowComFailure(::GetLastError(), m_device);
}

void CComPort::Flush() {
    HANDLE h = OpenHandleOrThrow(m_handle);
    if (!::FlushFileBuffers(h)) ThrowComFailure(::GetLastError(), m_device);
}

int CComPort::GetStatus() {
    HANDLE h = OpenHandleOrThrow(m_handle);
    const std::size_t held = m_rx.size() - m_rxPos;
    return static_cast<int>(std::min<std::size_t>(Waiting(h, m_device) + held, 1u << 20));
}

CComPort::Wait CComPort::WaitReadable(int timeoutMs) {
    HANDLE h = OpenHandleOrThrow(m_handle);
    if (m_rxPos < m_rx.size()) return Wait::Readable;
    const Clock::time_point deadline =
        Clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
    switch (Fill(h, timeoutMs < 0 ? nullptr : &deadline, true)) {
        case Got::Data:
            return Wait::Readable;
        case Got::Woken:
            m_wake->Drain();
            return Wait::Woken;
        case Got::Timeout:
            break;
    }
    return Wait::Timeout;
}

}  // namespace tarnel
