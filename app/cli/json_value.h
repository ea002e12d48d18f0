// A camera's value as `--json` gives it: the one rule info, show and load share.
#pragma once

#include <QJsonValue>
#include <QString>

namespace tarnel::cli {

// A number where the camera reports a number (a numeric setting of the table, or any other value
// written as a JSON number), otherwise the text; identity strings stay text, so a serial number
// keeps its zeros.
QJsonValue JsonValue(const QString& key, const QString& value);

}  // namespace tarnel::cli
