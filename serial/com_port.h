// The port over a Win32 COM port: 19200 8N1 in binary mode without flow control, opened for us
// alone, per-byte time-outs. Overlapped I/O, so every wait also watches the wake-up and the
// cancel flag. CTtyPort's twin on Windows (serial/system_port.h).
#pragma once

#include <atomic>
#include <chrono>
#include <string>

#include "serial/wakeable_port.h"

namespace tarnel {

class CComPort final : public CWakeablePort {
public:
    // `wake`: the wake-up shared with the other backends of one port by name; null: its own.
    // Raises std::system_error when the system has no events left.
    explicit CComPort(const WakePipe* wake = nullptr);
    ~CComPort() override;

    // Opens "\\.\COM5" for "COM5", "com5" or "\\.\COM5" (serial/port_name.h).
    void Open(const std::string& name) override;
    int OpenError() const override { return m_openError.load(); }
    std::string OpenHint() const override;
    void Close() override;
    bool IsOpen() const override { return m_handle.load() != nullptr; }

    void SetTimeouts(int ms) override;
    int Timeout() const override { return m_timeoutMs.load(); }

    int ReadByte(std::uint8_t& byte) override;
    void Write(const void* data, std::size_t count) override;
    void PurgeReceive() override;
    void Flush() override;
    int GetStatus() override;

    Wait WaitReadable(int timeoutMs) override;

private:
    enum class Got { Byte, Woken, Timeout };
    // Reads one byte into m_held, waiting until it comes, a wake-up (when `wakeable`) or the
    // deadline (null: no limit).
    Got ReadHeld(void* port, const std::chrono::steady_clock::time_point* deadline, bool wakeable);

    std::atomic<void*> m_handle{nullptr};  // the port's HANDLE; null while closed
    // Each overlapped operation's event: one at a time of each kind.
    void* m_readEvent = nullptr;
    void* m_writeEvent = nullptr;
    int m_held = -1;  // a byte a wait read, not yet taken; -1: none
    std::atomic<int> m_openError{0};
    std::atomic<int> m_timeoutMs{0};
    std::string m_device;      // of the last Open, as the user knows it ("COM5"), for its hint
    std::string m_openReason;  // the system's words for why it failed
};

}  // namespace tarnel
