// The CSV import (CSV file to binary map file) and the CSV export (entries to CSV file).

#include <QFile>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "base/console_text.h"
#include "base/numbers.h"
#include "defectmap/file_access.h"
#include "defectmap/map_files.h"
#include "defectmap/map_stats.h"
#include "serial/error_text.h"

namespace tarnel::defectmap {

namespace {

const char kCaption[] = "(Horizental Pixel Number, Vertical Line Number)";

QString Latin1(const QByteArray& text) {
    return QString::fromLatin1(text);
}

// A decimal field as the import reads it: no digits read as 0.
int FieldValue(const QByteArray& field) {
    return ReadDecimal(field.constData()).value_or(0);
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Data line fields: true when the line is of the accepted shape.
bool SplitDataLine(const QByteArray& line, QByteArray& field1, QByteArray& field2) {
    if (line.isEmpty() || !IsDigit(line.front())) return false;
    const qsizetype comma = line.indexOf(',');
    if (comma < 0) return false;  // field 2 would be empty
    field1 = line.left(comma);
    const qsizetype second = line.indexOf(',', comma + 1);
    field2 = second < 0 ? line.mid(comma + 1) : line.mid(comma + 1, second - comma - 1);
    if (second >= 0 && second + 1 < line.size()) return false;
    return !field1.isEmpty() && !field2.isEmpty();
}

QString ReplaceUnsafe(QString text) {
    for (QChar& c : text) {
        const char16_t u = c.unicode();
        if (u < 0x20 || u == 0x7F || (u >= 0x80 && u < 0xA0) || u == '/' || u == '\\' || u == ':' ||
            u == '*' || u == '?' || u == '"' || u == '<' || u == '>' || u == '|')
            c = QLatin1Char('_');
    }
    while (text.contains(QLatin1String("..")))
        text.replace(QLatin1String(".."), QLatin1String("__"));
    return text;
}

}  // namespace

QString HeaderText(int entries) {
    return QStringLiteral("VZ-700 CMOS Camera Defective Pixels ") + QString::number(entries);
}

bool ParseHeaderCount(const QByteArray& headerText, int& count) {
    qsizetype start = 0;
    while (start < headerText.size() && headerText[start] == ' ') ++start;
    const QList<QByteArray> tokens = headerText.mid(start).split(' ');
    static const char* const kWords[] = {"VZ-700", "CMOS", "Camera", "Defective", "Pixels"};
    if (tokens.size() != 6) return false;
    for (int i = 0; i < 5; ++i)
        if (tokens[i] != kWords[i]) return false;
    count = FieldValue(tokens[5]);
    return true;
}

namespace {

// The import's checks, fed one line at a time (without its line end).
class CsvMapParser {
public:
    CsvMapParser(std::vector<std::uint32_t>& map, bool verbose, const Log& log,
                 ImportRefusal* refusal)
        : m_map(map), m_verbose(verbose), m_log(log), m_refusal(refusal) {}

    // ImportOk to read on, else the result that ends the import.
    int Line(const char* text, std::size_t size) {
        ++m_lines;
        if (size > 0 && text[size - 1] == '\r') --size;
        // The line buffer holds 1023 characters; longer lines are refused, not cut.
        if (size > std::size_t(kMaxLineLength)) return RefuseLongLine();
        const QByteArray line = QByteArray::fromRawData(text, static_cast<qsizetype>(size));
        // A NUL byte would end the text early where it is read as a number.
        const bool hasNul = std::memchr(text, '\0', size) != nullptr;
        if (m_lines == 1) {
            if (hasNul || !ParseHeaderCount(line, m_headerCount)) {
                m_log(QStringLiteral("Incompatible file format\n"));
                return Refuse(ImportBadHeader, QStringLiteral("not a map header") + HeaderRule());
            }
            return ImportOk;
        }
        if (size == 0) return ImportOk;
        QByteArray field1, field2;
        if (hasNul || !SplitDataLine(line, field1, field2)) {
            if (m_verbose)
                m_log(QStringLiteral("skip \"%1\"\n")
                          .arg(Latin1(line).replace(QChar(0), QLatin1String("\\0"))));
            if (m_lines != 2 || line != kCaption) Skip(line);
            return ImportOk;
        }
        const int x = FieldValue(field1);
        const int y = FieldValue(field2);
        if (x < 0 || x > kMaxCoordinate || y < 0 || y > kMaxCoordinate) {
            if (m_verbose) m_log(QStringLiteral("out of range : \"%1\"\n").arg(Latin1(line)));
            return Refuse(ImportOutOfRange, QStringLiteral("\"%1\": a coordinate outside 0 ~ %2")
                                                .arg(Latin1(line))
                                                .arg(kMaxCoordinate));
        }
        // The map buffer holds kMaxEntries; one more is refused rather than written past it.
        if (m_map.size() == static_cast<std::size_t>(kMaxEntries)) {
            m_log(QStringLiteral("too many entries : more than %1\n").arg(kMaxEntries));
            return Refuse(ImportOutOfRange,
                          QStringLiteral("more than %1 entries").arg(kMaxEntries));
        }
        m_map.push_back(Entry(x, y));
        return ImportOk;
    }

    // The next line has grown past the limit before its end came.
    int LineTooLong() {
        ++m_lines;
        return RefuseLongLine();
    }

    const SkippedLines& Skipped() const { return m_skipped; }

    // At the end of the input.
    int Finish() {
        if (m_lines == 0) {
            m_log(QStringLiteral("Incompatible file format\n"));
            m_lines = 1;  // the header line that is missing
            return Refuse(ImportBadHeader, QStringLiteral("no header line") + HeaderRule());
        }
        const int count = static_cast<int>(m_map.size());
        if (m_headerCount != count) {
            m_log(QStringLiteral("Defective Pixel count error - %1, %2\n")
                      .arg(QString::number(m_headerCount), QString::number(count)));
            m_lines = 1;  // the header's count is at fault
            return Refuse(ImportCountMismatch,
                          QStringLiteral("the header says %1, the file holds %2 entries")
                              .arg(m_headerCount)
                              .arg(count));
        }
        return ImportOk;
    }

private:
    void Skip(const QByteArray& line) {
        if (m_skipped.count++ > 0) return;
        m_skipped.firstLine = m_lines;
        m_skipped.firstText = QByteArray(line.data(), line.size());  // the line is borrowed
    }

    int RefuseLongLine() {
        m_log(QStringLiteral("line too long : line %1, more than %2 characters\n")
                  .arg(QString::number(m_lines), QString::number(kMaxLineLength)));
        return Refuse(ImportOutOfRange,
                      QStringLiteral("a line holds at most %1 characters").arg(kMaxLineLength));
    }

    // Says why and where, for a caller that reports it whatever the mode.
    int Refuse(int result, const QString& reason) {
        if (m_refusal) *m_refusal = {m_lines, reason};
        return result;
    }

    static QString HeaderRule() {
        return QStringLiteral("; the first line must read \"%1N\"").arg(HeaderText(0).chopped(1));
    }

    std::vector<std::uint32_t>& m_map;
    bool m_verbose;
    const Log& m_log;
    ImportRefusal* m_refusal;
    int m_lines = 0;
    int m_headerCount = 0;
    SkippedLines m_skipped;
};

// Feeds the file's lines (LF or CR LF ends; a last line without an end counts too) to the
// parser, holding no more than one line: a line that grows past the limit ends it at once,
// whatever follows. ImportOk at the end of the file (the parser not yet finished), the parser's
// result that ended it early, or ImportCannotOpen with `error` on a read error.
int FeedLines(std::FILE* file, CsvMapParser& parser, int& error) {
    char chunk[16384];
    char line[kMaxLineLength + 1];  // the longest line with its CR
    std::size_t length = 0;
    bool open = false;  // a line has begun and not ended
    std::size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
        const char* p = chunk;
        const char* end = chunk + n;
        while (p < end) {
            const char* lf = static_cast<const char*>(std::memchr(p, '\n', std::size_t(end - p)));
            const std::size_t part = std::size_t((lf ? lf : end) - p);
            if (part > sizeof line - length) return parser.LineTooLong();
            std::memcpy(line + length, p, part);
            length += part;
            open = true;
            if (!lf) break;
            if (const int result = parser.Line(line, length); result != ImportOk) return result;
            length = 0;
            open = false;
            p = lf + 1;
        }
    }
    if (std::ferror(file)) {
        error = errno ? errno : EIO;
        return ImportCannotOpen;
    }
    if (open) return parser.Line(line, length);
    return ImportOk;
}

// The entries as the binary map file holds them: 4 bytes each, little-endian.
bool WriteBinaryMap(int fd, const std::vector<std::uint32_t>& map) {
    char block[4096];
    std::size_t used = 0;
    for (const std::uint32_t e : map) {
        for (int shift = 0; shift < 32; shift += 8)
            block[used++] = static_cast<char>((e >> shift) & 0xFF);
        if (used == sizeof block) {
            if (!WriteFully(fd, block, used)) return false;
            used = 0;
        }
    }
    return WriteFully(fd, block, used);
}

}  // namespace

QString SkippedLinesText(const QString& path, const SkippedLines& skipped) {
    constexpr qsizetype kShownAtMost = 60;  // characters of the line shown
    QString shown;
    for (const char c : skipped.firstText.left(kShownAtMost)) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F)
            shown += QStringLiteral("\\x%1").arg(uint(byte), 2, 16, QLatin1Char('0'));
        else
            shown += QChar(char16_t(byte));  // Latin-1, as the import reads the file
    }
    if (skipped.firstText.size() > kShownAtMost) shown += QStringLiteral("...");
    const QString where = QStringLiteral("%1:%2: ").arg(path, QString::number(skipped.firstLine));
    if (skipped.count == 1)
        return where + QStringLiteral("a line skipped, not of the form x,y: \"%1\"").arg(shown);
    return where + QStringLiteral("%1 lines skipped, not of the form x,y; the first: \"%2\"")
                       .arg(skipped.count)
                       .arg(shown);
}

int ParseCsvMap(const QByteArray& contents, std::vector<std::uint32_t>& map, bool verbose,
                const Log& log, ImportRefusal* refusal) {
    map.clear();
    CsvMapParser parser(map, verbose, log, refusal);
    qsizetype start = 0;
    while (start < contents.size()) {
        qsizetype lf = contents.indexOf('\n', start);
        if (lf < 0) lf = contents.size();
        if (const int result =
                parser.Line(contents.constData() + start, static_cast<std::size_t>(lf - start));
            result != ImportOk)
            return result;
        start = lf + 1;
    }
    return parser.Finish();
}

int ImportCsv(const QString& csvPath, const QString& binaryPath, int& entries, bool verbose,
              const Log& log) {
    ImportRefusal unused;
    return ImportCsvWithReason(csvPath, binaryPath, entries, verbose, log, unused);
}

QString RefusalText(const QString& path, const ImportRefusal& refusal) {
    const QString where =
        refusal.line > 0 ? QStringLiteral("%1:%2").arg(path).arg(refusal.line) : path;
    return QStringLiteral("%1: %2").arg(where, refusal.reason);
}

namespace {

// The import's reading of the CSV file into `map`, without the path and "Failed to load": the
// parser's result, ImportCannotOpen or ImportNoMemory. Once the whole file is read, the lines
// skipped go to `skipped` when given, else to the log.
int ReadCsvFile(const QString& csvPath, std::vector<std::uint32_t>& map, bool verbose,
                const Log& log, ImportRefusal& refusal, SkippedLines* skipped) {
    map.clear();
    // A C stream rather than QFile because the failure message shows the system's reason code.
    errno = 0;
    std::unique_ptr<FILE, int (*)(FILE*)> file(OpenForReading(csvPath), &std::fclose);
    const auto cannotOpen = [&](int error) {
        log(QStringLiteral("Open failed - \"%1(%2)\"\n").arg(csvPath, QString::number(error)));
        refusal = {0, SystemText(ErrnoText(error))};
        return ImportCannotOpen;
    };
    if (!file) return cannotOpen(errno);
    try {
        map.reserve(kMaxEntries);
    } catch (const std::bad_alloc&) {
        log(QStringLiteral("Memory Allocation Failed\n"));
        refusal = {0, QStringLiteral("no memory for the map")};
        return ImportNoMemory;
    }
    CsvMapParser parser(map, verbose, log, &refusal);
    int error = 0;
    const int result = FeedLines(file.get(), parser, error);
    if (result != ImportOk) return result == ImportCannotOpen ? cannotOpen(error) : result;
    // Before the count's check, which they may explain.
    if (parser.Skipped().count > 0) {
        if (skipped)
            *skipped = parser.Skipped();
        else
            log(SkippedLinesText(csvPath, parser.Skipped()) + QLatin1Char('\n'));
    }
    return parser.Finish();
}

}  // namespace

int ReadMapFile(const QString& path, std::vector<std::uint32_t>& entries, ImportRefusal& refusal,
                const Log& log, bool verbose, SkippedLines* skipped) {
    const int result = ReadCsvFile(path, entries, verbose, log, refusal, skipped);
    if (result != ImportOk && verbose) log(QStringLiteral("Failed to load *.csv\n"));
    return result;
}

int ImportCsvWithReason(const QString& csvPath, const QString& binaryPath, int& entries,
                        bool verbose, const Log& log, ImportRefusal& refusal,
                        SkippedLines* skipped) {
    entries = 0;
    log(csvPath + QLatin1Char('\n'));
    const auto finish = [&](int result) {
        if (result != ImportOk && verbose) log(QStringLiteral("Failed to load *.csv\n"));
        return result;
    };
    std::vector<std::uint32_t> map;
    const int result = ReadCsvFile(csvPath, map, verbose, log, refusal, skipped);
    if (result != ImportOk && result != ImportCountMismatch) return finish(result);
    if (verbose) log(QStringLiteral("BIN File Name : [%1]\n").arg(BinaryMapFile()));

    const int fd = OpenIntermediateFile(binaryPath, true);
    bool written = fd >= 0 && WriteBinaryMap(fd, map);
    int error = written ? 0 : errno;
    if (fd >= 0 && CloseFile(fd) != 0 && written) {
        written = false;
        error = errno;
    }
    if (!written) {
        log(QStringLiteral("Open failed - \"%1(%2)\"\n").arg(binaryPath, QString::number(error)));
        refusal = {0, QStringLiteral("cannot write \"%1\": %2")
                          .arg(binaryPath, SystemText(ErrnoText(error)))};
        return finish(ImportCannotCreateBinary);
    }
    if (result == ImportOk) entries = static_cast<int>(map.size());
    return finish(result);
}

QByteArray CsvText(const QByteArray& headerText, const std::vector<std::uint32_t>& entries,
                   int count) {
    QByteArray text = headerText;
    text += '\n';
    text += kCaption;
    text += '\n';
    char line[32];
    for (int i = 0; i < count; ++i) {
        const int n =
            std::snprintf(line, sizeof line, "%u,%u\n", entries[i] >> 16, entries[i] & 0xFFFF);
        text.append(line, n);
    }
    return text;
}

int ExportCsv(const QString& csvPath, const QByteArray& headerText,
              const std::vector<std::uint32_t>& entries, bool verbose, const Log& log,
              int* fileError) {
    if (verbose) log(Latin1(headerText) + QLatin1Char('\n'));
    const auto cancel = [&](int result) {
        log(QStringLiteral("\nSave Canceled\n"));
        return result;
    };
    // The header's count decides how many entries are written; without one there is nothing
    // sensible to write.
    qsizetype start = 0;
    while (start < headerText.size() && headerText[start] == ' ') ++start;
    const QList<QByteArray> tokens = headerText.mid(start).split(' ');
    const std::optional<int> count =
        tokens.size() >= 6 ? ReadDecimal(tokens[5].constData()) : std::nullopt;
    if (!count || *count < 0) {
        log(QStringLiteral("Incompatible file format\n"));
        return cancel(CsvExportBadHeader);
    }
    if (static_cast<std::size_t>(*count) > entries.size()) {
        log(QStringLiteral("Defective Pixel count error - %1, %2\n")
                .arg(QString::number(*count), QString::number(entries.size())));
        return cancel(CsvExportTooFewEntries);
    }

    const int error = WriteOperatorFile(csvPath, CsvText(headerText, entries, *count));
    if (error != 0) {
        if (fileError) *fileError = error;
        log(QStringLiteral("\nFile open failed \"%1\"").arg(csvPath));
        return cancel(CsvExportCannotCreate);
    }
    log(QStringLiteral("\nSave Done\n%1\n").arg(csvPath));
    return CsvExportOk;
}

QString ProposedExportName(const QString& deviceSerialNo, int configSetIndex) {
    static const char* const kSets[] = {"Factory", "User1", "User2"};
    const QString set = configSetIndex >= 0 && configSetIndex < 3
                            ? QString::fromLatin1(kSets[configSetIndex])
                            : QStringLiteral("NA");
    return ReplaceUnsafe(QStringLiteral("DPM_%1_%2.csv").arg(deviceSerialNo, set));
}

QString ProposedExportName(const QString& deviceSerialNo) {
    return ProposedExportName(deviceSerialNo, -1);
}

}  // namespace tarnel::defectmap
