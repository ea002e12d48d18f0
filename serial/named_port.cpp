#include "serial/named_port.h"

#include <cerrno>

#include "serial/port_name.h"

namespace tarnel {

namespace {
std::atomic<SimPortMaker> g_simPortMaker{nullptr};
}  // namespace

void SetSimPortMaker(SimPortMaker maker) {
    g_simPortMaker.store(maker);
}

CNamedPort::CNamedPort() = default;

CNamedPort::~CNamedPort() {
    Active().Close();
}

void CNamedPort::SetCancelFlag(const std::atomic<bool>* cancel) {
    m_tty.SetCancelFlag(cancel);
    m_cl.SetCancelFlag(cancel);
    m_net.SetCancelFlag(cancel);
    if (m_sim) m_sim->SetCancelFlag(cancel);
    m_cancel = cancel;
}

void CNamedPort::Open(const std::string& name) {
    Active().Close();
    const PortName parsed = ParsePortName(name);
    CSerialPort* backend = &m_unsupported;
    switch (parsed.kind) {
        case PortKind::Tty:
            backend = &m_tty;
            break;
        case PortKind::ClSerial:
            backend = &m_cl;
            break;
        case PortKind::Rfc2217:
        case PortKind::Tcp:
            backend = &m_net;
            break;
        case PortKind::Sim:
            if (const SimPortMaker maker = g_simPortMaker.load(); maker && !m_sim) {
                m_sim = maker(&m_wake);
                m_sim->SetCancelFlag(m_cancel);
            }
            if (m_sim) backend = m_sim.get();
            break;
        case PortKind::Invalid:
            break;
    }
    m_active.store(backend);
    Active().Open(name);
}

void CUnsupportedPort::Open(const std::string& name) {
    if (ParsePortName(name).kind == PortKind::Sim) {
        m_error = ENOENT;
        m_hint = "  " + name + " is gone: this program serves no simulated camera\n";
        return;
    }
    m_error = EINVAL;
    m_hint =
        "  \"" + name + "\" names no port (a device, Manufacturer#Port, rfc2217://HOST:PORT)\n";
}

}  // namespace tarnel
