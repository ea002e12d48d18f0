// A simulated camera as whoever serves it sees it (the tool's --simulate, tests, tarnel-camsim),
// whatever line it is served on: a pseudo-terminal (PtyCamera) or a line inside the program
// (SimCamera).
#pragma once

#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

#include "sim/camera_model.h"

namespace tarnel::sim {

class ServedCamera {
public:
    ServedCamera() = default;
    virtual ~ServedCamera() = default;
    ServedCamera(const ServedCamera&) = delete;
    ServedCamera& operator=(const ServedCamera&) = delete;

    // The name the tool opens it by: the pty's device path, or "sim:NAME".
    virtual std::string PortName() const = 0;

    // Every command line received so far (without the CR), in order.
    virtual std::vector<std::string> Received() const = 0;
    virtual void ClearReceived() = 0;
    // Waits until at least n lines have been received, up to timeoutMs. True when they have.
    virtual bool WaitReceived(std::size_t n, int timeoutMs) const = 0;

    // Sends a line of its own (LF appended), as the camera may at any time.
    virtual void SendUnsolicited(const std::string& line) = 0;
    // Sends raw bytes as they are (garbage, partial lines, CR LF tests).
    virtual void SendRaw(const std::string& bytes) = 0;

    // Closes the line: to the tool this looks exactly like an unplugged adapter. Returns once the
    // line is closed.
    virtual void HangUp() = 0;
    virtual bool IsHungUp() const = 0;

    // Changes the knobs while running.
    virtual void SetKnobs(const Knobs& knobs) = 0;
    virtual Knobs GetKnobs() const = 0;

    // Runs f on the model under the model's lock (inspect or change its state).
    template <typename F>
    auto WithModel(F&& f) {
        auto lock = LockModel();
        return f(ModelRef());
    }

protected:
    virtual std::unique_lock<std::mutex> LockModel() = 0;
    virtual CameraModel& ModelRef() = 0;
};

}  // namespace tarnel::sim
