#include "serial/ports.h"

#include <QDir>
#include <QFileInfo>
#include <QSerialPortInfo>
#include <algorithm>

#include "serial/serial_port.h"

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

QHash<QString, QString> StableNames(const QString& folder) {
    QHash<QString, QString> names;
    // Sorted by name, so the first link of a device wins whatever order the folder lists.
    const QFileInfoList links =
        QDir(folder).entryInfoList(QDir::Files | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& link : links) {
        if (!link.isSymLink()) continue;
        const QString device = link.canonicalFilePath();
        if (!device.isEmpty() && !names.contains(device)) names.insert(device, link.filePath());
    }
    return names;
}

QString StableName(const QString& portName, const QString& folder) {
    const QString path = QString::fromStdString(DevicePath(portName.toStdString()));
    const QString device = QFileInfo(path).canonicalFilePath();
    if (device.isEmpty()) return {};
    return StableNames(folder).value(device);
}

QString ResolvePortArgument(const QString& argument, const QString& stableRoot) {
    const QString root = QDir::cleanPath(stableRoot) + QLatin1Char('/');
    if (!QDir::cleanPath(argument).startsWith(root)) return argument;
    const QString device = QFileInfo(argument).canonicalFilePath();
    if (device.isEmpty()) return argument;
    const QString dev = QStringLiteral("/dev/");
    if (device.startsWith(dev) && !device.mid(dev.size()).contains(QLatin1Char('/')))
        return device.mid(dev.size());
    return device;
}

}  // namespace tarnel
