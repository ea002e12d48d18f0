// The CSV import (CSV file to binary map file) and the CSV export (entries to CSV file).
#include <QFile>
#include <QSaveFile>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "base/numbers.h"
#include "defectmap/map_files.h"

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

// Reads the whole file; errno tells why it failed. fopen rather than QFile because the failure
// message shows the system's reason code.
bool ReadFile(const QString& path, QByteArray& contents, int& error) {
    errno = 0;
    std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(QFile::encodeName(path).constData(), "rb"),
                                            &std::fclose);
    if (!f) {
        error = errno;
        return false;
    }
    char chunk[65536];
    std::size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f.get())) > 0)
        contents.append(chunk, static_cast<qsizetype>(n));
    if (std::ferror(f.get())) {
        error = errno ? errno : EIO;
        return false;
    }
    return true;
}

bool WriteFile(const QString& path, const QByteArray& contents, int& error) {
    errno = 0;
    FILE* f = std::fopen(QFile::encodeName(path).constData(), "wb");
    if (!f) {
        error = errno;
        return false;
    }
    const bool written =
        std::fwrite(contents.constData(), 1, static_cast<std::size_t>(contents.size()), f) ==
        static_cast<std::size_t>(contents.size());
    error = errno ? errno : EIO;
    const bool closed = std::fclose(f) == 0;
    if (closed && written) error = 0;
    return written && closed;
}

// The lines of a text file with LF or CR LF ends; a last line without an end counts too.
QList<QByteArray> Lines(const QByteArray& contents) {
    QList<QByteArray> lines = contents.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    for (QByteArray& line : lines)
        if (line.endsWith('\r')) line.chop(1);
    return lines;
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

int ParseCsvMap(const QByteArray& contents, std::vector<std::uint32_t>& map, bool verbose,
                const Log& log, ImportRefusal* refusal) {
    map.clear();
    const auto refuse = [refusal](int result, qsizetype line, const QString& reason) {
        if (refusal) *refusal = {static_cast<int>(line), reason};
        return result;
    };
    const QString headerRule =
        QStringLiteral("; the first line must read \"%1N\"").arg(HeaderText(0).chopped(1));
    const QList<QByteArray> lines = Lines(contents);
    if (lines.isEmpty()) {
        log(QStringLiteral("Incompatible file format\n"));
        return refuse(ImportBadHeader, 1, QStringLiteral("no header line") + headerRule);
    }
    map.reserve(static_cast<std::size_t>(std::min<qsizetype>(lines.size(), kMaxEntries)));
    int headerCount = 0;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QByteArray& line = lines[i];
        // The line buffer holds 1023 characters; longer lines are refused, not cut.
        if (line.size() > kMaxLineLength) {
            log(QStringLiteral("line too long : line %1, %2 characters\n")
                    .arg(QString::number(i + 1), QString::number(line.size())));
            return refuse(ImportOutOfRange, i + 1,
                          QStringLiteral("%1 characters; a line holds at most %2")
                              .arg(line.size())
                              .arg(kMaxLineLength));
        }
        if (i == 0) {
            if (!ParseHeaderCount(line, headerCount)) {
                log(QStringLiteral("Incompatible file format\n"));
                return refuse(ImportBadHeader, 1, QStringLiteral("not a map header") + headerRule);
            }
            continue;
        }
        if (line.isEmpty()) continue;
        QByteArray field1, field2;
        if (!SplitDataLine(line, field1, field2)) {
            if (verbose) log(QStringLiteral("skip \"%1\"\n").arg(Latin1(line)));
            continue;
        }
        const int x = FieldValue(field1);
        const int y = FieldValue(field2);
        if (x < 0 || x > kMaxCoordinate || y < 0 || y > kMaxCoordinate) {
            if (verbose) log(QStringLiteral("out of range : \"%1\"\n").arg(Latin1(line)));
            return refuse(ImportOutOfRange, i + 1,
                          QStringLiteral("\"%1\": a coordinate outside 0 ~ %2")
                              .arg(Latin1(line))
                              .arg(kMaxCoordinate));
        }
        // The map buffer holds kMaxEntries; one more is refused rather than written past it.
        if (map.size() == static_cast<std::size_t>(kMaxEntries)) {
            log(QStringLiteral("too many entries : more than %1\n").arg(kMaxEntries));
            return refuse(ImportOutOfRange, i + 1,
                          QStringLiteral("more than %1 entries").arg(kMaxEntries));
        }
        map.push_back(Entry(x, y));
    }

    const int count = static_cast<int>(map.size());
    if (headerCount != count) {
        log(QStringLiteral("Defective Pixel count error - %1, %2\n")
                .arg(QString::number(headerCount), QString::number(count)));
        return refuse(ImportCountMismatch, 1,
                      QStringLiteral("the header says %1, the file holds %2 entries")
                          .arg(headerCount)
                          .arg(count));
    }
    return ImportOk;
}

int ImportCsv(const QString& csvPath, const QString& binaryPath, int& entries, bool verbose,
              const Log& log) {
    ImportRefusal unused;
    return ImportCsvWithReason(csvPath, binaryPath, entries, verbose, log, unused);
}

int ImportCsvWithReason(const QString& csvPath, const QString& binaryPath, int& entries,
                        bool verbose, const Log& log, ImportRefusal& refusal) {
    entries = 0;
    log(csvPath + QLatin1Char('\n'));
    const auto finish = [&](int result) {
        if (result != ImportOk && verbose) log(QStringLiteral("Failed to load *.csv\n"));
        return result;
    };

    QByteArray contents;
    int error = 0;
    if (!ReadFile(csvPath, contents, error)) {
        log(QStringLiteral("Open failed - \"%1(%2)\"\n").arg(csvPath, QString::number(error)));
        refusal = {0, QString::fromLocal8Bit(std::strerror(error))};
        return finish(ImportCannotOpen);
    }
    std::vector<std::uint32_t> map;
    const int result = ParseCsvMap(contents, map, verbose, log, &refusal);
    if (result != ImportOk && result != ImportCountMismatch) return finish(result);
    if (verbose) log(QStringLiteral("BIN File Name : [%1]\n").arg(BinaryMapFile()));

    QByteArray binary;
    binary.reserve(static_cast<qsizetype>(map.size()) * 4);
    for (const std::uint32_t e : map)
        for (int shift = 0; shift < 32; shift += 8)
            binary.append(static_cast<char>((e >> shift) & 0xFF));
    if (!WriteFile(binaryPath, binary, error)) {
        log(QStringLiteral("Open failed - \"%1(%2)\"\n").arg(binaryPath, QString::number(error)));
        refusal = {0, QStringLiteral("cannot write \"%1\": %2")
                          .arg(binaryPath, QString::fromLocal8Bit(std::strerror(error)))};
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
              const std::vector<std::uint32_t>& entries, bool verbose, const Log& log) {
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

    // Written beside the target and renamed over it, so a failed write never truncates or
    // destroys the file it was to replace.
    QSaveFile file(csvPath);
    const QByteArray text = CsvText(headerText, entries, *count);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit()) {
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
