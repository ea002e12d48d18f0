/*
 * Turns one reported value into JSON by tests in a fixed order: identity keys stay text, then a
 * number is tried, and what fails both falls back to text.
 */
#include "app/cli/json_value.h"

#include <QRegularExpression>
#include <cmath>

#include "engine/camera_settings.h"

namespace tarnel::cli {

namespace {

const char* const kTextKeys[] = {"ModelNumber", "DeviceSerialNo", "SensorSerialNo"};

}  // namespace

QJsonValue JsonValue(const QString& key, const QString& value) {
    for (const char* textKey : kTextKeys)
        if (key == QLatin1String(textKey)) return QJsonValue(value);
    static const QRegularExpression kJsonNumber(
        QStringLiteral("^-?(0|[1-9][0-9]*)(\\.[0-9]+)?([eE][+-]?[0-9]+)?$"));
    if (FindSetting(key) || kJsonNumber.match(value).hasMatch()) {
        bool ok = false;
        // Integers go first, since a double would round those beyond 2^53; "1e3" fails here and
        // becomes 1000 as a double below.
        if (const qlonglong n = value.toLongLong(&ok); ok) return QJsonValue(n);
        const double d = value.toDouble(&ok);  // QString reads "." whatever the locale
        if (ok && std::isfinite(d)) return QJsonValue(d);
    }
    return QJsonValue(value);
}

}  // namespace tarnel::cli
