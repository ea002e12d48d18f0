// The simulated camera on a pseudo-terminal: a thread reads command lines from the master side,
// hands them to the CameraModel and writes its replies back. The slave side's path is the
// device the tool opens.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "sim/served_camera.h"

namespace tarnel::sim {

class PtyCamera final : public ServedCamera {
public:
    // Raises std::runtime_error when no pseudo-terminal can be had.
    explicit PtyCamera(const Knobs& knobs = Knobs());
    ~PtyCamera() override;  // stops the thread, closes both sides

    // The slave device, e.g. "/dev/pts/7".
    std::string DevicePath() const;
    std::string PortName() const override { return DevicePath(); }

    std::vector<std::string> Received() const override;
    // When each of those lines was complete: the wire log's time stamps.
    std::vector<std::chrono::steady_clock::time_point> ReceivedTimes() const;
    void ClearReceived() override;
    bool WaitReceived(std::size_t n, int timeoutMs) const override;
    void SendUnsolicited(const std::string& line) override;
    void SendRaw(const std::string& bytes) override;
    // Closes the master side.
    void HangUp() override;
    bool IsHungUp() const override;
    void SetKnobs(const Knobs& knobs) override;
    Knobs GetKnobs() const override;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
    std::unique_lock<std::mutex> LockModel() override;
    CameraModel& ModelRef() override;
};

}  // namespace tarnel::sim
