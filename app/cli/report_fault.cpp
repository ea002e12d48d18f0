/*
 * Checks a configuration report for a command and words the reason when it cannot serve.
 * ReportFault looks first at whether the report ended, then at the keys; LackingFault looks at the
 * keys alone. CheckReport puts the session's last report through ReportFault and turns the text
 * into an exit status, an empty text meaning no fault.
 */
#include "app/cli/report_fault.h"

#include "app/cli/camera_command.h"

namespace tarnel::cli {

namespace {

QString LackingText(const QStringList& lacking, const QString& consequence) {
    return QStringLiteral(
               "the camera's configuration report lacks %1 (a device server may have lost its "
               "first lines); %2try again")
        .arg(lacking.join(QStringLiteral(", ")),
             consequence.isEmpty() ? QString() : consequence + QStringLiteral(", "));
}

}  // namespace

QString ReportFault(const ConfigReport& report, const QStringList& keys,
                    const QString& consequence) {
    // Asked before the keys: in a report cut short, keys may be absent only because it stopped, so
    // the time-out is the cause to name.
    if (!report.complete)
        return QStringLiteral("the camera's configuration report did not end (time-out)") +
               (consequence.isEmpty() ? QString() : QStringLiteral("; ") + consequence);
    if (const QStringList lacking = report.Lacking(keys); !lacking.isEmpty())
        return LackingText(lacking, consequence);
    return {};
}

QString LackingFault(const ConfigReport& report, const QStringList& keys) {
    const QStringList lacking = report.Lacking(keys);
    return lacking.isEmpty() ? QString() : LackingText(lacking, {});
}

int CheckReport(const CameraContext& c, const QStringList& keys, const QString& consequence) {
    const QString fault = ReportFault(c.session.LastReport(), keys, consequence);
    if (fault.isEmpty()) return -1;
    c.Err(fault);
    return CameraExitCamera;
}

}  // namespace tarnel::cli
