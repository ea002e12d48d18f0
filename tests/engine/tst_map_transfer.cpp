// The defect-map transfers end to end: the real serial port on a pty against the simulated
// camera, asserting the lines on the wire with their time-outs and the exact log.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QtTest>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "clsim.h"
#include "defectmap/map_files.h"
#include "responder.h"
#include "rig.h"
#include "sim/camera_model.h"
#include "sim/pty_camera.h"

using namespace tarnel;
namespace dm = tarnel::defectmap;

// A full-size map is tens of thousands of exchanges: seconds in the optimised build, which runs
// it, and half an hour under a sanitizer, which finds nothing there that the small transfers
// do not already take it through.
#ifdef TARNEL_SANITIZED
#define SKIP_FULL_SIZE_UNDER_A_SANITIZER() QSKIP("full-size map: the optimised build runs it")
#else
#define SKIP_FULL_SIZE_UNDER_A_SANITIZER()
#endif

namespace {

// Answers the i-th line the camera receives with scripted[i] when a script is given, otherwise
// as the camera model does, as long as `answers` allows it.
using Answers = std::function<bool(std::size_t index, const std::string& line)>;
test::Responder::Script Scripted(Answers answers, std::vector<std::vector<std::string>> scripted) {
    return
        [answers = std::move(answers), scripted = std::move(scripted)](
            std::size_t index, const std::string& line) -> std::optional<std::vector<std::string>> {
            if (answers && !answers(index, line)) return std::vector<std::string>{};
            if (scripted.empty()) return std::nullopt;
            return index < scripted.size() ? scripted[index] : std::vector<std::string>{};
        };
}

sim::Knobs Silent() {
    sim::Knobs k;
    k.silent = true;  // the Responder speaks for it
    return k;
}

struct Rig : test::Rig {
    std::unique_ptr<test::Responder> responder;  // ends before the camera it answers for
    Rig() : test::Rig(sim::Knobs{}) {}
    Rig(Answers answers, std::vector<std::vector<std::string>> scripted = {})
        : test::Rig(Silent()),
          responder(std::make_unique<test::Responder>(
              *camera, Scripted(std::move(answers), std::move(scripted)))) {}
};

QString Dots(int n) {
    QString out;
    for (int i = 1; i <= n; ++i) {
        out += '.';
        if (i % 65 == 0) out += '\n';
    }
    return out;
}

QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList Lines(const QByteArray& text) {
    QStringList out = QString::fromLatin1(text).split('\n');
    if (!out.isEmpty() && out.last().isEmpty()) out.removeLast();
    return out;
}

// An S5 record counting `n` data records.
std::string CountRecord(int n) {
    const unsigned sum = 3 + ((n >> 8) & 0xFF) + (n & 0xFF);
    char text[16];
    std::snprintf(text, sizeof text, "S503%04X%02X", n, ~sum & 0xFFu);
    return text;
}

constexpr int kEntries = 536;  // 67 data records of 32 bytes: 70 lines with S0, S5 and S7

}  // namespace

using Replies = QList<QStringList>;
Q_DECLARE_METATYPE(Replies)
using Kind = Outcome::Kind;

class TestMapTransfer : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void downloadThenReceiveGivesBackTheSameEntries();
    void download_data();
    void download();
    void reception_data();
    void reception();
    void receptionEndsPastAFullMap();
    void receptionOfAMapInSmallRecords();
    void receptionStopsAtACorruptedRecord();
    void downloadStopsBetweenRecords();
    void downloadRefusesAPlantedFile_data();
    void downloadRefusesAPlantedFile();
    void fullMapOverClSerial();

private:
    QTemporaryDir m_dir;
    QString m_oldDir;
    QStringList m_records;  // the S-record file's lines
};

void TestMapTransfer::initTestCase() {
    QVERIFY(m_dir.isValid());
    m_oldDir = QDir::currentPath();
    // The download reads its file from the current directory.
    QVERIFY(QDir::setCurrent(m_dir.path()));
    QByteArray csv = dm::HeaderText(kEntries).toLatin1() + "\n(x, y)\n";
    for (int i = 0; i < kEntries; ++i)
        csv += QByteArray::number(i % 5000) + "," + QByteArray::number(i / 7) + "\n";
    QFile f("map.csv");
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(csv);
    f.close();
    const dm::Log quiet = [](const QString&) {};
    int entries = 0;
    QCOMPARE(dm::ImportCsv("map.csv", dm::BinaryMapFile(), entries, false, quiet), 0);
    QCOMPARE(entries, kEntries);
    QCOMPARE(dm::ExportSRecords(dm::BinaryMapFile(), dm::SRecordFile(), dm::HeaderText(kEntries),
                                false, quiet),
             0);
    m_records = Lines(ReadAll(dm::SRecordFile()));
    QCOMPARE(m_records.size(), 70);
}

void TestMapTransfer::cleanupTestCase() {
    QDir::setCurrent(m_oldDir);
}

void TestMapTransfer::downloadThenReceiveGivesBackTheSameEntries() {
    Rig rig;
    QCOMPARE(rig.session.DownloadDefectMap(), Outcome::Of(Kind::Done));
    QCOMPARE(rig.Received(), QStringList{"rdt"} + m_records + QStringList{"adt"});
    QCOMPARE(rig.sentTimeouts, QList<int>(m_records.size() + 1, 500) + QList<int>{2000});
    QCOMPARE(rig.ui.LogText(), "Download Defective Pixel Map to Camera\n" + Dots(m_records.size()) +
                                   "\nDownload Done\n");
    QCOMPARE(rig.ui.Calls().filter(QRegularExpression("^Enable 102 1008 ")).size(), 2);

    rig.sentLines.clear();
    rig.sentTimeouts.clear();
    rig.ui.ClearRecord();
    rig.session.params.SetDeviceSerialNo("SN42");
    rig.session.configSet = 2;
    QString proposed;
    const QString saved = m_dir.filePath("back.csv");
    rig.ui.onAskSaveFile = [&](const QString& name) {
        proposed = name;
        return saved;
    };
    QCOMPARE(rig.session.ReceiveDefectMap(), Outcome::Of(Kind::Done));
    QCOMPARE(rig.sentLines, QStringList{"tdt"} + QStringList(m_records.size(), "OK"));
    QCOMPARE(rig.sentTimeouts, QList<int>(m_records.size() + 1, 1000));
    QCOMPARE(proposed, QString("DPM_SN42_User2.csv"));
    QCOMPARE(rig.ui.LogText(), "Receive Defective Pixel Map Data from camera\n" +
                                   Dots(m_records.size()) + "\nSave Done\n" + saved + "\n");

    // The CSV file written back imports into the very binary map that was downloaded.
    int entries = 0;
    QCOMPARE(dm::ImportCsv(saved, "back.bin", entries, false, [](const QString&) {}), 0);
    QCOMPARE(entries, kEntries);
    QCOMPARE(ReadAll("back.bin"), ReadAll(dm::BinaryMapFile()));
}

void TestMapTransfer::download_data() {
    QTest::addColumn<bool>("factory");
    QTest::addColumn<int>("answered");  // record lines the camera answers; -1 all
    QTest::addColumn<bool>("answerAdt");
    QTest::addColumn<bool>("corrupt");  // the file's second record has a wrong checksum
    QTest::addColumn<int>("sent");      // record lines expected on the wire
    QTest::addColumn<bool>("applied");  // "adt" expected
    QTest::addColumn<QString>("tail");  // the log after the dots
    QTest::addColumn<Outcome>("outcome");

    QTest::newRow("silent after three records")
        << false << 3 << true << false << 4 << false << QString("\nDownload Currupted\n")
        << Outcome::Of(Kind::NoAnswer);
    QTest::newRow("silent after three records, factory mode")
        << true << 3 << true << false << 4 << false
        << QString("\nTransfer Error\nTransfer Currupted\nDownload Currupted\n")
        << Outcome::Of(Kind::NoAnswer);
    QTest::newRow("adt unanswered")
        << false << -1 << false << false << 70 << true
        << QString("\nate error (-1)\nDownload Done\n") << Outcome::Of(Kind::NoAnswer);
    QTest::newRow("error answers still finish")
        << false << -1 << true << true << 70 << true << QString("\nDownload Done\n")
        << Outcome::Of(Kind::Done);
}

void TestMapTransfer::download() {
    QFETCH(bool, factory);
    QFETCH(int, answered);
    QFETCH(bool, answerAdt);
    QFETCH(bool, corrupt);
    QFETCH(int, sent);
    QFETCH(bool, applied);
    QFETCH(QString, tail);
    QFETCH(Outcome, outcome);

    QStringList records = m_records;
    const QString original = dm::SRecordFile();
    if (corrupt) {
        QString& r = records[2];
        r[r.size() - 1] = r.endsWith('0') ? '1' : '0';
        QFile f(original);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write((records.join('\n') + '\n').toLatin1());
    }
    Rig rig([&](std::size_t index, const std::string& line) {
        if (line == "adt") return answerAdt;
        return answered < 0 || index <= static_cast<std::size_t>(answered);  // "rdt" is line 0
    });
    rig.session.factoryMode = factory;
    QCOMPARE(rig.session.DownloadDefectMap(), outcome);
    if (corrupt) {
        QFile f(original);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write((m_records.join('\n') + '\n').toLatin1());
    }

    QStringList wire = QStringList{"rdt"} + records.mid(0, sent);
    if (applied) wire << "adt";
    QCOMPARE(rig.Received(), wire);
    QCOMPARE(rig.sentLines, wire);
    const QString head = "Download Defective Pixel Map to Camera\n";
    if (factory) {
        QCOMPARE(rig.Logged(LogCommand), wire.replaceInStrings(QRegularExpression("$"), "\n"));
        QCOMPARE(rig.Logged(LogTool).join(""), head + tail);
    } else {
        QCOMPARE(rig.ui.LogText(), head + Dots(answered < 0 ? sent : answered) + tail);
    }
    if (corrupt) {
        QCOMPARE(rig.camera->WithModel([](sim::CameraModel& m) { return m.storedMap.size(); }),
                 sim::CameraModel().storedMap.size());
    }
}

void TestMapTransfer::reception_data() {
    QTest::addColumn<bool>("factory");
    QTest::addColumn<Replies>("replies");  // the answer to each line the camera receives
    QTest::addColumn<int>("oks");
    QTest::addColumn<QString>("log");
    QTest::addColumn<QString>("saved");  // the proposed name, empty: no save dialog
    QTest::addColumn<Outcome>("outcome");

    const std::vector<std::string> map = sim::CameraModel::EncodeMap(
        sim::CameraModel::GenerateEntries(16, 9), dm::HeaderText(16).toStdString());
    QCOMPARE(map.size(), std::size_t(5));  // S0, S3, S3, S5, S7
    const auto q = [](const std::string& s) { return QString::fromStdString(s); };
    const QString head = "Receive Defective Pixel Map Data from camera\n";

    QTest::newRow("complete, factory mode")
        << true
        << Replies{{q(map[0])}, {q(map[1])}, {q(map[2])}, {q(map[3])}, {q(map[4])}, {"Done"}} << 5
        << head + q(map[0]) + "\n" + q(map[1]) + "\n" + q(map[2]) + "\n" + q(map[3]) + "\n" +
               q(map[4]) + "\n\nDone\nblock header : \"" + dm::HeaderText(16) +
               "\"\nbyte count : 0x40\nrecord count : 0x2\nstart address : 0x0\n" +
               dm::HeaderText(16) + "\n"
        << "DPM__Factory.csv" << Outcome::Of(Kind::Cancelled);
    QTest::newRow("count of 3 for 2 records, closing line")
        << false << Replies{{q(map[0])}, {q(map[1])}, {q(map[2])}, {q(CountRecord(3)), "Stopped"}}
        << 3 << head + "....record count error : 0x2, 0x3\n"
        << "" << Outcome::Of(Kind::CountMismatch);
    QTest::newRow("count of 3 for 2 records, then silence")
        << false << Replies{{q(map[0])}, {q(map[1])}, {q(map[2])}, {q(CountRecord(3))}} << 3
        << head + "....@ No Response\nNo Response\n"
        << "" << Outcome::Of(Kind::CountMismatch);
    QTest::newRow("no record") << false << Replies{} << 0
                               << head + "Timeout Error\n@ No Response\nNo Response\n"
                               << "" << Outcome::Of(Kind::NoAnswer);
    QTest::newRow("closing line missing")
        << false << Replies{{q(map[0])}, {q(map[1])}, {q(map[2])}, {q(map[3])}, {q(map[4])}} << 5
        << head + ".....@ No Response\nNo Response\n"
        << "" << Outcome::Of(Kind::NoAnswer);
    QTest::newRow("not a record, closing line")
        << false << Replies{{q(map[0])}, {"Busy", "Stopped"}} << 1
        << head + "..No srec format\nNone srec format or error\n"
        << "" << Outcome::Of(Kind::Corrupted);
}

void TestMapTransfer::reception() {
    QFETCH(bool, factory);
    QFETCH(Replies, replies);
    QFETCH(int, oks);
    QFETCH(QString, log);
    QFETCH(QString, saved);
    QFETCH(Outcome, outcome);

    std::vector<std::vector<std::string>> scripted;
    for (const QStringList& r : replies) {
        scripted.emplace_back();
        for (const QString& l : r) scripted.back().push_back(l.toStdString());
    }
    if (scripted.empty()) scripted.push_back({});  // silence
    Rig rig(nullptr, scripted);
    rig.session.factoryMode = factory;
    QStringList asked;
    rig.ui.onAskSaveFile = [&](const QString& name) {
        asked << name;
        return QString();  // cancelled: nothing written
    };
    QCOMPARE(rig.session.ReceiveDefectMap(), outcome);
    const QStringList wire = QStringList{"tdt"} + QStringList(oks, "OK");
    QCOMPARE(rig.Received(), wire);
    QCOMPARE(rig.sentTimeouts, QList<int>(wire.size(), 1000));
    QCOMPARE(rig.Logged(LogCommand),
             factory ? QStringList(wire).replaceInStrings(QRegularExpression("$"), "\n")
                     : QStringList{});
    QCOMPARE(rig.ui.LogText().remove(
                 QRegularExpression("^(tdt|OK)\n", QRegularExpression::MultilineOption)),
             log);
    QCOMPARE(asked, saved.isEmpty() ? QStringList{} : QStringList{saved});
}

// A device that keeps sending records past a full map does not hold the worker: the reception
// ends once more data came than the map holds, saying so (no time-out happened).
void TestMapTransfer::receptionEndsPastAFullMap() {
    const std::vector<std::string> map = sim::CameraModel::EncodeMap(
        sim::CameraModel::GenerateEntries(8, 3), dm::HeaderText(8).toStdString());
    // 6250 records of 32 bytes fill the map; the 6251st is one too many.
    std::vector<std::vector<std::string>> scripted(6300, {map[1]});
    Rig rig(nullptr, scripted);
    rig.ui.onAskSaveFile = [](const QString&) { return QString(); };
    QCOMPARE(rig.session.ReceiveDefectMap(), Outcome::Of(Kind::Corrupted));
    QCOMPARE(rig.Received().size(), 1 + 6250);  // "tdt" and one "OK" per record that fit
    QVERIFY2(rig.ui.LogText().endsWith(
                 "......Too much data from the camera\n@ No Response\nNo Response\n"),
             qPrintable(rig.ui.LogText().right(80)));
    QVERIFY(!rig.ui.LogText().contains("Timeout"));
}

// A map sent in S1 records of one byte each: more records than the map has entries, which is
// legal as long as the data fits the map.
void TestMapTransfer::receptionOfAMapInSmallRecords() {
    SKIP_FULL_SIZE_UNDER_A_SANITIZER();
    constexpr int kRecords = dm::kMaxEntries + 4;  // bytes, one per record
    const auto entries = sim::CameraModel::GenerateEntries(kRecords / 4, 11);
    const QByteArray header = dm::HeaderText(kRecords / 4).toLatin1();
    const QByteArray text = dm::SRecordText({}, header);
    std::vector<std::vector<std::string>> scripted;
    scripted.push_back({text.left(text.indexOf('\n')).toStdString()});  // S0
    for (int address = 0; address < kRecords; ++address) {
        const std::uint8_t byte = (entries[std::size_t(address / 4)] >> (8 * (address % 4))) & 0xFF;
        const unsigned sum = 4 + ((address >> 8) & 0xFF) + (address & 0xFF) + byte;
        char record[16];
        std::snprintf(record, sizeof record, "S104%04X%02X%02X", address, byte, ~sum & 0xFFu);
        scripted.push_back({record});
    }
    scripted.push_back({CountRecord(kRecords)});
    scripted.push_back({"S9030000FC"});
    scripted.push_back({"Done"});
    Rig rig(nullptr, scripted);
    const QString saved = m_dir.filePath("small.csv");
    rig.ui.onAskSaveFile = [&](const QString&) { return saved; };
    QCOMPARE(rig.session.ReceiveDefectMap(), Outcome::Of(Kind::Done));
    QCOMPARE(rig.Received().size(), 1 + kRecords + 3);
    QCOMPARE(ReadAll(saved), dm::CsvText(header, {entries.begin(), entries.end()}, kRecords / 4));
}

void TestMapTransfer::receptionStopsAtACorruptedRecord() {
    Rig rig;
    std::string bad;
    rig.camera->WithModel([&](sim::CameraModel& m) {
        std::string& r = m.storedMap[2];
        r.back() = r.back() == '0' ? '1' : '0';
        bad = r;
    });
    bool asked = false;
    rig.ui.onAskSaveFile = [&](const QString&) {
        asked = true;
        return QString();
    };
    rig.session.factoryMode = true;
    QCOMPARE(rig.session.ReceiveDefectMap(), Outcome::Of(Kind::Corrupted));
    // No "OK" after the bad record: the camera stays waiting and sends nothing more.
    QCOMPARE(rig.Received(), (QStringList{"tdt", "OK", "OK"}));
    QCOMPARE(rig.Logged(LogReply).last(), QString::fromStdString(bad) + "\n");
    const QString tool = rig.Logged(LogTool).join("");
    QVERIFY2(tool.endsWith("\n@ No Response\nNo Response\n"), qPrintable(tool));
    QVERIFY2(!tool.contains("None srec format"), qPrintable(tool));
    QVERIFY(!asked);
}

// A forced stop (only the command line offers one) ends the download between two answered
// records: no further record, no "adt". A cancel meant for a backup does not reach it.
void TestMapTransfer::downloadStopsBetweenRecords() {
    Rig rig;
    rig.ui.onTransferProgress = [&](int done, int) {
        if (done >= 3) rig.ui.downloadStop = true;
    };
    QCOMPARE(rig.session.DownloadDefectMap(), Outcome::Of(Kind::Cancelled));
    QCOMPARE(rig.Received(), QStringList{"rdt"} + m_records.mid(0, 3));
    QCOMPARE(rig.ui.LogText(),
             "Download Defective Pixel Map to Camera\n" + Dots(3) + "\nDownload Currupted\n");
}

// Something planted under the S-record file's fixed name is neither followed nor read: the
// download refuses it as a file it cannot open, and sends no record.
void TestMapTransfer::downloadRefusesAPlantedFile_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("error");
    QTest::newRow("link to the real file") << "link" << ELOOP;
    QTest::newRow("FIFO with a writer") << "fifo" << EINVAL;
    QTest::newRow("missing") << "none" << ENOENT;
}
void TestMapTransfer::downloadRefusesAPlantedFile() {
    QFETCH(QString, kind);
    QFETCH(int, error);
    const QByteArray name = QFile::encodeName(dm::SRecordFile());
    QVERIFY(::rename(name.constData(), "real.srec") == 0);
    int writer = -1;
    if (kind == "link") QVERIFY(::symlink("real.srec", name.constData()) == 0);
    if (kind == "fifo") {
        QVERIFY(::mkfifo(name.constData(), 0600) == 0);
        // A writer that stays: reading it would never end.
        writer = ::open(name.constData(), O_RDWR | O_NONBLOCK);
        QVERIFY(writer >= 0);
    }
    Rig rig;
    rig.session.factoryMode = true;
    const Outcome outcome = rig.session.DownloadDefectMap();
    if (writer >= 0) ::close(writer);
    ::unlink(name.constData());
    QVERIFY(::rename("real.srec", name.constData()) == 0);
    QCOMPARE(outcome, Outcome::Of(Kind::FileError, error));
    QCOMPARE(rig.Received(), QStringList{"rdt"});
    QCOMPARE(rig.Logged(LogTool).join(""),
             QStringLiteral("Download Defective Pixel Map to Camera\nOpen failed - \"%1(%2)\"\n"
                            "Download Currupted\n")
                 .arg(dm::SRecordFile())
                 .arg(error));
}

// A full map (50,000 entries) down to the camera behind a grabber's Camera Link serial library
// and back: every record on the wire, and the CSV written back imports into the same binary map.
void TestMapTransfer::fullMapOverClSerial() {
    SKIP_FULL_SIZE_UNDER_A_SANITIZER();
    constexpr int kFull = 50000;
    QByteArray csv = dm::HeaderText(kFull).toLatin1() + "\n(x, y)\n";
    for (int i = 0; i < kFull; ++i)
        csv += QByteArray::number(i % 5000) + "," + QByteArray::number(i / 5000) + "\n";
    QFile f("full.csv");
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(csv);
    f.close();
    const dm::Log quiet = [](const QString&) {};
    int entries = 0;
    QCOMPARE(dm::ImportCsv("full.csv", dm::BinaryMapFile(), entries, false, quiet), 0);
    QCOMPARE(entries, kFull);
    QCOMPARE(dm::ExportSRecords(dm::BinaryMapFile(), dm::SRecordFile(), dm::HeaderText(kFull),
                                false, quiet),
             0);
    const QStringList records = Lines(ReadAll(dm::SRecordFile()));

    test::ClSim sim(test::ClSimFolder(), "");
    test::Rig rig;
    rig.session.Port().Open(test::ClSimPort().toStdString());
    QVERIFY(rig.session.Port().IsOpen());
    rig.session.Execute(Request::DownloadDefectMap);
    QCOMPARE(sim.Received(), QStringList{"rdt"} + records + QStringList{"adt"});
    QVERIFY(rig.ui.LogText().endsWith("\nDownload Done\n"));

    const QString saved = m_dir.filePath("full-back.csv");
    rig.ui.onAskSaveFile = [&](const QString&) { return saved; };
    QCOMPARE(rig.session.ReceiveDefectMap(), Outcome::Of(Kind::Done));
    QCOMPARE(sim.Received().size(), records.size() + 2 + 1 + records.size());
    QVERIFY(rig.ui.LogText().endsWith("\nSave Done\n" + saved + "\n"));
    QCOMPARE(dm::ImportCsv(saved, "full-back.bin", entries, false, quiet), 0);
    QCOMPARE(entries, kFull);
    QCOMPARE(ReadAll("full-back.bin"), ReadAll(dm::BinaryMapFile()));
}

QTEST_GUILESS_MAIN(TestMapTransfer)
#include "tst_map_transfer.moc"
