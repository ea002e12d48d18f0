// `tarnel dpm`, run as a program in a scratch folder: exit status, files written, messages.
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <thread>

#include "defectmap/map_files.h"

using namespace tarnel::defectmap;

namespace {

const QByteArray kCaption = "(Horizental Pixel Number, Vertical Line Number)\n";

QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

}  // namespace

class TstDpmCommand : public QObject {
    Q_OBJECT

    struct Result {
        int status;
        QByteArray out, err;
    };
    Result Run(const QString& folder, const QStringList& args) {
        QProcess p;
        p.setWorkingDirectory(folder);
        p.start(QStringLiteral(TARNEL_BINARY), args);
        if (!p.waitForFinished(60000)) return {-1, {}, {}};
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2,
                p.readAllStandardOutput(), p.readAllStandardError()};
    }
    static void Write(const QString& path, const QByteArray& data) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(data);
    }

private slots:
    void import_data() {
        QTest::addColumn<QByteArray>("csv");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("stderrHolds");
        const QByteArray h1 = "VZ-700 CMOS Camera Defective Pixels 1\n" + kCaption;
        QTest::newRow("ok") << h1 + "1,2\n" << QStringList() << 0 << QByteArray("1 entries");
        // A refusal names the line at fault and the reason, with or without --verbose.
        QTest::newRow("out of range")
            << h1 + "5120,2\n"
            << QStringList() << 2
            << QByteArray(
                   "tarnel dpm: in.csv:3: \"5120,2\": a coordinate outside 0 ~ 5119\n"
                   "Load Failed\n");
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
        QTest::newRow("empty file")
            << QByteArray() << QStringList() << 6
            << QByteArray("tarnel dpm: in.csv:1: no header line; the first line must read");
        QTest::newRow("line too long")
            << h1 + QByteArray(1024, '1') + "\n"
            << QStringList() << 2
            << QByteArray("tarnel dpm: in.csv:3: a line holds at most 1023 characters\n");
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
        const Result r =
            Run(dir.path(), QStringList{"dpm"} + options + QStringList{"import", "in.csv"});
        QCOMPARE(r.status, status);
        QVERIFY2(r.err.contains(stderrHolds), r.err.constData());
        QVERIFY(r.out.isEmpty());
        QCOMPARE(ReadAll(dir.filePath(SRecordFile())),
                 status == 0
                     ? SRecordText(QByteArray::fromHex("02000100"), HeaderText(1).toLatin1())
                     : QByteArray("<missing>"));
        if (status == 0)
            QCOMPARE(ReadAll(dir.filePath(BinaryMapFile())), QByteArray::fromHex("02000100"));
    }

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
        for (int i = 0; i < 40; ++i)
            csv += QByteArray::number(i * 100) + "," + QByteArray::number(5119 - i) + "\n";
        Write(dir.filePath("in.csv"), csv);
        QCOMPARE(Run(dir.path(), {"dpm", "import", "in.csv"}).status, 0);
        const Result r = Run(dir.path(), {"dpm", "export", SRecordFile(), "out.csv"});
        QCOMPARE(r.status, 0);
        QCOMPARE(ReadAll(dir.filePath("out.csv")), csv);
        QVERIFY(r.err.contains("\nSave Done\nout.csv\n"));
    }

    // S-records that come through a pipe: nothing is there yet when the export starts reading.
    void exportReadsAPipe_data() {
        QTest::addColumn<bool>("fifo");
        QTest::newRow("standard input") << false;
        QTest::newRow("FIFO") << true;
    }
    void exportReadsAPipe() {
        QFETCH(bool, fifo);
        QTemporaryDir dir;
        const QByteArray csv = "VZ-700 CMOS Camera Defective Pixels 1\n" + kCaption + "1,2\n";
        const QByteArray srec =
            SRecordText(QByteArray::fromHex("02000100"), HeaderText(1).toLatin1());
        const QByteArray fifoPath = QFile::encodeName(dir.filePath("in.srec"));
        if (fifo) QVERIFY(::mkfifo(fifoPath.constData(), 0600) == 0);
        QProcess p;
        p.setWorkingDirectory(dir.path());
        p.start(QStringLiteral(TARNEL_BINARY),
                {"dpm", "export", fifo ? "in.srec" : "/dev/stdin", "out.csv"});
        QVERIFY(p.waitForStarted());
        if (fifo) {
            std::thread writer([&] {
                QFile f(QFile::decodeName(fifoPath));
                if (f.open(QIODevice::WriteOnly)) f.write(srec);
            });
            writer.join();
        } else {
            // Later than the program's first read.
            QTest::qWait(200);
            p.write(srec);
            p.closeWriteChannel();
        }
        QVERIFY(p.state() == QProcess::NotRunning || p.waitForFinished(60000));
        QCOMPARE(p.exitCode(), 0);
        QCOMPARE(ReadAll(dir.filePath("out.csv")), csv);
    }

    // An endless input is refused at its first line, which never ends.
    void endlessInputs() {
        QTemporaryDir dir;
        const Result import = Run(dir.path(), {"dpm", "import", "/dev/zero"});
        QCOMPARE(import.status, 2);
        QVERIFY2(import.err.contains("line too long : line 1"), import.err.constData());
        const Result exported = Run(dir.path(), {"dpm", "export", "/dev/zero", "out.csv"});
        QCOMPARE(exported.status, 4);
        QVERIFY(!QFile::exists(dir.filePath("out.csv")));
    }

    void exportFailures_data() {
        QTest::addColumn<QByteArray>("srec");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("stderrHolds");
        const QByteArray s0 = "S0050000414277\n";  // "AB": no count
        const QByteArray h = SRecordText(QByteArray::fromHex("02000100"), HeaderText(1).toLatin1());
        QTest::newRow("bad record")
            << QByteArray("S3FF00\n") << 4 << QByteArray("None srec format or error\n");
        QTest::newRow("count") << QByteArray(h).replace("S5030001FB", "S5030002FA") << 5
                               << QByteArray("record count error : 0x1, 0x2\n");
        QTest::newRow("no end") << QByteArray(h).replace("S70500000000FA\n", "") << 6
                                << QByteArray("No Response\n");
        // An empty line is silence on the line: the records after it are never read.
        QTest::newRow("empty line before the end")
            << QByteArray(h).replace("S70500000000FA\n", "\nS70500000000FA\n") << 6
            << QByteArray("No Response\n");
        QTest::newRow("CR LF empty line before the end")
            << QByteArray(h).replace("S70500000000FA\n", "\r\nS70500000000FA\n") << 6
            << QByteArray("No Response\n");
        QTest::newRow("header without count") << s0 + "S70500000000FA\n"
                                              << 7 << QByteArray("Incompatible file format\n");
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
        Write(dir.filePath("out.csv"), "old\n");
        const Result r = Run(dir.path(), {"dpm", "export", "in.srec", "out.csv"});
        QCOMPARE(r.status, status);
        QVERIFY2(r.err.contains(stderrHolds), r.err.constData());
        QCOMPARE(ReadAll(dir.filePath("out.csv")), QByteArray("old\n"));
    }

    void exportCannotWrite() {
        QTemporaryDir dir;
        Write(dir.filePath("in.srec"), SRecordText({}, HeaderText(0).toLatin1()));
        const Result r = Run(dir.path(), {"dpm", "export", "in.srec", "none/out.csv"});
        QCOMPARE(r.status, 9);
        QVERIFY(r.err.contains("\nFile open failed \"none/out.csv\"\nSave Canceled\n"));
        QCOMPARE(Run(dir.path(), {"dpm", "export", "missing.srec", "out.csv"}).status, 1);
    }

    void usage() {
        QTemporaryDir dir;
        const Result help = Run(dir.path(), {"dpm", "--help"});
        QCOMPARE(help.status, 0);
        QVERIFY(help.out.contains("tarnel dpm [--verbose] import FILE.csv"));
        // The CSV map's layout: header, caption, one "x,y" per defect with its range.
        QVERIFY(help.out.contains("  VZ-700 CMOS Camera Defective Pixels N "));
        QVERIFY(help.out.contains("  (Horizental Pixel Number, Vertical Line Number) "));
        QVERIFY(help.out.contains("  x,y "));
        QVERIFY(help.out.contains("each 0 ~ 5119; at most 50000 entries"));
        const Result wrong = Run(dir.path(), {"dpm", "import"});
        QCOMPARE(wrong.status, 64);
        QVERIFY(wrong.err.contains("Usage: tarnel dpm"));
        // The window's own options still parse as before.
        const Result main = Run(dir.path(), {"--help"});
        QCOMPARE(main.status, 0);
        QVERIFY(main.out.contains("--simulate"));
        QVERIFY(QDir(dir.path()).entryList(QDir::Files).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TstDpmCommand)
#include "tst_dpm_command.moc"
