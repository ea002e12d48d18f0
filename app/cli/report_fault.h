// Whether the camera's last configuration report can serve a command, as the message that says
// why not: a command never works from a report that did not end, nor from one that lacks lines
// the command needs (lost on the way, as a device server may lose the first lines it passes).
#pragma once

#include <QString>
#include <QStringList>

#include "app/cli/camera_context.h"
#include "engine/config_report.h"

namespace tarnel::cli {

// For a command that needs the report to have ended with `keys` in it; empty when it did.
// `consequence` ("nothing saved") follows the cause.
QString ReportFault(const ConfigReport& report, const QStringList& keys,
                    const QString& consequence = {});
// Only whether `keys` are in it, however it ended: the keys a camera's name is made of.
QString LackingFault(const ConfigReport& report, const QStringList& keys);

// -1 when the session's last report serves a command that needs `keys` (ReportFault); else the
// exit status, with the message said.
int CheckReport(const CameraContext& c, const QStringList& keys, const QString& consequence = {});

}  // namespace tarnel::cli
