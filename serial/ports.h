// The list of serial devices the port selector shows.
#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include "serial/system_ports.h"

namespace tarnel {

// The port table holds no more names than this.
constexpr int kMaxPorts = 256;

// Row order of the tool's sorted lists (port and configuration selectors): case-insensitive
// alphabetical, so "COM10" comes before "COM3".
bool SortedBefore(const QString& a, const QString& b);

// Case-insensitive, with runs of digits compared as numbers: "COM2" before "COM10".
bool NaturallyBefore(const QString& a, const QString& b);

// How names of one kind follow each other: the sorted port selector's way, or the natural one
// the command line lists in.
enum class PortOrder { Alphabetical, Natural };

// The machine's serial devices (serial/system_ports.h: "ttyUSB0", "COM5"), the ports of the Camera
// Link serial libraries found (serial/clserial_library.h), then `extraDevices` (devices named on
// the command line, the simulated camera's "sim:"), at most 256 names, in the order of the sorted
// port selector: ttys, then grabbers' ports, then network ports, then simulated cameras, each kind
// in `order`. Duplicates are dropped. Empty when there is no port at all. What the system says of
// its ports is kept for PortDescription and ProbedOnlyWhenNamed.
QStringList EnumerateComPorts(const QStringList& extraDevices = {},
                              PortOrder order = PortOrder::Alphabetical);

// The same order and limit applied to a given list (the system part replaced by `systemPorts`).
QStringList ArrangePorts(const QStringList& systemPorts, const QStringList& extraDevices,
                         PortOrder order = PortOrder::Alphabetical);

// A port of a Bluetooth link, by its device instance ID ("BTHENUM\...") or the name Windows
// gives such ports.
bool IsBluetoothPort(const QString& instanceId, const QString& friendlyName);

// The note on a port listed but not probed.
inline constexpr char kProbedOnlyWhenNamed[] = "Bluetooth: probed only when named";

// The ports of `system` that are listed but not probed: a Bluetooth link's port (opening one can
// take seconds), unless it is among `named` (--port, the setting extra_ports).
QStringList UnprobedPorts(const QList<SystemPort>& system, const QStringList& named);

// Keeps what the system said of its ports, `named` being the ports named besides: EnumerateComPorts
// does, each time it lists them.
void RememberSystemPorts(const QList<SystemPort>& ports, const QStringList& named);

// By the last list kept: whether discovery passes `name` over (UnprobedPorts), and the system's
// description of it ("USB Serial Port (COM5)"; empty when it has none). Any thread.
bool ProbedOnlyWhenNamed(const QString& name);
QString PortDescription(const QString& name);

// Lines for the log about the port list: each file in the Camera Link search folders that is no
// usable library, with the reason.
QStringList PortListNotes();

// What kind of port a name is, for the port chooser's tooltip: "tty", "Camera Link serial
// library <path>, port <index>", "RFC 2217", "TCP", "simulated".
QString PortKindTip(const QString& portName);

// Where udev keeps stable names of serial devices: by-id/ (adapter make and serial number) and
// by-path/ (the socket it is plugged into), links to the device nodes.
inline constexpr char kStableNamesRoot[] = "/dev/serial";
inline constexpr char kStableNamesById[] = "/dev/serial/by-id";

// The links in `folder`, by the canonical path of the device each names; of several links to one
// device the first by name. Dangling links are left out.
QHash<QString, QString> StableNames(const QString& folder = QLatin1String(kStableNamesById));

// The stable name (a link path in `folder`) of a port as the port list names it, or empty.
QString StableName(const QString& portName,
                   const QString& folder = QLatin1String(kStableNamesById));

// A device named on the command line. A link under `stableRoot` resolves to the device it names,
// given as the port list names the system's devices ("ttyUSB0") when it lies directly in /dev;
// so the port shows once and by its usual name. Anything else, and a link that leads nowhere
// (the adapter is unplugged), is kept as given.
QString ResolvePortArgument(const QString& argument,
                            const QString& stableRoot = QLatin1String(kStableNamesRoot));

}  // namespace tarnel
