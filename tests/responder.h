// Speaks for a silent simulated camera from a thread: each line the camera receives gets the
// lines a test's script gives for it (none: silence), or, where the script has nothing to say,
// the camera model's answer.
#pragma once

#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "sim/served_camera.h"

namespace tarnel::test {

class Responder {
public:
    // (index of the received line, the line) -> the reply lines, or nothing for the model's.
    using Script =
        std::function<std::optional<std::vector<std::string>>(std::size_t, const std::string&)>;

    Responder(sim::ServedCamera& camera, Script script, const sim::Knobs& modelKnobs = {})
        : m_camera(camera), m_script(std::move(script)), m_knobs(modelKnobs) {
        m_thread = std::thread([this] { Run(); });
    }
    ~Responder() {
        m_stop = true;
        m_thread.join();
    }
    Responder(const Responder&) = delete;
    Responder& operator=(const Responder&) = delete;

private:
    void Run() {
        std::size_t seen = 0;
        while (!m_stop) {
            if (!m_camera.WaitReceived(seen + 1, 20)) continue;
            const auto lines = m_camera.Received();
            for (; seen < lines.size(); ++seen) Answer(seen, lines[seen]);
        }
    }
    void Answer(std::size_t index, const std::string& line) {
        std::optional<std::vector<std::string>> reply = m_script(index, line);
        if (!reply)
            reply = m_camera.WithModel(
                [&](sim::CameraModel& m) { return m.Handle(line, m_knobs).lines; });
        std::string bytes;
        for (const auto& r : *reply) bytes += r + "\n";
        if (!bytes.empty()) m_camera.SendRaw(bytes);
    }

    sim::ServedCamera& m_camera;
    const Script m_script;
    const sim::Knobs m_knobs;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

}  // namespace tarnel::test
