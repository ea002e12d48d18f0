// The defect-map download (request 50): the S-record file made by the last CSV import goes to
// the camera line by line, each line answered before the next is sent.
#include <QFile>
#include <cerrno>
#include <optional>

#include "defectmap/file_access.h"
#include "defectmap/map_files.h"
#include "engine/gating.h"
#include "engine/session.h"
#include "engine/transfer_meter.h"

namespace tarnel {

namespace {

constexpr int kLineTimeoutMs = 500;  // "rdt" and every record line
constexpr int kApplyTimeoutMs = 2000;
constexpr int kDrainPauseMs = 100;
constexpr int kDotsPerLine = 65;

// Lines of the file from where it stands, which is left at its start again: the records in all,
// a last line without its line end included (it is sent too).
int CountLines(QFile& file) {
    int lines = 0;
    while (!file.readLine().isEmpty()) ++lines;
    file.seek(0);
    return lines;
}

}  // namespace

Outcome CSession::DownloadDefectMap() {
    using Kind = Outcome::Kind;
    const ControlsGate gate(*this);
    const bool factory = factoryMode;
    LogPrint(LogTool, "Download Defective Pixel Map to Camera\n");
    SendCommand(factory, kLineTimeoutMs, "rdt");
    // The answer cannot refuse: the records go out whatever it says.
    ReadReply(factory, "rdt");

    Outcome outcome;
    // Until "adt" is answered: the camera's flash is written only then, so the window keeps
    // saying that the download runs.
    std::optional<TransferMeter> meter;
    const QString chosen = MapRecordsFile();
    const QString path = chosen.isEmpty() ? defectmap::SRecordFile() : chosen;
    const int fd = defectmap::OpenIntermediateFile(path, false);
    QFile file;
    if (fd < 0 || !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        outcome = Outcome::Of(Kind::FileError, fd < 0 ? errno : EIO);
        if (fd >= 0) defectmap::CloseFile(fd);
        if (factory)
            LogPrint(LogTool, "Open failed - \"%s(%d)\"\n", path.toUtf8().constData(),
                     outcome.error);
    } else {
        int dots = 0;
        int done = 0;
        meter.emplace(Ui(), Transfer::Download, CountLines(file));
        for (;;) {
            QByteArray line = file.readLine();
            if (line.isEmpty()) break;
            while (line.endsWith('\n') || line.endsWith('\r')) line.chop(1);
            SendCommand(factory, kLineTimeoutMs, "%s", line.constData());
            // Any answer will do, an empty one included: only silence stops the transfer.
            if (ReadReply(factory, "") < 0) {
                if (factory) LogPrint(LogTool, "\nTransfer Error\n");
                outcome = Outcome::Of(Kind::NoAnswer);
                break;
            }
            meter->Advance(++done);
            if (!factory) {
                LogPrint(LogTool, ".");
                if (++dots % kDotsPerLine == 0) LogPrint(LogTool, "\n");
            }
            // Only between two records, each of which the camera has answered.
            if (meter->StopForced()) {
                outcome = Outcome::Of(Kind::Cancelled);
                break;
            }
        }
        if (!factory) LogPrint(LogTool, "\n");
        file.close();
        if (outcome.kind != Kind::Done) {
            if (factory) LogPrint(LogTool, "Transfer Currupted\n");
        } else {
            // Late answers must not be taken for the answer to "adt".
            Pause(kDrainPauseMs);
            while (ReadReply(factory, "") > 0) {
            }
        }
    }

    if (outcome.kind != Kind::Done) {
        LogPrint(LogTool, "Download Currupted\n");
        return outcome;
    }
    SendCommand(factory, kApplyTimeoutMs, "adt");
    if (ReadReply(factory, "adt") < 0) {
        LogPrint(LogTool, "ate error (%d)\n", -1);
        // The records went out, but the camera has not said that it applied them.
        outcome = Outcome::Of(Kind::NoAnswer);
    }
    LogPrint(LogTool, "Download Done\n");
    return outcome;
}

}  // namespace tarnel
