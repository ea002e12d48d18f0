/*
 * Runs `tarnel dpm`: options before the command word are read by hand, the word is looked up in a
 * table, and the rest goes through ParseDpmArguments to the function the table names. That
 * function's result is the process's exit status. Import and export are done here, import by way
 * of a binary map file that the S-records are then made from, export by feeding lines to a
 * MapAssembly until a termination record completes it. Wrong usage anywhere ends with one line on
 * stderr and kUsageExit.
 */
#include "app/dpm_command.h"

#include <QByteArray>
#include <QFile>
#include <algorithm>
#include <cstdio>

#include "app/dpm_arguments.h"
#include "app/dpm_messages.h"
#include "app/dpm_views.h"
#include "app/usage_error.h"
#include "base/console_text.h"
#include "defectmap/map_assembly.h"

namespace tarnel {

namespace {

namespace dm = defectmap;

// Exit status of `dpm export` when the records do not make a complete map.
enum DpmExportStatus : int {
    // Export() also returns 7, 8 and 9 when writing the CSV fails, so a new value here must keep
    // clear of those.
    DpmCannotRead = 1,
    DpmFormatError = 4,
    DpmCountError = 5,
    DpmIncomplete = 6,
};

using dpm::Print;
using dpm::PrintRefusal;

// Words for a failed ExportSRecords. A result not named here is reported as a failure to write the
// S-record file, so a new failure of another kind needs its own case.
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

// Works in two steps that depend on each other: the CSV becomes the binary map, then the binary
// map becomes the S-record file. If the second step fails, the binary map from the first is
// already there.
int Import(const DpmArguments& a) {
    const QString& csvPath = a.files[0];
    const bool verbose = a.verbose;
    int entries = 0;
    dm::ImportRefusal refusal;
    dm::SkippedLines skipped;
    const int imported = dm::ImportCsvWithReason(csvPath, dm::BinaryMapFile(), entries, verbose,
                                                 &Print, refusal, &skipped);
    // Before the result is looked at, so that skipped lines are named for a refused file too; they
    // may well explain the refusal.
    dpm::PrintSkipped(csvPath, skipped);
    if (imported != dm::ImportOk) {
        // Why, and where, whatever the mode: the log's own messages say it only in part.
        PrintRefusal(csvPath, refusal);
        Print(QStringLiteral("Load Failed\n"));
        // The import results are negative and the exit status is their positive: -3 ends the
        // process with 3.
        return -imported;
    }
    // The entry count the import has just filled in goes into the header text, so this cannot move
    // above the import.
    const int exported = dm::ExportSRecords(dm::BinaryMapFile(), dm::SRecordFile(),
                                            dm::HeaderText(entries), verbose, &Print);
    if (exported != dm::ExportOk) {
        Print(QStringLiteral("tarnel dpm: %1\n").arg(SRecordFailure(exported)));
        Print(QStringLiteral("Load Failed\n"));
        // These statuses overlap those of a refused CSV, 1 to 3 in both; the message printed above
        // is what tells the two apart.
        return -exported;
    }
    Print(QStringLiteral("%1 entries: %2, %3\n")
              .arg(QString::number(entries), dm::BinaryMapFile(), dm::SRecordFile()));
    return 0;
}

// Decodes the records the way the map reception does: S0 and data records are accepted, S5
// must count the data records, a termination record completes the map.
int Export(const DpmArguments& a) {
    const QString& srecPath = a.files[0];
    const QString& csvPath = a.files[1];
    const bool verbose = a.verbose;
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
    // readLine() keeps one byte of the buffer for its closing zero, hence 257 for 256 bytes of
    // text. It gives 0 or less at the end of the input or on a read error, and both end the loop
    // with the map incomplete.
    qint64 n;
    while (!complete && (n = file.readLine(buffer, sizeof buffer)) > 0) {
        // Made with its length, so a zero byte inside a line reaches the assembly instead of
        // cutting the line short. The file is opened without text mode, so the CR of a CR LF end
        // is still there and has to be taken off as well.
        QByteArray line(buffer, n);
        while (line.endsWith('\n') || line.endsWith('\r')) line.chop(1);
        if (line.isEmpty()) break;  // the reception takes an empty line for silence
        // A break in here leaves only the switch. The loop goes on until `complete` is set, and
        // whatever follows the termination record is not read.
        switch (received.Add(line, &Print)) {
            case dm::MapAssembly::Step::FormatError:
                Print(QStringLiteral("None srec format or error\n"));
                return DpmFormatError;
            case dm::MapAssembly::Step::CountError:
                // Both in hexadecimal, first the records received, then the number the count
                // record gave: 16 received where 17 were announced prints 0x10, 0x11.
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
    // Reached when the input ended, failed or had an empty line before the termination record.
    // Nothing has been written to the CSV path by then.
    if (!complete) {
        Print(QStringLiteral("No Response\n"));
        return DpmIncomplete;
    }
    // A failure is negative and is moved past the statuses above: -1 gives 6 - (-1) = 7, and -3
    // gives 9.
    const int result =
        dm::ExportCsv(csvPath, received.Header(), received.Entries(), verbose, &Print);
    return result == dm::CsvExportOk ? 0 : 6 - result;  // 7, 8, 9
}

// A command word with what it takes and the function that carries it out. The function is called
// only with arguments that fit the form, so it may index `files` up to the form's count without a
// check.
struct DpmCommand {
    DpmCommandForm form;
    int (*run)(const DpmArguments&);
};

// In each form: the name, the number of files, whether it writes JSON, whether it makes a picture.
// A new row is found, parsed and suggested for a mistyped word without further code, but
// DpmHelpText() has to be extended by hand.
const DpmCommand kCommands[] = {
    {{"import", 1, false, false}, &Import},      {{"export", 2, false, false}, &Export},
    {{"stats", 1, true, false}, &RunDpmStats},   {{"diff", 2, true, false}, &RunDpmDiff},
    {{"render", 2, false, true}, &RunDpmRender},
};

bool IsHelp(const QString& argument) {
    return argument == QLatin1String("--help") || argument == QLatin1String("-h");
}

// What is wrong with the words after the options when no command takes them, in one line.
QString DpmUsageLine(const QStringList& args) {
    QStringList commands;
    for (const DpmCommand& command : kCommands) commands << QLatin1String(command.form.name);
    // No word at all is told apart from an unknown one, since there is then no args[0] to quote or
    // to find a near word for.
    if (args.isEmpty())
        return UsageLine(QStringLiteral("tarnel dpm"), QStringLiteral("no command given"));
    return UsageLine(QStringLiteral("tarnel dpm"),
                     QStringLiteral("unknown command \"%1\"").arg(args[0]),
                     NearestWord(args[0], commands));
}

}  // namespace

// Limits, defaults and exit statuses are plain text here, not built from the constants the code
// uses, so a change to one of those has to be repeated in this text.
QString DpmHelpText() {
    return QStringLiteral(
        "Usage: tarnel dpm [--verbose] import FILE.csv\n"
        "       tarnel dpm [--verbose] export FILE.srec OUT.csv\n"
        "       tarnel dpm [--verbose] stats FILE.csv [--json]\n"
        "       tarnel dpm [--verbose] diff OLD.csv NEW.csv [--json]\n"
        "       tarnel dpm [--verbose] render FILE.csv OUT.png [--size N] [--compare OLD.csv]\n"
        "Defect-map files without a window or a camera. --verbose and --json go before\n"
        "or after the command word, --size and --compare after it.\n"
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
        "                     sizes and boxes, line defects with where they start and their\n"
        "                     length, the largest cluster and the worst column\n"
        "  diff OLD.csv NEW.csv\n"
        "                     the defects added and removed, and how the statistics changed\n"
        "  render FILE.csv OUT.png\n"
        "                     the sensor as a picture: every defect marked however small the\n"
        "                     picture, clusters outlined, line defects marked at the edge, a\n"
        "                     legend below; written in the format OUT's suffix names (png,\n"
        "                     jpg, bmp, ...; PNG without a suffix)\n"
        "  --json             stats and diff as JSON on stdout\n"
        "  --size N           the sensor's side in the picture, 64 ~ 5120 pixels (1024)\n"
        "  --compare OLD.csv  colour the defects added since OLD.csv orange, those removed\n"
        "                     blue, the unchanged grey\n"
        "  --verbose          also print the messages of factory mode\n"
        "  --help             show this text\n"
        "\n"
        "A line defect is a run of 16 or more defects along one column or row, as a\n"
        "failing column or row line leaves it: one good pixel between two defects does\n"
        "not end a run, two do. Defects merely scattered along a line are no line defect.\n"
        "\n"
        "The CSV map (8-bit text, LF or CR LF line ends, lines of at most 1023 characters):\n"
        "  VZ-700 CMOS Camera Defective Pixels N            the header: N entries follow\n"
        "  (Horizental Pixel Number, Vertical Line Number)  the caption, as written\n"
        "  x,y                                              one line per defective pixel\n"
        "x is the column and y the line, decimal, each 0 ~ 5119; at most 50000 entries.\n"
        "Other lines (the caption, empty lines, lines not of the form x,y) are skipped;\n"
        "those not of the form x,y are counted on stderr, the first named with its line.\n"
        "\n"
        "Messages go to stderr, what stats and diff find to stdout. Exit status: 0 on\n"
        "success; import: 1 cannot open the CSV, 2 coordinate out of range or too many\n"
        "entries or a line too long, 3 entry count\n"
        "differs from the header, 4 cannot create the binary file, 6 not a map header, 7 no\n"
        "memory for the map, or after a good import 1 cannot open the binary file, 2 map too\n"
        "large, 3 cannot create the S-record file; export: 1 cannot read the S-records,\n"
        "4 invalid record, 5 record count error, 6 no termination record, 7 header without a\n"
        "count, 8 header counts more entries than received, 9 cannot write the CSV; 64 wrong\n"
        "usage (as for tarnel and tarnel camera; render also for a suffix that names no\n"
        "picture format). stats and render: as import for a map file refused, render 9\n"
        "cannot write the picture. diff: 0 the maps hold the same defects, 1 they differ,\n"
        "2 a map file refused.\n");
}

int RunDpmCommand(const QStringList& arguments) {
    // Options before the command word; --verbose and --json are taken after it too.
    qsizetype i = 2;
    DpmArguments before;
    // Stops at the first word without a dash, which is taken for the command. Words are handled
    // from left to right, so `--verbose --help` helps, while an unknown option before `--help` is
    // refused first.
    for (; i < arguments.size() && arguments[i].startsWith(QLatin1Char('-')); ++i) {
        const QString& option = arguments[i];
        if (IsHelp(option)) {
            WriteText(stdout, DpmHelpText());
            return 0;
        }
        if (option == QLatin1String("--verbose") || option == QLatin1String("-v")) {
            before.verbose = true;
        } else if (option == QLatin1String("--json")) {
            before.json = true;
        } else {
            // The options of a single command end up here as well: `tarnel dpm --size 512 render
            // ...` is refused, because --size is known only after the command word.
            Print(UsageLine(
                QStringLiteral("tarnel dpm"), QStringLiteral("unknown option \"%1\"").arg(option),
                NearestWord(option, {QStringLiteral("--verbose"), QStringLiteral("--json"),
                                     QStringLiteral("--help")})));
            return kUsageExit;
        }
    }
    // Empty when only options were given; the loop then passes over every command and the usage
    // line below says that none was given.
    const QStringList args = arguments.mid(i);
    for (const DpmCommand& command : kCommands) {
        if (args.isEmpty() || args[0] != QLatin1String(command.form.name)) continue;
        const QStringList rest = args.mid(1);
        // `tarnel dpm stats --help` helps too; after "--" it is a file's name.
        const qsizetype end = rest.indexOf(QStringLiteral("--"));
        // Looked for before parsing, because the parser is not told of a help option and would
        // refuse it. In `stats -- --help` the "--" is at 0, so nothing is searched and the parser
        // gets the word as a file.
        if (std::any_of(rest.begin(), end < 0 ? rest.end() : rest.begin() + end, IsHelp)) {
            WriteText(stdout, DpmHelpText());
            return 0;
        }
        const auto parsed = ParseDpmArguments(command.form, rest, before);
        // Without parsed arguments the reason is already on stderr, so only the status is left to
        // return.
        return parsed ? command.run(*parsed) : kUsageExit;
    }
    Print(DpmUsageLine(args));
    return kUsageExit;
}

}  // namespace tarnel
