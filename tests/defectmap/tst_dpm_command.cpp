// `tarnel dpm`, run as a program in a scratch folder: exit status, files written, messages.
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <thread>

#include "app/map_picture.h"
#include "defectmap/map_files.h"

using namespace tarnel::defectmap;

namespace {

const QByteArray kCaption = "(Horizental Pixel Number, Vertical Line Number)\n";
// Used both ways: a row whose expected text holds these words wants the message, and in import()
// and views() a row without them must not get it. A reworded message therefore has to be changed
// here too, or the second check passes for nothing.
const QByteArray kSkipped = " skipped, not of the form x,y";  // the word on lines skipped

// A file that cannot be opened gives "<missing>" and not an empty array, so a comparison can tell
// an absent file from an empty one. import() relies on this to show that a failed import left no
// S-records.
QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

}  // namespace

// Each test makes its own QTemporaryDir, writes the input files there, starts the real binary in
// it and judges exit status, both output streams and the files left behind. A slot whose name ends
// in _data fills a table; the slot of the same name without it runs once per row and fetches the
// values by column name. Values are streamed into a row in the order of the addColumn calls, and
// their types must match.
class TstDpmCommand : public QObject {
    Q_OBJECT

    struct Result {
        // The program's own exit code, or a negative value that no row expects: -1 when it did not
        // finish in time or did not start, -2 when it crashed.
        int status;
        QByteArray out, err;
    };
    // The one way the tests start the program, apart from exportReadsAPipe(), which has to feed it
    // while it runs. The default environment is read anew at each call; render() passes one of its
    // own.
    Result Run(const QString& folder, const QStringList& args,
               const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment()) {
        QProcess p;
        p.setProcessEnvironment(env);
        // File names in the arguments are relative, so they resolve inside the scratch folder and
        // appear in the messages without a path, as the expected texts need.
        p.setWorkingDirectory(folder);
        p.start(QStringLiteral(TARNEL_BINARY), args);
        // A program that hangs costs a minute and gives -1. The destructor of p then kills it, so
        // it does not outlive the test.
        if (!p.waitForFinished(60000)) return {-1, {}, {}};
        // exitCode() means something only after a normal exit, so a crash is kept apart and cannot
        // pass for one of the program's own statuses.
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2,
                p.readAllStandardOutput(), p.readAllStandardError()};
    }
    // Replaces a file that is already there. The data is flushed and the file closed when f goes
    // out of scope, so it is complete before the caller starts the program.
    static void Write(const QString& path, const QByteArray& data) {
        QFile f(path);
        // QVERIFY returns from the function it stands in, here this helper: the test is marked
        // failed, but the calling slot runs on. It also needs a function returning void, which is
        // why nothing is handed back.
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(data);
    }

private slots:
    void import_data() {
        QTest::addColumn<QByteArray>("csv");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<int>("status");
        // A part of the error output, not the whole: other lines may stand before and after it.
        // Where a row joins several lines in one text, their order and adjacency are tested as
        // well.
        QTest::addColumn<QByteArray>("stderrHolds");
        // The header promises one entry. Rows that add another number of valid lines reach the
        // count check, unless an earlier error stops the import.
        const QByteArray h1 = "VZ-700 CMOS Camera Defective Pixels 1\n" + kCaption;
        QTest::newRow("ok") << h1 + "1,2\n" << QStringList() << 0 << QByteArray("1 entries");
        // Lines not of the form x,y are told about, the first named; the import goes on.
        QTest::newRow("lines skipped")
            << h1 + "2;2\n\n1,2\n1 2\n"
            << QStringList() << 0
            << QByteArray(
                   "tarnel dpm: in.csv:3: 2 lines skipped, not of the form x,y; the first: "
                   "\"2;2\"\n1 entries");
        // The skipped line is not an entry, so the file holds 0 against the promised 1 and the
        // status is 3. The text also fixes the singular wording for one line and that the skip is
        // told before the count error.
        QTest::newRow("lines skipped, before the count's error")
            << h1 + "1;2\n"
            << QStringList() << 3
            << QByteArray(
                   "tarnel dpm: in.csv:3: a line skipped, not of the form x,y: \"1;2\"\n"
                   "tarnel dpm: in.csv:1: the header says 1, the file holds 0 entries\n");
        // A refusal names the line at fault and the reason, with or without --verbose.
        QTest::newRow("out of range")
            << h1 + "5120,2\n"
            << QStringList() << 2
            << QByteArray(
                   "tarnel dpm: in.csv:3: \"5120,2\": a coordinate outside 0 ~ 5119\n"
                   "Load Failed\n");
        // With --verbose two more lines come before the same refusal; the status stays 2.
        QTest::newRow("out of range, verbose")
            << h1 + "5120,2\n"
            << QStringList{"--verbose"} << 2
            << QByteArray(
                   "out of range : \"5120,2\"\nFailed to load *.csv\n"
                   "tarnel dpm: in.csv:3: \"5120,2\": a coordinate outside 0 ~ 5119\n"
                   "Load Failed\n");
        QTest::newRow("empty and skipped lines count")
            << h1 + "\nx\r\n0,5120\n"
            << QStringList() << 2
            << QByteArray("tarnel dpm: in.csv:5: \"0,5120\": a coordinate outside 0 ~ 5119\n");
        QTest::newRow("count")
            << h1 + "1,2\n3,4\n"
            << QStringList() << 3
            << QByteArray(
                   "Defective Pixel count error - 1, 2\n"
                   "tarnel dpm: in.csv:1: the header says 1, the file holds 2 entries\n");
        QTest::newRow("header")
            << QByteArray("VZ-700\n") << QStringList() << 6
            << QByteArray(
                   "Incompatible file format\ntarnel dpm: in.csv:1: not a map header; the "
                   "first line must read \"VZ-700 CMOS Camera Defective Pixels N\"\n");
        // A file of zero bytes has status 6 like a wrong header, but its own message, since there
        // is no line to quote.
        QTest::newRow("empty file")
            << QByteArray() << QStringList() << 6
            << QByteArray("tarnel dpm: in.csv:1: no header line; the first line must read");
        // 1024 characters without the line end, one more than allowed.
        QTest::newRow("line too long")
            << h1 + QByteArray(1024, '1') + "\n"
            << QStringList() << 2
            << QByteArray("tarnel dpm: in.csv:3: a line holds at most 1023 characters\n");
        // The header promises kMaxEntries + 1, so the count agrees with the file and only the
        // limit can be the reason for the refusal.
        QByteArray full = HeaderText(kMaxEntries + 1).toLatin1() + "\n" + kCaption;
        for (int i = 0; i <= kMaxEntries; ++i) full += "1,2\n";
        QTest::newRow("too many entries")
            << full << QStringList() << 2
            << QByteArray("tarnel dpm: in.csv:50003: more than 50000 entries\n");
    }
    void import() {
        QFETCH(QByteArray, csv);
        QFETCH(QStringList, options);
        QFETCH(int, status);
        QFETCH(QByteArray, stderrHolds);
        QTemporaryDir dir;
        Write(dir.filePath("in.csv"), csv);
        // The row's options go between "dpm" and "import"; importTakesOptionsAfterItsWord() covers
        // the other place.
        const Result r =
            Run(dir.path(), QStringList{"dpm"} + options + QStringList{"import", "in.csv"});
        QCOMPARE(r.status, status);
        QVERIFY2(r.err.contains(stderrHolds), r.err.constData());
        // The caption and empty lines are expected: no word of them.
        if (!stderrHolds.contains(kSkipped)) QVERIFY2(!r.err.contains(kSkipped), r.err.constData());
        // All messages go to standard error, those of a successful import too; standard output
        // stays empty.
        QVERIFY(r.out.isEmpty());
        // Checked for failures as well, where the file must not exist. The expected bytes are
        // those of the single entry 1,2: first y = 2, then x = 1, each in two bytes with the low
        // one first. A new row with status 0 must therefore hold just that entry, or this
        // expectation has to become a column.
        QCOMPARE(ReadAll(dir.filePath(SRecordFile())),
                 status == 0
                     ? SRecordText(QByteArray::fromHex("02000100"), HeaderText(1).toLatin1())
                     : QByteArray("<missing>"));
        if (status == 0)
            QCOMPARE(ReadAll(dir.filePath(BinaryMapFile())), QByteArray::fromHex("02000100"));
    }

    // --verbose after the command word as before it; --json is refused, writing nothing.
    void importTakesOptionsAfterItsWord() {
        QTemporaryDir dir;
        Write(dir.filePath("in.csv"),
              "VZ-700 CMOS Camera Defective Pixels 1\n" + kCaption + "5120,2\n");
        // The map is out of range on purpose: the two lines asked for here are printed only when
        // something is refused.
        const Result verbose = Run(dir.path(), {"dpm", "import", "in.csv", "--verbose"});
        QCOMPARE(verbose.status, 2);
        QVERIFY2(verbose.err.contains("out of range : \"5120,2\"\nFailed to load *.csv\n"),
                 verbose.err.constData());
        // The option is refused on either side of the command word, with the same message naming
        // "dpm import" and the usage status 64. The map's own error, status 2, does not get a
        // turn.
        for (const QStringList& args : {QStringList{"dpm", "import", "in.csv", "--json"},
                                        QStringList{"dpm", "--json", "import", "in.csv"}}) {
            const Result json = Run(dir.path(), args);
            QCOMPARE(json.status, 64);
            QCOMPARE(json.err, QByteArray("tarnel dpm import: --json: only stats and diff write "
                                          "JSON (see tarnel dpm --help)\n"));
        }
        // Looks at the folder after all three runs, so a file left by any of them shows here.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"in.csv"});
    }

    // Status 1 is an input that cannot be opened, apart from 2, 3 and 6 for a file that was read
    // and refused. Two messages are expected, one of them with the system's reason.
    void importMissingFile() {
        QTemporaryDir dir;
        const Result r = Run(dir.path(), {"dpm", "import", "none.csv"});
        QCOMPARE(r.status, 1);
        QVERIFY(r.err.contains("Open failed - \"none.csv("));
        QVERIFY2(r.err.contains("tarnel dpm: none.csv: No such file or directory\n"),
                 r.err.constData());
    }

    // import, then export of the S-records it wrote, gives the CSV back.
    void importThenExport() {
        QTemporaryDir dir;
        QByteArray csv = "VZ-700 CMOS Camera Defective Pixels 40\n" + kCaption;
        // x climbs from 0 to 3900 while y falls from 5119 to 5080, so all entries are distinct and
        // in range, and sorting them by y on the way would change the file.
        for (int i = 0; i < 40; ++i)
            csv += QByteArray::number(i * 100) + "," + QByteArray::number(5119 - i) + "\n";
        Write(dir.filePath("in.csv"), csv);
        QCOMPARE(Run(dir.path(), {"dpm", "import", "in.csv"}).status, 0);
        // Reads the file the import has just left in the same folder, so the two runs must stay in
        // this order.
        const Result r = Run(dir.path(), {"dpm", "export", SRecordFile(), "out.csv"});
        QCOMPARE(r.status, 0);
        // The whole file is compared, so header, caption, order of entries and line ends all have
        // to survive the round trip.
        QCOMPARE(ReadAll(dir.filePath("out.csv")), csv);
        QVERIFY(r.err.contains("\nSave Done\nout.csv\n"));
    }

    // S-records that come through a pipe: nothing is there yet when the export starts reading.
    void exportReadsAPipe_data() {
        QTest::addColumn<bool>("fifo");
        QTest::newRow("standard input") << false;
        QTest::newRow("FIFO") << true;
    }
    // Starts the program itself instead of calling Run(), because the data has to arrive after the
    // start. Both rows send the same one-entry S-records and expect the same CSV.
    void exportReadsAPipe() {
        QFETCH(bool, fifo);
        QTemporaryDir dir;
        const QByteArray csv = "VZ-700 CMOS Camera Defective Pixels 1\n" + kCaption + "1,2\n";
        const QByteArray srec =
            SRecordText(QByteArray::fromHex("02000100"), HeaderText(1).toLatin1());
        const QByteArray fifoPath = QFile::encodeName(dir.filePath("in.srec"));
        // The FIFO has to exist before the program starts, or the export would find no file to
        // open.
        if (fifo) QVERIFY(::mkfifo(fifoPath.constData(), 0600) == 0);
        QProcess p;
        p.setWorkingDirectory(dir.path());
        p.start(QStringLiteral(TARNEL_BINARY),
                {"dpm", "export", fifo ? "in.srec" : "/dev/stdin", "out.csv"});
        QVERIFY(p.waitForStarted());
        if (fifo) {
            // Opening a FIFO for writing blocks until a reader has it open, so the write cannot
            // come before the program's own open. When f closes at the end of the lambda, the
            // reader sees the end of the input.
            std::thread writer([&] {
                QFile f(QFile::decodeName(fifoPath));
                if (f.open(QIODevice::WriteOnly)) f.write(srec);
            });
            writer.join();
        } else {
            // Later than the program's first read.
            QTest::qWait(200);
            p.write(srec);
            // Closes the channel once the pending data is written. Without it the program would
            // never see the end of its standard input.
            p.closeWriteChannel();
        }
        // waitForFinished() returns false for a process already known to have ended, which can
        // happen during the wait above, so the state is asked first.
        QVERIFY(p.state() == QProcess::NotRunning || p.waitForFinished(60000));
        QCOMPARE(p.exitCode(), 0);
        QCOMPARE(ReadAll(dir.filePath("out.csv")), csv);
    }

    // An endless input is refused at its first line, which never ends.
    void endlessInputs() {
        // /dev/zero delivers zero bytes for ever and never a line end. A program that collected
        // the whole line first would run into the time limit of Run() and give -1 instead of the
        // statuses below.
        QTemporaryDir dir;
        const Result import = Run(dir.path(), {"dpm", "import", "/dev/zero"});
        QCOMPARE(import.status, 2);
        QVERIFY2(import.err.contains("line too long : line 1"), import.err.constData());
        const Result exported = Run(dir.path(), {"dpm", "export", "/dev/zero", "out.csv"});
        // The same status as the "bad record" row of exportFailures_data().
        QCOMPARE(exported.status, 4);
        QVERIFY(!QFile::exists(dir.filePath("out.csv")));
    }

    void exportFailures_data() {
        QTest::addColumn<QByteArray>("srec");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("stderrHolds");
        // A well-formed S0 record, so only its text is at fault. Its checksum is the complement of
        // the sum of the bytes before it: 05 + 00 + 00 + 41 + 42 = 88, which gives 77.
        const QByteArray s0 = "S0050000414277\n";  // "AB": no count
        // A complete, valid file with one entry. The rows below copy it and spoil one thing each,
        // so each failure has a single cause.
        const QByteArray h = SRecordText(QByteArray::fromHex("02000100"), HeaderText(1).toLatin1());
        // The record claims FF, 255 bytes, and holds one.
        QTest::newRow("bad record")
            << QByteArray("S3FF00\n") << 4 << QByteArray("None srec format or error\n");
        // The S5 record now claims two data records where one was sent. Its checksum is changed
        // along with it, 03 + 00 + 02 = 05 and so FA, or the record itself would be bad and the
        // status 4. The message gives the number received, then the number claimed.
        QTest::newRow("count") << QByteArray(h).replace("S5030001FB", "S5030002FA") << 5
                               << QByteArray("record count error : 0x1, 0x2\n");
        // Without the closing S7 record the input just stops, which is reported like a sender that
        // falls silent.
        QTest::newRow("no end") << QByteArray(h).replace("S70500000000FA\n", "") << 6
                                << QByteArray("No Response\n");
        // An empty line is silence on the line: the records after it are never read.
        QTest::newRow("empty line before the end")
            << QByteArray(h).replace("S70500000000FA\n", "\nS70500000000FA\n") << 6
            << QByteArray("No Response\n");
        // The same with CR LF: a line with nothing but a CR before its line end counts as empty
        // too.
        QTest::newRow("CR LF empty line before the end")
            << QByteArray(h).replace("S70500000000FA\n", "\r\nS70500000000FA\n") << 6
            << QByteArray("No Response\n");
        QTest::newRow("header without count") << s0 + "S70500000000FA\n"
                                              << 7 << QByteArray("Incompatible file format\n");
        // The records are all in order, but the header text says 2 and the data holds one entry of
        // four bytes. This is a different check, with a different status, from the S5 count above.
        QTest::newRow("header counts more")
            << SRecordText(QByteArray::fromHex("02000100"), HeaderText(2).toLatin1()) << 8
            << QByteArray("Defective Pixel count error - 2, 1\n");
    }
    void exportFailures() {
        QFETCH(QByteArray, srec);
        QFETCH(int, status);
        QFETCH(QByteArray, stderrHolds);
        QTemporaryDir dir;
        Write(dir.filePath("in.srec"), srec);
        // An older file under the output name has to come through each failure unchanged, so the
        // export may not open it for writing before the input has been accepted.
        Write(dir.filePath("out.csv"), "old\n");
        const Result r = Run(dir.path(), {"dpm", "export", "in.srec", "out.csv"});
        QCOMPARE(r.status, status);
        QVERIFY2(r.err.contains(stderrHolds), r.err.constData());
        QCOMPARE(ReadAll(dir.filePath("out.csv")), QByteArray("old\n"));
    }

    void exportCannotWrite() {
        QTemporaryDir dir;
        // A valid map with no entries. The input gives no reason to fail, so status 9 comes from
        // the output, whose folder "none" does not exist.
        Write(dir.filePath("in.srec"), SRecordText({}, HeaderText(0).toLatin1()));
        const Result r = Run(dir.path(), {"dpm", "export", "in.srec", "none/out.csv"});
        QCOMPARE(r.status, 9);
        QVERIFY(r.err.contains("\nFile open failed \"none/out.csv\"\nSave Canceled\n"));
        // A missing input has status 1, as for import.
        QCOMPARE(Run(dir.path(), {"dpm", "export", "missing.srec", "out.csv"}).status, 1);
    }

    // stats, diff and render read their maps as import does and say so the same way.
    void views_data() {
        // Written as a.csv, b.csv and so on by position; an empty list leaves the folder empty,
        // which the rows on missing files use.
        QTest::addColumn<QByteArrayList>("maps");  // a.csv, b.csv, ...
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("status");
        // Each text must occur somewhere in the output. An empty list is a check too: nothing at
        // all may be printed there.
        QTest::addColumn<QByteArrayList>("stdoutHolds");
        QTest::addColumn<QByteArray>("stderrHolds");
        // Three entries with one repeated give 2 distinct defects. (10,10) and (11,11) touch only
        // at a corner, which is enough for a cluster when all eight neighbours count.
        const QByteArray cluster =
            "VZ-700 CMOS Camera Defective Pixels 3\n" + kCaption + "10,10\n11,11\n10,10\n";
        // The two defects are two pixels apart in both directions, so they form no cluster and the
        // diff rows can start from none.
        const QByteArray two = "VZ-700 CMOS Camera Defective Pixels 2\n" + kCaption + "1,2\n3,4\n";
        const QByteArray bad = "VZ-700 CMOS Camera Defective Pixels 1\n" + kCaption + "5120,2\n";
        const QByteArray refused =
            "tarnel dpm: a.csv:3: \"5120,2\": a coordinate outside 0 ~ 5119\n";
        // The grid counts distinct defects, 2 and not 3, in squares of 512 pixels. Columns 10 and
        // 11 tie with one defect each; the lower x is the one named, and the repeated entry does
        // not add to it.
        QTest::newRow("stats")
            << QByteArrayList{cluster} << QStringList{"stats", "a.csv"} << 0
            << QByteArrayList{"a.csv: 3 entries, 1 duplicates, 2 distinct defects\n",
                              "   y \\ x      0    512   1024",
                              "\n       0      2      0      0",
                              "Clusters (8-connected, 2 or more defects): 1, holding 2 defects\n"
                              "      2 defects  (10,10)-(11,11)\n",
                              "Line defects (runs of 16 or more defects in a column or row, "
                              "1-pixel gaps bridged): 0 in columns, 0 in rows\n",
                              "Largest cluster: 2 defects, (10,10)-(11,11)\n"
                              "Worst column: x = 10, 1 defect\n"}
            << QByteArray();
        // A header alone is a valid map: the caption may be missing, and no entries means "none"
        // and status 0, not an error.
        QTest::newRow("stats of an empty map")
            << QByteArrayList{"VZ-700 CMOS Camera Defective Pixels 0\n"}
            << QStringList{"stats", "a.csv"} << 0
            << QByteArrayList{"Largest cluster: none\nWorst column: none\n"} << QByteArray();
        // Built by CsvText() instead of by hand. The two entries lie at opposite ends of the
        // range, so 5119 is shown to be accepted for x and for y.
        QTest::newRow("stats of a camera backup")
            << QByteArrayList{CsvText(HeaderText(2).toLatin1(), {Entry(5119, 0), Entry(0, 5119)},
                                      2)}
            << QStringList{"stats", "a.csv"} << 0
            << QByteArrayList{"a.csv: 2 entries, 0 duplicates, 2 distinct defects\n"}
            << QByteArray();
        // Twenty clusters are listed in full, of more the first twenty.
        const auto pairs = [](int n) {
            QByteArray map = HeaderText(2 * n).toLatin1() + "\n";
            // Each pair touches at a corner, (0,0) and (1,1), then (10,0) and (11,1). Nine columns
            // separate one pair from the next, so n pairs make exactly n clusters. The last of
            // twenty is (190,0)-(191,1).
            for (int i = 0; i < n; ++i)
                map +=
                    QByteArray::number(i * 10) + ",0\n" + QByteArray::number(i * 10 + 1) + ",1\n";
            return map;
        };
        // The next heading follows the twentieth cluster directly, which shows that no "more" line
        // is printed at the limit itself.
        QTest::newRow("stats, twenty clusters")
            << QByteArrayList{pairs(20)} << QStringList{"stats", "a.csv"} << 0
            << QByteArrayList{"      2 defects  (190,0)-(191,1)\nLine defects"} << QByteArray();
        // The cluster at (200,0) is the one left out. The text output counts it and points to
        // --json for the full list.
        QTest::newRow("stats, a long list cut short")
            << QByteArrayList{pairs(21)} << QStringList{"stats", "a.csv"} << 0
            << QByteArrayList{"      2 defects  (190,0)-(191,1)\n"
                              "  ... 1 more (--json lists them all)\nLine defects"}
            << QByteArray();
        // Line defects: runs along a column or row, with where they start and their length.
        const auto map = [](const std::vector<std::uint32_t>& e) {
            // The header's count is taken from the list, so these maps cannot fail the count
            // check.
            return CsvText(HeaderText(int(e.size())).toLatin1(), e, int(e.size()));
        };
        // n is where the run ends, not how many defects it has: with from = 1 and n = 16 the
        // entries are 1 to 15, fifteen of them. diff uses this to leave out the first pixel of a
        // run.
        const auto run = [](int x, int y, int n, bool column, int from = 0) {
            std::vector<std::uint32_t> e;
            for (int i = from; i < n; ++i) e.push_back(column ? Entry(x, y + i) : Entry(x + i, y));
            return e;
        };
        const auto joined = [](std::vector<std::uint32_t> a, const std::vector<std::uint32_t>& b) {
            a.insert(a.end(), b.begin(), b.end());
            return a;
        };
        // y from 1000 to 1015, just the minimum of 16. The next row, one defect shorter, has to
        // report none.
        QTest::newRow("stats, a column run of 16")
            << QByteArrayList{map(run(300, 1000, 16, true))} << QStringList{"stats", "a.csv"} << 0
            << QByteArrayList{"1-pixel gaps bridged): 1 in columns, 0 in rows\n"
                              "  column x =  300: from y = 1000, 16 pixels, 16 defects\n"
                              "Largest cluster"}
            << QByteArray();
        QTest::newRow("stats, a column run of 15")
            << QByteArrayList{map(run(300, 1000, 15, true))} << QStringList{"stats", "a.csv"} << 0
            << QByteArrayList{"1-pixel gaps bridged): 0 in columns, 0 in rows\nLargest cluster"}
            << QByteArray();
        // Defects at x = 0 to 7 and 9 to 16 with x = 8 good: the run spans 17 pixels but holds 16
        // defects, so length and count are reported separately.
        QTest::newRow("stats, a row run bridging a good pixel")
            << QByteArrayList{map(joined(run(0, 7, 8, false), run(9, 7, 8, false)))}
            << QStringList{"stats", "a.csv"} << 0
            << QByteArrayList{": 0 in columns, 1 in rows\n"
                              "  row y =    7: from x = 0, 17 pixels, 16 defects\n"}
            << QByteArray();
        // x = 8 and 9 are both good, one more than may be bridged. That leaves two runs of 8, each
        // below the minimum, though the row holds 16 defects as before.
        QTest::newRow("stats, a run split by two good pixels")
            << QByteArrayList{map(joined(run(0, 7, 8, false), run(10, 7, 8, false)))}
            << QStringList{"stats", "a.csv"} << 0 << QByteArrayList{": 0 in columns, 0 in rows\n"}
            << QByteArray();
        // The expected pieces include line breaks and indentation, so the layout of the JSON is
        // tested along with its values. An empty list still takes two lines.
        QTest::newRow("stats --json, a run")
            << QByteArrayList{map(run(300, 1000, 16, true))} << QStringList{"stats", "a.csv", "--json"}
            << 0
            << QByteArrayList{"\"columns\": [\n        {\n            \"column\": 300,\n"
                              "            \"count\": 16,\n            \"length\": 16,\n"
                              "            \"start\": 1000\n        }\n    ],",
                              "\"line_defect_gap\": 1,", "\"line_defect_minimum\": 16,",
                              "\"rows\": [\n    ],",
                              "\"worst_column\": {\n        \"column\": 300,\n        \"count\": 16\n"}
            << QByteArray();
        // The older map lacks only (300,1000), and with 15 defects it has no line defect; the one
        // added pixel brings the run to 16. Status 1 means that the maps differ.
        QTest::newRow("diff, a line defect comes")
            << QByteArrayList{map(run(300, 1000, 16, true, 1)), map(run(300, 1000, 16, true))}
            << QStringList{"diff", "a.csv", "b.csv"} << 1
            << QByteArrayList{"\nline defects in columns        0       1      +1\n"
                              "line defects in rows           0       0       0\n",
                              "\nLargest line defect: none -> column x = 300: from y = 1000, 16 "
                              "pixels, 16 defects\nWorst column: "}
            << QByteArray();
        // --verbose and --json before the command word or after it; --help after it too.
        QTest::newRow("--json before stats")
            << QByteArrayList{cluster} << QStringList{"--json", "stats", "a.csv"} << 0
            << QByteArrayList{"\"entries\": 3,"} << QByteArray();
        QTest::newRow("--json before diff")
            << QByteArrayList{two, two} << QStringList{"--json", "diff", "a.csv", "b.csv"} << 0
            << QByteArrayList{"\"equal\": true,"} << QByteArray();
        QTest::newRow("--verbose after stats")
            << QByteArrayList{bad} << QStringList{"stats", "a.csv", "-v"} << 2 << QByteArrayList{}
            << "out of range : \"5120,2\"\nFailed to load *.csv\n" + refused;
        // The map is valid and the output name is good, so the option alone causes the refusal.
        // views() also checks that no picture was written.
        QTest::newRow("--json before render")
            << QByteArrayList{two} << QStringList{"--json", "render", "a.csv", "out.png"} << 64
            << QByteArrayList{}
            << QByteArray(
                   "tarnel dpm render: --json: only stats and diff write JSON (see tarnel "
                   "dpm --help)\n");
        // Help needs no file: the same command without --help and without a file is a usage error,
        // status 64, further down.
        QTest::newRow("stats --help")
            << QByteArrayList{} << QStringList{"stats", "--help"} << 0
            << QByteArrayList{"Usage: tarnel dpm", "one good pixel between two defects does\n"}
            << QByteArray();
        // Lines not of the form x,y are told about, once for each map; the caption is not.
        QTest::newRow("stats, a line skipped")
            << QByteArrayList{two + "2;2\n"} << QStringList{"stats", "a.csv"} << 0
            << QByteArrayList{"a.csv: 2 entries"}
            << QByteArray("tarnel dpm: a.csv:5: a line skipped, not of the form x,y: \"2;2\"\n");
        QTest::newRow("diff, lines skipped in the newer")
            << QByteArrayList{two, two + "x\n\ny\n"} << QStringList{"diff", "a.csv", "b.csv"} << 0
            << QByteArrayList{"0 added"}
            << QByteArray(
                   "tarnel dpm: b.csv:5: 2 lines skipped, not of the form x,y; the first: \"x\"\n");
        QTest::newRow("render, a line skipped")
            << QByteArrayList{two + "2;2\n"} << QStringList{"render", "a.csv", "out.png"} << 0
            << QByteArrayList{}
            << QByteArray("tarnel dpm: a.csv:5: a line skipped, not of the form x,y: \"2;2\"\n");
        QTest::newRow("stats --json")
            << QByteArrayList{cluster} << QStringList{"stats", "a.csv", "--json"} << 0
            << QByteArrayList{"\"entries\": 3,", "\"duplicates\": 1,", "\"file\": \"a.csv\"",
                              "\"largest_cluster\": {\n        \"bottom\": 11,"}
            << QByteArray();
        QTest::newRow("stats, a coordinate out of range")
            << QByteArrayList{bad} << QStringList{"stats", "a.csv"} << 2 << QByteArrayList{}
            << refused;
        QTest::newRow("stats, count differs")
            << QByteArrayList{"VZ-700 CMOS Camera Defective Pixels 2\n1,1\n"}
            << QStringList{"stats", "a.csv"} << 3 << QByteArrayList{}
            << QByteArray("tarnel dpm: a.csv:1: the header says 2, the file holds 1 entries\n");
        QTest::newRow("stats, verbose")
            << QByteArrayList{bad} << QStringList{"--verbose", "stats", "a.csv"} << 2
            << QByteArrayList{} << "out of range : \"5120,2\"\nFailed to load *.csv\n" + refused;
        QTest::newRow("stats, missing file")
            << QByteArrayList{} << QStringList{"stats", "a.csv"} << 1 << QByteArrayList{}
            << QByteArray("tarnel dpm: a.csv: No such file or directory\n");
        QTest::newRow("stats, no file")
            << QByteArrayList{} << QStringList{"stats"} << 64 << QByteArrayList{}
            << QByteArray(
                   "tarnel dpm stats: wrong number of files (1 wanted) (see tarnel dpm --help)\n");
        // The newer map has the same defects in another order and one of them twice. Maps are
        // compared as sets of defects, so this is equal, status 0.
        QTest::newRow("diff equal")
            << QByteArrayList{two, "VZ-700 CMOS Camera Defective Pixels 3\n3,4\n1,2\n3,4\n"}
            << QStringList{"diff", "a.csv", "b.csv"} << 0
            << QByteArrayList{"a.csv -> b.csv: 0 added, 0 removed, 2 unchanged\n"} << QByteArray();
        // (4,5) touches (3,4) at a corner, so one added defect also makes the first cluster, and
        // the summary goes from 0 to 1.
        QTest::newRow("diff added")
            << QByteArrayList{two, "VZ-700 CMOS Camera Defective Pixels 3\n1,2\n3,4\n4,5\n"}
            << QStringList{"diff", "a.csv", "b.csv"} << 1
            << QByteArrayList{"1 added, 0 removed, 2 unchanged\nAdded (x,y):\n  4,5\n ",
                              "\nclusters                       0       1      +1\n",
                              "Largest cluster: none -> 2 defects, (3,4)-(4,5)\n"}
            << QByteArray();
        QTest::newRow("diff removed")
            << QByteArrayList{two, "VZ-700 CMOS Camera Defective Pixels 1\n3,4\n"}
            << QStringList{"diff", "a.csv", "b.csv"} << 1
            << QByteArrayList{"0 added, 1 removed, 1 unchanged\nRemoved (x,y):\n  1,2\n ",
                              "\nentries                        2       1      -1\n"}
            << QByteArray();
        // One defect comes and another goes, so the number of entries stays 2 and only the
        // comparison of the defects shows the change.
        QTest::newRow("diff both")
            << QByteArrayList{two, "VZ-700 CMOS Camera Defective Pixels 2\n3,4\n9,9\n"}
            << QStringList{"diff", "a.csv", "b.csv"} << 1
            << QByteArrayList{"\nAdded (x,y):\n  9,9\nRemoved (x,y):\n  1,2\n"} << QByteArray();
        QTest::newRow("diff --json")
            << QByteArrayList{two, "VZ-700 CMOS Camera Defective Pixels 1\n3,4\n"}
            << QStringList{"diff", "--json", "a.csv", "b.csv"} << 1
            << QByteArrayList{"\"equal\": false,", "\"unchanged\": 1", "\"old\": \"a.csv\"",
                              "\"removed\": [\n        [\n            1,\n            2\n"}
            << QByteArray();
        QTest::newRow("diff, the newer refused")
            << QByteArrayList{two, bad} << QStringList{"diff", "a.csv", "b.csv"} << 2
            << QByteArrayList{}
            << QByteArray("tarnel dpm: b.csv:3: \"5120,2\": a coordinate outside 0 ~ 5119\n");
        // Status 2 here, where stats gives 1 for the same missing file: for diff, 1 already says
        // that the maps differ, and a script must be able to tell the two apart.
        QTest::newRow("diff, the older missing")
            << QByteArrayList{} << QStringList{"diff", "a.csv", "b.csv"} << 2 << QByteArrayList{}
            << QByteArray("tarnel dpm: a.csv: No such file or directory\n");
        QTest::newRow("diff, one file")
            << QByteArrayList{two} << QStringList{"diff", "a.csv"} << 64 << QByteArrayList{}
            << QByteArray(
                   "tarnel dpm diff: wrong number of files (2 wanted) (see tarnel dpm --help)\n");
        QTest::newRow("render, a coordinate out of range")
            << QByteArrayList{bad} << QStringList{"render", "a.csv", "out.png"} << 2
            << QByteArrayList{} << refused;
        // The map to draw is good; the one compared with it fails at its header, and the status
        // and message are those of that second file.
        QTest::newRow("render, the compared map refused")
            << QByteArrayList{two, "x\n"}
            << QStringList{"render", "a.csv", "out.png", "--compare", "b.csv"} << 6
            << QByteArrayList{} << QByteArray("tarnel dpm: b.csv:1: not a map header");
        QTest::newRow("render --json")
            << QByteArrayList{two} << QStringList{"render", "a.csv", "out.png", "--json"} << 64
            << QByteArrayList{}
            << QByteArray(
                   "tarnel dpm render: --json: only stats and diff write JSON (see tarnel dpm "
                   "--help)\n");
        // The match ends before the list of formats, so the row does not depend on which ones the
        // program can write.
        QTest::newRow("render, a suffix naming no format")
            << QByteArrayList{two} << QStringList{"render", "a.csv", "out.xyz"} << 64
            << QByteArrayList{}
            << QByteArray(
                   "tarnel dpm render: \"out.xyz\": no picture format for the suffix \".xyz\"; "
                   "one of ");
        // 63 and 5121 in the next row lie one step outside the two limits.
        QTest::newRow("render --size too small")
            << QByteArrayList{two} << QStringList{"render", "a.csv", "out.png", "--size", "63"}
            << 64 << QByteArrayList{}
            << QByteArray(
                   "tarnel dpm render: --size \"63\": a number of pixels from 64 to 5120 (see "
                   "tarnel dpm --help)\n");
        QTest::newRow("render --size too large")
            << QByteArrayList{two} << QStringList{"render", "a.csv", "out.png", "--size", "5121"}
            << 64 << QByteArrayList{} << QByteArray("--size \"5121\": a number of pixels");
        // Also covers the form with an equals sign. "5x" is refused as a whole; its leading digit
        // is not taken as a size.
        QTest::newRow("render --size not a number")
            << QByteArrayList{two} << QStringList{"render", "a.csv", "out.png", "--size=5x"} << 64
            << QByteArrayList{} << QByteArray("--size \"5x\": a number of pixels");
    }
    void views() {
        QFETCH(QByteArrayList, maps);
        QFETCH(QStringList, args);
        QFETCH(int, status);
        QFETCH(QByteArrayList, stdoutHolds);
        QFETCH(QByteArray, stderrHolds);
        QTemporaryDir dir;
        // Position 0 becomes a.csv, 1 b.csv. The cast is needed because adding i turns the
        // character into a wider integer.
        for (qsizetype i = 0; i < maps.size(); ++i)
            Write(dir.filePath(QStringLiteral("%1.csv").arg(QChar(char16_t(u'a' + i)))), maps[i]);
        const Result r = Run(dir.path(), QStringList{"dpm"} + args);
        QCOMPARE(r.status, status);
        for (const QByteArray& text : stdoutHolds)
            QVERIFY2(r.out.contains(text), r.out.constData());
        // For the rows that expect no output, so a refused map cannot leave half a report on
        // standard output.
        if (stdoutHolds.isEmpty()) QVERIFY2(r.out.isEmpty(), r.out.constData());
        QVERIFY2(r.err.contains(stderrHolds), r.err.constData());
        if (!stderrHolds.contains(kSkipped)) QVERIFY2(!r.err.contains(kSkipped), r.err.constData());
        // Nothing written beside the maps (no binary map, no picture of a refused map).
        const bool rendered = args.first() == "render" && status == 0;
        // Counts the files: the maps, and one picture after a successful render. It looks for
        // "render" as the first argument, so a row that puts an option before the word and
        // succeeds would be counted wrongly.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), maps.size() + (rendered ? 1 : 0));
    }

    // The picture, made where there is no display: a defect in each corner at the smallest
    // scale, and the colours of a comparison.
    void render_data() {
        QTest::addColumn<QByteArray>("map");
        QTest::addColumn<QByteArray>("older");  // compared with, when given
        // A position in the picture, not on the sensor. At size 256 one picture pixel stands for
        // 5120 / 256 = 20 sensor pixels, so 5119 falls on 255 and 2000 on 100; at size 64 it
        // stands for 80, and 5119 falls on 63.
        QTest::addColumn<QPoint>("defect");
        QTest::addColumn<QRgb>("colour");
        QTest::addColumn<int>("size");
        using namespace tarnel;
        // Only the two extreme corners, so a scale that is off by one would lose a defect at the
        // edge or leave it beside the pixel looked at.
        const QByteArray corners = "VZ-700 CMOS Camera Defective Pixels 2\n0,0\n5119,5119\n";
        QTest::newRow("(0,0)") << corners << QByteArray() << QPoint(0, 0) << map_colours::kDefect
                               << 256;
        QTest::newRow("(5119,5119)")
            << corners << QByteArray() << QPoint(255, 255) << map_colours::kDefect << 256;
        // Pixel 140 covers sensor pixels 2800 to 2819, far from both defects, and has to show the
        // plain sensor colour.
        QTest::newRow("between") << corners << QByteArray() << QPoint(140, 140)
                                 << map_colours::kSensor << 256;
        QTest::newRow("(5119,5119), the smallest size")
            << corners << QByteArray() << QPoint(63, 63) << map_colours::kDefect << 64;
        // Shares (0,0) with the map drawn, lacks (5119,5119) and has (2000,2000) besides, so one
        // pair of maps gives all three colours of a comparison.
        const QByteArray older = "VZ-700 CMOS Camera Defective Pixels 2\n0,0\n2000,2000\n";
        QTest::newRow("unchanged")
            << corners << older << QPoint(0, 0) << map_colours::kUnchanged << 256;
        QTest::newRow("added") << corners << older << QPoint(255, 255) << map_colours::kAdded
                               << 256;
        QTest::newRow("removed") << corners << older << QPoint(100, 100) << map_colours::kRemoved
                                 << 256;
    }
    void render() {
        QFETCH(QByteArray, map);
        QFETCH(QByteArray, older);
        QFETCH(QPoint, defect);
        QFETCH(QRgb, colour);
        QFETCH(int, size);
        QTemporaryDir dir;
        Write(dir.filePath("map.csv"), map);
        Write(dir.filePath("older.csv"), older);
        // Something is already there under the output name, so the picture has to replace it: if
        // "old" stayed, loading the file as PNG below would fail.
        Write(dir.filePath("out.png"), "old");
        QStringList args{"dpm", "render", "map.csv", "out.png", "--size", QString::number(size)};
        // older.csv is written for each row but passed on only when it has content; an empty one
        // would be refused for its missing header.
        if (!older.isEmpty())
            args << "--compare"
                 << "older.csv";
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // With neither a display nor a chosen Qt platform plugin in the environment, the program
        // has to manage by itself, even when the test is run from a desktop session.
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(name);
        const Result r = Run(dir.path(), args, env);
        QCOMPARE(r.status, 0);
        QVERIFY2(
            r.err.contains(
                QStringLiteral("out.png: the sensor at %1 x %1 pixels\n").arg(size).toLatin1()),
            r.err.constData());
        const QImage image(dir.filePath("out.png"), "PNG");
        // The picture is wider than the sensor by a strip whose width LineMarkStrip() gives. The
        // strip lies to the right, since sensor pixel (0,0) is looked up at picture pixel (0,0).
        // An image that failed to load has width 0 and stops here, before pixel() is called.
        QVERIFY(image.width() == size + tarnel::LineMarkStrip(size));
        // Compared as names such as #rrggbb, which leaves alpha out and makes a failure readable.
        QCOMPARE(QColor(image.pixel(defect)).name(), QColor(colour).name());
    }

    // The picture in the format its name's suffix asks for; without one, PNG.
    void renderFormats_data() {
        QTest::addColumn<QString>("out");
        // The first bytes of the file, which tell the format whatever the name says.
        QTest::addColumn<QByteArray>("magic");
        QTest::newRow("jpg") << "out.jpg" << QByteArray("\xFF\xD8");
        // Capitals in the suffix and the longer spelling lead to the same format as "jpg".
        QTest::newRow("JPEG") << "out.JPEG" << QByteArray("\xFF\xD8");
        QTest::newRow("bmp") << "out.bmp" << QByteArray("BM");
        QTest::newRow("png") << "out.png" << QByteArray("\x89PNG");
        QTest::newRow("no suffix") << "out" << QByteArray("\x89PNG");
    }
    void renderFormats() {
        QFETCH(QString, out);
        QFETCH(QByteArray, magic);
        QTemporaryDir dir;
        Write(dir.filePath("map.csv"), "VZ-700 CMOS Camera Defective Pixels 1\n7,7\n");
        const Result r = Run(dir.path(), {"dpm", "render", "map.csv", out, "--size", "64"});
        QCOMPARE(r.status, 0);
        // A picture that was not written reads as "<missing>", which matches none of the
        // signatures.
        QVERIFY2(ReadAll(dir.filePath(out)).startsWith(magic), r.err.constData());
    }

    void renderCannotWrite() {
        QTemporaryDir dir;
        Write(dir.filePath("map.csv"), "VZ-700 CMOS Camera Defective Pixels 0\n");
        // A folder under the output name cannot be opened as a file by any user, so this fails
        // even for root, where taking away permissions would not.
        QVERIFY(QDir(dir.path()).mkdir("out.png"));
        const Result r = Run(dir.path(), {"dpm", "render", "map.csv", "out.png"});
        // The same status as an export that cannot write its CSV.
        QCOMPARE(r.status, 9);
        QVERIFY2(r.err.contains("tarnel dpm: cannot write \"out.png\": Is a directory\n"),
                 r.err.constData());
    }

    void usage() {
        QTemporaryDir dir;
        // Help that was asked for goes to standard output with status 0; the usage error below
        // goes to standard error with 64.
        const Result help = Run(dir.path(), {"dpm", "--help"});
        QCOMPARE(help.status, 0);
        QVERIFY(help.out.contains("tarnel dpm [--verbose] import FILE.csv"));
        QVERIFY(help.out.contains("tarnel dpm [--verbose] stats FILE.csv [--json]\n"));
        QVERIFY(help.out.contains("tarnel dpm [--verbose] diff OLD.csv NEW.csv [--json]\n"));
        QVERIFY(help.out.contains(
            "tarnel dpm [--verbose] render FILE.csv OUT.png [--size N] [--compare OLD.csv]\n"));
        // The CSV map's layout: header, caption, one "x,y" per defect with its range.
        QVERIFY(help.out.contains("  VZ-700 CMOS Camera Defective Pixels N "));
        // The same spelling as in kCaption, so the help shows the line as it stands in the files.
        QVERIFY(help.out.contains("  (Horizental Pixel Number, Vertical Line Number) "));
        QVERIFY(help.out.contains("  x,y "));
        QVERIFY(help.out.contains("each 0 ~ 5119; at most 50000 entries"));
        const Result wrong = Run(dir.path(), {"dpm", "import"});
        QCOMPARE(wrong.status, 64);
        // One line, not the whole help.
        QCOMPARE(wrong.err, QByteArray("tarnel dpm import: wrong number of files (1 wanted) (see "
                                       "tarnel dpm --help)\n"));
        // The window's own options still parse as before.
        const Result main = Run(dir.path(), {"--help"});
        QCOMPARE(main.status, 0);
        // Without "dpm" the program answers with the help of its main window, here known by an
        // option that belongs to it.
        QVERIFY(main.out.contains("--simulate"));
        QVERIFY(QDir(dir.path()).entryList(QDir::Files).isEmpty());
    }
};

// Makes a main() with a QCoreApplication, so the test itself needs no display either; QImage and
// QColor work without a GUI application. The .moc file is included below because the class with
// Q_OBJECT is defined in this .cpp and not in a header.
QTEST_GUILESS_MAIN(TstDpmCommand)
#include "tst_dpm_command.moc"
