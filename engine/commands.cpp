// The camera command set: one operation per request code, run on the worker thread.
#include "engine/session.h"

namespace tarnel {

void CSession::Execute(int code) { (void)code; }

}  // namespace tarnel
