// list: every port asked for the camera's model with discovery's own probe, one after another;
// one line (or JSON object) per port.
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "app/cli/camera_command.h"
#include "app/cli/camera_context.h"
#include "base/console_text.h"
#include "engine/camera_settings_file.h"
#include "engine/port_probe.h"
#include "serial/clserial_library.h"
#include "serial/port_name.h"
#include "serial/ports.h"

namespace tarnel::cli {

namespace {

struct ListedPort {
    QString name;
    QString kind;         // PortKindText
    QString library;      // the library file that serves a grabber's port
    QString description;  // the system's words for a system port
    PortProbe probe;
    QString serial;  // a camera's device serial number, from its read-back
};

// How each result reads: its JSON value, the text before the probe's own text, and the JSON key
// that text goes under.
struct ResultWords {
    PortProbe::Result result;
    const char* json;
    const char* text;
    const char* textKey;
};
constexpr ResultWords kResults[] = {
    {PortProbe::Camera, "camera", "", "model"},
    {PortProbe::Silent, "no camera", "no camera", nullptr},
    {PortProbe::OtherAnswer, "another device", "another device answered: ", "answer"},
    {PortProbe::CannotOpen, "cannot open", "cannot open: ", "reason"},
    {PortProbe::Failed, "failed", "failed: ", "reason"},
    {PortProbe::NotProbed, "not probed", "not probed: ", "reason"},
};

const ResultWords& WordsOf(PortProbe::Result result) {
    for (const ResultWords& w : kResults)
        if (w.result == result) return w;
    return kResults[0];
}

// "NAME (KIND[, LIBRARY][, DESCRIPTION]): RESULT"
QString TextLine(const ListedPort& p) {
    const ResultWords& w = WordsOf(p.probe.result);
    QString result = QLatin1String(w.text) + p.probe.text;
    if (p.probe.result == PortProbe::Camera && !p.serial.isEmpty())
        result += QStringLiteral(", serial number ") + p.serial;
    QString kind = p.kind;
    for (const QString* more : {&p.library, &p.description})
        if (!more->isEmpty()) kind += QStringLiteral(", ") + *more;
    return QStringLiteral("%1 (%2): %3\n").arg(p.name, kind, result);
}

QJsonObject JsonObject(const ListedPort& p) {
    const ResultWords& w = WordsOf(p.probe.result);
    QJsonObject o{{QStringLiteral("name"), p.name}, {QStringLiteral("kind"), p.kind}};
    if (!p.library.isEmpty()) o.insert(QStringLiteral("library"), p.library);
    if (!p.description.isEmpty()) o.insert(QStringLiteral("description"), p.description);
    o.insert(QStringLiteral("result"), QLatin1String(w.json));
    if (w.textKey) o.insert(QLatin1String(w.textKey), p.probe.text);
    if (p.probe.result == PortProbe::Camera)
        o.insert(QStringLiteral("device_serial_number"), p.serial);
    return o;
}

}  // namespace

int RunList(const CameraContext& c) {
    const QStringList ports = PortsToProbe(c.options);
    if (ports.isEmpty()) c.Err(QStringLiteral("no port to probe; name one with --port NAME"));
    // A grabber's library that cannot be used is said once, as discovery says it.
    for (const QString& note : PortListNotes())
        c.session.LogPrint(LogTool, "%s", qUtf8Printable(note));
    WarnOfPortListNotes(c);
    QHash<QString, QString> libraries;
    for (const ClSerialPortEntry& port : LastClSerialScan().ports)
        libraries.insert(QString::fromStdString(port.name),
                         QString::fromStdString(port.library->path));

    QList<ListedPort> listed;
    bool camera = false;
    for (const QString& name : ports) {
        ListedPort p{name,
                     QString::fromLatin1(PortKindText(ParsePortName(name.toStdString()).kind)),
                     libraries.value(name),
                     PortDescription(name),
                     {},
                     {}};
        // A port whose open can take seconds is listed; it is asked only when named.
        p.probe = ProbedOnlyWhenNamed(name)
                      ? PortProbe{PortProbe::NotProbed, QLatin1String(kProbedOnlyWhenNamed)}
                      : ProbePort(c.session, name);
        if (p.probe.result == PortProbe::Camera) {
            try {
                // The serial number comes with the parameter report.
                c.session.ReadBackConfiguration();
                p.serial = IdentityOf(c.session).deviceSerial;
            } catch (const CSerialException& e) {
                p.probe = {PortProbe::Failed, SystemText(e)};
            }
        }
        camera = camera || p.probe.result == PortProbe::Camera;
        c.session.Port().Close();
        c.ui.EndLine();
        if (!c.options.json) c.Out(TextLine(p));
        listed.append(p);
    }
    if (c.options.json) {
        QJsonArray array;
        for (const ListedPort& p : listed) array.append(JsonObject(p));
        c.Out(QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Indented)));
    }
    return camera ? CameraExitOk : CameraExitNoCamera;
}

}  // namespace tarnel::cli
