/*
 * Lists the system's serial ports through Qt and marks none as Bluetooth, so UnprobedPorts holds
 * none back.
 */
#include <QSerialPortInfo>

#include "serial/system_ports.h"

namespace tarnel {

QList<SystemPort> SystemSerialPorts() {
    QList<SystemPort> ports;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
        ports.append({info.portName(), info.description().trimmed(), false});
    return ports;
}

}  // namespace tarnel
