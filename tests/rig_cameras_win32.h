// The rig's cameras on Windows: the camera on "sim:" alone (no ptys, ser2net or Camera Link
// test library there).
#pragma once

#include <QStringList>
#include <functional>
#include <memory>
#include <string>

#include "received_lines.h"
#include "sim/sim_camera.h"

namespace tarnel::test {

inline bool OverSim() {
    return true;
}

// A simulated camera a test serves itself.
using TestCamera = sim::SimCamera;

struct RigCameras {
    std::unique_ptr<sim::ServedCamera> camera;

    // Starts the camera; the port name to open.
    std::string Start(const sim::Knobs& knobs) {
        camera = std::make_unique<sim::SimCamera>(knobs);
        return camera->PortName();
    }
    QStringList Received() const { return ReceivedLines(*camera); }
    void WithModel(const std::function<void(sim::CameraModel&)>& f) { camera->WithModel(f); }
};

}  // namespace tarnel::test
