/*
 * Turns a name pattern into one camera's output file name, and makes the key that tells whether
 * two names mean one file. The placeholder table drives detection, report keys and expansion
 * alike, so these cannot disagree about what counts as a placeholder. Expansion cleans each value
 * before inserting it, but looks for a device name only in the finished name, since the pattern's
 * own text can complete one.
 */
#include "app/cli/file_template.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <algorithm>

namespace tarnel::cli {

namespace {

struct Placeholder {
    const char* text;
    QString CameraNames::*value;
    const char* reportKey;  // the key of the camera's report it is taken from, if any
};
const Placeholder kPlaceholders[] = {
    {"{serial}", &CameraNames::serial, "DeviceSerialNo"},
    {"{port}", &CameraNames::port, nullptr},
    {"{model}", &CameraNames::model, "ModelNumber"},
};

// "/dev/ttyUSB0" reads as "ttyUSB0"; every other name is kept whole.
QString PortPart(const QString& port) {
    const QLatin1String dev("/dev/");
    return port.startsWith(dev) ? port.mid(dev.size()) : port;
}

// The names Windows gives to devices in every folder, whatever follows a dot.
const char* const kDeviceNames[] = {"CON",  "PRN",  "AUX",  "NUL",  "COM1", "COM2", "COM3", "COM4",
                                    "COM5", "COM6", "COM7", "COM8", "COM9", "LPT1", "LPT2", "LPT3",
                                    "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9"};

// Trailing dots and spaces, which Windows drops from a name.
QString WithoutTrailingDots(const QString& part) {
    qsizetype end = part.size();
    while (end > 0 && (part[end - 1] == QLatin1Char('.') || part[end - 1] == QLatin1Char(' ')))
        --end;
    // A part made only of dots and spaces comes back whole rather than empty.
    return end > 0 ? part.left(end) : part;
}

bool IsDeviceName(const QString& fileName) {
    // Cut at the first dot, then trimmed: "con .tar.gz" gives "con " and then "con", which matches
    // CON.
    const QString stem = WithoutTrailingDots(fileName.section(QLatin1Char('.'), 0, 0));
    for (const char* device : kDeviceNames)
        if (stem.compare(QLatin1String(device), Qt::CaseInsensitive) == 0) return true;
    return false;
}

}  // namespace

bool HasPlaceholder(const QString& pattern) {
    for (const Placeholder& p : kPlaceholders)
        if (pattern.contains(QLatin1String(p.text))) return true;
    return false;
}

QStringList ReportKeysOf(const QString& pattern) {
    QStringList keys;
    for (const Placeholder& p : kPlaceholders)
        if (p.reportKey && pattern.contains(QLatin1String(p.text)))
            keys << QLatin1String(p.reportKey);
    return keys;
}

// Also true for a pattern without any placeholder.
bool NeedsAnswers(const QString& pattern) {
    return !pattern.contains(QLatin1String("{port}"));
}

QString FileNamePart(const QString& value) {
    QString part;
    for (const QChar c : value) {
        // The range test is needed because isLetterOrNumber also accepts letters beyond ASCII:
        // "A/é" becomes "A__".
        const bool keep =
            (c.unicode() < 0x80 && c.isLetterOrNumber()) || QStringLiteral("._+-").contains(c);
        part += keep ? c : QLatin1Char('_');
    }
    // Replaces the whole run of leading dots, so ".." becomes "__" and cannot climb a folder.
    for (qsizetype i = 0; i < part.size() && part[i] == QLatin1Char('.'); ++i)
        part[i] = QLatin1Char('_');
    return part.isEmpty() ? QStringLiteral("_") : part;
}

QString ExpandTemplate(const QString& pattern, const CameraNames& names) {
    CameraNames safe = names;
    // Cut before cleaning, which would otherwise make "_dev_ttyUSB0" of "/dev/ttyUSB0".
    safe.port = PortPart(names.port);
    QString out = pattern;
    // Cleaned values hold no braces, so an inserted value is not taken for a later placeholder.
    for (const Placeholder& p : kPlaceholders)
        out.replace(QLatin1String(p.text), FileNamePart(safe.*(p.value)));
    // Without a separator both searches give -1, so the name starts at 0; "out/CON" gives 4 and
    // becomes "out/_CON".
    const qsizetype name =
        std::max(out.lastIndexOf(QLatin1Char('/')), out.lastIndexOf(QLatin1Char('\\'))) + 1;
    if (IsDeviceName(out.mid(name))) out.insert(name, QLatin1Char('_'));
    return out;
}

QString SameFileKey(const QString& file, bool ignoresCase) {
    const QString path = QDir::cleanPath(QFileInfo(file).absoluteFilePath());
    if (!ignoresCase) return path;
    QStringList parts = path.split(QLatin1Char('/'));
    for (QString& part : parts) part = WithoutTrailingDots(part).toCaseFolded();
    return parts.join(QLatin1Char('/'));
}

}  // namespace tarnel::cli
