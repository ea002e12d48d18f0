// info, show, send and set.
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <cmath>
#include <optional>

#include "app/cli/camera_command.h"
#include "app/cli/camera_context.h"
#include "app/cli/json_value.h"
#include "app/cli/report_fault.h"
#include "engine/camera_settings.h"
#include "engine/camera_settings_file.h"
#include "res/ids.h"

namespace tarnel::cli {

namespace {

// Milliseconds of silence after which a raw command's answer is taken as complete: the time-out
// the command itself goes out with.
constexpr int kReplyQuietMs = 500;

// "43.5C": the number and its unit, apart. Nullopt when the text does not start with a number.
std::optional<QPair<QString, QString>> NumberAndUnit(const QString& text) {
    // Built once, on the first call, and reused. The first group takes an optional minus, digits
    // and an optional fraction; the second takes the rest, which is empty for a bare number. "-5
    // C" gives "-5" and "C"; "43." gives "43" and ".", since a point counts only with digits after
    // it.
    static const QRegularExpression kNumberUnit(
        QStringLiteral("^\\s*(-?[0-9]+(?:\\.[0-9]+)?)\\s*(.*)$"));
    const QRegularExpressionMatch m = kNumberUnit.match(text);
    if (!m.hasMatch()) return std::nullopt;
    return QPair<QString, QString>(m.captured(1), m.captured(2).trimmed());
}

// Text keeps the order of `pairs`, while a JSON object sorts its keys and lets a repeated key
// replace the earlier value. The result is CameraExitOk in both forms, so the callers judge the
// report for themselves.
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

}  // namespace

// What was read is printed before any fault is judged, so a partly answered camera still shows its
// values. A fault in the identity lines decides the exit status ahead of a missing temperature.
int RunInfo(const CameraContext& c) {
    // This has to run before the control's text is read below; a text still empty afterwards is
    // taken as no answer.
    c.session.Execute(Request::ReadTemperature);
    const CameraIdentity id = IdentityOf(c.session);
    const QString temperature = c.ui.Text(dlg::Main, idc::main::Temperature);
    QList<QPair<QString, QString>> info = {
        {QStringLiteral("model"), id.model},
        {QStringLiteral("device_serial_number"), id.deviceSerial},
        {QStringLiteral("sensor_serial_number"), id.sensorSerial},
        {QStringLiteral("fpga_version"), id.fpgaVersion},
        {QStringLiteral("mcu_version"), id.mcuVersion},
        {QStringLiteral("temperature"), temperature},
        {QStringLiteral("port"), c.ui.Port()},
    };
    // Text output keeps the reading in one piece, as "43.5C"; only JSON splits it. A reading that
    // does not start with a number stays whole there too.
    if (const auto t = NumberAndUnit(temperature); t && c.options.json) {
        // A number for JSON, with the unit the camera gave beside it.
        const qsizetype at = info.indexOf({QStringLiteral("temperature"), temperature});
        // The search above matches key and value together, so it must come before this line
        // replaces the value.
        info[at].second = t->first;
        info.insert(at + 1, {QStringLiteral("temperature_unit"), t->second});
    }
    PrintPairs(c, info);
    if (const int status = CheckReport(c, ConfigReport::IdentityKeys()); status >= 0) return status;
    if (temperature.isEmpty()) {
        c.Err(QStringLiteral("no answer to the temperature query"));
        return CameraExitCamera;
    }
    return CameraExitOk;
}

// Sends no request itself: it prints the lines of the last report the session holds, and prints
// them even when the check after it finds a fault.
int RunShow(const CameraContext& c) {
    PrintPairs(c, ReportPairs(c.session.LastReport().lines));
    const int status = CheckReport(c, ConfigReport::ReportKeys());
    return status >= 0 ? status : CameraExitOk;
}

// Each argument is one raw line. A line without an answer does not stop those after it, but the
// exit status stays CameraExitCamera even if they are answered.
int RunSend(const CameraContext& c) {
    int status = CameraExitOk;
    for (const QString& line : c.options.args) {
        // The log's length before sending marks where this line's replies begin, so answers to
        // earlier lines are not counted again.
        const qsizetype before = c.ui.LogEntries().size();
        c.session.SetCommandText(line);
        // The wait below starts anew after each reply: pieces 300 ms apart are all collected,
        // while a gap of 600 ms ends the answer.
        c.session.Execute(Request::SendTyped);
        // Answers of several lines: whatever follows before the line falls silent.
        while (c.session.Port().WaitReadable(kReplyQuietMs) == CSerialPort::Wait::Readable)
            if (c.session.ReadReply(true, "") < 0) break;
        const auto entries = c.ui.LogEntries();
        QString replies;
        // Other kinds of log entry are passed over, so a line counts as answered only when a reply
        // with text was logged.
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

// Works from the arguments alone, without a session. A return of -1 means they may be used;
// otherwise it is the exit status and `error` holds the message. RunSet looks the same keys up
// again and uses the result without a null test, so it depends on this check having passed.
int CheckSetArguments(const CameraOptions& o, QString& error) {
    const QStringList& args = o.args;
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
        // The parsed value is not kept; the call serves to reject a bad value and fill `error`.
        if (!ParseSettingValue(*def, args[i + 1], &error)) return CameraExitUsage;
    }
    return -1;
}

// The order is permission, report, sending, comparison. Values go out only once every key is
// allowed and the report has passed its check.
int RunSet(const CameraContext& c) {
    QList<QPair<QString, QString>> values;
    for (qsizetype i = 0; i + 1 < c.options.args.size(); i += 2) {
        const SettingDef* def = FindSetting(c.options.args[i]);
        // All pairs are tested before the first is sent, so one refused key leaves the camera as
        // it was.
        if (!MayChange(*def, c.session.factoryMode, c.session.configSet)) {
            c.Err(def->access == SettingAccess::Factory
                      ? QStringLiteral("%1 needs --factory").arg(c.options.args[i])
                      : QStringLiteral("%1 needs --factory while the set \"Factory\" is active")
                            .arg(c.options.args[i]));
            return CameraExitUsage;
        }
        values.append({c.options.args[i], c.options.args[i + 1]});
    }
    // What changed is told against the report, and a region's partner keeps its value there.
    if (const int status =
            CheckReport(c, ConfigReport::ReportKeys(), QStringLiteral("nothing sent"));
        status >= 0)
        return status;
    // Must be taken before ApplyAndCompare, because LastReport is read again after it for the new
    // state.
    const auto before = ReportPairs(c.session.LastReport().lines);
    const LoadOutcome outcome = ApplyAndCompare(c.session, values);
    if (!outcome.applied) {
        // A region against the rules, found with the camera's own values: nothing was sent.
        for (const QString& e : outcome.invalid) c.Err(e);
        return CameraExitUsage;
    }
    const auto after = ReportPairs(c.session.LastReport().lines);
    QString changes;
    // Goes through the whole report and not just the keys given, so a setting that moved along
    // with another is shown too.
    for (const auto& [key, value] : after) {
        const QString old = ReportValue(before, key);
        if (old != value) changes += QStringLiteral("%1 %2 -> %3\n").arg(key, old, value);
    }
    c.Out(changes);
    // A faulty report ends the command here, before its values are held against those wanted.
    if (const int status = CheckReport(c, ConfigReport::ReportKeys()); status >= 0) return status;
    for (const auto& d : outcome.differences)
        c.Err(QStringLiteral("%1: set to %2, the camera reports %3")
                  .arg(d.key, d.wanted, d.camera.isNull() ? QStringLiteral("nothing") : d.camera));
    return outcome.differences.isEmpty() ? CameraExitOk : CameraExitCamera;
}

}  // namespace tarnel::cli
