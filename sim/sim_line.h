// The line between a simulated camera and the port open on it, inside one program. What the port
// writes reaches the camera model at once; each reply line becomes readable at the time the pty
// camera would write it (its latency, the model's delays, one line after the other), so the
// port's waits are timed waits and need no thread of the camera's own. Owned by a SimCamera,
// shared with the CSimPort open on it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "sim/camera_model.h"

namespace tarnel::sim {

class SimLine {
public:
    using Clock = std::chrono::steady_clock;

    explicit SimLine(const Knobs& knobs);

    // The lines of the running cameras by name ("" for "sim:"). Register is false when a line of
    // that name is registered already; Unregister removes `line` only.
    static bool Register(const std::string& name, const std::shared_ptr<SimLine>& line);
    static void Unregister(const std::string& name, const SimLine* line);
    static std::shared_ptr<SimLine> Find(const std::string& name);

    // ---- the port's side
    // One port at a time: false when another holds the line.
    bool Take();
    void Release();
    // Bytes to the camera; a CR ends a command line. False when the line is hung up.
    bool Receive(const char* data, std::size_t count);
    struct Look {
        std::size_t waiting = 0;  // bytes readable now
        bool hungUp = false;
        Clock::time_point nextAt = Clock::time_point::max();  // when the next byte comes due
    };
    Look Now();
    // Waits until a byte is readable, the line hangs up, the camera's owner sends, or `until`.
    Look Await(Clock::time_point until);
    bool Pop(std::uint8_t& byte);
    void Purge();

    // ---- the camera owner's side (SimCamera)
    std::vector<std::string> Received() const;
    void ClearReceived();
    bool WaitReceived(std::size_t n, int timeoutMs) const;
    void Send(const std::string& bytes);
    void HangUp();
    bool IsHungUp() const;
    void SetKnobs(const Knobs& knobs);
    Knobs GetKnobs() const;
    std::unique_lock<std::mutex> LockModel() { return std::unique_lock<std::mutex>(m_mutex); }
    CameraModel& Model() { return m_model; }

private:
    struct Pending {
        Clock::time_point at;
        std::string bytes;
        bool hangUp = false;  // the camera closes the line at `at`
    };
    void Ripen(Clock::time_point now);
    void Deliver(const std::string& bytes);
    void OnLine(const std::string& line, Clock::time_point now);
    void HangUpLocked();
    Look LookLocked() const;

    mutable std::mutex m_mutex;  // guards everything below, the model too
    mutable std::condition_variable m_cv;
    Knobs m_knobs;
    CameraModel m_model;
    std::vector<std::string> m_received;
    std::size_t m_lineCount = 0;  // every line since start, for the hang-up knob
    std::string m_inbound;        // a command line being received
    std::deque<Pending> m_outbound;
    Clock::time_point m_chatterAt;
    std::string m_waiting;  // readable bytes, from m_waitingPos on
    std::size_t m_waitingPos = 0;
    bool m_held = false;
    bool m_hungUp = false;
};

}  // namespace tarnel::sim
