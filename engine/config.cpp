// Configuration read-back and camera restart. Worker thread.
#include "engine/session.h"

namespace tarnel {

void CSession::ReadBackConfiguration() {}

void CSession::RestartCamera() {}

}  // namespace tarnel
