// The simulated camera served inside the program on the port "sim:" (or "sim:NAME"): no
// pseudo-terminal, no thread, the same camera model and timing as PtyCamera, on every platform.
// While it runs, CNamedPort opens it by that name; the engine cannot tell it from a tty.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "sim/served_camera.h"

namespace tarnel::sim {

class SimLine;

class SimCamera final : public ServedCamera {
public:
    // Raises std::runtime_error when `name` makes no port name or a camera of that name runs.
    explicit SimCamera(const Knobs& knobs = Knobs(), const std::string& name = {});
    // A port still open on it reads as an unplugged adapter from then on.
    ~SimCamera() override;

    // "sim:" or "sim:NAME".
    std::string PortName() const override;

    std::vector<std::string> Received() const override;
    void ClearReceived() override;
    bool WaitReceived(std::size_t n, int timeoutMs) const override;
    void SendUnsolicited(const std::string& line) override;
    void SendRaw(const std::string& bytes) override;
    void HangUp() override;
    bool IsHungUp() const override;
    void SetKnobs(const Knobs& knobs) override;
    Knobs GetKnobs() const override;

private:
    std::unique_lock<std::mutex> LockModel() override;
    CameraModel& ModelRef() override;

    std::string m_name;
    std::shared_ptr<SimLine> m_line;
};

}  // namespace tarnel::sim
