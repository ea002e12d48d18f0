/*
 * Puts a SimLine in reach of ports by name and passes its owner's calls on to that line. The line
 * is registered before the port maker is installed, and on destruction the name goes before the
 * hang-up, so no new port can find a dying line. Replies, timing and locking are all the line's
 * work.
 */
#include "sim/sim_camera.h"

#include <stdexcept>

#include "serial/port_name.h"
#include "sim/sim_line.h"
#include "sim/sim_port.h"

namespace tarnel::sim {

SimCamera::SimCamera(const Knobs& knobs, const std::string& name)
    : m_name(name), m_line(std::make_shared<SimLine>(knobs)) {
    if (ParsePortName(PortName()).kind != PortKind::Sim)
        throw std::runtime_error("SimCamera: \"" + name + "\" makes no port name");
    if (!SimLine::Register(m_name, m_line))
        throw std::runtime_error("SimCamera: " + PortName() + " is served already");
    ServeSimPorts();
}

SimCamera::~SimCamera() {
    SimLine::Unregister(m_name, m_line.get());
    m_line->HangUp();
}

std::string SimCamera::PortName() const {
    return "sim:" + m_name;
}

std::vector<std::string> SimCamera::Received() const {
    return m_line->Received();
}

void SimCamera::ClearReceived() {
    m_line->ClearReceived();
}

bool SimCamera::WaitReceived(std::size_t n, int timeoutMs) const {
    return m_line->WaitReceived(n, timeoutMs);
}

void SimCamera::SendUnsolicited(const std::string& line) {
    m_line->Send(line + "\n");
}

void SimCamera::SendRaw(const std::string& bytes) {
    m_line->Send(bytes);
}

void SimCamera::HangUp() {
    m_line->HangUp();
}

bool SimCamera::IsHungUp() const {
    return m_line->IsHungUp();
}

void SimCamera::SetKnobs(const Knobs& knobs) {
    m_line->SetKnobs(knobs);
}

Knobs SimCamera::GetKnobs() const {
    return m_line->GetKnobs();
}

// The lock is the line's own, non-recursive mutex: hold it while using ModelRef, and call none of
// the forwarding methods meanwhile, or the thread deadlocks.
std::unique_lock<std::mutex> SimCamera::LockModel() {
    return m_line->LockModel();
}

CameraModel& SimCamera::ModelRef() {
    return m_line->Model();
}

}  // namespace tarnel::sim
