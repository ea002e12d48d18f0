// info, show, send and set.
#include <QJsonDocument>
#include <QJsonObject>

#include "app/cli/camera_command.h"
#include "app/cli/camera_context.h"
#include "engine/camera_settings.h"
#include "engine/camera_settings_file.h"
#include "res/ids.h"

namespace tarnel::cli {

namespace {

// Milliseconds of silence after which a raw command's answer is taken as complete: the time-out
// the command itself goes out with.
constexpr int kReplyQuietMs = 500;

// A number where the key is one of the camera's numeric settings, otherwise the text.
QJsonValue JsonValue(const QString& key, const QString& value) {
    if (const SettingDef* def = FindSetting(key)) {
        bool ok = false;
        if (def->kind == SettingKind::Integer) {
            const qlonglong n = value.toLongLong(&ok);
            if (ok) return QJsonValue(n);
        } else {
            const double d = value.toDouble(&ok);
            if (ok) return QJsonValue(d);
        }
    }
    return QJsonValue(value);
}

int PrintPairs(const CameraContext& c, const QList<QPair<QString, QString>>& pairs) {
    if (c.options.json) {
        QJsonObject object;
        for (const auto& [key, value] : pairs) object.insert(key, JsonValue(key, value));
        c.Out(QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Indented)));
        return CameraExitOk;
    }
    QString text;
    for (const auto& [key, value] : pairs)
        text += key + QLatin1Char(' ') + value + QLatin1Char('\n');
    c.Out(text);
    return CameraExitOk;
}

int ReportIncomplete(const CameraContext& c) {
    c.Err(QStringLiteral("the camera's configuration report did not end (time-out)"));
    return CameraExitCamera;
}

}  // namespace

int RunInfo(const CameraContext& c) {
    c.session.Execute(Request::ReadTemperature);
    const CameraIdentity id = IdentityOf(c.session);
    const QString temperature = c.ui.Text(dlg::Main, idc::main::Temperature);
    const QList<QPair<QString, QString>> info = {
        {QStringLiteral("model"), id.model},
        {QStringLiteral("device_serial_number"), id.deviceSerial},
        {QStringLiteral("sensor_serial_number"), id.sensorSerial},
        {QStringLiteral("fpga_version"), id.fpgaVersion},
        {QStringLiteral("mcu_version"), id.mcuVersion},
        {QStringLiteral("temperature"), temperature},
        {QStringLiteral("port"), c.ui.Port()},
    };
    PrintPairs(c, info);
    if (!c.session.LastReport().complete) return ReportIncomplete(c);
    if (temperature.isEmpty()) {
        c.Err(QStringLiteral("no answer to the temperature query"));
        return CameraExitCamera;
    }
    return CameraExitOk;
}

int RunShow(const CameraContext& c) {
    const CSession::ConfigReport report = c.session.LastReport();
    PrintPairs(c, ReportPairs(report.lines));
    return report.complete ? CameraExitOk : ReportIncomplete(c);
}

int RunSend(const CameraContext& c) {
    int status = CameraExitOk;
    for (const QString& line : c.options.args) {
        const qsizetype before = c.ui.LogEntries().size();
        c.session.SetCommandText(line);
        c.session.Execute(Request::SendTyped);
        // Answers of several lines: whatever follows before the line falls silent.
        while (c.session.Port().WaitReadable(kReplyQuietMs) == CSerialPort::Wait::Readable)
            if (c.session.ReadReply(true, "") < 0) break;
        const auto entries = c.ui.LogEntries();
        QString replies;
        for (qsizetype i = before; i < entries.size(); ++i)
            if (entries[i].type == LogReply) replies += entries[i].text;
        if (replies.isEmpty()) {
            c.Err(QStringLiteral("no answer to \"%1\"").arg(line));
            status = CameraExitCamera;
        }
        c.Out(replies);
    }
    return status;
}

int CheckSetArguments(const QStringList& args, QString& error) {
    if (args.size() % 2 != 0) {
        error = QStringLiteral("set takes KEY VALUE pairs; \"%1\" has no value").arg(args.last());
        return CameraExitUsage;
    }
    for (qsizetype i = 0; i < args.size(); i += 2) {
        const SettingDef* def = FindSetting(args[i]);
        if (!def) {
            error = QStringLiteral("unknown key \"%1\"; the keys are:\n  %2")
                        .arg(args[i], WritableKeys().join(QStringLiteral("\n  ")));
            return CameraExitUsage;
        }
        if (!ParseSettingValue(*def, args[i + 1], &error)) return CameraExitUsage;
    }
    return -1;
}

int RunSet(const CameraContext& c) {
    QList<QPair<QString, QString>> values;
    for (qsizetype i = 0; i + 1 < c.options.args.size(); i += 2) {
        const SettingDef* def = FindSetting(c.options.args[i]);
        if (!MayChange(*def, c.session.factoryMode, c.session.configSet)) {
            c.Err(def->access == SettingAccess::Factory
                      ? QStringLiteral("%1 needs --factory").arg(c.options.args[i])
                      : QStringLiteral("%1 needs --factory while the set \"Factory\" is active")
                            .arg(c.options.args[i]));
            return CameraExitUsage;
        }
        values.append({c.options.args[i], c.options.args[i + 1]});
    }
    const auto before = ReportPairs(c.session.LastReport().lines);
    const LoadOutcome outcome = ApplyAndCompare(c.session, values);
    const auto after = ReportPairs(c.session.LastReport().lines);
    QString changes;
    for (const auto& [key, value] : after) {
        const QString old = ReportValue(before, key);
        if (old != value) changes += QStringLiteral("%1 %2 -> %3\n").arg(key, old, value);
    }
    c.Out(changes);
    if (!outcome.readBackComplete) return ReportIncomplete(c);
    for (const auto& d : outcome.differences)
        c.Err(QStringLiteral("%1: set to %2, the camera reports %3")
                  .arg(d.key, d.wanted, d.camera.isNull() ? QStringLiteral("nothing") : d.camera));
    return outcome.differences.isEmpty() ? CameraExitOk : CameraExitCamera;
}

}  // namespace tarnel::cli
