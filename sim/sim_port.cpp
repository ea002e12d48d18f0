// CSimPort. Every wait is cut into slices of at most 100 ms so that the cancel flag ends it, and
// none outlasts the time the next reply byte comes due.
#include "sim/sim_port.h"

#include <algorithm>
#include <cerrno>
#include <chrono>

#include "serial/named_port.h"
#include "serial/port_name.h"
#include "sim/sim_line.h"

namespace tarnel::sim {

namespace {

using Clock = SimLine::Clock;
constexpr auto kSlice = std::chrono::milliseconds(100);

std::unique_ptr<CSerialPort> MakeSimPort(const WakePipe* wake) {
    return std::make_unique<CSimPort>(wake);
}

Clock::time_point DeadlineIn(int ms) {
    return ms < 0 ? Clock::time_point::max() : Clock::now() + std::chrono::milliseconds(ms);
}

}  // namespace

void ServeSimPorts() {
    SetSimPortMaker(&MakeSimPort);
}

CSimPort::CSimPort(const WakePipe* wake) : CWakeablePort(wake) {}

CSimPort::~CSimPort() {
    Close();
}

void CSimPort::Open(const std::string& name) {
    Close();
    m_openError.store(0);
    m_openHint.clear();
    const PortName parsed = ParsePortName(name);
    std::shared_ptr<SimLine> line;
    if (parsed.kind == PortKind::Sim) line = SimLine::Find(parsed.camera);
    if (!line || line->IsHungUp()) {
        m_openError.store(ENOENT);
        m_openHint = "  " + name + " is gone: no simulated camera serves it\n";
        return;
    }
    if (!line->Take()) {
        m_openError.store(EBUSY);
        m_openHint = "  " + name + " is in use by another port of this program\n";
        return;
    }
    m_line = std::move(line);
    m_open.store(true);
}

void CSimPort::Close() {
    if (!m_open.exchange(false)) return;
    m_line->Release();
    m_line.reset();
}

SimLine& CSimPort::Line() const {
    if (!IsOpen()) ThrowSerialException(EBADF);
    return *m_line;
}

void CSimPort::SetTimeouts(int ms) {
    if (!IsOpen()) return;
    m_timeoutMs.store(std::max(ms, 0));
}

int CSimPort::ReadByte(std::uint8_t& byte) {
    SimLine& line = Line();
    const auto deadline = DeadlineIn(m_timeoutMs.load());
    for (;;) {
        if (line.Pop(byte)) return 1;
        if (m_cancel != nullptr && m_cancel->load(std::memory_order_acquire))
            throw CSerialCancelled();
        const auto now = Clock::now();
        const bool late = now >= deadline;
        // Past the deadline still one look: a line that is gone raises rather than timing out.
        const SimLine::Look look = line.Await(late ? now : std::min(deadline, now + kSlice));
        if (look.waiting > 0) continue;
        if (look.hungUp) ThrowSerialException(EIO);
        if (late) return 0;
    }
}

void CSimPort::Write(const void* data, std::size_t count) {
    // The camera takes every byte at once; a line that is gone takes none.
    if (!Line().Receive(static_cast<const char*>(data), count)) ThrowSerialException(EIO);
}

void CSimPort::PurgeReceive() {
    Line().Purge();
}

void CSimPort::Flush() {
    Line();  // nothing is ever left to drain
}

int CSimPort::GetStatus() {
    return static_cast<int>(Line().Now().waiting);
}

CSerialPort::Wait CSimPort::WaitReadable(int timeoutMs) {
    SimLine& line = Line();
    const auto deadline = DeadlineIn(timeoutMs);
    for (;;) {
        const SimLine::Look look = line.Now();
        if (look.waiting > 0) return Wait::Readable;
        if (look.hungUp) ThrowSerialException(EIO);
        if (m_cancel != nullptr && m_cancel->load(std::memory_order_acquire))
            throw CSerialCancelled();
        const auto now = Clock::now();
        if (now >= deadline) return Wait::Timeout;
        // Round up so a wait never ends before the byte is due or the deadline has come.
        const auto until = std::min({deadline, look.nextAt, now + kSlice});
        const auto ms = std::chrono::ceil<std::chrono::milliseconds>(until - now).count();
        if (m_wake->Wait(static_cast<int>(std::max<long long>(ms, 0)))) return Wait::Woken;
    }
}

}  // namespace tarnel::sim
