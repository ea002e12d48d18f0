// save, load, backup and download: the operations that move files.
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <algorithm>
#include <cstring>

#include "app/cli/camera_command.h"
#include "app/cli/camera_context.h"
#include "app/cli/json_value.h"
#include "app/cli/report_fault.h"
#include "app/usage_error.h"
#include "base/console_text.h"
#include "defectmap/file_access.h"
#include "defectmap/map_files.h"
#include "engine/camera_settings_file.h"
#include "serial/error_text.h"

namespace tarnel::cli {

namespace {

namespace dm = defectmap;

// "; did you mean KEY?" for a key one slip away from one of `keys`, else nothing.
QString SlipFor(const QString& key, const QStringList& keys) {
    const QString nearest = NearestWord(key, keys);
    return nearest.isEmpty() ? QString() : QStringLiteral("; did you mean %1?").arg(nearest);
}

dm::Log ToolLog(const CameraContext& c) {
    return
        [&c](const QString& text) { c.session.LogPrint(LogTool, "%s", text.toUtf8().constData()); };
}

// What the end of a map transfer means here: an exit status and, where the log has not said it
// in these terms, a message. `file` is the file the transfer read or wrote.
int Conclude(const CameraContext& c, const Outcome& outcome, Transfer transfer,
             const QString& file) {
    const bool backup = transfer == Transfer::Backup;
    switch (outcome.kind) {
        case Outcome::Kind::Done:
            return CameraExitOk;
        case Outcome::Kind::Cancelled:
            c.Err(backup ? QStringLiteral("backup cancelled; no file written")
                         : QStringLiteral("download stopped: the camera's map is now incomplete"));
            return CameraExitInterrupted;
        case Outcome::Kind::NoAnswer:
            c.Err(backup ? QStringLiteral("the camera sent no complete defect map")
                         : QStringLiteral("the download did not complete"));
            return CameraExitCamera;
        case Outcome::Kind::Corrupted:
            c.Err(QStringLiteral("the camera sent a defect map that cannot be used"));
            return CameraExitCamera;
        case Outcome::Kind::CountMismatch:
            c.Err(
                QStringLiteral("the camera's defect map does not hold what its counts say; "
                               "nothing written"));
            return CameraExitCamera;
        case Outcome::Kind::FileError:
            if (backup) {
                c.Err(dm::WriteFailureText(file, outcome.error));
                return CameraExitFile;
            }
            c.Err(QStringLiteral("cannot read \"%1\": %2")
                      .arg(file, SystemText(ErrnoText(outcome.error))));
            return CameraExitFile;
    }
    return CameraExitCamera;
}

// Request 49 with the save dialog answered by `path`.
int Backup(const CameraContext& c, const QString& path) {
    c.ui.SetSaveFile(QFileInfo(path).absoluteFilePath());
    return Conclude(c, c.session.BackupDefectMap(), Transfer::Backup, path);
}

QByteArray FileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString CameraValueText(const QString& value) {
    return value.isNull() ? QStringLiteral("(not reported)") : value;
}

// A load's lines above its summary: with `changes`, each value sent (or that would be) as it was
// and as the file has it; then each the camera reports otherwise than the file.
QString LoadText(const LoadOutcome& outcome, bool changes) {
    QString text;
    if (changes)
        for (const auto& ch : outcome.changes)
            text +=
                QStringLiteral("%1: %2 -> %3\n").arg(ch.key, CameraValueText(ch.before), ch.after);
    for (const auto& d : outcome.differences)
        text += QStringLiteral("%1: file %2, camera %3\n")
                    .arg(d.key, d.wanted, CameraValueText(d.camera));
    return text;
}

QString LoadJson(const LoadOutcome& outcome, qsizetype changed, qsizetype already,
                 qsizetype skipped) {
    const auto value = [](const QString& key, const QString& v) {
        return v.isNull() ? QJsonValue(QJsonValue::Null) : JsonValue(key, v);
    };
    QJsonObject changes;
    for (const auto& ch : outcome.changes)
        changes.insert(ch.key, QJsonObject{{QStringLiteral("before"), value(ch.key, ch.before)},
                                           {QStringLiteral("after"), value(ch.key, ch.after)}});
    QJsonObject differences;
    for (const auto& d : outcome.differences)
        differences.insert(d.key, QJsonObject{{QStringLiteral("file"), value(d.key, d.wanted)},
                                              {QStringLiteral("camera"), value(d.key, d.camera)}});
    const QJsonObject o{{QStringLiteral("changed"), changed},
                        {QStringLiteral("already"), already},
                        {QStringLiteral("skipped"), skipped},
                        {QStringLiteral("changes"), changes},
                        {QStringLiteral("differences"), differences}};
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Indented));
}

}  // namespace

int RunSave(const CameraContext& c) {
    if (const int status =
            CheckReport(c, ConfigReport::ReportKeys(), QStringLiteral("nothing saved"));
        status >= 0)
        return status;
    const CSession::ConfigReport report = c.session.LastReport();
    const SettingsFile file = MakeSettingsFile(IdentityOf(c.session), ReportPairs(report.lines),
                                               QDateTime::currentDateTime(), ToolVersion());
    QString error;
    if (!WriteSettingsFile(c.options.args[0], file, error)) {
        c.Err(error);
        return CameraExitFile;
    }
    c.Err(QStringLiteral("%1 settings saved to \"%2\"")
              .arg(file.settings.size())
              .arg(c.options.args[0]));
    return CameraExitOk;
}

int CheckOutputFile(const CameraContext& c, const QString& path) {
    const int error = dm::CheckOperatorFile(path);
    if (error == 0) return -1;
    c.Err(dm::WriteFailureText(path, error));
    return CameraExitFile;
}

int PrepareLoad(const CameraContext& c) {
    SettingsFile file;
    QString error;
    if (!ReadSettingsFile(c.options.args[0], file, error)) {
        c.Err(error);
        return CameraExitFile;
    }
    return -1;
}

int RunLoad(const CameraContext& c) {
    SettingsFile file;
    QString error;
    if (!ReadSettingsFile(c.options.args[0], file, error)) {
        c.Err(error);
        return CameraExitFile;
    }
    // The model to compare with, and the values a region's partner keeps, come from the report.
    if (const int status =
            CheckReport(c, ConfigReport::ReportKeys(), QStringLiteral("nothing loaded"));
        status >= 0)
        return status;
    const CameraIdentity camera = IdentityOf(c.session);
    if (file.camera.model != camera.model && !c.options.force) {
        c.Err(
            QStringLiteral("\"%1\" was saved from a %2 camera, this one is a %3; "
                           "--force loads it anyway")
                .arg(c.options.args[0],
                     file.camera.model.isEmpty() ? QStringLiteral("(no model)") : file.camera.model,
                     camera.model));
        return CameraExitFile;
    }
    const bool check = c.options.check;
    const LoadOutcome outcome =
        ApplyAndCompare(c.session, file.settings, check ? SendPolicy::None : SendPolicy::Differing);
    for (const QString& key : outcome.unknownKeys)
        c.Err(
            QStringLiteral("unknown key \"%1\" skipped%2").arg(key, SlipFor(key, WritableKeys())));
    if (!outcome.invalid.isEmpty()) {
        for (const QString& e : outcome.invalid) c.Err(e);
        c.Err(QStringLiteral("nothing loaded"));
        return CameraExitFile;
    }
    if (!outcome.notAllowed.isEmpty())
        c.Err(QStringLiteral("%1 not applied: %2 --factory")
                  .arg(outcome.notAllowed.join(QStringLiteral(", ")),
                       QLatin1String(outcome.notAllowed.size() == 1 ? "it needs" : "they need")));
    // The file's settings fall in three: those sent (or that a check would send), those the
    // camera already held as the file says, and those not sent at all.
    const qsizetype skipped = outcome.unknownKeys.size() + outcome.notAllowed.size();
    const qsizetype changed = outcome.changes.size();
    const qsizetype already = file.settings.size() - skipped - changed;
    if (c.options.json)
        c.Out(LoadJson(outcome, changed, already, skipped));
    else
        c.Out(LoadText(outcome, check || c.options.diff) +
              QStringLiteral("%1 %2, %3 already as the file says")
                  .arg(changed)
                  .arg(QLatin1String(check ? "would change" : "changed"))
                  .arg(already) +
              (skipped > 0 ? QStringLiteral(", %1 skipped").arg(skipped) : QString()) +
              QLatin1Char('\n'));
    // The camera is left otherwise than the file: an unknown key, or a key not sent whose value
    // the camera holds otherwise, is the file's that did not fit (4); a value the camera reports
    // otherwise after it was sent is the camera's (3). A key not sent that the camera already
    // holds as the file says leaves nothing different, so a file saved in factory mode still
    // loads without it. A check sends nothing, so what would change fails nothing.
    const auto notSentAndDiffers = std::any_of(
        outcome.differences.begin(), outcome.differences.end(),
        [&](const LoadOutcome::Difference& d) { return outcome.notAllowed.contains(d.key); });
    const bool unfit = !outcome.unknownKeys.isEmpty() || notSentAndDiffers;
    int status = unfit                            ? CameraExitFile
                 : !outcome.differences.isEmpty() ? CameraExitCamera
                                                  : CameraExitOk;
    status = std::max(status, CheckReport(c, ConfigReport::ReportKeys()));
    return status;
}

int RunBackup(const CameraContext& c) {
    return Backup(c, c.options.args[0]);
}

int PrepareDownload(const CameraContext& c) {
    // The window's import: the two intermediate files in the current directory.
    int entries = 0;
    const bool verbose = c.options.factory;
    dm::ImportRefusal refusal;
    if (dm::ImportCsvWithReason(c.options.args[0], dm::BinaryMapFile(), entries, verbose,
                                ToolLog(c), refusal) != dm::ImportOk) {
        // Why, and the line at fault, as `tarnel dpm import` says it.
        c.Err(dm::RefusalText(c.options.args[0], refusal));
        return CameraExitFile;
    }
    if (dm::ExportSRecords(dm::BinaryMapFile(), dm::SRecordFile(), dm::HeaderText(entries), verbose,
                           ToolLog(c)) != dm::ExportOk) {
        c.Err(QStringLiteral("cannot import \"%1\": \"%2\" not written")
                  .arg(c.options.args[0], dm::SRecordFile()));
        return CameraExitFile;
    }
    c.session.mapLoaded = true;
    return -1;
}

int RunDownload(const CameraContext& c) {
    // The window offers the download in factory mode or with a user set active.
    if (!c.session.factoryMode && c.session.configSet != 1 && c.session.configSet != 2) {
        c.Err(QStringLiteral("download needs --factory while the set \"Factory\" is active"));
        return CameraExitUsage;
    }
    if (const int status =
            Conclude(c, c.session.DownloadDefectMap(), Transfer::Download, dm::SRecordFile());
        status != CameraExitOk || !c.options.verify)
        return status;

    QTemporaryDir dir;
    if (!dir.isValid()) {
        c.Err(QStringLiteral("no temporary folder for the verification"));
        return CameraExitFile;
    }
    const QString csv = dir.filePath(QStringLiteral("backup.csv"));
    if (const int status = Backup(c, csv); status != CameraExitOk) return status;
    const QString bin = dir.filePath(QStringLiteral("backup.bin"));
    int entries = 0;
    const dm::Log quiet = [](const QString&) {};
    if (dm::ImportCsv(csv, bin, entries, false, quiet) != dm::ImportOk ||
        FileBytes(bin) != FileBytes(dm::BinaryMapFile())) {
        c.Err(QStringLiteral("the camera's map differs from \"%1\"").arg(c.options.args[0]));
        return CameraExitCamera;
    }
    c.Err(QStringLiteral("verified: the camera holds the %1 entries of \"%2\"")
              .arg(entries)
              .arg(c.options.args[0]));
    return CameraExitOk;
}

}  // namespace tarnel::cli
