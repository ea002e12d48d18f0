#include "serial/named_port.h"

#include <cerrno>

#include "serial/port_name.h"

namespace tarnel {

CNamedPort::CNamedPort() = default;

CNamedPort::~CNamedPort() {
    Active().Close();
}

void CNamedPort::SetCancelFlag(const std::atomic<bool>* cancel) {
    m_tty.SetCancelFlag(cancel);
    m_cl.SetCancelFlag(cancel);
    m_net.SetCancelFlag(cancel);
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
        case PortKind::Invalid:
            break;
    }
    m_active.store(backend);
    Active().Open(name);
}

void CUnsupportedPort::Open(const std::string& name) {
    m_error = EINVAL;
    m_hint =
        "  \"" + name + "\" names no port (a device, Manufacturer#Port, rfc2217://HOST:PORT)\n";
}

}  // namespace tarnel
