#include "serial/port_name.h"
#include "serial/port_name_system.h"

namespace tarnel {

const char kSystemPortKindText[] = "tty";

bool IsDevicePath(const std::string& name) {
    return name.starts_with('/');
}

std::string DevicePath(const std::string& name) {
    // A name without a leading "/" names a device under /dev (as "pts/3"), never a path relative
    // to wherever the tool was started.
    return IsDevicePath(name) ? name : "/dev/" + name;
}

}  // namespace tarnel
