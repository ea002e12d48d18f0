// The defect-map reception that follows a successful map generation (request 49): the camera's
// map comes as S-record lines, each acknowledged with "OK", and is saved as a CSV file.
#include <algorithm>
#include <cstdint>
#include <new>
#include <vector>

#include "defectmap/map_files.h"
#include "engine/session.h"

namespace tarnel {

namespace {

constexpr int kRecordTimeoutMs = 1000;  // "tdt" and every "OK"
constexpr int kDotsPerLine = 65;
// A camera never sends more data than the map holds, nor more records than it has entries: a
// device that keeps sending past that is not sending a map and must not hold the worker.
constexpr int kMaxRecords = defectmap::kMaxEntries + 3;

enum class Status { Complete, NoResponse, CountError, FormatError };

}  // namespace

int CSession::ReceiveDefectMap() {
    std::vector<std::uint8_t> map;
    try {
        map.assign(defectmap::kMapBytes, 0);
    } catch (const std::bad_alloc&) {
        LogPrint(LogTool, "Memory Allocation Failed\n");
        return -1;
    }
    const bool factory = factoryMode;
    const defectmap::Log log = [this](const QString& text) {
        LogPrint(LogTool, "%s", text.toUtf8().constData());
    };

    LogPrint(LogTool, "Receive Defective Pixel Map Data from camera\n");
    int records = 0;
    int bytes = 0;
    int expected = 0;
    std::uint32_t startAddress = 0;
    std::size_t extent = 0;  // one past the highest map byte received
    QByteArray header;
    Status status = Status::NoResponse;
    int dots = 0;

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
        int recordLength = 0;
        std::uint32_t address = 0;
        const int type = defectmap::DecodeRecord(QByteArray(line, length), header, map.data(),
                                                 map.size(), recordLength, address, log);
        if (type == 0) {
            // header text kept in `header`
        } else if (type >= 1 && type <= 3) {
            bytes += recordLength;
            ++records;
            if (bytes > defectmap::kMapBytes || records > kMaxRecords) {
                LogPrint(LogTool, "Timeout Error\n");
                status = Status::NoResponse;
                break;
            }
            extent = std::max(
                extent, static_cast<std::size_t>(address) + static_cast<std::size_t>(recordLength));
        } else if (type == 5) {
            expected = recordLength;
            if (expected != records) {
                status = Status::CountError;
                break;
            }
        } else if (type >= 7 && type <= 9) {
            startAddress = address;
            SendCommand(factory, kRecordTimeoutMs, "OK");
            status = Status::Complete;
            break;
        } else {
            status = Status::FormatError;  // the decoder has said why
            break;
        }
        // The camera sends the next record only after this, so the purge before it loses none.
        SendCommand(factory, kRecordTimeoutMs, "OK");
    }
    if (factory) LogPrint(LogTool, "\n");

    if (ReadLine(line, length) != 0) {
        LogPrint(LogTool, "@ No Response\n");
        status = Status::NoResponse;
    } else if (length == 0) {
        status = Status::NoResponse;
    } else if (factory) {
        LogPrint(LogReply, "%s\n", line);
    }

    switch (status) {
        case Status::Complete: {
            if (factory) {
                LogPrint(LogTool, "block header : \"%s\"\n", header.constData());
                LogPrint(LogTool, "byte count : 0x%X\n", static_cast<unsigned>(bytes));
                LogPrint(LogTool, "record count : 0x%X\n", static_cast<unsigned>(records));
                LogPrint(LogTool, "start address : 0x%X\n", startAddress);
            }
            // Only what arrived is exported, so a header counting more entries is refused.
            std::vector<std::uint32_t> entries(extent / 4);
            for (std::size_t i = 0; i < entries.size(); ++i)
                entries[i] = std::uint32_t(map[4 * i]) | std::uint32_t(map[4 * i + 1]) << 8 |
                             std::uint32_t(map[4 * i + 2]) << 16 |
                             std::uint32_t(map[4 * i + 3]) << 24;
            const QString path =
                Ui().AskSaveFile(defectmap::ProposedExportName(params.DeviceSerialNo(), configSet));
            if (path.isEmpty()) {
                // The export shows the header before its dialog; a cancel ends it silently.
                if (factory) LogPrint(LogTool, "%s\n", header.constData());
                break;
            }
            defectmap::ExportCsv(path, header, entries, factory, log);
            break;
        }
        case Status::NoResponse:
            LogPrint(LogTool, "No Response\n");
            break;
        case Status::CountError:
            LogPrint(LogTool, "record count error : 0x%x, 0x%x\n", static_cast<unsigned>(records),
                     static_cast<unsigned>(expected));
            break;
        case Status::FormatError:
            LogPrint(LogTool, "None srec format or error\n");
            break;
    }
    return 0;
}

}  // namespace tarnel
