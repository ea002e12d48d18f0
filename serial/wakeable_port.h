// What every backend of the port interface shares: the wake-up its waits watch (the one of the
// port by name, or its own) and the cancel flag that ends them.
#pragma once

#include <atomic>
#include <memory>

#include "serial/serial_port.h"
#include "serial/wake_pipe.h"

namespace tarnel {

class CWakeablePort : public CSerialPort {
public:
    void Wake() noexcept override { m_wake->Wake(); }
    // Sleeps `ms`; a wake-up ends it early only when the cancel flag is set.
    void Pause(int ms) override;
    void SetCancelFlag(const std::atomic<bool>* cancel) override { m_cancel = cancel; }

protected:
    // `wake`: the wake-up shared with the other backends of one port by name; null: its own.
    explicit CWakeablePort(const WakePipe* wake);

private:
    std::unique_ptr<WakePipe> m_ownWake;

protected:
    const WakePipe* m_wake;
    const std::atomic<bool>* m_cancel = nullptr;
};

}  // namespace tarnel
