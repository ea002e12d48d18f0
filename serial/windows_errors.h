// Windows' error codes (GetLastError's) in this code's convention, errno values, and what a COM
// port's failure tells the operator. Numbers only, without the Windows header, so the one table
// is the same, and tested, on every system.
#pragma once

#include <string>

#include "serial/port_hint.h"

namespace tarnel {

// Where a COM port's call failed: opening it, or using it once open. Some codes mean another
// thing at each: "access denied" at the open is another program holding the port; later it is
// the device that went away (an unplugged USB adapter answers so, among other codes).
enum class ComStep { Open, InUse };

// The errno `code` stands for at `step` (EIO for codes without one).
int ErrnoOfWindowsError(unsigned long code, ComStep step);

// The hint line (PortHintText's) for COM port `device` ("COM5") whose call failed with `code` at
// `step`; `reason` is the system's words for the code. `wasOpen`: the port was open earlier in
// this run.
std::string ComPortHint(unsigned long code, ComStep step, const std::string& device,
                        const std::string& reason, bool wasOpen);

// What a COM port that failed in use says, as one phrase: "COM5 is gone: the device disappeared
// (unplugged?)" for a device that went away, else the device and the system's words.
std::string ComFailureText(unsigned long code, const std::string& device,
                           const std::string& reason);

}  // namespace tarnel
