#include "app/cli/file_template.h"

namespace tarnel::cli {

namespace {

struct Placeholder {
    const char* text;
    QString CameraNames::*value;
};
const Placeholder kPlaceholders[] = {
    {"{serial}", &CameraNames::serial},
    {"{port}", &CameraNames::port},
    {"{model}", &CameraNames::model},
};

// "/dev/ttyUSB0" reads as "ttyUSB0"; every other name is kept whole.
QString PortPart(const QString& port) {
    const QLatin1String dev("/dev/");
    return port.startsWith(dev) ? port.mid(dev.size()) : port;
}

}  // namespace

bool HasPlaceholder(const QString& pattern) {
    for (const Placeholder& p : kPlaceholders)
        if (pattern.contains(QLatin1String(p.text))) return true;
    return false;
}

bool NeedsAnswers(const QString& pattern) {
    return !pattern.contains(QLatin1String("{port}"));
}

QString FileNamePart(const QString& value) {
    QString part;
    for (const QChar c : value) {
        const bool keep =
            (c.unicode() < 0x80 && c.isLetterOrNumber()) || QStringLiteral("._+-").contains(c);
        part += keep ? c : QLatin1Char('_');
    }
    for (qsizetype i = 0; i < part.size() && part[i] == QLatin1Char('.'); ++i)
        part[i] = QLatin1Char('_');
    return part.isEmpty() ? QStringLiteral("_") : part;
}

QString ExpandTemplate(const QString& pattern, const CameraNames& names) {
    CameraNames safe = names;
    safe.port = PortPart(names.port);
    QString out = pattern;
    for (const Placeholder& p : kPlaceholders)
        out.replace(QLatin1String(p.text), FileNamePart(safe.*(p.value)));
    return out;
}

}  // namespace tarnel::cli
