// The machine's own serial devices, as the port list names them: "ttyUSB0" (QSerialPortInfo,
// system_ports_posix.cpp), "COM5" (SetupAPI's ports, then the registry's SERIALCOMM,
// system_ports_win32.cpp).
#pragma once

#include <QList>
#include <QString>

namespace tarnel {

struct SystemPort {
    QString name;         // "ttyUSB0", "COM5"
    QString description;  // the system's words for it ("USB Serial Port (COM5)"); may be empty
    // A Bluetooth link's port: opening one can take seconds, so it is probed only when named.
    bool bluetooth = false;
    bool operator==(const SystemPort&) const = default;
};

QList<SystemPort> SystemSerialPorts();

}  // namespace tarnel
