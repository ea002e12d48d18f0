// The simulated camera through a pty, as the tool sees it: its answers to every command, both
// defect-map transfer directions, the knobs (chatter included), and the tarnel-camsim program.
#include <signal.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QTest>
#include <memory>
#include <set>

#include "rig.h"
#include "sim/pty_camera.h"

using tarnel::CSerialException;
using tarnel::CSession;
using tarnel::RecordingControls;
using tarnel::sim::CameraModel;
using tarnel::sim::Knobs;
using tarnel::sim::PtyCamera;

namespace {

// Shortens the wait of "mdt" to 50 ms and leaves the other knobs at their defaults. Tests also
// start again from it before a new setting, so that a latency or silence set earlier does not
// carry over into the next step.
Knobs FastKnobs() {
    Knobs k;
    k.mdtDelayMs = 50;
    return k;
}

// The simulated camera behind a session's port, asked the way the tool asks.
struct Rig : tarnel::test::Rig {
    // Redeclares the constructor to give it a default argument: a plain "Rig rig;" gets the short
    // "mdt" delay, while a test with its own knobs passes them through to the base unchanged.
    explicit Rig(const Knobs& knobs = FastKnobs()) : tarnel::test::Rig(knobs) {}
};

// QString::toInt gives 0 for text that is not hex, so an unreadable pair reaches the checks in
// RecordBytes as a zero byte.
int Hex(const QString& s, int from, int digits) {
    return s.mid(from, digits).toInt(nullptr, 16);
}

// Checks one S-record line and returns its bytes after the type (count, address, data, sum).
QList<int> RecordBytes(const QString& line) {
    QList<int> bytes;
    // An empty list stands for a malformed line, and callers test for it. The length is checked
    // first, so that line[0] exists; an odd length would leave half a byte at the end.
    if (line.size() < 4 || line[0] != 'S' || line.size() % 2 != 0) return bytes;
    for (int i = 2; i < line.size(); i += 2) bytes << Hex(line, i, 2);
    int sum = 0;
    for (int i = 0; i + 1 < bytes.size(); ++i) sum += bytes[i];
    // The first byte counts the bytes after it, and the last is the ones' complement of the low
    // byte of the sum of the others. For "S5030001FB" the bytes are 03 00 01 FB: the count 3 is 4
    // - 1, the sum is 4, and its complement is FB. A lone byte cannot pass: its count would have
    // to be 0, but the sum of nothing asks for FF.
    if (bytes[0] != bytes.size() - 1 || ((~sum) & 0xFF) != bytes.last()) bytes.clear();
    return bytes;
}

// The camera's parameter report as the test expects it: "< key value" lines of the defaults,
// with some values changed, ending with "debug_mode 0".
QStringList Report(const QMap<QString, QString>& changed = {}) {
    // A list of pairs rather than a map, because the lines are compared in the order the camera
    // sends them and QMap would sort them by key.
    static const QList<QPair<QString, QString>> kDefaults = {
        {"ModelNumber", "VZ-701R-HB"},
        {"DeviceSerialNo", "VZ16050123"},
        {"SensorSerialNo", "V25K-A1-00871"},
        {"ExposureTime_usec", "20000"},
        {"TriggerMode", "0"},
        {"TriggerSource", "0"},
        {"TriggerSourcePolarity", "1"},
        {"Vita25kBlackOffset", "32"},
        {"Vita25kAnalogGain", "0"},
        {"Vita25kDigitalGain", "1.0"},
        {"dpc_enable", "1"},
        {"ffc_enable", "0"},
        {"defect_thr_dark", "40"},
        {"defect_thr_hot", "200"},
        {"ffc_offset", "128"},
        {"readout_mode", "0"},
        {"roi_start_x", "0"},
        {"roi_end_x", "5119"},
        {"roi_start_y", "0"},
        {"roi_end_y", "5119"},
        {"ffc_gain", "1.250"},
        {"Exposure_Delay", "0"},
        {"StrobOut_Delay", "0"},
        {"StrobOut_Width", "1000"},
        {"StrobOut_Enable", "0"},
        {"StrobOut_Polarity", "1"},
        {"fpnc_enable", "0"},
        {"debug_mode", "0"},
    };
    QStringList out;
    // A key missing from `changed` falls back to its default. The loop runs over the defaults, so
    // a key in `changed` that is not among them adds no line.
    for (const auto& [key, value] : kDefaults) out << "< " + key + " " + changed.value(key, value);
    return out;
}

}  // namespace

// Qt Test runs the private slots in the order they are declared and calls a test once for each row
// of the "_data" slot of the same name. The tests of the camera build their own Rig, so settings,
// stored maps and received lines start fresh each time; the two camsim tests start the separate
// program instead.
class TestCameraSim : public QObject {
    Q_OBJECT

private slots:
    void answers_data();
    void answers();
    void mapReceptionIsWellFormedSRecords();
    void mapPreparationTakesItsTimeAndKeepsTheFlashMap();
    void makingTheDefectTableReplacesTheFlashMap();
    void downloadedMapComesBackOnReception_data();
    void downloadedMapComesBackOnReception();
    void configurationSetsKeepSettings();
    void knobs();
    void hangUpAfterLines();
    void unsolicitedLinesAndLineSplitting();
    void chatter();
    void camsimProgramServesAPty_data();
    void camsimProgramServesAPty();
    void camsimRejectsBadArguments_data();
    void camsimRejectsBadArguments();
};

void TestCameraSim::answers_data() {
    // "> command" is sent, each "< line" must come back in order, and nothing else.
    QTest::addColumn<QStringList>("script");
    auto row = [](const char* name, QStringList script) { QTest::newRow(name) << script; };

    row("gmn", {"> gmn", "< VZ-701R-HB"});
    row("gci", {"> gci", "< 0"});
    // The report has 28 lines, and the script expects them all, in order, from a single command.
    row("GetParameter", QStringList{"> GetParameter"} + Report());
    row("gfv", {"> gfv", "< V1.07"});
    row("gmv", {"> gmv", "< V2.31"});
    row("gbd", {"> gbd", "< Build May 25 2016"});
    row("rst 1", {"> rst 1", "< Restarting", "< FPGA Configured", "< Sensor Initialized",
                  "< Initialization OK"});
    row("gct", {"> gct", "< Temperature 43.5C"});
    row("ReadVita25k seeded registers",
        {"> ReadVita25k 128", "< 8420", "> ReadVita25k 129", "< 1", "> ReadVita25k 192", "< 3",
         "> ReadVita25k 197", "< 104", "> ReadVita25k 204", "< 29e7", "> ReadVita25k 205", "< 80"});
    row("WriteVita25k stores and answers the value",
        {"> WriteVita25k 205 1180", "< 1180", "> ReadVita25k 205", "< 1180"});
    // The default exposure of 20000 us gives 1000000 / 20000 = 50 frames a second. The answers are
    // hexadecimal: c7380 is 816000.
    row("frame counters at 50 fps", {"> rr c1", "< c7380", "> rr c9", "< 32a8c0", "> rr d1",
                                     "< 19f0a0", "> rr d3", "< 18a498"});
    // Five times the exposure gives five times the count: 3e4180 is 4080000, which is 5 * 816000.
    row("frame counters follow the exposure",
        {"> set 100000", "< ExposureTime_usec 100000", "> rr c1", "< 3e4180"});
    row("GetDefectPixelCount", {"> GetDefectPixelCount", "< 12 7"});
    // The second number goes from 7 to 8, while the first stays at 12.
    row("sud adds a pixel",
        {"> sud 5 6", "< Defect Pixel Added", "> GetDefectPixelCount", "< 12 8"});
    row("mdt", {"> mdt", "< OK"});

    row("set", {"> set 5000", "< ExposureTime_usec 5000"});
    // A number below the range is raised to the lower limit of 10, not refused; text that is no
    // number, in the next row, is refused.
    row("set clamps", {"> set 3", "< ExposureTime_usec 10"});
    row("set without a number", {"> set abc", "< Invalid parameter"});
    row("stm", {"> stm 1", "< TriggerMode 1"});
    row("sts", {"> sts 1", "< TriggerSource 1"});
    row("stp", {"> stp 0", "< TriggerSourcePolarity 0"});
    row("sto", {"> sto 64", "< Vita25kBlackOffset 64"});
    row("sag", {"> sag 2", "< Vita25kAnalogGain 2"});
    row("sdg", {"> sdg 2.5", "< Vita25kDigitalGain 2.5"});
    row("sdc", {"> sdc 0", "< dpc_enable 0"});
    row("sfc", {"> sfc 1", "< ffc_enable 1"});
    row("sdt 0", {"> sdt 0 33", "< defect_thr_dark 33"});
    row("sdt 1", {"> sdt 1 210", "< defect_thr_hot 210"});
    row("sfo", {"> sfo 100", "< ffc_offset 100"});
    // The answer shows the gain with three decimals, unlike "sdg", whose answer repeats 2.5 as it
    // was sent.
    row("sfg", {"> sfg 1.5", "< ffc_gain 1.500"});
    row("srm", {"> srm 1", "< readout_mode 1"});
    // The command sets both ends of the range, but the answer names the end alone. That the start
    // is stored too is seen for "sva" in the report row below.
    row("sha", {"> sha 100 1099", "< roi_end_x 1099"});
    row("sva", {"> sva 8 4007", "< roi_end_y 4007"});
    row("sed", {"> sed 1500", "< Exposure_Delay 1500"});
    row("ssd", {"> ssd 20", "< StrobOut_Delay 20"});
    row("ssw", {"> ssw 300", "< StrobOut_Width 300"});
    row("sse", {"> sse 1", "< StrobOut_Enable 1"});
    row("ssp", {"> ssp 0", "< StrobOut_Polarity 0"});
    row("sfe", {"> sfe 1", "< fpnc_enable 1"});
    // Settings made by separate commands must all be in the later report, the start of the range
    // included, which the answer to "sva" leaves out.
    row("settings show in the report",
        QStringList{"> sfg 1.75", "< ffc_gain 1.750", "> sva 10 20", "< roi_end_y 20",
                    "> GetParameter"} +
            Report({{"roi_start_y", "10"}, {"roi_end_y", "20"}, {"ffc_gain", "1.750"}}));

    row("sci selects the set gci reports", {"> sci 2", "< ConfigSet 2", "> gci", "< 2"});
    row("lcf", {"> lcf 1", "< LoadConfig 1"});
    row("sct", {"> sct 1", "< StoreConfig 1"});
    row("SaveConfig", {"> SaveConfig", "< OK"});
    row("SaveDMT", {"> SaveDMT", "< Defect Map Table Saved"});
    row("sdf", {"> sdf", "< Defect Data Saved"});
    row("SaveFFC", {"> SaveFFC", "< FFC Data Saved"});
    row("sgf", {"> sgf", "< PRNU Data Saved"});
    row("rsf", {"> rsf 1", "< Restore Factory Data to User 1 Done"});
    row("ggd", {"> ggd", "< Gain Data Generated"});
    row("MakeDMT", {"> MakeDMT", "< Defect Map Table Made"});
    row("pdp", {"> pdp 3", "< PreviewDefect 3"});
    row("SetTrigPos", {"> SetTrigPos 10 20", "< TrigPos 10,20"});
    row("mfl", {"> mfl 100 200", "< FPN Table Made"});
    row("mflvdl", {"> mflvdl 3", "< LvdsDelay 3"});
    row("sfl", {"> sfl", "< FPN Table Saved"});
    row("wr", {"> wr 20 ffffffff", "< OK", "> wr 20 0", "< OK"});
    row("tite", {"> tite 1", "< TriggerInputTest 1"});
    row("titc", {"> titc 20000 500", "< TriggerTestClock 20000,500"});
    row("ste", {"> ste 7", "< TestPattern 7"});
    row("WriteModelNumber", {"> WriteModelNumber VZ-701R-HX", "< ModelNumber VZ-701R-HX"});
    row("WriteDeviceSerialNumber keeps spaces",
        {"> WriteDeviceSerialNumber VZ 0001", "< DeviceSerialNo VZ 0001"});
    row("WriteSensorSerialNumber", {"> WriteSensorSerialNumber S-77", "< SensorSerialNo S-77"});
    row("unknown command", {"> foo 1", "< Unknown command"});
    // "OK" asks for the next record during a map transfer; outside one it is a command like any
    // other and is not known.
    row("OK outside a transfer", {"> OK", "< Unknown command"});
    row("adt without rdt", {"> adt", "< Not in Download Mode"});
}

void TestCameraSim::answers() {
    QFETCH(QStringList, script);
    Rig rig;
    QStringList expectedSent;
    for (const QString& step : script) {
        // Drops the two-character direction mark, "> " or "< ".
        const QString text = step.mid(2);
        if (step.startsWith("> ")) {
            // The text goes through "%s" so that a percent sign in a command would not be read as
            // a format.
            rig.session.SendCommand(false, 1000, "%s", text.toLatin1().constData());
            expectedSent << text;
        } else {
            QCOMPARE(rig.Next(), text);
        }
    }
    // Nothing more: the camera answers in order, so the next line read after a probe written
    // without a purge is the probe's own answer.
    const char probe[] = "gmn\r";
    // sizeof counts the terminating NUL, which must not go out on the line: 4 bytes are written,
    // the CR included.
    rig.session.Port().Write(probe, sizeof probe - 1);
    QCOMPARE(rig.Next(), QString("VZ-701R-HB"));

    // The probe reached the camera as well, so it belongs at the end of the lines expected there.
    expectedSent << "gmn";
    QStringList received;
    for (const auto& line : rig.camera->Received()) received << QString::fromStdString(line);
    QCOMPARE(received, expectedSent);
}

void TestCameraSim::mapReceptionIsWellFormedSRecords() {
    Rig rig;
    QStringList lines{rig.Ask("tdt")};
    // Each "OK" fetches one more record. The loop ends at the S7 record, at an answer that is not
    // a record, such as a time-out, or at 10000 lines, so a transfer that never finishes fails the
    // checks below instead of running on.
    while (lines.size() < 10000 && lines.last().startsWith('S') && !lines.last().startsWith("S7")) {
        lines << rig.Ask("OK");
    }
    QVERIFY(lines.last().startsWith("S7"));
    QCOMPARE(lines.last(), QString("S70500000000FA"));
    QCOMPARE(rig.Ask("OK"), QString("Transfer Done"));
    QCOMPARE(rig.Ask("OK"), QString("Unknown command"));  // the transfer is over

    // S0 header, S3 records at consecutive 32-byte offsets, S5 with their count, S7.
    QList<int> s0 = RecordBytes(lines.first());
    QVERIFY(lines.first().startsWith("S0") && !s0.isEmpty());
    QByteArray header;
    // Skips the count and the two address bytes in front and leaves out the checksum at the end.
    for (int i = 3; i + 1 < s0.size(); ++i) header.append(char(s0[i]));
    QCOMPARE(header, QByteArray("VZ-700 CMOS Camera Defective Pixels 300"));

    QByteArray data;
    int records = 0;
    // Starts after the S0 header and stops before the last two lines, which are S5 and S7.
    for (int i = 1; i + 2 < lines.size(); ++i) {
        const QString& line = lines[i];
        QVERIFY2(line.startsWith("S3"), qPrintable(line));
        const QList<int> b = RecordBytes(line);
        QVERIFY2(!b.isEmpty(), qPrintable("bad record " + line));
        // An S3 record has a four-byte address, high byte first, although the map entries it
        // carries are little-endian.
        const int address = b[1] << 24 | b[2] << 16 | b[3] << 8 | b[4];
        // The address must equal the number of data bytes gathered so far, so a gap, an overlap or
        // a record out of order fails here.
        QCOMPARE(address, data.size());
        // The count covers four address bytes and the checksum besides the data, hence the 5.
        QVERIFY(b[0] - 5 <= 32);
        for (int k = 5; k + 1 < b.size(); ++k) data.append(char(b[k]));
        ++records;
    }
    // S5 carries the number of S3 records in two bytes, so its own count is 3: those two and the
    // checksum.
    const QList<int> s5 = RecordBytes(lines[lines.size() - 2]);
    QVERIFY(lines[lines.size() - 2].startsWith("S503") && !s5.isEmpty());
    QCOMPARE(s5[1] << 8 | s5[2], records);

    // Four bytes for each of the 300 pixels the header announces.
    QCOMPARE(data.size(), 300 * 4);
    std::set<quint32> entries;
    for (int i = 0; i < data.size(); i += 4) {
        const auto* p = reinterpret_cast<const uchar*>(data.constData() + i);
        // The last byte is widened before the shift, since shifting it as an int could reach the
        // sign bit. Bytes 02 00 01 00 give 0x00010002: 1 in the high half and 2 in the low half.
        const quint32 e = p[0] | p[1] << 8 | p[2] << 16 | quint32(p[3]) << 24;  // little-endian
        // Both coordinates must lie on the sensor, whose default region ends at 5119.
        QVERIFY((e >> 16) < 5120 && (e & 0xFFFF) < 5120);
        entries.insert(e);
    }
    // A set drops duplicates, so 300 entries here mean 300 different pixels.
    QCOMPARE(entries.size(), std::size_t(300));
}

void TestCameraSim::mapPreparationTakesItsTimeAndKeepsTheFlashMap() {
    Knobs k = FastKnobs();
    // Long enough to measure, and well below the 1000 ms the command may take.
    k.mdtDelayMs = 400;
    Rig rig(k);
    // The lambda returns a copy, so the snapshot stays as it is whatever the camera does to its
    // model afterwards.
    const auto before = rig.camera->WithModel([](CameraModel& m) { return m.storedMap; });
    QElapsedTimer clock;
    // Started before the command is sent, so the measured time cannot come out shorter than the
    // camera's delay.
    clock.start();
    QCOMPARE(rig.Ask("mdt", 1000), QString("OK"));
    QVERIFY(clock.elapsed() >= 400);
    const auto after = rig.camera->WithModel([](CameraModel& m) { return m.storedMap; });
    QVERIFY(after == before);
    // The stored map is kept as record lines, and the first of them is what "tdt" answers.
    QCOMPARE(QString::fromStdString(after.front()), rig.Ask("tdt"));
}

void TestCameraSim::makingTheDefectTableReplacesTheFlashMap() {
    Rig rig(FastKnobs());
    const auto before = rig.camera->WithModel([](CameraModel& m) { return m.storedMap; });
    QCOMPARE(rig.Ask("MakeDMT", 1000), QString("Defect Map Table Made"));
    const auto after = rig.camera->WithModel([](CameraModel& m) { return m.storedMap; });
    // Unlike "mdt", this command writes a new map. Its content differs, but it takes the same
    // number of records.
    QVERIFY(after != before);
    QCOMPARE(after.size(), before.size());
}

void TestCameraSim::downloadedMapComesBackOnReception_data() {
    QTest::addColumn<QStringList>("records");
    QTest::addColumn<QStringList>("answers");
    QTest::addColumn<bool>("applied");
    // Header "HDR", the single entry (1, 2), the count and the termination record.
    const QStringList good{"S00600004844521B", "S3090000000002000100F3", "S5030001FB",
                           "S70500000000FA"};
    QTest::newRow("intact map") << good << QStringList{"OK", "OK", "OK", "OK"} << true;
    QStringList corrupt = good;
    // The bytes 09, 02 and 01 sum to 0C, whose complement is F3; F4 is one off. The other records
    // stay valid, so the transfer goes on after the refusal.
    corrupt[1] = "S3090000000002000100F4";
    QTest::newRow("wrong checksum")
        << corrupt << QStringList{"OK", "Checksum Error", "OK", "OK"} << false;
    // Each record is fine in itself and is answered "OK"; it is "adt" that finds the map
    // incomplete.
    QTest::newRow("no termination record")
        << good.mid(0, 3) << QStringList{"OK", "OK", "OK"} << false;
}

void TestCameraSim::downloadedMapComesBackOnReception() {
    QFETCH(QStringList, records);
    QFETCH(QStringList, answers);
    QFETCH(bool, applied);
    Rig rig;
    const auto before = rig.camera->WithModel([](CameraModel& m) { return m.storedMap; });

    QCOMPARE(rig.Ask("rdt", 500), QString("Download Mode"));
    QStringList got;
    for (const QString& r : records) got << rig.Ask(r, 500);
    QCOMPARE(got, answers);
    // Applying is a separate step after the records, and one bad or missing record makes it fail
    // as a whole.
    QCOMPARE(rig.Ask("adt", 2000), QString(applied ? "Apply Done" : "Apply Error"));

    QStringList stored;
    for (const auto& r : rig.camera->WithModel([](CameraModel& m) { return m.downloadedRecords; }))
        stored << QString::fromStdString(r);
    // The camera keeps the records as they arrived, the one with the wrong checksum included.
    QCOMPARE(stored, records);

    // After a failed "adt" the old map must still be there, so the snapshot taken before the
    // download is expected instead.
    QStringList expected = records;
    if (!applied) {
        expected.clear();
        for (const auto& r : before) expected << QString::fromStdString(r);
    }
    // "tdt" brings the first line and each "OK" another, up to the expected number. "Transfer
    // Done" as the next answer then shows that the map holds no further records.
    QStringList back{rig.Ask("tdt")};
    while (back.size() < expected.size()) back << rig.Ask("OK");
    QCOMPARE(back, expected);
    QCOMPARE(rig.Ask("OK"), QString("Transfer Done"));
}

void TestCameraSim::configurationSetsKeepSettings() {
    Rig rig;
    // Reads the value from the model itself, so the check does not depend on what an answer
    // claims.
    auto exposure = [&rig] {
        return rig.camera->WithModel([](CameraModel& m) { return m.params["ExposureTime_usec"]; });
    };
    QCOMPARE(rig.Ask("set 5000"), QString("ExposureTime_usec 5000"));
    QCOMPARE(rig.Ask("sct 2"), QString("StoreConfig 2"));
    // Changes the live value alone: set 2 still holds 5000, which "lcf 2" brings back. Set 0 holds
    // the defaults, hence 20000 below.
    QCOMPARE(rig.Ask("set 7000"), QString("ExposureTime_usec 7000"));
    QCOMPARE(rig.Ask("lcf 2"), QString("LoadConfig 2"));
    QCOMPARE(exposure(), std::string("5000"));
    QCOMPARE(rig.Ask("lcf 0"), QString("LoadConfig 0"));
    QCOMPARE(exposure(), std::string("20000"));

    // A restart boots into the selected set.
    QCOMPARE(rig.Ask("sci 2"), QString("ConfigSet 2"));
    // This value is not stored, so the restart must lose it and come up with the 5000 of set 2.
    QCOMPARE(rig.Ask("set 1234"), QString("ExposureTime_usec 1234"));
    QCOMPARE(rig.Ask("rst 1", 5000), QString("Restarting"));
    // Reads the remaining lines of the restart, so that the model is looked at after the boot has
    // finished.
    while (rig.Next() != "Initialization OK") {
    }
    QCOMPARE(rig.camera->WithModel([](CameraModel& m) { return m.restarts; }), 1);
    QCOMPARE(exposure(), std::string("5000"));

    // "rsf n" copies the factory set into user set n.
    QCOMPARE(rig.Ask("rsf 2"), QString("Restore Factory Data to User 2 Done"));
    // Set 2 held 5000 until now; loading it gives 20000 only if "rsf" has overwritten it.
    QCOMPARE(rig.Ask("lcf 2"), QString("LoadConfig 2"));
    QCOMPARE(exposure(), std::string("20000"));
}

void TestCameraSim::knobs() {
    Rig rig;
    QElapsedTimer clock;

    Knobs k = FastKnobs();
    k.latencyMs = 300;
    rig.camera->SetKnobs(k);
    clock.start();
    QCOMPARE(rig.Ask("gmn"), QString("VZ-701R-HB"));
    QVERIFY(clock.elapsed() >= 300);
    QCOMPARE(rig.Ask("gmn", 100), QString("<timeout>"));  // later than the time-out allows
    // The answer is due 300 ms after the command, and the time-out of 100 ms has just passed, so
    // the next read needs a longer one.
    rig.session.Port().SetTimeouts(1000);
    QCOMPARE(rig.Next(), QString("VZ-701R-HB"));  // the late answer still comes

    k = FastKnobs();
    k.model = "VZ-701R-HC";
    rig.camera->SetKnobs(k);
    QCOMPARE(rig.Ask("gmn"), QString("VZ-701R-HC"));

    k = FastKnobs();
    k.answerGct = false;
    rig.camera->SetKnobs(k);
    QCOMPARE(rig.Ask("gct", 200), QString("<timeout>"));
    QCOMPARE(rig.Ask("gmn"), QString("VZ-701R-HB"));

    k = FastKnobs();
    // The length is given because the text begins with a NUL, which would otherwise end the string
    // at once and leave it empty.
    k.garbage = std::string("\x00\x81\xfe\x07", 4);
    rig.camera->SetKnobs(k);
    QCOMPARE(rig.Ask("gmn"), QString("VZ-701R-HB"));  // the reader drops what is not text
    // A printable character passes the reader and ends up in front of the answer.
    k.garbage = "#";
    rig.camera->SetKnobs(k);
    QCOMPARE(rig.Ask("GetDefectPixelCount"), QString("#12 7"));

    k = FastKnobs();
    k.silent = true;
    rig.camera->SetKnobs(k);
    // Forgets the commands of the earlier steps, so that the comparison below sees this one alone.
    rig.camera->ClearReceived();
    QCOMPARE(rig.Ask("gmn", 200), QString("<timeout>"));
    QCOMPARE(rig.camera->Received(), std::vector<std::string>{"gmn"});  // heard, not answered
}

void TestCameraSim::hangUpAfterLines() {
    Knobs k = FastKnobs();
    k.hangUpAfterLines = 2;
    Rig rig(k);
    QCOMPARE(rig.Ask("gmn"), QString("VZ-701R-HB"));
    QCOMPARE(rig.Ask("gct"), QString("Temperature 43.5C"));
    // The time-out of 5000 ms is longer than the 3000 ms allowed below, so a read that merely
    // timed out would fail the test.
    rig.session.SendCommand(false, 5000, "gci");
    QElapsedTimer clock;
    clock.start();
    char buf[CSession::kReadLineBuffer];
    int length = 0;
    QVERIFY_THROWS_EXCEPTION(CSerialException, rig.session.ReadLine(buf, length));
    QVERIFY(clock.elapsed() < 3000);  // the loss is reported, not waited out
    // Polled, because the camera may note the hang-up slightly later than the reader sees the line
    // go.
    QTRY_VERIFY_WITH_TIMEOUT(rig.camera->IsHungUp(), 2000);
    // The command that met the hang-up still counts as received, though it got no answer.
    QCOMPARE(rig.camera->Received().size(), std::size_t(3));
}

void TestCameraSim::unsolicitedLinesAndLineSplitting() {
    Rig rig;
    rig.session.Port().SetTimeouts(1000);
    rig.camera->SendUnsolicited("Temperature 51.0C");
    QCOMPARE(rig.Next(), QString("Temperature 51.0C"));

    // Lines end at CR; an LF after it (a terminal's CR LF) is not a line of its own.
    Knobs k = FastKnobs();
    k.silent = true;
    rig.camera->SetKnobs(k);
    rig.camera->ClearReceived();
    // Three CRs make three lines: "gmn", "gct" after the LF is dropped, and an empty one, since
    // nothing stands between the last two CRs.
    const char raw[] = "gmn\r\ngct\r\r";
    rig.session.Port().Write(raw, sizeof raw - 1);
    // The camera works through the bytes on its own time, so the test waits for the third line
    // before it compares.
    QVERIFY(rig.camera->WaitReceived(3, 2000));
    QCOMPARE(rig.camera->Received(), (std::vector<std::string>{"gmn", "gct", ""}));
}

void TestCameraSim::chatter() {
    // A device that answers nothing and talks all the time, from the moment the knob is set.
    Rig rig;
    Knobs k = FastKnobs();
    k.silent = true;
    k.chatterMs = 2;
    k.chatterLine = "Debug 7";
    rig.camera->SetKnobs(k);
    rig.session.Port().SetTimeouts(1000);
    for (int i = 0; i < 5; ++i) QCOMPARE(rig.Next(), QString("Debug 7"));
    QCOMPARE(rig.Ask("gmn"), QString("Debug 7"));
    QCOMPARE(rig.camera->Received(), std::vector<std::string>{"gmn"});  // heard, not answered

    // The lines keep coming while an answer is delayed.
    k.silent = false;
    k.latencyMs = 300;
    rig.camera->SetKnobs(k);
    // With a line every 2 ms and the answer held back for 300 ms, chatter is what comes first.
    QCOMPARE(rig.Ask("gmn"), QString("Debug 7"));
    QString line;
    // Skips chatter up to the first other line. A time-out would also end the loop and then fail
    // the comparison.
    while ((line = rig.Next()) == "Debug 7") {
    }
    QCOMPARE(line, QString("VZ-701R-HB"));

    // Period 0: quiet again.
    k = FastKnobs();
    rig.camera->SetKnobs(k);
    QTest::qWait(50);  // a line being written as the knob changed
    rig.session.Port().PurgeReceive();
    QCOMPARE(rig.Ask("gmn"), QString("VZ-701R-HB"));
    rig.session.Port().SetTimeouts(300);
    // 300 ms without a line is many times the former period of 2 ms, so the chatter has really
    // stopped.
    QCOMPARE(rig.Next(), QString("<timeout>"));
}

void TestCameraSim::camsimProgramServesAPty_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("command");  // "" sends nothing
    QTest::addColumn<QString>("line");     // the first line read
    QTest::newRow("model and latency")
        << QStringList{"--model", "VZ-701R-XX", "--latency", "10"} << "gmn"
        << "VZ-701R-XX";
    QTest::newRow("chatter") << QStringList{"--silent", "--chatter", "5", "--chatter-line",
                                            "Debug 7"}
                             << ""
                             << "Debug 7";
    QTest::newRow("chatter, default line") << QStringList{"--silent", "--chatter", "5"} << ""
                                           << "Debug heartbeat";
    // With the first two lines of the report left out, the third is the first to arrive.
    QTest::newRow("report lines dropped")
        << QStringList{"--drop", "ModelNumber", "--drop", "DeviceSerialNo"} << "GetParameter"
        << "SensorSerialNo V25K-A1-00871";
}

void TestCameraSim::camsimProgramServesAPty() {
    QFETCH(QStringList, args);
    QFETCH(QString, command);
    QFETCH(QString, line);
    QProcess sim;
    sim.start(CAMSIM_PATH, args);
    QVERIFY(sim.waitForStarted(5000));
    QVERIFY(sim.waitForReadyRead(5000));
    // The program prints the path of its pty as its first line of output, and that is all a client
    // needs to open it.
    const QString path = QString::fromLocal8Bit(sim.readLine()).trimmed();
    QVERIFY2(path.startsWith("/dev/"), qPrintable(path));

    {
        // The inner block closes the session's port before the program is told to end.
        RecordingControls ui;
        CSession session(ui);
        session.Port().Open(path.toStdString());
        QVERIFY(session.Port().IsOpen());
        session.Port().SetTimeouts(1000);
        // The rows without a command read what the program sends unasked.
        if (!command.isEmpty())
            QCOMPARE(session.SendCommand(false, 1000, "%s", qPrintable(command)), 0);
        char buf[CSession::kReadLineBuffer];
        int length = 0;
        QCOMPARE(session.ReadLine(buf, length), 0);
        QCOMPARE(QString::fromLatin1(buf), line);
    }

    ::kill(static_cast<pid_t>(sim.processId()), SIGTERM);
    QVERIFY(sim.waitForFinished(5000));
    // A process killed by the signal would be reported as a crash, so a normal exit with code 0
    // shows that the program handles SIGTERM and ends by itself.
    QCOMPARE(sim.exitStatus(), QProcess::NormalExit);
    QCOMPARE(sim.exitCode(), 0);
}

void TestCameraSim::camsimRejectsBadArguments_data() {
    QTest::addColumn<QStringList>("args");
    QTest::newRow("latency not a number") << QStringList{"--latency", "soon"};
    QTest::newRow("chatter not a number") << QStringList{"--chatter", "often"};
    // The option comes last, so there is no argument left to take as its value.
    QTest::newRow("chatter without a value") << QStringList{"--chatter"};
    QTest::newRow("chatter line without a value") << QStringList{"--chatter-line"};
    QTest::newRow("unknown option") << QStringList{"--colour"};
    QTest::newRow("drop without a key") << QStringList{"--drop"};
}

void TestCameraSim::camsimRejectsBadArguments() {
    QFETCH(QStringList, args);
    QProcess bad;
    bad.start(CAMSIM_PATH, args);
    QVERIFY(bad.waitForFinished(5000));
    QCOMPARE(bad.exitStatus(), QProcess::NormalExit);
    QCOMPARE(bad.exitCode(), 64);  // wrong usage, as tarnel says it
    // One line that points to --help, not the whole help.
    const QByteArray err = bad.readAllStandardError();
    // The prefix, the ending and the single newline together pin the message to one line.
    QVERIFY2(err.startsWith("tarnel-camsim: ") && err.endsWith(" (see tarnel-camsim --help)\n") &&
                 err.count('\n') == 1,
             err.constData());
    // Standard output is where clients look for the pty's path, so a refused start must leave it
    // empty.
    QCOMPARE(bad.readAllStandardOutput(), QByteArray());
}

// Runs the tests with a core application, so no display is needed. The moc file is included after
// it because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestCameraSim)
#include "tst_camera_sim.moc"
