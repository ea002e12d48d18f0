// The defect-map reception that follows a successful map generation (request 49).
#include "engine/session.h"

namespace tarnel {

// Nothing to receive yet: the S-record upload is not built, so a successful generation ends
// here and counts as done.
int CSession::ReceiveDefectMap() {
    return 0;
}

}  // namespace tarnel
