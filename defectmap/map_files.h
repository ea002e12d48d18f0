// Defect-map files: the CSV import and export, the binary map file and the S-record export.
// Pure file work without widgets or a port; messages go to a log callback (the console's tool
// colour), so the window, the command line and tests all use the same code.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstddef>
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

// Opens an intermediate file (one of the two above, or a file standing in for it) for reading,
// or for writing, created or truncated. Only a regular file is opened, never through a symbolic
// link, so nothing planted under the fixed name in the current folder (a link, a FIFO) is
// followed or fed. The descriptor, or -1 with errno set (ELOOP for a link, EISDIR for a folder,
// EINVAL for anything else that is no regular file).
int OpenIntermediateFile(const QString& path, bool forWriting);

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
    ImportNoMemory = -7,  // the map buffer could not be allocated
};

// Why an import refused its file, for a caller that says so whatever the mode (the window keeps
// the log's own messages): the line at fault (1 is the header; 0 when no line is) and the reason.
struct ImportRefusal {
    int line = 0;
    QString reason;
};

// A refusal of the file `path` as "PATH:LINE: reason" ("PATH: reason" when no line is at fault),
// the way compilers point at a line: the command line and the map viewer both say it so.
QString RefusalText(const QString& path, const ImportRefusal& refusal);

// Lines the import passed over that nobody writes on purpose: not of the form x,y ("2;2",
// " 12,34"), and neither empty nor the caption on line 2, which every exported map holds.
struct SkippedLines {
    int count = 0;
    int firstLine = 0;     // the first one's number (the header is line 1)
    QByteArray firstText;  // and its text, without its line end
};

// "PATH:LINE: 3 lines skipped, not of the form x,y; the first: "2;2"", LINE the first one's, on
// one line: control characters are escaped and a long text is cut short.
QString SkippedLinesText(const QString& path, const SkippedLines& skipped);

// CSV import of `csvPath` (chosen by the caller) into the binary map file `binaryPath`. Logs the
// path and the messages; the factory-mode ones ("skip", "out of range", "BIN File Name", "Failed
// to load") only when `verbose`. `entries` receives N on success. 0 or an ImportResult code.
// The file is read a line at a time and the import stops at the first decisive error, so an
// endless or huge input costs no more than a map. More than kMaxEntries data lines or a line
// longer than kMaxLineLength characters end the import with ImportOutOfRange and write no binary
// file. The binary map file is opened with OpenIntermediateFile. Lines skipped (SkippedLines)
// are logged in every mode once the whole file is read; an import that stops early says why
// instead.
int ImportCsv(const QString& csvPath, const QString& binaryPath, int& entries, bool verbose,
              const Log& log);
// The same import; on a refusal `refusal` says why and where, and with `skipped` the lines
// skipped are handed there instead of logged, for a caller that says so its own way.
int ImportCsvWithReason(const QString& csvPath, const QString& binaryPath, int& entries,
                        bool verbose, const Log& log, ImportRefusal& refusal,
                        SkippedLines* skipped = nullptr);

constexpr int kMaxLineLength = 1023;  // CSV line, without its line end

// The checks of the CSV import on text already read: `map` receives the entries of the data
// lines, and the messages are the import's own (without the path and "Failed to load").
// ImportOk, ImportOutOfRange, ImportBadHeader, or ImportCountMismatch with the entries read;
// `refusal` (when given) says why it is not ImportOk. A line holding a NUL byte is malformed: a
// header that is not valid, a data line skipped.
int ParseCsvMap(const QByteArray& contents, std::vector<std::uint32_t>& map, bool verbose,
                const Log& log, ImportRefusal* refusal = nullptr);

// The header's entry count: six tokens split at single spaces (leading spaces ignored), the
// first five "VZ-700 CMOS Camera Defective Pixels", the sixth read as a decimal integer (0 when
// it has no digits). False when the text is not of that form.
bool ParseHeaderCount(const QByteArray& headerText, int& count);

enum CsvExportResult : int {
    CsvExportOk = 0,
    CsvExportBadHeader = -1,      // no six tokens, or the sixth is no count of 0 or more
    CsvExportTooFewEntries = -2,  // the header counts more entries than were given
    CsvExportCannotCreate = -3,   // the file could not be written; `fileError` tells why
};

// CSV export: `headerText` (as received) and its first N entries into `csvPath`, in the
// exported layout. A regular file or a new name is replaced atomically (written beside it and
// renamed over it), so a failure leaves any previous file as it was; a file kept keeps its
// permission bits and, where the process may keep it, its owner, and a symbolic link keeps
// pointing at the file it names. Where no such folder entry can be written beside it, an
// existing writable file is written in place. Anything else under the name (a device, a FIFO,
// /dev/stdout or /dev/fd/N) is written in place as a shell redirection would, never replaced; a
// folder is refused. Logs the header when `verbose`, then "\nSave Done\n<path>\n" or the
// failure. `fileError`, when given, receives the errno of CsvExportCannotCreate.
int ExportCsv(const QString& csvPath, const QByteArray& headerText,
              const std::vector<std::uint32_t>& entries, bool verbose, const Log& log,
              int* fileError = nullptr);

// The CSV text of an export, without touching a file.
QByteArray CsvText(const QByteArray& headerText, const std::vector<std::uint32_t>& entries,
                   int count);

// The name the save dialog proposes: "DPM_<serial>_<set>.csv", the set being "Factory",
// "User1", "User2" for configuration set 0, 1, 2 and "NA" otherwise. Path separators, "..",
// control characters and characters no file name may hold are replaced by "_", so the camera's
// text never picks the folder.
QString ProposedExportName(const QString& deviceSerialNo, int configSetIndex);
// For callers without a configuration set: the set part is "NA".
QString ProposedExportName(const QString& deviceSerialNo);

enum ExportResult : int {
    ExportOk = 0,
    ExportCannotOpenBinary = -1,
    ExportNoMemory = -2,
    ExportCannotCreate = -3,
};

// S-record export of the binary map file into `srecPath` with `headerText` in the S0 record,
// both opened with OpenIntermediateFile. "File open fail:" and "Memory Allocation Failed\n" are
// logged only when `verbose` (factory mode). 0 or an ExportResult code.
int ExportSRecords(const QString& binaryPath, const QString& srecPath, const QString& headerText,
                   bool verbose, const Log& log);

// The S-record text for `binary` (at most kMapBytes) with `headerText` (7-bit, at most
// kMaxHeaderText characters; others become "?", longer ones are cut) in the S0 record.
QByteArray SRecordText(const QByteArray& binary, const QByteArray& headerText);

constexpr int kMaxHeaderText = 122;

enum DecodeResult : int {
    DecodeNoSRecord = -1,
    DecodeHeaderError = -2,  // S0 checksum, or an S0 record shorter than its count
    DecodeDataError = -3,    // S1..S3 checksum, short record, or data outside the map
    DecodeCountError = -4,   // S5
    DecodeEndError = -5,     // S7..S9
    DecodeInvalidType = -6,
};

// Decodes one received record line (without its line end). S0: `header` receives the text
// (emptied on an error). S1..S3: the data goes to `map` at the record's address and `length`
// receives its size, `address` its address; a record reaching beyond `mapSize` is refused and
// nothing is stored. S5: `length` receives the record count. S7..S9: `address` receives the start
// address. A record whose count claims more characters than the line holds is refused like a
// checksum error of its type. Returns the record type (0..9) or a DecodeResult code, whose message
// is logged.
int DecodeRecord(const QByteArray& line, QByteArray& header, std::uint8_t* map, std::size_t mapSize,
                 int& length, std::uint32_t& address, const Log& log);

}  // namespace tarnel::defectmap
