// The port a name says: at every Open the backend that the name's kind calls for takes over
// (serial/port_name.h). One wake-up serves all of them, so a Wake() given while another thread
// opens or closes is never lost.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "serial/clserial_port.h"
#include "serial/net_port.h"
#include "serial/serial_port.h"
#include "serial/system_port.h"
#include "serial/wake_pipe.h"

namespace tarnel {

// Stands in for names that say nothing:
// every Open fails with a hint that says why.
class CUnsupportedPort final : public CSerialPort {
public:
    void Open(const std::string& name) override;
    int OpenError() const override { return m_error; }
    std::string OpenHint() const override { return m_hint; }
    void Close() override {}
    bool IsOpen() const override { return false; }
    void SetTimeouts(int) override {}
    int Timeout() const override { return 0; }
    int ReadByte(std::uint8_t&) override { ThrowSerialException(EBADF); }
    void Write(const void*, std::size_t) override { ThrowSerialException(EBADF); }
    void PurgeReceive() override { ThrowSerialException(EBADF); }
    void Flush() override { ThrowSerialException(EBADF); }
    int GetStatus() override { ThrowSerialException(EBADF); }
    Wait WaitReadable(int) override { ThrowSerialException(EBADF); }
    void Wake() noexcept override {}
    void Pause(int) override {}
    void SetCancelFlag(const std::atomic<bool>*) override {}

private:
    int m_error = 0;
    std::string m_hint;
};

// The backend of "sim:" names serves a simulated camera, which lives above this folder (sim/): a
// program that serves simulated cameras gives once, at start-up, the function that makes that
// backend on a port's wake-up. Until then those names open nothing.
using SimPortMaker = std::unique_ptr<CSerialPort> (*)(const WakePipe* wake);
void SetSimPortMaker(SimPortMaker maker);

class CNamedPort final : public CSerialPort {
public:
    CNamedPort();
    ~CNamedPort() override;

    void Open(const std::string& name) override;
    int OpenError() const override { return Active().OpenError(); }
    std::string OpenHint() const override { return Active().OpenHint(); }
    std::string OpenNotes() const override { return Active().OpenNotes(); }
    void Close() override { Active().Close(); }
    bool IsOpen() const override { return Active().IsOpen(); }

    void SetTimeouts(int ms) override { Active().SetTimeouts(ms); }
    int Timeout() const override { return Active().Timeout(); }

    int ReadByte(std::uint8_t& byte) override { return Active().ReadByte(byte); }
    void Write(const void* data, std::size_t count) override { Active().Write(data, count); }
    void PurgeReceive() override { Active().PurgeReceive(); }
    void Flush() override { Active().Flush(); }
    int GetStatus() override { return Active().GetStatus(); }

    Wait WaitReadable(int timeoutMs) override { return Active().WaitReadable(timeoutMs); }
    void Wake() noexcept override { m_wake.Wake(); }
    void Pause(int ms) override { m_tty.Pause(ms); }

    void SetCancelFlag(const std::atomic<bool>* cancel) override;

    // Closes the port as seen from here, but keeps an open network connection aside, still
    // connected: the next Open of the same name takes it back instead of connecting anew. A
    // device server may still hold its line for a connection just closed and lose the first
    // lines the camera sends to the next one. Other kinds are closed as by Close().
    void SetAside();
    // Closes the connections set aside and not taken back.
    void CloseSetAside();

private:
    CSerialPort& Active() const { return *m_active.load(); }
    // A network backend for `name`: its connection set aside, or one not in use (`resumed`
    // says which).
    CNetPort& NetBackend(const std::string& name, bool& resumed);

    struct NetConnection {
        std::unique_ptr<CNetPort> port;
        std::string setAsideAs;  // the name it is kept open under; empty: free for any name
    };

    WakePipe m_wake;             // before the backends, which wait on it
    CSystemPort m_tty{&m_wake};  // a tty, or on Windows a COM port
    CClSerialPort m_cl{&m_wake};
    std::vector<NetConnection> m_nets;  // grows by one per connection set aside at once
    CUnsupportedPort m_unsupported;
    std::unique_ptr<CSerialPort> m_sim;  // made at the first "sim:" name, kept from then on
    const std::atomic<bool>* m_cancel = nullptr;
    std::string m_openedAs;  // the name of the last Open
    // Backends live as long as this port, so another thread's IsOpen() never meets a freed one.
    std::atomic<CSerialPort*> m_active{&m_tty};
};

}  // namespace tarnel
