// The simulated camera on a pseudo-terminal: a thread reads command lines from the master side,
// hands them to the CameraModel and writes its replies back. The slave side's path is the
// device the tool opens.
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "sim/camera_model.h"

namespace tarnel::sim {

class PtyCamera {
public:
    // Raises std::runtime_error when no pseudo-terminal can be had.
    explicit PtyCamera(const Knobs& knobs = Knobs());
    ~PtyCamera();  // stops the thread, closes both sides
    PtyCamera(const PtyCamera&) = delete;
    PtyCamera& operator=(const PtyCamera&) = delete;

    // The slave device, e.g. "/dev/pts/7".
    std::string DevicePath() const;

    // Every command line received so far (without the CR), in order.
    std::vector<std::string> Received() const;
    void ClearReceived();
    // Waits until at least n lines have been received, up to timeoutMs. True when they have.
    bool WaitReceived(std::size_t n, int timeoutMs) const;

    // Sends a line of its own (LF appended), as the camera may at any time.
    void SendUnsolicited(const std::string& line);
    // Writes raw bytes as they are (garbage, partial lines, CR LF tests).
    void SendRaw(const std::string& bytes);

    // Closes the master side: to the tool this looks exactly like an unplugged adapter.
    // Returns once the line is closed.
    void HangUp();
    bool IsHungUp() const;

    // Changes the knobs while running.
    void SetKnobs(const Knobs& knobs);
    Knobs GetKnobs() const;

    // Runs f on the model under the model's lock (inspect or change its state).
    template <typename F>
    auto WithModel(F&& f) {
        auto lock = LockModel();
        return f(ModelRef());
    }

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
    std::unique_lock<std::mutex> LockModel();
    CameraModel& ModelRef();
};

}  // namespace tarnel::sim
