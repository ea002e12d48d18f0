#include <QSerialPortInfo>

#include "serial/system_ports.h"

namespace tarnel {

QStringList SystemSerialPorts() {
    QStringList names;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
        names.append(info.portName());
    return names;
}

}  // namespace tarnel
