/*
 * Builds the port list and answers questions about the names in it. EnumerateComPorts gathers the
 * system's devices and the Camera Link ports, stores the system's part in one shared listing under
 * a mutex, and has ArrangePorts merge and sort the names. PortDescription and ProbedOnlyWhenNamed
 * read that stored listing, so before the first one is kept they answer empty and false. The
 * functions on stable names match links to devices by comparing canonical paths.
 */
#include "serial/ports.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <mutex>

#include "serial/clserial_library.h"
#include "serial/port_name.h"
#include "serial/system_ports.h"

namespace tarnel {

// Names that differ only in case count as equal, so the stable sort in ArrangePorts leaves them in
// the order they were given.
bool SortedBefore(const QString& a, const QString& b) {
    return QString::compare(a, b, Qt::CaseInsensitive) < 0;
}

namespace {

// The run of digits from `i`, without its leading zeros.
QStringView DigitRun(const QString& s, qsizetype& i) {
    while (i < s.size() && s[i] == QLatin1Char('0') && i + 1 < s.size() && s[i + 1].isDigit()) ++i;
    // The loop above spares the last digit of a run, so "000" yields "0" and not an empty view.
    // The view points into s and is valid only while s is unchanged.
    const qsizetype start = i;
    while (i < s.size() && s[i].isDigit()) ++i;
    return QStringView(s).mid(start, i - start);
}

}  // namespace

// Walks both names in step, comparing a whole run of digits where both have one and single
// case-folded characters elsewhere. For "COM2" and "COM10" the letters match, then the runs "2"
// and "10" have lengths 1 and 2, so "COM2" comes first.
bool NaturallyBefore(const QString& a, const QString& b) {
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i].isDigit() && b[j].isDigit()) {
            const QStringView x = DigitRun(a, i);
            const QStringView y = DigitRun(b, j);
            // Without leading zeros, the longer number is the larger.
            if (x.size() != y.size()) return x.size() < y.size();
            // At equal length, comparing as text gives the numeric order. No run is converted to
            // an integer, so a long serial number cannot overflow.
            if (const int c = x.compare(y); c != 0) return c < 0;
            continue;
        }
        const QChar x = a[i++].toCaseFolded();
        const QChar y = b[j++].toCaseFolded();
        if (x != y) return x < y;
    }
    // At least one name is used up here; the one with nothing left goes first, as "ttyS" before
    // "ttyS0".
    if (a.size() - i != b.size() - j) return a.size() - i < b.size() - j;
    // "COM01" and "COM1" get this far; the plain comparison puts "COM01" first.
    return SortedBefore(a, b);  // equal but for zeros or case: one order all the same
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
    // A name that parses as no kind is still listed, after all the others.
    return 4;
}

// What the last listing said of the system's ports.
struct LastListing {
    std::mutex mutex;
    QList<SystemPort> ports;  // under mutex
    QStringList unprobed;     // under mutex
};
LastListing& Listing() {
    // Built on the first call, which C++ makes safe across threads; later calls share the same
    // object.
    static LastListing listing;
    return listing;
}

}  // namespace

// The limit applies while collecting, before sorting, and system ports are collected first. Once
// 256 names are held, further extra devices are left out wherever they would have sorted.
QStringList ArrangePorts(const QStringList& systemPorts, const QStringList& extraDevices,
                         PortOrder order) {
    QStringList names;
    for (const QStringList* list : {&systemPorts, &extraDevices})
        for (const QString& name : *list)
            if (!name.isEmpty() && !names.contains(name) && names.size() < kMaxPorts)
                names.append(name);
    // Names are kept whole: a device path cut to a fixed width could not be opened.
    const auto before = order == PortOrder::Natural ? NaturallyBefore : SortedBefore;
    // Kind outweighs name: "sim:" has rank 3 and "ttyUSB0" rank 0, so the tty leads although
    // "sim:" is alphabetically earlier.
    std::stable_sort(names.begin(), names.end(), [&](const QString& a, const QString& b) {
        const int ra = KindRank(a);
        const int rb = KindRank(b);
        return ra != rb ? ra < rb : before(a, b);
    });
    return names;
}

QStringList EnumerateComPorts(const QStringList& extraDevices, PortOrder order) {
    const QList<SystemPort> ports = SystemSerialPorts();
    QStringList system;
    for (const SystemPort& port : ports) system.append(port.name);
    for (const ClSerialPortEntry& port : ScanClSerialLibraries().ports)
        system.append(QString::fromStdString(port.name));
    // Only the system's own ports are kept, without those of the Camera Link libraries added to
    // the list above.
    RememberSystemPorts(ports, extraDevices);
    return ArrangePorts(system, extraDevices, order);
}

void RememberSystemPorts(const QList<SystemPort>& ports, const QStringList& named) {
    LastListing& last = Listing();
    std::lock_guard lock(last.mutex);
    // Both lists change under one lock, so they belong to the same listing.
    last.ports = ports;
    last.unprobed = UnprobedPorts(ports, named);
}

bool IsBluetoothPort(const QString& instanceId, const QString& friendlyName) {
    return instanceId.startsWith(QLatin1String("BTHENUM\\"), Qt::CaseInsensitive) ||
           friendlyName.contains(QLatin1String("Standard Serial over Bluetooth link"),
                                 Qt::CaseInsensitive);
}

// The match with named ignores case, so naming "com5" is enough to have a Bluetooth "COM5" probed.
QStringList UnprobedPorts(const QList<SystemPort>& system, const QStringList& named) {
    QStringList unprobed;
    for (const SystemPort& port : system)
        if (port.bluetooth && !named.contains(port.name, Qt::CaseInsensitive))
            unprobed.append(port.name);
    return unprobed;
}

bool ProbedOnlyWhenNamed(const QString& name) {
    LastListing& last = Listing();
    std::lock_guard lock(last.mutex);
    return last.unprobed.contains(name);
}

QString PortDescription(const QString& name) {
    LastListing& last = Listing();
    std::lock_guard lock(last.mutex);
    for (const SystemPort& port : last.ports)
        if (port.name == name) return port.description;
    return {};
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
    // If the port is not found, the tip falls back to the plain "Camera Link".
    if (!FindClSerialPort(parsed.manufacturer + "#" + parsed.portId, entry))
        return QString::fromLatin1(PortKindText(parsed.kind));
    return QStringLiteral("Camera Link serial library %1, port %2")
        .arg(QString::fromStdString(entry.library->path))
        .arg(entry.index);
}

// The listing asks for QDir::System because Qt counts device nodes as system entries, not as
// files; without it links to them would be missing.
QHash<QString, QString> StableNames(const QString& folder) {
    QHash<QString, QString> names;
    // Sorted by name, so the first link of a device wins whatever order the folder lists.
    const QFileInfoList links =
        QDir(folder).entryInfoList(QDir::Files | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& link : links) {
        if (!link.isSymLink()) continue;
        // Links to one device share this path, which makes it the key. It is empty for a dangling
        // link.
        const QString device = link.canonicalFilePath();
        if (!device.isEmpty() && !names.contains(device)) names.insert(device, link.filePath());
    }
    return names;
}

QString StableName(const QString& portName, const QString& folder) {
    // The name must become a full path first: "ttyUSB0" turns into "/dev/ttyUSB0", which can then
    // be matched with the canonical keys of StableNames.
    const QString path = QString::fromStdString(DevicePath(portName.toStdString()));
    const QString device = QFileInfo(path).canonicalFilePath();
    if (device.isEmpty()) return {};
    return StableNames(folder).value(device);
}

QString ResolvePortArgument(const QString& argument, const QString& stableRoot) {
    // The closing slash keeps "/dev/serial2" from passing as something under "/dev/serial".
    // Cleaning the argument as well resolves "..", so "/dev/serial/../ttyS0" is not under the root
    // either.
    const QString root = QDir::cleanPath(stableRoot) + QLatin1Char('/');
    if (!QDir::cleanPath(argument).startsWith(root)) return argument;
    const QString device = QFileInfo(argument).canonicalFilePath();
    if (device.isEmpty()) return argument;
    const QString dev = QStringLiteral("/dev/");
    // "/dev/ttyUSB0" becomes "ttyUSB0", the spelling ArrangePorts needs to drop it as a duplicate;
    // "/dev/pts/3" has a further slash and stays whole.
    if (device.startsWith(dev) && !device.mid(dev.size()).contains(QLatin1Char('/')))
        return device.mid(dev.size());
    return device;
}

}  // namespace tarnel
