/*
 * Saves the camera's writable parameters to an INI file and brings such a file, or a plain list of
 * values, back to the camera. Saving takes a fresh read-back, pairs it with the camera's identity
 * and writes the result; loading reads the file, checks the model and hands the values to
 * ApplyAndCompare. That function validates the whole list before sending anything, then compares
 * the camera's report with what was wanted. The session's last report links the steps: identity,
 * current values and the final comparison come from it, so it must be whole before a load starts.
 */
#include "engine/camera_settings_file.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryFile>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "base/console_text.h"
#include "defectmap/file_access.h"
#include "engine/gating.h"
#include "engine/region_rule.h"
#include "engine/session.h"
#include "res/ids.h"
#include "serial/error_text.h"

namespace tarnel {

namespace {

// The slash is part of the prefix, so CameraKey("model") gives "camera/model", which QSettings
// files under [camera]. kSettings has none because it is passed to beginGroup().
constexpr char kCamera[] = "camera/";
constexpr char kSettings[] = "settings";

QString CameraKey(const char* name) {
    return QLatin1String(kCamera) + QLatin1String(name);
}

}  // namespace

// The model and serial numbers come from the last report, the two versions from the texts on the
// Main page. A key the report lacks leaves its field null.
CameraIdentity IdentityOf(CSession& s) {
    const auto report = ReportPairs(s.LastReport().lines);
    CameraIdentity id;
    id.model = ReportValue(report, QStringLiteral("ModelNumber"));
    id.deviceSerial = ReportValue(report, QStringLiteral("DeviceSerialNo"));
    id.sensorSerial = ReportValue(report, QStringLiteral("SensorSerialNo"));
    id.fpgaVersion = s.Ui().Text(dlg::MainPage, idc::mainpage::FpgaVersion);
    id.mcuVersion = s.Ui().Text(dlg::MainPage, idc::mainpage::McuVersion);
    return id;
}

SettingsFile MakeSettingsFile(const CameraIdentity& camera,
                              const QList<QPair<QString, QString>>& report, const QDateTime& when,
                              const QString& toolVersion) {
    SettingsFile file;
    file.camera = camera;
    // With its offset from UTC, so the time is exact wherever the file is read.
    file.saved = when.toOffsetFromUtc(when.offsetFromUtc()).toString(Qt::ISODate);
    file.toolVersion = toolVersion;
    // Values are copied as the camera wrote them, without parsing. A key missing from the report
    // is left out of the file, and for a repeated key the first value is taken, as in ReportValue.
    for (const SettingDef& def : WritableSettings()) {
        const QString key = QLatin1String(def.key);
        for (const auto& p : report)
            if (p.first == key) {
                file.settings.append({key, p.second});
                break;
            }
    }
    return file;
}

bool WriteSettingsFile(const QString& path, const SettingsFile& file, QString& error,
                       int* fileError) {
    const auto fail = [&](const QString& text, int code) {
        error = text;
        if (fileError) *fileError = code;
        return false;
    };
    // QSettings writes only to a path: it writes a private temporary file, whose text then goes
    // to the target as any operator's file does (a regular file replaced whole, a device or FIFO
    // written as it is).
    QTemporaryFile temp(QDir::tempPath() + QStringLiteral("/tarnel-settings.XXXXXX"));
    // Cleared so that a nonzero errno below belongs to this open. If open() fails without setting
    // it, EACCES stands in, so the caller still gets a nonzero code.
    errno = 0;
    if (!temp.open()) {
        return fail(QStringLiteral("cannot create a file in \"%1\": %2")
                        .arg(QDir::tempPath(), temp.errorString()),
                    errno ? errno : EACCES);
    }
    // Only the handle is closed; the file stays under its name for QSettings and is removed when
    // `temp` goes out of scope, on the failure paths as well.
    temp.close();
    {
        // The inner block ends the QSettings object before the text is read back.
        QSettings ini(temp.fileName(), QSettings::IniFormat);
        ini.setValue(CameraKey("model"), file.camera.model);
        ini.setValue(CameraKey("device_serial_number"), file.camera.deviceSerial);
        ini.setValue(CameraKey("sensor_serial_number"), file.camera.sensorSerial);
        ini.setValue(CameraKey("fpga_version"), file.camera.fpgaVersion);
        ini.setValue(CameraKey("mcu_version"), file.camera.mcuVersion);
        ini.setValue(CameraKey("saved"), file.saved);
        ini.setValue(CameraKey("tool_version"), file.toolVersion);
        // From here keys are relative to the group: "ffc_gain" is stored as "settings/ffc_gain".
        ini.beginGroup(QLatin1String(kSettings));
        for (const auto& p : file.settings) ini.setValue(p.first, p.second);
        ini.endGroup();
        // Forces the write now, so that status() reports its result while a failure can still be
        // returned and the target has not been touched.
        ini.sync();
        if (ini.status() != QSettings::NoError)
            return fail(QStringLiteral("cannot write \"%1\"").arg(path), errno ? errno : EIO);
    }
    // Opened again by name because QSettings may save by replacing the file, which would leave the
    // handle in `temp` on the old contents.
    QFile written(temp.fileName());
    if (!written.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("cannot write \"%1\"").arg(path), EIO);
    if (const int code = defectmap::WriteOperatorFile(path, written.readAll()); code != 0)
        return fail(defectmap::WriteFailureText(path, code), code);
    return true;
}

bool ReadSettingsFile(const QString& path, SettingsFile& file, QString& error, int* fileError) {
    const auto fail = [&](const QString& text, int code) {
        error = text;
        if (fileError) *fileError = code;
        return false;
    };
    // QSettings treats a missing file as an empty one and reports no error, so existence and
    // readability are tested first. A missing path gives ENOENT, a directory EISDIR, and anything
    // else that fails the test EACCES.
    const QFileInfo info(path);
    if (!info.isFile() || !info.isReadable()) {
        const int code = !info.exists() ? ENOENT : info.isDir() ? EISDIR : EACCES;
        return fail(QStringLiteral("cannot read \"%1\"").arg(path), code);
    }
    QSettings ini(path, QSettings::IniFormat);
    if (ini.status() != QSettings::NoError)
        return fail(QStringLiteral("\"%1\" is not a settings file").arg(path), EINVAL);
    auto text = [&ini](const QString& key) { return ini.value(key).toString(); };
    // Clears what the caller's object held, so settings from an earlier read cannot mix with
    // these. The failures above return before this and leave the object as it was.
    file = SettingsFile();
    file.camera.model = text(CameraKey("model"));
    file.camera.deviceSerial = text(CameraKey("device_serial_number"));
    file.camera.sensorSerial = text(CameraKey("sensor_serial_number"));
    file.camera.fpgaVersion = text(CameraKey("fpga_version"));
    file.camera.mcuVersion = text(CameraKey("mcu_version"));
    file.saved = text(CameraKey("saved"));
    file.toolVersion = text(CameraKey("tool_version"));
    ini.beginGroup(QLatin1String(kSettings));
    const QStringList keys = ini.childKeys();
    // Table order first (the order they are applied in), then keys the table does not know.
    for (const SettingDef& def : WritableSettings())
        if (keys.contains(QLatin1String(def.key)))
            file.settings.append({QLatin1String(def.key), text(QLatin1String(def.key))});
    // Unknown keys are kept, not dropped, so that ApplyAndCompare can list them in unknownKeys.
    for (const QString& key : keys)
        if (!FindSetting(key)) file.settings.append({key, text(key)});
    ini.endGroup();
    // The INI parser accepts many texts that are not settings files, so contents decide: a file is
    // refused only when it has neither a model nor a setting.
    if (file.camera.model.isEmpty() && file.settings.isEmpty())
        return fail(QStringLiteral("\"%1\" is not a settings file").arg(path), EINVAL);
    return true;
}

namespace {

// The region's fields, by axis: start and end of columns, then of lines.
struct RegionFields {
    // The pointers are compared with SettingDef::intField to tell which end of the axis a change
    // sets. Decimal rows have a null intField and so match neither.
    RegionAxis axis;
    std::atomic<int> CameraParams::*start;
    std::atomic<int> CameraParams::*end;
};
constexpr RegionFields kRegionFields[] = {
    {RegionAxis::Horizontal, &CameraParams::roi_start_x, &CameraParams::roi_end_x},
    {RegionAxis::Vertical, &CameraParams::roi_start_y, &CameraParams::roi_end_y},
};

// The region the values leave on the camera (theirs where given, the record's otherwise) must
// keep the Main page's rules, on each axis they touch.
void CheckRegion(const CSession& s, const QList<SettingChange>& values, QStringList& invalid) {
    for (const RegionFields& f : kRegionFields) {
        // Starts from the session's record and overlays the new values. With 200 recorded as start
        // and only roi_end_x = 99 given, the pair checked is 200 and 99, which is the pair
        // ApplySettings would leave in the record.
        int start = s.params.*f.start;
        int end = s.params.*f.end;
        bool touched = false;
        for (const SettingChange& c : values) {
            if (c.def->intField == f.start) start = static_cast<int>(c.value);
            if (c.def->intField == f.end) end = static_cast<int>(c.value);
            touched = touched || c.def->intField == f.start || c.def->intField == f.end;
        }
        // An axis the values leave alone is not checked, so the region already on the camera
        // cannot block a load that does not change it.
        if (!touched) continue;
        if (const QString broken = BrokenRegionRule(f.axis, start, end); !broken.isEmpty())
            invalid << broken;
    }
}

}  // namespace

// Works in three passes: sort and validate the values, send if the policy asks for it, then
// compare with the latest report. `wanted` holds each valid value, permitted or not, because the
// last pass compares them all; `changes` holds only what may be sent. When validation fails, the
// lists gathered so far are still returned, with `applied` false.
LoadOutcome ApplyAndCompare(CSession& s, const QList<QPair<QString, QString>>& values,
                            SendPolicy policy) {
    LoadOutcome out;
    QList<SettingChange> changes;
    QList<SettingChange> parsed;  // every valid value, allowed or not
    QList<QPair<const SettingDef*, QString>> wanted;
    const auto before = ReportPairs(s.LastReport().lines);
    for (const auto& [key, text] : values) {
        const SettingDef* def = FindSetting(key);
        if (!def) {
            out.unknownKeys << key;
            continue;
        }
        QString error;
        const auto v = ParseSettingValue(*def, text, &error);
        if (!v) {
            out.invalid << error;
            continue;
        }
        wanted.append({def, text});
        parsed.append({def, *v});
        // A refused key has already joined `wanted`, so it still shows up as a difference if the
        // camera holds another value.
        if (!MayChange(*def, s.factoryMode, s.configSet)) {
            out.notAllowed << key;
            continue;
        }
        const QString camera = ReportValue(before, key);
        // A value the report does not give counts as different, so it is sent even under
        // SendPolicy::Differing. Otherwise the comparison is numeric: "1.5" against a reported
        // "1.500" is no change for ffc_gain.
        const bool differs = camera.isNull() || !SameSettingValue(*def, text, camera);
        if (differs) out.changes.append({key, camera, text});
        if (differs || policy == SendPolicy::All) changes.append({def, *v});
    }
    // The region is checked only once each value is valid by itself, since a rejected start or end
    // would be missing from `parsed` and the record's value would be judged in its place.
    if (out.invalid.isEmpty()) CheckRegion(s, parsed, out.invalid);
    if (!out.invalid.isEmpty()) return out;
    out.applied = true;
    // SendPolicy::All reads back even when `changes` is empty. Differing with nothing to change
    // skips both steps, and the earlier report serves for the comparison below.
    const bool send =
        policy == SendPolicy::All || (policy == SendPolicy::Differing && !changes.isEmpty());
    if (send) {
        ApplySettings(s, changes);
        s.ReadBackConfiguration();
    }
    const CSession::ConfigReport report = s.LastReport();
    out.readBackComplete = report.Whole();
    const auto pairs = ReportPairs(report.lines);
    // Under SendPolicy::None a permitted value that differs is already listed in `changes`;
    // leaving it out here keeps `differences` to the values sending would not alter.
    const auto unsent = [&](const QString& key) {
        return !send && std::any_of(out.changes.begin(), out.changes.end(),
                                    [&](const LoadOutcome::Change& c) { return c.key == key; });
    };
    for (const auto& [def, text] : wanted) {
        const QString key = QLatin1String(def->key);
        if (unsent(key)) continue;  // what a check would send
        const QString camera = ReportValue(pairs, key);
        if (camera.isNull() || !SameSettingValue(*def, text, camera))
            out.differences.append({key, text, camera});
    }
    return out;
}

namespace {

// The text goes in as an argument to "%s", so a percent sign in a path or key is not read as a
// format.
void Log(CSession& s, const QString& text) {
    s.LogPrint(LogTool, "%s", text.toUtf8().constData());
}

}  // namespace

Outcome SaveSettingsJob(CSession& s, const QString& path) {
    // A named local, so the gate lasts until the job returns, on the early exits too.
    const ControlsGate gate(s);
    s.ReadBackConfiguration();
    const CSession::ConfigReport report = s.LastReport();
    // Checked before any writing, so an incomplete read-back leaves an existing file at `path`
    // untouched.
    if (const QString fault = report.Fault(); !fault.isEmpty()) {
        Log(s, QStringLiteral("Camera Settings Not Saved - %1\n").arg(fault));
        return Outcome::Of(Outcome::Kind::NoAnswer);
    }
    const SettingsFile file = MakeSettingsFile(IdentityOf(s), ReportPairs(report.lines),
                                               QDateTime::currentDateTime(), ToolVersion());
    QString error;
    int code = 0;
    if (!WriteSettingsFile(path, file, error, &code)) {
        Log(s, QStringLiteral("Camera Settings Not Saved - %1\n").arg(error));
        return Outcome::Of(Outcome::Kind::FileError, code);
    }
    Log(s, QStringLiteral("Camera Settings Saved\n%1\n").arg(path));
    return Outcome::Of(Outcome::Kind::Done);
}

// The steps run from the file outwards: an unreadable file, a faulty report or a wrong model each
// end the job before anything is sent. ApplyAndCompare is called with its default policy, so
// permitted values go out even when the camera already reports them.
Outcome LoadSettingsJob(CSession& s, const QString& path) {
    const ControlsGate gate(s);
    SettingsFile file;
    QString error;
    int code = 0;
    if (!ReadSettingsFile(path, file, error, &code)) {
        Log(s, QStringLiteral("Camera Settings Not Loaded - %1\n").arg(error));
        return Outcome::Of(Outcome::Kind::FileError, code);
    }
    // The model to compare with, and the values a region's partner keeps, come from the last
    // report.
    if (const QString fault = s.LastReport().Fault(); !fault.isEmpty()) {
        Log(s, QStringLiteral("Camera Settings Not Loaded - %1\n").arg(fault));
        return Outcome::Of(Outcome::Kind::NoAnswer);
    }
    const QString model = IdentityOf(s).model;
    // Only the model has to match, exactly as text. Serial numbers and versions are not compared,
    // so settings saved from one camera can be loaded into another of the same model.
    if (file.camera.model != model) {
        Log(s, QStringLiteral("Camera Settings Not Loaded - saved from a %1, this camera is a %2\n")
                   .arg(file.camera.model, model));
        return Outcome::Of(Outcome::Kind::FileError, EINVAL);
    }
    const LoadOutcome outcome = ApplyAndCompare(s, file.settings);
    for (const QString& key : outcome.unknownKeys)
        Log(s, QStringLiteral("unknown key skipped : %1\n").arg(key));
    for (const QString& e : outcome.invalid) Log(s, e + QLatin1Char('\n'));
    if (!outcome.applied) {
        Log(s, QStringLiteral("Camera Settings Not Loaded\n"));
        return Outcome::Of(Outcome::Kind::FileError, EINVAL);
    }
    // These keys alone do not make the load fail. If the camera already holds the file's value the
    // result can still be Done; if not, the key also appears under differences and the result is
    // Corrupted.
    for (const QString& key : outcome.notAllowed)
        Log(s, QStringLiteral("not applied in this mode : %1\n").arg(key));
    for (const auto& d : outcome.differences)
        Log(s, QStringLiteral("differs : %1 file %2, camera %3\n").arg(d.key, d.wanted, d.camera));
    Log(s, outcome.differences.isEmpty() && outcome.readBackComplete
               ? QStringLiteral("Camera Settings Loaded\n%1\n").arg(path)
               : QStringLiteral("Camera Settings Loaded with differences\n%1\n").arg(path));
    // Tested before the differences, because a key absent from an incomplete report is listed as a
    // difference too, and NoAnswer names the cause better than Corrupted.
    if (!outcome.readBackComplete) return Outcome::Of(Outcome::Kind::NoAnswer);
    return Outcome::Of(outcome.differences.isEmpty() ? Outcome::Kind::Done
                                                     : Outcome::Kind::Corrupted);
}

}  // namespace tarnel
