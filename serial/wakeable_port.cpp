/*
 * Picks the shared or an own wake-up and sleeps on it; a cancel must set its flag before Wake(),
 * or the pause goes on.
 */
#include "serial/wakeable_port.h"

namespace tarnel {

// m_wake reads m_ownWake, so m_ownWake must stay declared first.
CWakeablePort::CWakeablePort(const WakePipe* wake)
    : m_ownWake(wake ? nullptr : std::make_unique<WakePipe>()),
      m_wake(wake ? wake : m_ownWake.get()) {}

void CWakeablePort::Pause(int ms) {
    if (!m_wake->Sleep(ms, [this] { return m_cancel && m_cancel->load(); }))
        throw CSerialCancelled();
}

}  // namespace tarnel
