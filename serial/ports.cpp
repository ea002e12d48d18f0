#include "serial/ports.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

#include "serial/clserial_library.h"
#include "serial/port_name.h"
#include "serial/system_ports.h"

namespace tarnel {

bool SortedBefore(const QString& a, const QString& b) {
    return QString::compare(a, b, Qt::CaseInsensitive) < 0;
}

namespace {

// ttys first, then grabbers' ports, network ports and simulated cameras; by name within each
// kind.
int KindRank(const QString& name) {
    switch (ParsePortName(name.toStdString()).kind) {
        case PortKind::Tty:
            return 0;
        case PortKind::ClSerial:
            return 1;
        case PortKind::Rfc2217:
        case PortKind::Tcp:
            return 2;
        case PortKind::Sim:
            return 3;
        case PortKind::Invalid:
            break;
    }
    return 4;
}

bool PortBefore(const QString& a, const QString& b) {
    const int ra = KindRank(a);
    const int rb = KindRank(b);
    return ra != rb ? ra < rb : SortedBefore(a, b);
}

}  // namespace

QStringList ArrangePorts(const QStringList& systemPorts, const QStringList& extraDevices) {
    QStringList names;
    for (const QStringList* list : {&systemPorts, &extraDevices})
        for (const QString& name : *list)
            if (!name.isEmpty() && !names.contains(name) && names.size() < kMaxPorts)
                names.append(name);
    // Names are kept whole: a device path cut to a fixed width could not be opened.
    std::stable_sort(names.begin(), names.end(), PortBefore);
    return names;
}

QStringList EnumerateComPorts(const QStringList& extraDevices) {
    QStringList system = SystemSerialPorts();
    for (const ClSerialPortEntry& port : ScanClSerialLibraries().ports)
        system.append(QString::fromStdString(port.name));
    return ArrangePorts(system, extraDevices);
}

QStringList PortListNotes() {
    QStringList notes;
    // The notes of the scan that made the list just before.
    for (const std::string& note : LastClSerialScan().notes)
        notes.append(QString::fromStdString(note));
    return notes;
}

QString PortKindTip(const QString& portName) {
    const PortName parsed = ParsePortName(portName.toStdString());
    if (parsed.kind != PortKind::ClSerial) return QString::fromLatin1(PortKindText(parsed.kind));
    ClSerialPortEntry entry;
    if (!FindClSerialPort(parsed.manufacturer + "#" + parsed.portId, entry))
        return QString::fromLatin1(PortKindText(parsed.kind));
    return QStringLiteral("Camera Link serial library %1, port %2")
        .arg(QString::fromStdString(entry.library->path))
        .arg(entry.index);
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
