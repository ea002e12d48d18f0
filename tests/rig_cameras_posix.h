// The rig's cameras where the test run may choose (TARNEL_TEST_PORT): the pty camera, the Camera
// Link test library's port 0, the pty's camera through ser2net, or the camera on "sim:".
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "clsim.h"
#include "received_lines.h"
#include "ser2net.h"
#include "sim/pty_camera.h"
#include "sim/sim_camera.h"

namespace tarnel::test {

// Set by the test programs that run again with the camera on "sim:".
inline bool OverSim() {
    return qEnvironmentVariable("TARNEL_TEST_PORT") == QLatin1String("sim");
}

// A simulated camera a test serves itself: on a pty here, as the tty backend meets it.
using TestCamera = sim::PtyCamera;

struct RigCameras {
    std::unique_ptr<sim::ServedCamera> camera;
    std::unique_ptr<ClSim> clsim;     // in its place over the Camera Link test library
    std::unique_ptr<Ser2Net> server;  // in front of the pty, ended before the camera

    // Starts the run's camera; the port name to open.
    std::string Start(const sim::Knobs& knobs) {
        if (OverClSerial()) {
            clsim = std::make_unique<ClSim>(ClSimFolder(),
                                            "latency=" + std::to_string(knobs.latencyMs) +
                                                ",mdt=" + std::to_string(knobs.mdtDelayMs));
            return ClSimPort().toStdString();
        }
        if (OverSim()) {
            camera = std::make_unique<sim::SimCamera>(knobs);
            return camera->PortName();
        }
        camera = std::make_unique<sim::PtyCamera>(knobs);
        if (!OverRfc2217()) return camera->PortName();
        server = std::make_unique<Ser2Net>(camera->PortName());
        return server->Url();
    }
    // The lines the camera received, in order.
    QStringList Received() const { return camera ? ReceivedLines(*camera) : clsim->Received(); }
    // Runs f on the camera's model under its lock.
    void WithModel(const std::function<void(sim::CameraModel&)>& f) {
        if (camera)
            camera->WithModel(f);
        else
            clsim->WithModel(0, f);
    }
};

}  // namespace tarnel::test
