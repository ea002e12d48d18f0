/*
 * Raises the calling thread above normal priority, ignoring a failure.
 */
#include <windows.h>

#include "engine/thread_priority.h"

namespace tarnel {

void RaiseThreadPriority() {
    ::SetThreadPriority(::GetCurrentThread(), THREAD_PRIORITY_ABOVE_NORMAL);
}

}  // namespace tarnel
