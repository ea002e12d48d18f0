// Output file names for several cameras: "{serial}", "{port}" and "{model}" in a name become each
// camera's own, each made a safe part of one file name (a camera's answer never picks a folder).
#pragma once

#include <QString>

namespace tarnel::cli {

struct CameraNames {
    QString serial;  // device serial number
    QString port;
    QString model;
};

// True when `pattern` names a file per camera: it holds at least one placeholder.
bool HasPlaceholder(const QString& pattern);
// True when the cameras' names can only be known from their answers: no "{port}" in it.
bool NeedsAnswers(const QString& pattern);
QString ExpandTemplate(const QString& pattern, const CameraNames& names);
// `value` as one part of a file name: letters, digits and ._+- kept, anything else (a path
// separator above all) '_', no leading dot; never empty.
QString FileNamePart(const QString& value);

}  // namespace tarnel::cli
