#include "app/dpm_command.h"

#include <QByteArray>
#include <QFile>
#include <cstdio>

#include "app/dpm_messages.h"
#include "app/dpm_views.h"
#include "app/usage_error.h"
#include "defectmap/map_assembly.h"

namespace tarnel {

namespace {

namespace dm = defectmap;

// Exit status of `dpm export` when the records do not make a complete map.
enum DpmExportStatus : int {
    DpmCannotRead = 1,
    DpmFormatError = 4,
    DpmCountError = 5,
    DpmIncomplete = 6,
};

using dpm::Print;
using dpm::PrintRefusal;

QString SRecordFailure(int result) {
    switch (result) {
        case dm::ExportCannotOpenBinary:
            return QStringLiteral("cannot read \"%1\"").arg(dm::BinaryMapFile());
        case dm::ExportNoMemory:
            return QStringLiteral("no memory for the map");
        default:
            return QStringLiteral("cannot write \"%1\"").arg(dm::SRecordFile());
    }
}

int Import(const QString& csvPath, bool verbose) {
    int entries = 0;
    dm::ImportRefusal refusal;
    const int imported =
        dm::ImportCsvWithReason(csvPath, dm::BinaryMapFile(), entries, verbose, &Print, refusal);
    if (imported != dm::ImportOk) {
        // Why, and where, whatever the mode: the log's own messages say it only in part.
        PrintRefusal(csvPath, refusal);
        Print(QStringLiteral("Load Failed\n"));
        return -imported;
    }
    const int exported = dm::ExportSRecords(dm::BinaryMapFile(), dm::SRecordFile(),
                                            dm::HeaderText(entries), verbose, &Print);
    if (exported != dm::ExportOk) {
        Print(QStringLiteral("tarnel dpm: %1\n").arg(SRecordFailure(exported)));
        Print(QStringLiteral("Load Failed\n"));
        return -exported;
    }
    Print(QStringLiteral("%1 entries: %2, %3\n")
              .arg(QString::number(entries), dm::BinaryMapFile(), dm::SRecordFile()));
    return 0;
}

// Decodes the records the way the map reception does: S0 and data records are accepted, S5
// must count the data records, a termination record completes the map.
int Export(const QString& srecPath, const QString& csvPath, bool verbose) {
    QFile file(srecPath);
    if (!file.open(QIODevice::ReadOnly)) {
        Print(QStringLiteral("Open failed - \"%1\"\n").arg(srecPath));
        return DpmCannotRead;
    }
    dm::MapAssembly received;
    bool complete = false;
    // Read until the end of the input, however it arrives (a pipe has nothing yet at first). A
    // line ends at LF or, as on the camera's line, after 256 bytes, so an endless one costs
    // nothing.
    char buffer[257];
    qint64 n;
    while (!complete && (n = file.readLine(buffer, sizeof buffer)) > 0) {
        QByteArray line(buffer, n);
        while (line.endsWith('\n') || line.endsWith('\r')) line.chop(1);
        if (line.isEmpty()) break;  // the reception takes an empty line for silence
        switch (received.Add(line, &Print)) {
            case dm::MapAssembly::Step::FormatError:
                Print(QStringLiteral("None srec format or error\n"));
                return DpmFormatError;
            case dm::MapAssembly::Step::CountError:
                Print(QStringLiteral("record count error : 0x%1, 0x%2\n")
                          .arg(QString::number(received.Records(), 16),
                               QString::number(received.CountedRecords(), 16)));
                return DpmCountError;
            case dm::MapAssembly::Step::Complete:
                complete = true;
                break;
            case dm::MapAssembly::Step::More:
                break;
        }
    }
    if (!complete) {
        Print(QStringLiteral("No Response\n"));
        return DpmIncomplete;
    }
    const int result =
        dm::ExportCsv(csvPath, received.Header(), received.Entries(), verbose, &Print);
    return result == dm::CsvExportOk ? 0 : 6 - result;  // 7, 8, 9
}

// What is wrong with the words after the options, in one line.
QString DpmUsageLine(const QStringList& args) {
    const QStringList commands{QStringLiteral("import"), QStringLiteral("export"),
                               QStringLiteral("stats"), QStringLiteral("diff"),
                               QStringLiteral("render")};
    QString error = QStringLiteral("wrong arguments");
    QString nearest;
    if (args.isEmpty()) {
        error = QStringLiteral("no command given");
    } else if (!commands.contains(args[0])) {
        error = QStringLiteral("unknown command \"%1\"").arg(args[0]);
        nearest = NearestWord(args[0], commands);
    } else {
        error = QStringLiteral("wrong number of arguments for \"%1\"").arg(args[0]);
    }
    return UsageLine(QStringLiteral("tarnel dpm"), error, nearest);
}

}  // namespace

QString DpmHelpText() {
    return QStringLiteral(
        "Usage: tarnel dpm [--verbose] import FILE.csv\n"
        "       tarnel dpm [--verbose] export FILE.srec OUT.csv\n"
        "       tarnel dpm [--verbose] stats FILE.csv [--json]\n"
        "       tarnel dpm [--verbose] diff OLD.csv NEW.csv [--json]\n"
        "       tarnel dpm [--verbose] render FILE.csv OUT.png [--size N] [--compare OLD.csv]\n"
        "Defect-map files without a window or a camera. Options go before the command;\n"
        "--json, --size and --compare after it.\n"
        "\n"
        "  import FILE.csv    check the CSV map and write \"Defective Pixels Map.bin\" and\n"
        "                     \"Defective Pixels Map.srec\" (the file a download sends) into\n"
        "                     the current directory; a refused file is named with the line\n"
        "                     at fault and the reason\n"
        "  export FILE.srec OUT.csv\n"
        "                     decode S-records as received from the camera and write the map\n"
        "                     as CSV (OUT.csv is replaced only when complete)\n"
        "  stats FILE.csv     the entries and duplicates, defects per 512 x 512 tile,\n"
        "                     clusters (8-connected groups of 2 or more defects) with their\n"
        "                     sizes and boxes, line defects (columns and rows of 16 or more),\n"
        "                     the largest cluster and the worst column\n"
        "  diff OLD.csv NEW.csv\n"
        "                     the defects added and removed, and how the statistics changed\n"
        "  render FILE.csv OUT.png\n"
        "                     the sensor as a picture: every defect marked however small the\n"
        "                     picture, clusters and line defects outlined, a legend below\n"
        "  --json             stats and diff as JSON on stdout\n"
        "  --size N           the sensor's side in the picture, 64 ~ 5120 pixels (1024)\n"
        "  --compare OLD.csv  colour the defects added since OLD.csv orange, those removed\n"
        "                     blue, the unchanged grey\n"
        "  --verbose          also print the messages of factory mode\n"
        "  --help             show this text\n"
        "\n"
        "The CSV map (8-bit text, LF or CR LF line ends, lines of at most 1023 characters):\n"
        "  VZ-700 CMOS Camera Defective Pixels N            the header: N entries follow\n"
        "  (Horizental Pixel Number, Vertical Line Number)  the caption, as written\n"
        "  x,y                                              one line per defective pixel\n"
        "x is the column and y the line, decimal, each 0 ~ 5119; at most 50000 entries.\n"
        "Other lines (the caption, empty lines, lines not of the form x,y) are skipped.\n"
        "\n"
        "Messages go to stderr, what stats and diff find to stdout. Exit status: 0 on\n"
        "success; import: 1 cannot open the CSV, 2 coordinate out of range or too many\n"
        "entries or a line too long, 3 entry count\n"
        "differs from the header, 4 cannot create the binary file, 6 not a map header, 7 no\n"
        "memory for the map, or after a good import 1 cannot open the binary file, 2 map too\n"
        "large, 3 cannot create the S-record file; export: 1 cannot read the S-records,\n"
        "4 invalid record, 5 record count error, 6 no termination record, 7 header without a\n"
        "count, 8 header counts more entries than received, 9 cannot write the CSV; 64 wrong\n"
        "usage (as for tarnel and tarnel camera). stats and render: as import for a map\n"
        "file refused, render 9 cannot write the picture. diff: 0 the maps hold the same\n"
        "defects, 1 they differ, 2 a map file refused.\n");
}

int RunDpmCommand(const QStringList& arguments) {
    // Options go before the command word; everything after it is the command's arguments.
    qsizetype i = 2;
    bool verbose = false;
    for (; i < arguments.size() && arguments[i].startsWith(QLatin1Char('-')); ++i) {
        if (arguments[i] == QLatin1String("--help") || arguments[i] == QLatin1String("-h")) {
            std::fputs(DpmHelpText().toLocal8Bit().constData(), stdout);
            return 0;
        }
        if (arguments[i] != QLatin1String("--verbose") && arguments[i] != QLatin1String("-v")) {
            Print(UsageLine(QStringLiteral("tarnel dpm"),
                            QStringLiteral("unknown option \"%1\"").arg(arguments[i]),
                            NearestWord(arguments[i],
                                        {QStringLiteral("--verbose"), QStringLiteral("--help")})));
            return kUsageExit;
        }
        verbose = true;
    }
    const QStringList args = arguments.mid(i);
    if (args.size() == 2 && args[0] == QLatin1String("import")) return Import(args[1], verbose);
    if (args.size() == 3 && args[0] == QLatin1String("export"))
        return Export(args[1], args[2], verbose);
    // The map views take options of their own after the command word.
    if (!args.isEmpty() && args[0] == QLatin1String("stats"))
        return RunDpmStats(args.mid(1), verbose);
    if (!args.isEmpty() && args[0] == QLatin1String("diff"))
        return RunDpmDiff(args.mid(1), verbose);
    if (!args.isEmpty() && args[0] == QLatin1String("render"))
        return RunDpmRender(args.mid(1), verbose);
    Print(DpmUsageLine(args));
    return kUsageExit;
}

}  // namespace tarnel
