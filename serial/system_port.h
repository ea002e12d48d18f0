// The system's own serial devices' backend of the port interface, chosen at build time: ttys
// over termios (serial/tty_port.h) on POSIX, COM ports (serial/com_port.h) on Windows.
#pragma once

#ifdef _WIN32
#include "serial/com_port.h"
#else
#include "serial/tty_port.h"
#endif

namespace tarnel {

#ifdef _WIN32
using CSystemPort = CComPort;
#else
using CSystemPort = CTtyPort;
#endif

}  // namespace tarnel
