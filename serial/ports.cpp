#include "serial/ports.h"

#include <QSerialPortInfo>
#include <algorithm>

#include "engine/session.h"
#include "res/templates.h"

namespace tarnel {

QStringList ArrangePorts(const QStringList& systemPorts, const QStringList& extraDevices) {
    QStringList names;
    for (const QStringList* list : {&systemPorts, &extraDevices})
        for (const QString& name : *list)
            if (!name.isEmpty() && !names.contains(name) && names.size() < CSession::kMaxPorts)
                names.append(name);
    // Names are kept whole: a device path cut to a fixed width could not be opened.
    std::stable_sort(names.begin(), names.end(), res::SortedBefore);
    return names;
}

QStringList EnumerateComPorts(const QStringList& extraDevices) {
    QStringList system;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
        system.append(info.portName());
    return ArrangePorts(system, extraDevices);
}

}  // namespace tarnel
