// The port over POSIX termios: raw 19200 8N1, exclusive, per-byte time-outs. The first backend of
// the port interface; its Win32 twin, CComPort (serial/com_port.h), takes its place on Windows.
#pragma once

#include <memory>

#include "serial/wakeable_port.h"

namespace tarnel {

class CTtyPort final : public CWakeablePort {
public:
    // `wake`: the wake-up shared with the other backends of one port by name; null: its own.
    explicit CTtyPort(const WakePipe* wake = nullptr);
    ~CTtyPort() override;

    // Opens `name` when it starts with '/', else "/dev/<name>".
    void Open(const std::string& name) override;
    int OpenError() const override { return m_openError.load(); }
    std::string OpenHint() const override;
    void Close() override;
    bool IsOpen() const override { return m_fd.load() >= 0; }

    void SetTimeouts(int ms) override;
    int Timeout() const override { return m_timeoutMs.load(); }

    int ReadByte(std::uint8_t& byte) override;
    void Write(const void* data, std::size_t count) override;
    void PurgeReceive() override;
    void Flush() override;
    int GetStatus() override;

    Wait WaitReadable(int timeoutMs) override;

    // The descriptor, for tests of the line settings only.
    int FdForTest() const { return m_fd.load(); }

private:
    std::atomic<int> m_fd{-1};
    std::atomic<int> m_openError{0};
    std::atomic<int> m_timeoutMs{0};  // set by one thread's SendCommand, read by another's wait
    std::string m_device;             // of the last Open, for its hint
};

}  // namespace tarnel
