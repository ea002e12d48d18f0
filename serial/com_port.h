// The port over a Win32 COM port: 19200 8N1 in binary mode without flow control, opened for us
// alone, per-byte time-outs. Overlapped I/O, so every wait also watches the wake-up and the
// cancel flag. CTtyPort's twin on Windows (serial/system_port.h).
#pragma once

#include <atomic>
#include <chrono>
#include <string>
#include <vector>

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
    enum class Got { Data, Woken, Timeout };
    // Reads into our buffer what is waiting, or else waits for a byte until it comes, a wake-up
    // (when `wakeable`) or the deadline (null: no limit).
    Got Fill(void* port, const std::chrono::steady_clock::time_point* deadline, bool wakeable);
    // The pause after a read that ended with nothing, cut short by the deadline; true when a
    // wake-up (when `wakeable`) ended it.
    bool PauseWoken(const std::chrono::steady_clock::time_point* deadline, bool wakeable);
    // Records why Open failed: Windows' code and its words.
    void FailOpen(unsigned long code, const std::string& reason);
    // Appends to our buffer; true when there was something.
    bool Keep(const std::uint8_t* data, unsigned long count);

    std::atomic<void*> m_handle{nullptr};  // the port's HANDLE; null while closed
    // Each overlapped operation's event: one at a time of each kind.
    void* m_readEvent = nullptr;
    void* m_writeEvent = nullptr;
    std::vector<std::uint8_t> m_rx;  // read, not yet taken; from m_rxPos on
    std::size_t m_rxPos = 0;
    std::atomic<int> m_openError{0};
    std::atomic<int> m_timeoutMs{0};
    std::string m_device;          // of the last Open, as the user knows it ("COM5"), for its hint
    unsigned long m_openCode = 0;  // Windows' code for why it failed
    std::string m_openReason;      // and the system's words for it
};

}  // namespace tarnel
