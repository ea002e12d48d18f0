// Defect-map files: the CSV import and export, the binary map file and the S-record export.
// Pure file work without widgets or a port; messages go to a log callback (the console's tool
// colour), so the window, the command line and tests all use the same code.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

namespace tarnel::defectmap {

// A tool message, given with its line break.
using Log = std::function<void(const QString& text)>;

constexpr int kMaxEntries = 50000;
constexpr int kMapBytes = 4 * kMaxEntries;  // the map buffer
constexpr int kMaxCoordinate = 5119;

// The fixed intermediate files, in the current directory.
inline QString BinaryMapFile() {
    return QStringLiteral("Defective Pixels Map.bin");
}
inline QString SRecordFile() {
    return QStringLiteral("Defective Pixels Map.srec");
}

// "VZ-700 CMOS Camera Defective Pixels %d".
QString HeaderText(int entries);

// Defect entry: column in bits 31..16, line in bits 15..0.
constexpr std::uint32_t Entry(int x, int y) {
    return (static_cast<std::uint32_t>(x) << 16) | static_cast<std::uint32_t>(y & 0xFFFF);
}

enum ImportResult : int {
    ImportOk = 0,
    ImportCannotOpen = -1,
    ImportOutOfRange = -2,
    ImportCountMismatch = -3,
    ImportCannotCreateBinary = -4,
    ImportCancelled = -5,  // the caller's file dialog was cancelled
    ImportBadHeader = -6,
};

// CSV import of `csvPath` (chosen by the caller) into the binary map file `binaryPath`. Logs the
// path and every message; `entries` receives N on success. 0 or an ImportResult code.
int ImportCsv(const QString& csvPath, const QString& binaryPath, int& entries, const Log& log);

enum ExportResult : int {
    ExportOk = 0,
    ExportCannotOpenBinary = -1,
    ExportNoMemory = -2,
    ExportCannotCreate = -3,
};

// S-record export of the binary map file into `srecPath` with `headerText` in the S0 record.
// "File open fail:" and "Memory Allocation Failed\n" are logged only when `verbose` (factory
// mode). 0 or an ExportResult code.
int ExportSRecords(const QString& binaryPath, const QString& srecPath, const QString& headerText,
                   bool verbose, const Log& log);

}  // namespace tarnel::defectmap
