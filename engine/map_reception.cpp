// The defect-map reception that follows a successful map generation (request 49): the camera's
// map comes as S-record lines, each acknowledged with "OK", and is saved as a CSV file.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <memory>
#include <new>
#include <optional>

#include "defectmap/file_access.h"
#include "defectmap/map_assembly.h"
#include "engine/session.h"
#include "engine/transfer_meter.h"

namespace tarnel {

namespace {

constexpr int kRecordTimeoutMs = 1000;  // "tdt" and every "OK"
constexpr int kDotsPerLine = 65;
constexpr int kAfterCancelTimeoutMs = 500;

enum class Status { Complete, NoResponse, CountError, FormatError, TooMuchData, Cancelled };

bool IsHeaderRecord(const char* line, int length) {
    return length >= 2 && line[0] == 'S' && line[1] == '0';
}

// The operator stopped the backup. The camera waits for an "OK"; any other command ends its
// transfer, so the harmless temperature query brings it back to commands at once (instead of at
// the next watchdog poll) and shows that it answers again. No file is written.
void EndCancelledReception(CSession& s, bool dotsOpen) {
    const bool factory = s.factoryMode;
    s.SendCommand(factory, kAfterCancelTimeoutMs, "gct");
    s.ReadReply(factory, "gct");
    if (dotsOpen) s.LogPrint(LogTool, "\n");
    s.LogPrint(LogTool, "Backup cancelled\n");
}

}  // namespace

Outcome CSession::ReceiveDefectMap() {
    using Kind = Outcome::Kind;
    std::unique_ptr<defectmap::MapAssembly> assembly;
    try {
        assembly = std::make_unique<defectmap::MapAssembly>();
    } catch (const std::bad_alloc&) {
        LogPrint(LogTool, "Memory Allocation Failed\n");
        return Outcome::Of(Kind::FileError, ENOMEM);
    }
    defectmap::MapAssembly& received = *assembly;
    const bool factory = factoryMode;
    const defectmap::Log log = [this](const QString& text) {
        LogPrint(LogTool, "%s", text.toUtf8().constData());
    };

    LogPrint(LogTool, "Receive Defective Pixel Map Data from camera\n");
    Status status = Status::NoResponse;
    int dots = 0;
    // The total is known once the header has come with its entry count.
    std::optional<TransferMeter> meter;
    meter.emplace(Ui(), Transfer::Backup, 0);

    SendCommand(factory, kRecordTimeoutMs, "tdt");
    char line[kReadLineBuffer];
    int length = 0;
    for (;;) {
        if (ReadLine(line, length) != 0) {
            LogPrint(LogTool, "Timeout Error\n");
            status = Status::NoResponse;
            break;
        }
        if (length == 0) {
            status = Status::NoResponse;
            break;
        }
        if (factory) {
            LogPrint(LogReply, "%s\n", line);
        } else {
            LogPrint(LogTool, ".");
            if (++dots % kDotsPerLine == 0) LogPrint(LogTool, "\n");
        }
        const auto step = received.Add(QByteArray(line, length), log);
        if (step == defectmap::MapAssembly::Step::CountError) {
            status = Status::CountError;
            break;
        }
        if (step == defectmap::MapAssembly::Step::FormatError) {
            status = Status::FormatError;
            break;
        }
        // A camera never sends more data than the map holds, however small its records: a
        // device that keeps sending past that is not sending a map and must not hold the worker.
        if (received.Bytes() > defectmap::kMapBytes) {
            LogPrint(LogTool, "Too much data from the camera\n");
            status = Status::TooMuchData;
            break;
        }
        int entries = 0;
        if (IsHeaderRecord(line, length) && defectmap::ParseHeaderCount(received.Header(), entries))
            meter->SetTotal(DataRecordsFor(std::min(entries, defectmap::kMaxEntries)));
        meter->Advance(received.Records());
        // Between records, before the camera is asked for the next one: it is left waiting for
        // an "OK" that will not come, with no line under way.
        if (step == defectmap::MapAssembly::Step::More && meter->Cancelled()) {
            status = Status::Cancelled;
            break;
        }
        // The camera sends the next record only after this, so the purge before it loses none.
        SendCommand(factory, kRecordTimeoutMs, "OK");
        if (step == defectmap::MapAssembly::Step::Complete) {
            status = Status::Complete;
            break;
        }
    }
    if (factory) LogPrint(LogTool, "\n");

    if (status == Status::Cancelled) {
        meter.reset();
        EndCancelledReception(*this, dots % kDotsPerLine != 0);
        return Outcome::Of(Kind::Cancelled);
    }
    // The loop's ending decides, unless a complete map is left without its closing line.
    Outcome outcome;
    switch (status) {
        case Status::CountError:
            outcome = Outcome::Of(Kind::CountMismatch);
            break;
        case Status::FormatError:
        case Status::TooMuchData:
            outcome = Outcome::Of(Kind::Corrupted);
            break;
        default:
            outcome = Outcome::Of(Kind::NoAnswer);
            break;
    }
    if (ReadLine(line, length) != 0) {
        LogPrint(LogTool, "@ No Response\n");
        status = Status::NoResponse;
    } else if (length == 0) {
        status = Status::NoResponse;
    } else if (factory) {
        LogPrint(LogReply, "%s\n", line);
    }

    meter.reset();  // the progress is over before the save dialog opens

    switch (status) {
        case Status::Cancelled:
            break;
        case Status::Complete: {
            if (factory) {
                LogPrint(LogTool, "block header : \"%s\"\n", received.Header().constData());
                LogPrint(LogTool, "byte count : 0x%X\n", static_cast<unsigned>(received.Bytes()));
                LogPrint(LogTool, "record count : 0x%X\n",
                         static_cast<unsigned>(received.Records()));
                LogPrint(LogTool, "start address : 0x%X\n", received.StartAddress());
            }
            const QString path =
                Ui().AskSaveFile(defectmap::ProposedExportName(params.DeviceSerialNo(), configSet));
            if (path.isEmpty()) {
                // The export shows the header before its dialog; a cancel ends it silently.
                if (factory) LogPrint(LogTool, "%s\n", received.Header().constData());
                outcome = Outcome::Of(Kind::Cancelled);
                break;
            }
            // Only what arrived is exported, so a header counting more entries is refused.
            int error = 0;
            switch (defectmap::ExportCsv(path, received.Header(), received.Entries(), factory, log,
                                         &error)) {
                case defectmap::CsvExportOk:
                    SetLastMapFile(path);
                    outcome = Outcome::Of(Kind::Done);
                    break;
                case defectmap::CsvExportTooFewEntries:
                    outcome = Outcome::Of(Kind::CountMismatch);
                    break;
                case defectmap::CsvExportCannotCreate:
                    // The one failure the operator can mend at once, so the window says how.
                    if (error == defectmap::kHeldElsewhere)
                        LogPrint(LogTool, "%s\n",
                                 qUtf8Printable(defectmap::WriteFailureText(path, error)));
                    outcome = Outcome::Of(Kind::FileError, error);
                    break;
                default:
                    outcome = Outcome::Of(Kind::Corrupted);
                    break;
            }
            break;
        }
        case Status::NoResponse:
            LogPrint(LogTool, "No Response\n");
            break;
        case Status::CountError:
            LogPrint(LogTool, "record count error : 0x%x, 0x%x\n",
                     static_cast<unsigned>(received.Records()),
                     static_cast<unsigned>(received.CountedRecords()));
            break;
        case Status::FormatError:
            LogPrint(LogTool, "None srec format or error\n");
            break;
        case Status::TooMuchData:
            break;  // said when it happened
    }
    return outcome;
}

}  // namespace tarnel
