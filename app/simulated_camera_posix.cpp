/*
 * Serves the camera on a pty; the returned shared_ptr<void> still runs PtyCamera's own destructor.
 */
#include "app/simulated_camera.h"
#include "sim/pty_camera.h"

namespace tarnel {

std::shared_ptr<void> StartSimulatedCamera(QString& port) {
    auto camera = std::make_shared<sim::PtyCamera>();
    port = QString::fromStdString(camera->DevicePath());
    return camera;
}

}  // namespace tarnel
