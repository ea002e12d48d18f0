// Windows keeps no /proc and no device groups: a COM port's hint says only busy, gone or no such
// device (serial/windows_errors.cpp maps access denied at the open to busy).
#include "serial/port_hint.h"

namespace tarnel {

std::vector<PortHolder> PortHolders(const std::string&, const std::string&, int) {
    return {};
}

std::string PortHint(int error, const std::string& devicePath) {
    PortFacts facts;
    facts.error = error;
    facts.device = devicePath;
    facts.wasOpen = DeviceWasOpened(devicePath);
    facts.comPort = true;
    return PortHintText(facts);
}

}  // namespace tarnel
