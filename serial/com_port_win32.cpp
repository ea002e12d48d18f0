// CComPort. Every operation is overlapped and finished (or cancelled) before its call returns, so
// nothing is in flight between calls. Waits are WaitForMultipleObjects against a steady-clock
// deadline of our own, in slices of at most 100 ms so that a shutdown can end them.
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <system_error>

#include "serial/com_port.h"
#include "serial/port_hint.h"
#include "serial/port_name.h"
#include "serial/system_win32.h"

namespace tarnel {

namespace {

using Clock = std::chrono::steady_clock;
constexpr DWORD kSliceMs = 100;
constexpr std::string_view kDeviceNamespace = "\\\\.\\";

HANDLE NewEvent() {
    HANDLE event = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (event == nullptr)
        throw std::system_error(static_cast<int>(::GetLastError()), std::system_category(),
                                "CreateEvent");
    return event;
}

HANDLE OpenHandleOrThrow(const std::atomic<void*>& handle) {
    HANDLE h = handle.load();
    if (h == nullptr) ThrowSerialException(EBADF);
    return h;
}

// Waits until one of `events` is set or the deadline passes (null: no limit). The index of the one
// set (the lowest when several are), or -1 at the deadline.
int WaitAny(const HANDLE* events, DWORD count, const Clock::time_point* deadline,
            const std::atomic<bool>* cancel) {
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
        if (r == WAIT_FAILED) ThrowLastWin32Exception();
        if (deadline != nullptr && Clock::now() >= *deadline) return -1;
    }
}

// One overlapped operation on the port. Left unfinished (a time-out, a wake-up, the cancel flag,
// an exception), it is cancelled and waited for, so its OVERLAPPED and buffer are free again.
class Overlapped {
public:
    Overlapped(HANDLE port, HANDLE event) : m_port(port) {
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
        if (error != ERROR_IO_PENDING) ThrowWin32Exception(error);
        m_pending = true;
        return true;
    }
    // Once finished: the bytes it moved. Raises when it failed.
    DWORD Result() {
        m_pending = false;
        DWORD n = 0;
        if (!::GetOverlappedResult(m_port, &m_ov, &n, FALSE)) ThrowLastWin32Exception();
        return n;
    }
    void Cancel() noexcept {
        if (!m_pending) return;
        m_pending = false;
        // A pending WaitCommEvent also ends when the event mask is set again.
        if (m_commWait) ::SetCommMask(m_port, EV_RXCHAR);
        ::CancelIoEx(m_port, &m_ov);
        DWORD n = 0;
        ::GetOverlappedResult(m_port, &m_ov, &n, TRUE);
    }
    void IsCommWait() { m_commWait = true; }

private:
    HANDLE m_port;
    OVERLAPPED m_ov{};
    bool m_pending = false;
    bool m_commWait = false;
};

DWORD Waiting(HANDLE port) {
    COMSTAT status{};
    DWORD errors = 0;  // framing, overrun, parity: read and cleared, the bytes tell the rest
    if (!::ClearCommError(port, &errors, &status)) ThrowLastWin32Exception();
    return status.cbInQue;
}

}  // namespace

CComPort::CComPort(const WakePipe* wake)
    : CWakeablePort(wake),
      m_readEvent(NewEvent()),
      m_writeEvent(NewEvent()),
      m_inputEvent(NewEvent()) {}

CComPort::~CComPort() {
    Close();
    for (void* event : {m_readEvent, m_writeEvent, m_inputEvent}) ::CloseHandle(event);
}

std::string CComPort::OpenHint() const {
    PortFacts facts;
    facts.error = m_openError.load();
    facts.device = m_device;
    facts.reason = m_openReason;
    return PortHintText(facts);
}

void CComPort::Open(const std::string& name) {
    Close();
    m_openError.store(0);
    m_openReason.clear();
    const std::string path = DevicePath(name);
    m_device = path.empty() ? name : path.substr(kDeviceNamespace.size());
    if (path.empty()) {
        m_openError.store(EINVAL);
        return;
    }
    // No sharing: Windows then refuses the port to every other program (and another tarnel)
    // while we hold it, and refuses it to us while another does.
    HANDLE h = ::CreateFileW(Wide(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                             OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        m_openError.store(ErrnoOfWin32(error));  // the caller sees IsOpen() false
        m_openReason = Win32ErrorText(error);
        return;
    }
    auto fail = [h] {
        const DWORD error = ::GetLastError();
        ::CloseHandle(h);
        ThrowWin32Exception(error);
    };

    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    if (!::GetCommState(h, &dcb)) fail();  // not a communications device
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

    // Reads return at once with what is there; the waits are ours (WaitCommEvent). Writes have
    // no time-out of the driver's: our deadline cancels them.
    COMMTIMEOUTS timeouts{};
    timeouts.ReadIntervalTimeout = MAXDWORD;
    if (!::SetCommTimeouts(h, &timeouts)) fail();
    if (!::SetCommMask(h, EV_RXCHAR)) fail();

    m_handle.store(h);
}

void CComPort::Close() {
    HANDLE h = m_handle.exchange(nullptr);
    if (h != nullptr) ::CloseHandle(h);
}

void CComPort::SetTimeouts(int ms) {
    if (!IsOpen()) return;
    m_timeoutMs.store(std::max(ms, 0));
}

bool CComPort::ReadNow(void* port, std::uint8_t& byte) {
    Overlapped read(port, m_readEvent);
    std::uint8_t b = 0;
    if (read.Started(::ReadFile(port, &b, 1, nullptr, read.Get()))) {
        // With the time-outs set at Open the read ends at once; waited for all the same.
        HANDLE event = m_readEvent;
        WaitAny(&event, 1, nullptr, m_cancel);
    }
    if (read.Result() != 1) return false;
    byte = b;
    return true;
}

CComPort::Input CComPort::WaitForInput(void* port, const Clock::time_point* deadline,
                                       bool wakeable) {
    if (m_cancel != nullptr && m_cancel->load(std::memory_order_acquire)) throw CSerialCancelled();
    Overlapped wait(port, m_inputEvent);
    wait.IsCommWait();
    DWORD events = 0;
    const bool underWay = wait.Started(::WaitCommEvent(port, &events, wait.Get()));
    // Bytes that came before the wait began are seen here, whatever the driver remembers of them.
    if (Waiting(port) > 0) return Input::Arrived;
    if (!underWay) {
        wait.Result();
        // An event the driver remembered (maybe of a byte already read): the caller looks again.
        if (deadline != nullptr && Clock::now() >= *deadline) return Input::Timeout;
        return Input::Arrived;
    }
    const HANDLE handles[2] = {m_inputEvent, m_wake->Event()};
    switch (WaitAny(handles, wakeable ? 2 : 1, deadline, m_cancel)) {
        case 0:
            wait.Result();  // raises when the device is gone
            return Input::Arrived;
        case 1:
            return Input::Woken;
        default:
            return Input::Timeout;
    }
}

int CComPort::ReadByte(std::uint8_t& byte) {
    HANDLE h = OpenHandleOrThrow(m_handle);
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(m_timeoutMs.load());
    for (;;) {
        if (ReadNow(h, byte)) return 1;
        if (WaitForInput(h, &deadline, false) == Input::Timeout) return 0;
    }
}

void CComPort::Write(const void* data, std::size_t count) {
    HANDLE h = OpenHandleOrThrow(m_handle);
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(m_timeoutMs.load());
    const auto* p = static_cast<const std::uint8_t*>(data);
    while (count > 0) {
        Overlapped write(h, m_writeEvent);
        const auto chunk = static_cast<DWORD>(std::min<std::size_t>(count, 1u << 20));
        if (write.Started(::WriteFile(h, p, chunk, nullptr, write.Get()))) {
            HANDLE event = m_writeEvent;
            if (WaitAny(&event, 1, &deadline, m_cancel) < 0) ThrowSerialException(ETIMEDOUT);
        }
        const DWORD n = write.Result();
        p += n;
        count -= n;
        if (n == 0 && Clock::now() >= deadline) ThrowSerialException(ETIMEDOUT);
    }
}

void CComPort::PurgeReceive() {
    HANDLE h = OpenHandleOrThrow(m_handle);
    if (!::PurgeComm(h, PURGE_RXCLEAR)) ThrowLastWin32Exception();
}

void CComPort::Flush() {
    HANDLE h = OpenHandleOrThrow(m_handle);
    if (!::FlushFileBuffers(h)) ThrowLastWin32Exception();
}

int CComPort::GetStatus() {
    HANDLE h = OpenHandleOrThrow(m_handle);
    return static_cast<int>(std::min<DWORD>(Waiting(h), 1u << 20));
}

CComPort::Wait CComPort::WaitReadable(int timeoutMs) {
    HANDLE h = OpenHandleOrThrow(m_handle);
    const Clock::time_point deadline =
        Clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
    for (;;) {
        if (Waiting(h) > 0) return Wait::Readable;
        switch (WaitForInput(h, timeoutMs < 0 ? nullptr : &deadline, true)) {
            case Input::Arrived:
                break;
            case Input::Woken:
                m_wake->Drain();
                return Wait::Woken;
            case Input::Timeout:
                return Wait::Timeout;
        }
    }
}

}  // namespace tarnel
