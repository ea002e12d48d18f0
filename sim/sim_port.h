// The port of "sim:" names: the simulated camera of that name (SimCamera) on a line inside the
// program. Portable: its waits are timed waits on the port's wake-up and the line's own condition,
// so it is the simulated camera of every platform.
#pragma once

#include <memory>
#include <string>

#include "serial/wakeable_port.h"

namespace tarnel::sim {

class SimLine;

class CSimPort final : public CWakeablePort {
public:
    // `wake`: the wake-up shared with the other backends of one port by name; null: its own.
    explicit CSimPort(const WakePipe* wake = nullptr);
    ~CSimPort() override;

    void Open(const std::string& name) override;
    int OpenError() const override { return m_openError.load(); }
    std::string OpenHint() const override { return m_openHint; }
    void Close() override;
    bool IsOpen() const override { return m_open.load(); }

    void SetTimeouts(int ms) override;
    int Timeout() const override { return m_timeoutMs.load(); }

    int ReadByte(std::uint8_t& byte) override;
    void Write(const void* data, std::size_t count) override;
    void PurgeReceive() override;
    void Flush() override;
    int GetStatus() override;

    Wait WaitReadable(int timeoutMs) override;

private:
    SimLine& Line() const;

    std::shared_ptr<SimLine> m_line;
    std::atomic<bool> m_open{false};
    std::atomic<int> m_openError{0};
    std::string m_openHint;
    std::atomic<int> m_timeoutMs{0};
};

// Lets every port by name (CNamedPort) open "sim:" names from now on. Called by SimCamera.
void ServeSimPorts();

}  // namespace tarnel::sim
