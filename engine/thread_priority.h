// The session worker's priority: above normal, so a request goes out at once even while the
// GUI is busy.
#pragma once

namespace tarnel {

// Raises the calling thread a little above normal priority; where the process may not, it
// stays at normal priority, which is fine.
void RaiseThreadPriority();

}  // namespace tarnel
