#include "serial/ports.h"

#include <QSerialPortInfo>
#include <algorithm>

namespace tarnel {

bool SortedBefore(const QString& a, const QString& b) {
    return QString::compare(a, b, Qt::CaseInsensitive) < 0;
}

QStringList ArrangePorts(const QStringList& systemPorts, const QStringList& extraDevices) {
    QStringList names;
    for (const QStringList* list : {&systemPorts, &extraDevices})
        for (const QString& name : *list)
            if (!name.isEmpty() && !names.contains(name) && names.size() < kMaxPorts)
                names.append(name);
    // Names are kept whole: a device path cut to a fixed width could not be opened.
    std::stable_sort(names.begin(), names.end(), SortedBefore);
    return names;
}

QStringList EnumerateComPorts(const QStringList& extraDevices) {
    QStringList system;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
        system.append(info.portName());
    return ArrangePorts(system, extraDevices);
}

}  // namespace tarnel
