// The list of serial devices the port selector shows.
#pragma once

#include <QString>
#include <QStringList>

namespace tarnel {

// The port table holds no more names than this.
constexpr int kMaxPorts = 256;

// Row order of the tool's sorted lists (port and configuration selectors): case-insensitive
// alphabetical, so "COM10" comes before "COM3".
bool SortedBefore(const QString& a, const QString& b);

// The machine's serial devices (QSerialPortInfo names such as "ttyUSB0"), then `extraDevices`
// (devices named on the command line, the simulated camera's pty), at most 256 names, in the
// order of the sorted port selector (case-insensitive alphabetical). Duplicates are dropped.
// Empty when there is no device at all.
QStringList EnumerateComPorts(const QStringList& extraDevices = {});

// The same order and limit applied to a given list (the system part replaced by `systemPorts`).
QStringList ArrangePorts(const QStringList& systemPorts, const QStringList& extraDevices);

}  // namespace tarnel
