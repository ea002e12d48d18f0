// Why discovery found no camera, in the words of the command line: the silent ports together,
// then each port that could not be opened or answered otherwise, with its cause last.
#include "app/cli/camera_context.h"

namespace tarnel::cli {

namespace {

QString Cause(const PortProbe& probe) {
    if (probe.result == PortProbe::OtherAnswer)
        return QStringLiteral("another model answers: %1 (not a %2)")
            .arg(probe.text, QLatin1String(CSession::kExpectedModel));
    return probe.text;  // the open's hint, or the failure's message
}

}  // namespace

QStringList WhyNoCamera(const QList<CSession::ProbedPort>& scan, bool namePorts) {
    QStringList silent;
    QStringList causes;
    for (const CSession::ProbedPort& p : scan) {
        if (p.probe.result == PortProbe::Camera) continue;
        if (p.probe.result == PortProbe::Silent) {
            silent << p.name;
            continue;
        }
        QString cause = Cause(p.probe);
        // An open's hint names the port itself ("/dev/ttyUSB0 is in use by ..."); where every
        // line is prefixed with its port already, its own "PORT: " goes.
        const QString prefix = p.name + QStringLiteral(": ");
        const bool named = p.probe.result == PortProbe::CannotOpen && cause.contains(p.name);
        if (!namePorts && cause.startsWith(prefix))
            cause.remove(0, prefix.size());
        else if (namePorts && !named)
            cause.prepend(prefix);
        causes << cause;
    }
    if (silent.isEmpty()) return causes;
    const QString none = QStringLiteral("no camera answers");
    return QStringList{namePorts ? none + QStringLiteral(" on ") + silent.join(QStringLiteral(", "))
                                 : none} +
           causes;
}

}  // namespace tarnel::cli
