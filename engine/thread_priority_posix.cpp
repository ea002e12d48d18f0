#include <sys/resource.h>
#include <unistd.h>

#include "engine/thread_priority.h"

namespace tarnel {

void RaiseThreadPriority() {
    // On Linux a thread's nice value is its own, set through its thread id.
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), -2);
}

}  // namespace tarnel
