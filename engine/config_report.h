// The camera's parameter report as the last read-back received it, and what a whole one holds:
// a line that does not arrive (a device server may lose the first lines after it connects)
// leaves a report that ends as usual yet cannot stand for the camera.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace tarnel {

struct ConfigReport {
    QList<QByteArray> lines;  // as the camera sent them, "debug_mode 0" not included
    bool complete = false;    // it ended with "debug_mode 0" rather than a silence

    // Those of `keys` that no line of the report carries, in the order of `keys`.
    QStringList Lacking(const QStringList& keys) const;
    // Why it cannot stand for the camera, as the log says it: "no complete report", or "the
    // report lacks A, B" for one that ended without every key of a whole report; empty when it
    // can.
    QString Fault() const;
    bool Whole() const { return Fault().isEmpty(); }

    // The keys that tell which camera this is: its model and serial numbers.
    static const QStringList& IdentityKeys();
    // Every key a whole report carries: the identity, then each writable setting.
    static const QStringList& ReportKeys();
};

}  // namespace tarnel
