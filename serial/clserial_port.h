// A port of a frame grabber's Camera Link serial library ("Manufacturer#PortId"). The library
// has no descriptor to wait on and serves its ports one call at a time, so a wait asks it what has
// come (without waiting in it) and pauses outside it, against our own deadline; what it brings is
// kept in our own receive buffer.
#pragma once

#include <memory>
#include <vector>

#include "serial/clserial_library.h"
#include "serial/port_lock.h"
#include "serial/wakeable_port.h"

namespace tarnel {

// The name of the lock that keeps a second tarnel off the port: the library's file (links resolved)
// and the port's index, with a digest of the library's canonical path, so one port reached through
// two paths (a linked folder, a link to the library under another name) has one lock.
std::string ClSerialLockName(const ClSerialPortEntry& entry);

class CClSerialPort final : public CWakeablePort {
public:
    // `wake`: the wake-up shared with the other backends of one port by name; null: its own.
    explicit CClSerialPort(const WakePipe* wake = nullptr);
    ~CClSerialPort() override;

    void Open(const std::string& name) override;
    int OpenError() const override { return m_openError.load(); }
    std::string OpenHint() const override { return m_openHint; }
    std::string OpenNotes() const override { return m_openNotes; }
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
    enum class Fill { Data, Woken, Timeout };
    // Reads from the library into m_rx until it holds a byte, the deadline passes or (when
    // `wakeable`) a wake-up comes.
    template <typename Deadline>
    Fill FillUntil(const Deadline& deadline, bool wakeable);
    // One library read of up to `want` bytes with time-out `ms`; appends what it gave. Raises
    // when the library reports a failure other than a time-out.
    std::size_t ReadSome(std::size_t want, int ms);
    // Asks clGetNumBytesAvail into m_waiting; false when the library cannot count them.
    bool CountsWaiting();
    void Fail(const char* what, std::int32_t code) const;
    void Require() const;
    void OpenFailed(int error, std::string hint);
    // Opens the port of a scan's entry; the library's code (CL_ERR_NO_ERR when the refusal was
    // ours).
    std::int32_t OpenEntry(const std::string& name, const ClSerialPortEntry& entry);

    const ClSerialLibrary* m_library = nullptr;
    clserial::SerRef m_ref = nullptr;
    std::atomic<bool> m_open{false};
    PortLock m_lock;
    std::atomic<int> m_openError{0};
    std::string m_openHint;
    std::string m_openNotes;
    std::atomic<int> m_timeoutMs{0};
    std::vector<std::uint8_t> m_rx;  // received, not yet taken; from m_rxPos on
    std::size_t m_rxPos = 0;
    int m_pauseMs = 0;             // the pause while nothing comes, reset by data and by commands
    bool m_countsWaiting = false;  // clGetNumBytesAvail serves
    std::size_t m_waiting = 0;     // its last count
};

}  // namespace tarnel
