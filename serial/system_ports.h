// The machine's own serial devices, as the port list names them: "ttyUSB0" (QSerialPortInfo,
// system_ports_posix.cpp), "COM5" (the registry's SERIALCOMM, system_ports_win32.cpp).
#pragma once

#include <QStringList>

namespace tarnel {

QStringList SystemSerialPorts();

}  // namespace tarnel
