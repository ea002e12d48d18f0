#include <stdexcept>

#include "app/simulated_camera.h"

namespace tarnel {

// The simulated camera is served on a pseudo-terminal, which Windows does not have.
std::shared_ptr<void> StartSimulatedCamera(QString&) {
    throw std::runtime_error("not available on Windows");
}

}  // namespace tarnel
