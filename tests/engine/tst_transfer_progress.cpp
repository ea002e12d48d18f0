// Progress and cancel of the map transfers: the figures the download and the backup report while
// they run on the real serial port against the simulated camera, the pacing of those figures,
// and a backup cancelled between records.
#include <QtTest>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "defectmap/map_files.h"
#include "engine/transfer_meter.h"
#include "responder.h"
#include "rig.h"
#include "sim/camera_model.h"

using namespace tarnel;
namespace dm = tarnel::defectmap;

namespace {

using Figures = QVector<QPair<int, int>>;

QString Text(const Figures& figures) {
    QStringList out;
    for (const auto& [done, total] : figures) out << QStringLiteral("%1/%2").arg(done).arg(total);
    return out.join(' ');
}

// First figures 0 of the total, records done never going back, the total fixed once known.
QString Shape(const Figures& figures) {
    if (figures.isEmpty()) return QStringLiteral("no figures");
    if (figures.first().first != 0) return "starts at " + Text(figures);
    for (int i = 1; i < figures.size(); ++i) {
        if (figures[i].first < figures[i - 1].first) return "goes back: " + Text(figures);
        if (figures[i - 1].second != 0 && figures[i].second != figures[i - 1].second)
            return "total changes: " + Text(figures);
        if (figures[i] == figures[i - 1]) return "repeats: " + Text(figures);
    }
    return QString();
}

QString Dots(int n) {
    QString out;
    for (int i = 1; i <= n; ++i) {
        out += '.';
        if (i % 65 == 0) out += '\n';
    }
    return out;
}

QByteArray Binary(int entries) {
    QByteArray out;
    for (int i = 0; i < entries; ++i) {
        const std::uint32_t e = dm::Entry(i % 5000, i / 7);
        for (int b = 0; b < 4; ++b) out += static_cast<char>(e >> (8 * b));
    }
    return out;
}

QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool WriteAll(const QString& path, const QByteArray& data) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(data) == data.size();
}

// The camera's stored map: `entries` entries under `header`.
void StoreMap(test::Rig& rig, int entries, const QString& header) {
    rig.camera->WithModel([&](sim::CameraModel& m) {
        m.storedMap = sim::CameraModel::EncodeMap(sim::CameraModel::GenerateEntries(entries, 5),
                                                  header.toStdString());
    });
}

int IndexOf(const QStringList& calls, const QString& prefix, int from = 0) {
    for (int i = from; i < calls.size(); ++i)
        if (calls[i].startsWith(prefix)) return i;
    return -1;
}

}  // namespace

class TestTransferProgress : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void pacing_data();
    void pacing();
    void download_data();
    void download();
    void backup_data();
    void backup();
    void cancelledBackup_data();
    void cancelledBackup();

private:
    QTemporaryDir m_dir;
    QString m_oldDir;
};

void TestTransferProgress::initTestCase() {
    QVERIFY(m_dir.isValid());
    m_oldDir = QDir::currentPath();
    // The download reads its file from the current directory.
    QVERIFY(QDir::setCurrent(m_dir.path()));
}

void TestTransferProgress::cleanupTestCase() {
    QDir::setCurrent(m_oldDir);
}

// The meter on its own, with a clock the test moves: which figures reach the controls.
void TestTransferProgress::pacing_data() {
    QTest::addColumn<int>("total");
    QTest::addColumn<int>("records");
    QTest::addColumn<int>("msPerRecord");
    QTest::addColumn<QString>("reported");

    QStringList percent;
    for (int done = 0; done <= 1000; done += 10) percent << QStringLiteral("%1/1000").arg(done);
    QTest::newRow("fast line: every 1 %") << 1000 << 1000 << 1 << percent.join(' ');
    QStringList slow;
    for (int done = 0; done <= 20; done += 3) slow << QStringLiteral("%1/5000").arg(done);
    slow << "20/5000";
    QTest::newRow("slow line: every 100 ms, the last figures at the end")
        << 5000 << 20 << 41 << slow.join(' ');
    QTest::newRow("small map: every record") << 4 << 4 << 1 << "0/4 1/4 2/4 3/4 4/4";
    QTest::newRow("total unknown: by time only") << 0 << 10 << 30 << "0/0 4/0 8/0 10/0";
    QTest::newRow("total unknown: 100 ms exactly") << 0 << 6 << 50 << "0/0 2/0 4/0 6/0";
    QTest::newRow("more records than announced") << 2 << 4 << 1 << "0/2 1/2 2/2 3/3 4/4";
    QTest::newRow("nothing done") << 70 << 0 << 1 << "0/70";
}

void TestTransferProgress::pacing() {
    QFETCH(int, total);
    QFETCH(int, records);
    QFETCH(int, msPerRecord);
    QFETCH(QString, reported);

    test::Rig rig;
    // Starts just before the tick counter wraps: the intervals must survive it.
    std::uint32_t now = 0xFFFFFFFFu - 150;
    {
        TransferMeter meter(rig.ui, Transfer::Download, total, [&] { return now; });
        for (int done = 1; done <= records; ++done) {
            now += static_cast<std::uint32_t>(msPerRecord);
            meter.Advance(done);
        }
    }
    QCOMPARE(Text(rig.ui.TransferFigures()), reported);
    const QStringList calls = rig.ui.Calls();
    QCOMPARE(calls.first(), QString("TransferBegins Download"));
    QCOMPARE(calls.last(), QString("TransferEnds"));
}

void TestTransferProgress::download_data() {
    QTest::addColumn<int>("entries");   // in the S-record file; -1: no file
    QTest::addColumn<int>("answered");  // record lines the camera answers; -1 all
    QTest::addColumn<bool>("lastLineEnd");
    QTest::addColumn<QString>("last");  // the final figures

    QTest::newRow("536 entries, 70 lines") << 536 << -1 << true << "70/70";
    QTest::newRow("last line without its line end") << 536 << -1 << false << "70/70";
    QTest::newRow("empty map, 4 lines") << 0 << -1 << true << "4/4";
    QTest::newRow("silent after three records") << 536 << 3 << true << "3/70";
    QTest::newRow("no file") << -1 << -1 << true << "";
}

void TestTransferProgress::download() {
    QFETCH(int, entries);
    QFETCH(int, answered);
    QFETCH(bool, lastLineEnd);
    QFETCH(QString, last);

    QFile::remove(dm::SRecordFile());
    if (entries >= 0) {
        QByteArray text = dm::SRecordText(Binary(entries), dm::HeaderText(entries).toLatin1());
        if (!lastLineEnd) text.chop(1);
        QVERIFY(WriteAll(dm::SRecordFile(), text));
    }
    sim::Knobs silent;
    silent.silent = true;
    test::Rig rig(silent);
    test::Responder responder(*rig.camera, [&](std::size_t index, const std::string&) {
        using Reply = std::optional<std::vector<std::string>>;
        // "rdt" is line 0
        if (answered >= 0 && index > static_cast<std::size_t>(answered))
            return Reply(std::vector<std::string>{});
        return Reply();
    });
    // A download cannot be stopped halfway: an operator's cancel does not reach it.
    rig.ui.transferCancel = true;
    rig.session.Execute(Request::DownloadDefectMap);

    const Figures figures = rig.ui.TransferFigures();
    const QStringList calls = rig.ui.Calls();
    if (last.isEmpty()) {
        QVERIFY2(figures.isEmpty(), qPrintable(Text(figures)));
        QCOMPARE(IndexOf(calls, "TransferBegins"), -1);
        return;
    }
    QVERIFY2(Shape(figures).isEmpty(), qPrintable(Shape(figures)));
    const int total = QStringView(last).mid(last.indexOf('/') + 1).toInt();
    QCOMPARE(figures.first(), qMakePair(0, total));
    QCOMPARE(Text({figures.last()}), last);
    // The window is told before the first record goes out and after the camera applied the map.
    const int begins = IndexOf(calls, "TransferBegins Download");
    QVERIFY(begins >= 0);
    QVERIFY(begins < IndexOf(calls, "Log 0 ."));
    const int ends = IndexOf(calls, "TransferEnds");
    QVERIFY(ends > IndexOf(calls, "TransferProgress " + QString(last).replace('/', ' ')));
    QCOMPARE(IndexOf(calls, "Log", ends), -1);  // the last message too is logged before
    if (answered < 0) QVERIFY(rig.Received().contains("adt"));
}

void TestTransferProgress::backup_data() {
    QTest::addColumn<int>("entries");
    QTest::addColumn<QString>("header");
    QTest::addColumn<int>("total");  // the data records the header announces; 0: no count
    QTest::addColumn<int>("records");

    const auto header = [](int n) { return dm::HeaderText(n); };
    QTest::newRow("300 entries: 38 records") << 300 << header(300) << 38 << 38;
    QTest::newRow("16 entries: 2 full records") << 16 << header(16) << 2 << 2;
    QTest::newRow("17 entries: a short third record") << 17 << header(17) << 3 << 3;
    QTest::newRow("7 entries: one short record") << 7 << header(7) << 1 << 1;
    QTest::newRow("empty map: one empty record") << 0 << header(0) << 1 << 1;
    QTest::newRow("header without a count") << 16 << QString("Some other header") << 0 << 2;
}

void TestTransferProgress::backup() {
    QFETCH(int, entries);
    QFETCH(QString, header);
    QFETCH(int, total);
    QFETCH(int, records);

    test::Rig rig(sim::Knobs{});
    StoreMap(rig, entries, header);
    const QString saved = m_dir.filePath("backup.csv");
    rig.ui.onAskSaveFile = [&](const QString&) { return saved; };
    // A header without a count is no map to write.
    QCOMPARE(rig.session.ReceiveDefectMap().kind,
             total > 0 ? Outcome::Kind::Done : Outcome::Kind::Corrupted);

    const Figures figures = rig.ui.TransferFigures();
    QVERIFY2(Shape(figures).isEmpty(), qPrintable(Shape(figures)));
    // Until the header is in the total is not known.
    QCOMPARE(figures.first(), qMakePair(0, 0));
    if (total > 0) QCOMPARE(figures.at(1), qMakePair(0, total));
    QCOMPARE(figures.last(), qMakePair(records, total));
    // The progress is over before the save dialog opens.
    const QStringList calls = rig.ui.Calls();
    QCOMPARE(IndexOf(calls, "TransferBegins Backup"), IndexOf(calls, "Log 0 Receive") + 1);
    QVERIFY(IndexOf(calls, "TransferEnds") >= 0);
    if (total > 0) {
        QVERIFY(IndexOf(calls, "TransferEnds") < IndexOf(calls, "AskSaveFile"));
        QVERIFY(rig.ui.LogText().endsWith("\nSave Done\n" + saved + "\n"));
    }
}

// The operator cancels the backup: the camera gets no further "OK", is brought back to commands,
// no file is written, and the next backup runs normally.
void TestTransferProgress::cancelledBackup_data() {
    QTest::addColumn<bool>("factory");
    QTest::addColumn<int>("entries");
    QTest::addColumn<int>("cancelAt");  // records done when the operator cancels
    QTest::addColumn<QString>("log");   // in normal mode: the whole log; factory: the tool's

    const QString head = "Receive Defective Pixel Map Data from camera\n";
    QTest::newRow("after 5 records")
        << false << 300 << 5 << head + Dots(6) + "\nBackup cancelled\n";
    QTest::newRow("as soon as the header is in")
        << false << 300 << 0 << head + Dots(1) + "\nBackup cancelled\n";
    QTest::newRow("as a line of dots is full")
        << false << 536 << 64 << head + Dots(65) + "Backup cancelled\n";
    QTest::newRow("after the last data record")
        << false << 16 << 2 << head + Dots(3) + "\nBackup cancelled\n";
    QTest::newRow("factory mode") << true << 300 << 5 << head + "\nBackup cancelled\n";
}

void TestTransferProgress::cancelledBackup() {
    QFETCH(bool, factory);
    QFETCH(int, entries);
    QFETCH(int, cancelAt);
    QFETCH(QString, log);

    test::Rig rig(sim::Knobs{});
    StoreMap(rig, entries, dm::HeaderText(entries));
    rig.session.factoryMode = factory;
    const QString target = m_dir.filePath("kept.csv");
    const QByteArray before = "an earlier backup\n";
    QVERIFY(WriteAll(target, before));
    int asked = 0;
    rig.ui.onAskSaveFile = [&](const QString&) {
        ++asked;
        return target;
    };
    rig.ui.onTransferProgress = [&](int done, int total) {
        if (total > 0 && done >= cancelAt) rig.ui.transferCancel = true;
    };

    QCOMPARE(rig.session.ReceiveDefectMap().kind, Outcome::Kind::Cancelled);

    // "OK" for the header and each record before the cancel; then a command ends the camera's
    // side of the transfer.
    QCOMPARE(rig.sentLines, QStringList{"tdt"} + QStringList(cancelAt, "OK") + QStringList{"gct"});
    QCOMPARE(rig.Received(), rig.sentLines);
    QCOMPARE(rig.camera->WithModel([](sim::CameraModel& m) { return m.transferIndex; }), -1);
    if (factory) {
        QCOMPARE(rig.Logged(LogTool).join(""), log);
        QCOMPARE(rig.Logged(LogCommand).last(), QString("gct\n"));
    } else {
        QCOMPARE(rig.ui.LogText(), log);
    }
    QCOMPARE(asked, 0);
    QCOMPARE(ReadAll(target), before);
    QCOMPARE(rig.ui.TransferFigures().last(),
             qMakePair(cancelAt, rig.ui.TransferFigures()[1].second));
    const QStringList calls = rig.ui.Calls();
    QVERIFY(IndexOf(calls, "TransferEnds") >= 0);
    QVERIFY(IndexOf(calls, "TransferEnds") < IndexOf(calls, "Log 0 Backup cancelled"));

    // The next backup runs to its end on the same line.
    rig.ui.onTransferProgress = nullptr;
    rig.ui.transferCancel = false;
    rig.ui.ClearRecord();
    rig.sentLines.clear();
    QCOMPARE(rig.session.ReceiveDefectMap().kind, Outcome::Kind::Done);
    QCOMPARE(asked, 1);
    QVERIFY2(rig.ui.LogText().endsWith("\nSave Done\n" + target + "\n"),
             qPrintable(rig.ui.LogText()));
    QVERIFY(ReadAll(target).startsWith(dm::HeaderText(entries).toLatin1()));
    QCOMPARE(rig.sentLines.size(), 1 + (entries + 7) / 8 + 3);  // "tdt", OK for S0, S3s, S5, S7
}

QTEST_GUILESS_MAIN(TestTransferProgress)
#include "tst_transfer_progress.moc"
