/*
 * Judges whether a received report can stand for the camera: Fault first requires a proper ending,
 * then has Lacking search the lines for each key of ReportKeys.
 */
#include "engine/config_report.h"

#include "engine/camera_settings.h"

namespace tarnel {

QStringList ConfigReport::Lacking(const QStringList& keys) const {
    const auto pairs = ReportPairs(lines);
    QStringList lacking;
    for (const QString& key : keys)
        if (ReportValue(pairs, key).isNull()) lacking << key;
    return lacking;
}

QString ConfigReport::Fault() const {
    // Checked first, so a report that was cut off gives one short reason instead of a long list of
    // keys.
    if (!complete) return QStringLiteral("no complete report");
    const QStringList lacking = Lacking(ReportKeys());
    if (lacking.isEmpty()) return {};
    return QStringLiteral("the report lacks %1").arg(lacking.join(QStringLiteral(", ")));
}

const QStringList& ConfigReport::IdentityKeys() {
    static const QStringList keys{QStringLiteral("ModelNumber"), QStringLiteral("DeviceSerialNo"),
                                  QStringLiteral("SensorSerialNo")};
    return keys;
}

const QStringList& ConfigReport::ReportKeys() {
    static const QStringList keys = IdentityKeys() + WritableKeys();
    return keys;
}

}  // namespace tarnel
