// --simulate's camera, served beside the window.
#pragma once

#include <QString>
#include <memory>

namespace tarnel {

// Starts the simulated camera, which serves until the returned owner is let go; `port` receives
// the port name that reaches it. Raises std::exception when it cannot start.
std::shared_ptr<void> StartSimulatedCamera(QString& port);

}  // namespace tarnel
