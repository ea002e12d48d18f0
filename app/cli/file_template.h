// Output file names for several cameras: "{serial}", "{port}" and "{model}" in a name become each
// camera's own, each made a safe part of one file name (a camera's answer never picks a folder,
// nor a device).
#pragma once

#include <QString>
#include <QStringList>

namespace tarnel::cli {

// Where the file system takes "A.csv", "a.csv" and "a.csv." for one file.
#if defined(Q_OS_WIN) || defined(Q_OS_MACOS)
inline constexpr bool kFileNamesIgnoreCase = true;
#else
inline constexpr bool kFileNamesIgnoreCase = false;
#endif

struct CameraNames {
    QString serial;  // device serial number
    QString port;
    QString model;
};

// True when `pattern` names a file per camera: it holds at least one placeholder.
bool HasPlaceholder(const QString& pattern);
// The keys of the camera's configuration report that its placeholders are taken from.
QStringList ReportKeysOf(const QString& pattern);
// True when the cameras' names can only be known from their answers: no "{port}" in it.
bool NeedsAnswers(const QString& pattern);
// The file name with every placeholder replaced; a last part that Windows keeps for a device
// ("CON", "nul.csv", "Com1.txt") gets a leading '_', so that a camera's answer never names one.
QString ExpandTemplate(const QString& pattern, const CameraNames& names);
// What two output files have in common when they are one file: the absolute clean path, and
// where `ignoresCase` each part case-folded and without trailing dots and spaces.
QString SameFileKey(const QString& file, bool ignoresCase = kFileNamesIgnoreCase);
// `value` as one part of a file name: letters, digits and ._+- kept, anything else (a path
// separator above all) '_', no leading dot; never empty.
QString FileNamePart(const QString& value);

}  // namespace tarnel::cli
