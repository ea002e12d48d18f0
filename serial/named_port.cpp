/*
 * Forwards one serial port's calls to the backend chosen by the last opened name, through an
 * atomic pointer that other threads may read. Open closes the active backend, picks the next by
 * the kind of name and publishes it before opening it. Network connections can outlive that:
 * SetAside marks one with its name and detaches it, a later Open of that name takes it back, and
 * CloseSetAside ends those left over.
 */
#include "serial/named_port.h"

#include <algorithm>
#include <cerrno>

#include "serial/port_name.h"

namespace tarnel {

namespace {
std::atomic<SimPortMaker> g_simPortMaker{nullptr};
}  // namespace

void SetSimPortMaker(SimPortMaker maker) {
    g_simPortMaker.store(maker);
}

CNamedPort::CNamedPort() {
    m_nets.push_back({std::make_unique<CNetPort>(&m_wake), {}});
}

CNamedPort::~CNamedPort() {
    Active().Close();
}

void CNamedPort::SetCancelFlag(const std::atomic<bool>* cancel) {
    m_tty.SetCancelFlag(cancel);
    m_cl.SetCancelFlag(cancel);
    for (NetConnection& n : m_nets) n.port->SetCancelFlag(cancel);
    if (m_sim) m_sim->SetCancelFlag(cancel);
    m_cancel = cancel;
}

void CNamedPort::Open(const std::string& name) {
    // After SetAside the active backend is m_unsupported, whose Close does nothing, so a
    // connection kept aside survives this.
    Active().Close();
    m_openedAs = name;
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
        case PortKind::Tcp: {
            bool resumed = false;
            CNetPort& net = NetBackend(name, resumed);
            m_active.store(&net);
            // A resumed connection is already open; calling its Open would close it and connect
            // anew.
            if (!resumed) net.Open(name);
            return;
        }
        case PortKind::Sim:
            if (const SimPortMaker maker = g_simPortMaker.load(); maker && !m_sim) {
                m_sim = maker(&m_wake);
                m_sim->SetCancelFlag(m_cancel);
            }
            // Without a maker the backend stays m_unsupported, whose Open fails with ENOENT for
            // this kind.
            if (m_sim) backend = m_sim.get();
            break;
        case PortKind::Invalid:
            break;
    }
    m_active.store(backend);
    Active().Open(name);
}

CNetPort& CNamedPort::NetBackend(const std::string& name, bool& resumed) {
    for (NetConnection& n : m_nets)
        if (n.setAsideAs == name && n.port->IsOpen()) {
            n.setAsideAs.clear();
            resumed = true;
            return *n.port;
        }
    // Open has closed the active connection by now, so an entry without a name is not in use.
    for (NetConnection& n : m_nets)
        if (n.setAsideAs.empty()) return *n.port;
    // Growing the vector moves only the pointers; the ports stay where m_active may point.
    m_nets.push_back({std::make_unique<CNetPort>(&m_wake), {}});
    m_nets.back().port->SetCancelFlag(m_cancel);
    return *m_nets.back().port;
}

void CNamedPort::SetAside() {
    CSerialPort* active = m_active.load();
    const auto kept = std::find_if(m_nets.begin(), m_nets.end(),
                                   [&](const NetConnection& n) { return n.port.get() == active; });
    if (kept == m_nets.end() || !active->IsOpen() || !kept->setAsideAs.empty()) {
        active->Close();
        return;
    }
    kept->setAsideAs = m_openedAs;
    // From here IsOpen() says false although the socket stays connected.
    m_active.store(&m_unsupported);
}

void CNamedPort::CloseSetAside() {
    for (NetConnection& n : m_nets)
        if (!n.setAsideAs.empty()) {
            n.port->Close();
            n.setAsideAs.clear();
        }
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
