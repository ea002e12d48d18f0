// The command set and the configuration requests, end to end: the real serial port on a pty
// against the simulated camera, asserting the lines on the wire with their time-outs, the log and
// the gating around each request.
#include <QtTest>
#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "decimal_comma.h"
#include "res/ids.h"
#include "responder.h"
#include "rig.h"
#include "sim/pty_camera.h"

using namespace tarnel;

namespace {

using Script = std::map<std::string, std::vector<std::string>>;

// Knobs that keep the tests fast: `mdt` is answered without its delay. With `silent` the camera
// model gives no replies, which a test uses either to run into time-outs or to leave the answering
// to a Responder.
sim::Knobs Quick(bool silent = false) {
    sim::Knobs k;
    k.mdtDelayMs = 0;
    k.silent = silent;
    return k;
}

// A session connected straight to a simulated camera; no worker: requests run on the test
// thread. With a script, the camera answers through a Responder.
struct Rig : test::Rig {
    std::unique_ptr<test::Responder> responder;  // ends before the camera it answers for

    // Without a script `responder` stays null and the camera model itself answers, as the knobs
    // tell it to.
    explicit Rig(const sim::Knobs& knobs = Quick()) : test::Rig(knobs) {}
    // The lines named in the script get the script's lines (an empty list: silence), every other
    // line the camera model's answer.
    explicit Rig(const Script& script)
        : test::Rig(Quick(true)),
          responder(std::make_unique<test::Responder>(
              *camera,
              [script](std::size_t,
                       const std::string& line) -> std::optional<std::vector<std::string>> {
                  // The two results differ: a found entry is the whole answer, even when its list
                  // is empty (silence), while `nullopt` passes the line on to the model. The base
                  // class gets silent knobs and the Responder gets answering ones, so a line is
                  // not answered twice.
                  if (auto it = script.find(line); it != script.end()) return it->second;
                  return std::nullopt;
              },
              Quick())) {}
};

using Setup = void (*)(Rig&);

// What a control shows after a request, as "dlg/id=text" or "dlg/id:sel=n"; checked by Shows().
QString ShownText(int dlgId, int id, const QString& text) {
    // The text goes in last, so a "%1" inside it is not taken for a place marker by a later `arg`.
    return QStringLiteral("%1/%2=%3").arg(dlgId).arg(id).arg(text);
}
QString ShownSelection(int dlgId, int id, int index) {
    return QStringLiteral("%1/%2:sel=%3").arg(dlgId).arg(id).arg(index);
}

// Takes apart what ShownText and ShownSelection build. "7/30:sel=2" gives dialog 7, control 30 and
// selection 2; without ":sel" the right side is compared as text. The QVERIFY and QCOMPARE here
// return from this function only, so a caller has to look at `QTest::currentTestFailed()` before
// it goes on.
void Shows(RecordingControls& ui, const QString& e) {
    const QString lhs = e.section('=', 0, 0);
    // Everything after the first "=", so a text that holds "=" itself is still compared whole.
    const QString rhs = e.section('=', 1);
    const int dlgId = lhs.section('/', 0, 0).toInt();
    const int id = lhs.section('/', 1).section(':', 0, 0).toInt();
    QVERIFY2(ui.Has(dlgId, id), qPrintable(e));
    if (lhs.endsWith(":sel"))
        QCOMPARE(ui.Get(dlgId, id).selection, rhs.toInt());
    else
        QCOMPARE(ui.Get(dlgId, id).text, rhs);
}

// The simulated camera's whole parameter report, "debug_mode 0" not included.
QStringList WholeReport() {
    // A freshly built model, so these are the start-up values. They match what a Rig's camera
    // sends only as long as the test has not changed its parameters.
    const sim::CameraModel model;
    QStringList lines;
    // The order of ParameterKeys() is the order of the report; rows that cut lines off the front
    // or the end rely on it.
    for (const std::string& key : sim::CameraModel::ParameterKeys())
        lines << QString::fromStdString(key + " " + model.params.at(key));
    return lines;
}

// The gating markers: the first and the last control of the list.
const QString kDisable = QStringLiteral("Enable 102 1008 0");
// The last number is the enabled state. A gated request must record the 0 marker once and then the
// 1 marker once.
const QString kEnable = QStringLiteral("Enable 102 1008 1");

}  // namespace

// Lets a data column carry the type through QVariant for `addColumn` and `QFETCH`. The macro
// specializes a Qt template and so has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Setup)
Q_DECLARE_METATYPE(tarnel::Request)

class TestCommands : public QObject {
    Q_OBJECT

private slots:
    // QtTest runs this before the other slots and skips them if it fails. Expected texts such as
    // "sdg 2.5", "sfg 1.250" and "50.0 Hz" have a decimal point, so they also prove that number
    // formatting does not follow a locale with a decimal comma.
    void initTestCase() { test::VerifyDecimalCommaLocale(); }

    // Every request code: operands in, exact lines out with their time-outs, echo, gating and
    // the progress ticker.
    void requests_data();
    void requests();

    // QtTest runs a `_data` slot first and then calls the slot of the same name without the suffix
    // once per row. Renaming one of a pair without the other separates the test from its rows.
    void registerFieldsAreClampedAndWrittenBack_data();
    void registerFieldsAreClampedAndWrittenBack();
    void registerChangeAfterReadTimeoutUsesHeldValue();
    void triggerTestLabels_data();
    void triggerTestLabels();
    void defectivePixelRange_data();
    void defectivePixelRange();
    void storeDefectDataLogsReplyInFactoryMode();
    void mapGeneration_data();
    void mapGeneration();
    void configurationReadBack_data();
    void configurationReadBack();
    void versionLabels_data();
    void versionLabels();
    void readBackUpdatesRecordAndVersions();
    void reportLackingLines();
    void restart_data();
    void restart();
};

// Row names begin with the request's code. Each row runs on a Rig of its own, so a setup states
// only what differs from a fresh session: factory mode off, set 0, boxes unchecked and no set
// chosen in lists.
void TestCommands::requests_data() {
    QTest::addColumn<Request>("request");
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<QStringList>("wire");  // "T + line": time-out, echo on (+) or off (-), line
    QTest::addColumn<bool>("gated");
    QTest::addColumn<int>("ticker");         // period of the progress ticker, 0 when not started
    QTest::addColumn<QString>("log");        // a text the log must contain
    QTest::addColumn<QStringList>("shown");  // controls the replies set (ShownText, ShownSelection)

    // The four queries that follow a restart or a load. They are not echoed outside factory mode,
    // hence the "-"; the factory mode row of request 7 spells them out with "+" instead.
    const QStringList readBack = {"500 - GetParameter", "500 - gfv", "500 - gmv", "500 - gbd"};
    // `Setup` is a plain function pointer, and only lambdas without captures convert to it. A
    // setup that needs a value from this function must therefore have it written into its own
    // body.
    auto row = [](const char* name, Request request, Setup setup, QStringList wire, bool gated,
                  int ticker = 0, QString log = {}, QStringList shown = {}) {
        QTest::newRow(name) << request << setup << wire << gated << ticker << log << shown;
    };
    using namespace idc;

    // The percent signs must arrive unchanged: typed text is data and must never serve as a format
    // string.
    row(
        "1 typed text goes out as typed", Request::SendTyped,
        [](Rig& r) { r.session.SetCommandText("abc %d 50%s"); }, {"500 + abc %d 50%s"}, true);
    row(
        "2 store set", Request::StoreConfigSet, [](Rig& r) { r.session.configSet = 2; },
        {"4000 + sct 2"}, true);
    // Set 0 is the factory set. Storing to it is not refused outside factory mode, unlike
    // `SaveConfig` for a user set below.
    row(
        "2 store factory set outside factory mode", Request::StoreConfigSet, [](Rig&) {},
        {"4000 + sct 0"}, true);
    row(
        "3 SaveConfig", Request::SaveFactoryConfig, [](Rig&) {}, {"4000 + SaveConfig"}, true);
    // A refusal sends nothing and logs "Invalid", yet the controls are still disabled and enabled
    // again around it.
    row(
        "3 SaveConfig refused for a user set", Request::SaveFactoryConfig,
        [](Rig& r) { r.session.configSet = 1; }, {}, true, 0, "Invalid\n");
    // In factory mode the change ends with `sci`; the restart and the read-back of the next row
    // must not follow.
    row(
        "4 set change in factory mode", Request::SelectConfigSet,
        [](Rig& r) {
            r.session.factoryMode = true;
            r.session.configSet = 2;
        },
        {"500 + sci 2"}, true);
    // The set number goes into `sci` only. The 1 in "rst 1" is not the set: request 7 sends the
    // same line while set 0 is selected. The restart has a time-out of 5000 because the reply ends
    // only when the camera has started again.
    row(
        "4 set change restarts and reads back", Request::SelectConfigSet,
        [](Rig& r) { r.session.configSet = 1; },
        QStringList{"500 + sci 1", "5000 - rst 1"} + readBack, true, 0, "\nInit. OK\n");
    row(
        "5 load", Request::LoadConfigSet, [](Rig& r) { r.session.configSet = 2; },
        QStringList{"500 + lcf 2"} + readBack, true, 0, "\nDone\n");
    // Here the camera, not the session, holds set 2, so the selector can only get its index 2 from
    // the reply to `gci`.
    row("6 reflash", Request::ReadBack,
        [](Rig& r) { r.WithModel([](sim::CameraModel& m) { m.configSet = 2; }); },
        QStringList{"500 + gci"} + readBack, true, 0, {},
        {ShownSelection(dlg::Main, main::ConfigSelector, 2)});
    row(
        "7 reset", Request::Restart, [](Rig&) {}, QStringList{"5000 - rst 1"} + readBack, true);
    // The same five lines as in the row above; factory mode changes only whether they are echoed.
    row(
        "7 reset in factory mode echoes", Request::Restart,
        [](Rig& r) { r.session.factoryMode = true; },
        {"5000 + rst 1", "500 + GetParameter", "500 + gfv", "500 + gmv", "500 + gbd"}, true);
    row(
        "8", Request::SetExposure, [](Rig& r) { r.session.params.ExposureTime_usec = 1234; },
        {"500 + set 1234"}, true);
    row(
        "9", Request::SetTriggerMode, [](Rig& r) { r.session.params.TriggerMode = 2; },
        {"500 + stm 2"}, true);
    row(
        "10", Request::SetTriggerSource, [](Rig& r) { r.session.params.TriggerSource = 1; },
        {"500 + sts 1"}, true);
    row(
        "11", Request::SetTriggerPolarity,
        [](Rig& r) { r.session.params.TriggerSourcePolarity = 1; }, {"500 + stp 1"}, true);
    // 0x26C9 is 9929. Its low five bits hold 9, which the mux gain list shows as entry 2, so the
    // list shows an index and not the code itself. Row 16 has another pair: code 5 is entry 1.
    row("12", Request::ReadRegister,
        [](Rig& r) {
            r.session.params.regAddress = 204;
            r.SetRegister(204, 0x26C9);
        },
        {"500 + ReadVita25k 204"}, true, 0, {},
        {ShownText(dlg::SensorReg, sensor::DataDec, "9929"),
         ShownText(dlg::SensorReg, sensor::DataHex, "000026C9"),
         ShownSelection(dlg::SensorReg, sensor::MuxGain, 2)});
    // The value goes out in lower-case hex without a prefix, the address in decimal. The gain
    // shown for register 205 is the value divided by 128: 0xC0 is 192, and 192 / 128 = 1.5.
    row("13", Request::WriteRegister,
        [](Rig& r) {
            r.session.params.regAddress = 205;
            r.session.params.regValue = 0xC0;
        },
        {"500 + WriteVita25k 205 c0"}, true, 0, {},
        {ShownText(dlg::SensorReg, sensor::DataDec, "192"),
         ShownText(dlg::SensorReg, sensor::DataHex, "000000C0"),
         ShownText(dlg::SensorReg, sensor::DigitalGainFloat, "1.500000")});
    // Register 204: mux 7 in bits 0-4, AFE 79 in bits 5-12.
    row(
        "14 mux gain", Request::SetMuxGain,
        [](Rig& r) {
            // 0x9E7 is 79 * 32 + 7. Replacing the 7 by 17 gives 2528 + 17 = 2545 = 0x9F1, so the
            // AFE bits stay as they were read. A register field is changed by reading the register
            // first, then writing the whole value back.
            r.SetRegister(204, 0x9E7);
            r.session.params.muxGainCode = 17;
        },
        {"500 + ReadVita25k 204", "500 + WriteVita25k 204 9f1"}, true);
    row(
        "15 AFE gain", Request::SetAfeGain,
        [](Rig& r) {
            // The other field of the same register: 102 * 32 + 7 = 3271 = 0xCC7, with the mux bits
            // kept.
            r.SetRegister(204, 0x9E7);
            r.session.params.afeGainCode = 102;
        },
        {"500 + ReadVita25k 204", "500 + WriteVita25k 204 cc7"}, true);
    row("16 update registers", Request::ReadGainRegisters,
        [](Rig& r) {
            // Values chosen so that each field differs from its neighbours: 0x8311 has the offset
            // 0x11 = 17 in its low byte, 0x2259 has 0x12C = 300 in bits 1-9, 0x10C has 12 black
            // lines in its low byte, 0x9E5 has mux code 5, and 0x140 / 128 = 2.5. The data field
            // ends at 320, which is 0x140, because register 205 is read last.
            r.SetRegister(128, 0x8311);
            r.SetRegister(129, 0x2259);
            r.SetRegister(197, 0x10C);
            r.SetRegister(204, 0x9E5);
            r.SetRegister(205, 0x140);
        },
        {"500 + ReadVita25k 128", "500 + ReadVita25k 129", "500 + ReadVita25k 197",
         "500 + ReadVita25k 204", "500 + ReadVita25k 205"},
        true, 0, {},
        {ShownText(dlg::SensorReg, sensor::BlackOffset, "17"),
         ShownText(dlg::SensorReg, sensor::BlackcalOffset, "300"),
         ShownText(dlg::SensorReg, sensor::BlackLines, "12"),
         ShownSelection(dlg::SensorReg, sensor::MuxGain, 1),
         ShownText(dlg::SensorReg, sensor::DigitalGainFloat, "2.500000"),
         ShownText(dlg::SensorReg, sensor::DataDec, "320")});
    // The box is bit 13: 0x9E7 | 0x2000 = 0x29E7, and both gain fields are untouched.
    row(
        "17 gain_lat_comp set", Request::SetGainLatComp,
        [](Rig& r) {
            r.SetRegister(204, 0x9E7);
            r.ui.SetCheck(dlg::SensorReg, sensor::GainLatComp, true);
        },
        {"500 + ReadVita25k 204", "500 + WriteVita25k 204 29e7"}, true);
    // The box is left unchecked in a fresh rig, so the bit set in the register has to be cleared.
    row(
        "17 gain_lat_comp cleared", Request::SetGainLatComp,
        [](Rig& r) { r.SetRegister(204, 0x29E7); },
        {"500 + ReadVita25k 204", "500 + WriteVita25k 204 9e7"}, true);
    // The count fills bits 0-7. 300 becomes 255, and bit 8, which belongs to request 19, stays
    // set: 0x104 becomes 0x1FF. Without the clamp the extra bits of 300 would run into that
    // neighbour.
    row(
        "18 black_lines clamped to 255", Request::SetBlackLines,
        [](Rig& r) {
            r.SetRegister(197, 0x104);
            r.ui.SetText(dlg::SensorReg, sensor::BlackLines, "300");
        },
        {"500 + ReadVita25k 197", "500 + WriteVita25k 197 1ff"}, true);
    // Bit 8 of the same register: clearing it leaves the black line count 4 in the low byte.
    row(
        "19 gate_first_line cleared", Request::SetGateFirstLine,
        [](Rig& r) { r.SetRegister(197, 0x104); },
        {"500 + ReadVita25k 197", "500 + WriteVita25k 197 4"}, true);
    // Only the low byte changes, from 5 to 17 (0x11); the 0x83 above it is written back as read.
    row(
        "20 black_offset", Request::SetRegBlackOffset,
        [](Rig& r) {
            r.SetRegister(128, 0x8305);
            r.ui.SetText(dlg::SensorReg, sensor::BlackOffset, "17");
        },
        {"500 + ReadVita25k 128", "500 + WriteVita25k 128 8311"}, true);
    // The field is bits 8-10, so 7 is its largest value. It goes from 3 to 7, turning 0x83 into
    // 0x87 in the high byte.
    row(
        "21 black_samples clamped to 7", Request::SetBlackSamples,
        [](Rig& r) {
            r.SetRegister(128, 0x8305);
            r.ui.SetText(dlg::SensorReg, sensor::BlackSamples, "12");
        },
        {"500 + ReadVita25k 128", "500 + WriteVita25k 128 8705"}, true);
    row("21 black_samples keeps bit 11", Request::SetBlackSamples,
        [](Rig& r) {
            // 0x8D has bit 11 set directly above the field, which holds 5. Writing 2 gives 0x8A; a
            // mask one bit too wide would clear bit 11 and give 0x82.
            r.SetRegister(128, 0x8D05);
            r.ui.SetText(dlg::SensorReg, sensor::BlackSamples, "2");
        },
        {"500 + ReadVita25k 128", "500 + WriteVita25k 128 8a05"}, true, 0, {},
        {ShownText(dlg::SensorReg, sensor::BlackSamples, "2")});
    // The box is bit 0 of register 129, directly below the offset field in bits 1-9.
    row(
        "22 auto_blackcal_enable", Request::SetAutoBlackcal,
        [](Rig& r) {
            r.SetRegister(129, 0x2000);
            r.ui.SetCheck(dlg::SensorReg, sensor::AutoBlackcal, true);
        },
        {"500 + ReadVita25k 129", "500 + WriteVita25k 129 2001"}, true);
    // A negative number is taken as 0 instead of being masked into a large one. Bits 1-9 are
    // cleared and bit 0, the enable bit of request 22, survives: 0x20FF becomes 0x2001.
    row(
        "23 blackcal_offset negative becomes 0", Request::SetBlackcalOffset,
        [](Rig& r) {
            r.SetRegister(129, 0x20FF);
            r.ui.SetText(dlg::SensorReg, sensor::BlackcalOffset, "-4");
        },
        {"500 + ReadVita25k 129", "500 + WriteVita25k 129 2001"}, true);
    // Bit 10, directly above the offset field: 0x2000 | 0x400 = 0x2400.
    row(
        "24 blackcal_offset_dec", Request::SetBlackcalOffsetDec,
        [](Rig& r) {
            r.SetRegister(129, 0x2000);
            r.ui.SetCheck(dlg::SensorReg, sensor::BlackcalOffsetDec, true);
        },
        {"500 + ReadVita25k 129", "500 + WriteVita25k 129 2400"}, true);
    // This box works the other way round from the other register boxes: checked clears the bits,
    // unchecked sets them. Bit 0 is kept both times (0x31 to 0x1 here, 0x1 to 0x31 in the next
    // row).
    row(
        "25 Normal Mode clears bits 4-5", Request::SetNormalMode,
        [](Rig& r) {
            r.SetRegister(192, 0x31);
            r.ui.SetCheck(dlg::Trigger, trigger::NormalMode, true);
        },
        {"500 + ReadVita25k 192", "500 + WriteVita25k 192 1"}, true);
    row(
        "25 unchecked sets bits 4-5", Request::SetNormalMode,
        [](Rig& r) { r.SetRegister(192, 0x1); },
        {"500 + ReadVita25k 192", "500 + WriteVita25k 192 31"}, true);
    // Both boxes are checked on purpose: CC1 takes precedence over Strobe-In.
    row(
        "26 CC1", Request::TriggerTestSource,
        [](Rig& r) {
            r.ui.SetCheck(dlg::Trigger, trigger::TestCc1, true);
            r.ui.SetCheck(dlg::Trigger, trigger::TestStrobeIn, true);
        },
        {"500 + tite 1"}, true);
    row(
        "26 Strobe-In", Request::TriggerTestSource,
        [](Rig& r) { r.ui.SetCheck(dlg::Trigger, trigger::TestStrobeIn, true); }, {"500 + tite 2"},
        true);
    row(
        "26 none", Request::TriggerTestSource, [](Rig&) {}, {"500 + tite 0"}, true);
    // The wire order is period, then high time. Two different numbers make a swap show up.
    row(
        "27 period first", Request::TriggerTestTiming,
        [](Rig& r) {
            r.ui.SetText(dlg::Trigger, trigger::TestHighTime, "500");
            r.ui.SetText(dlg::Trigger, trigger::TestPeriod, "20000");
        },
        {"500 + titc 20000 500"}, true);
    row(
        "28", Request::SetBlackOffset, [](Rig& r) { r.session.params.Vita25kBlackOffset = 17; },
        {"500 + sto 17"}, true);
    row(
        "29", Request::SetAnalogGain, [](Rig& r) { r.session.params.Vita25kAnalogGain = 3; },
        {"500 + sag 3"}, true);
    // The gain goes out without padding, as "2.5", whereas request 52 sends its gain with three
    // decimals.
    row(
        "30", Request::SetDigitalGain, [](Rig& r) { r.session.params.Vita25kDigitalGain = 2.5f; },
        {"500 + sdg 2.5"}, true);
    row(
        "31", Request::SetTestPattern, [](Rig& r) { r.session.params.testPattern = 7; },
        {"25000 + ste 7"}, true);
    // Like typed text, the model number keeps its spaces and its "%s".
    row(
        "32 text as typed", Request::WriteModelNumber,
        [](Rig& r) { r.ui.SetText(dlg::SensorReg, sensor::ModelNumber, "VZ %s 1"); },
        {"500 + WriteModelNumber VZ %s 1"}, true);
    row(
        "33", Request::WriteDeviceSerial,
        [](Rig& r) { r.ui.SetText(dlg::SensorReg, sensor::DeviceSerial, "SN0042"); },
        {"500 + WriteDeviceSerialNumber SN0042"}, true);
    row(
        "34", Request::WriteSensorSerial,
        [](Rig& r) { r.ui.SetText(dlg::SensorReg, sensor::SensorSerial, "S-77"); },
        {"500 + WriteSensorSerialNumber S-77"}, true);
    // From here on several requests leave the controls alone (`gated` is false): no marker may be
    // recorded for them.
    row("35", Request::ReadTemperature,
        [](Rig& r) { r.WithModel([](sim::CameraModel& m) { m.temperature = "51.0C"; }); },
        {"500 + gct"}, false, 0, {}, {ShownText(dlg::Main, main::Temperature, "51.0C")});
    row(
        "36", Request::GenerateGray, [](Rig&) {}, {"11000 + ggd"}, true);
    row(
        "37", Request::PreviewDefects, [](Rig& r) { r.session.params.defectPreviewBits = 5; },
        {"500 + pdp 5"}, false);
    // `sdt` serves both thresholds; its first operand is 0 for dark and 1 for hot, as the next row
    // shows.
    row(
        "38", Request::SetDarkThreshold, [](Rig& r) { r.session.params.defect_thr_dark = 40; },
        {"500 + sdt 0 40"}, false);
    row(
        "39", Request::SetHotThreshold, [](Rig& r) { r.session.params.defect_thr_hot = 200; },
        {"500 + sdt 1 200"}, false);
    // The total shown has to be the sum of the two counts: 120 + 34 = 154.
    row("40", Request::GetDefectCount,
        [](Rig& r) {
            r.WithModel([](sim::CameraModel& m) {
                m.darkPixels = 120;
                m.hotPixels = 34;
            });
        },
        {"500 + GetDefectPixelCount"}, false, 0, {},
        {ShownText(dlg::Isp, isp::DarkCount, "120"), ShownText(dlg::Isp, isp::HotCount, "34"),
         ShownText(dlg::Isp, isp::TotalCount, "154")});
    row(
        "41", Request::MakeDefectTable, [](Rig&) {}, {"500 + MakeDMT"}, false);
    row(
        "42", Request::SetPrnuLevel, [](Rig& r) { r.session.params.ffc_offset = 128; },
        {"500 + sfo 128"}, false);
    row(
        "43", Request::SetPrnuCorrection, [](Rig& r) { r.session.params.ffc_enable = 1; },
        {"500 + sfc 1"}, false);
    row(
        "44", Request::SetDefectCorrection, [](Rig& r) { r.session.params.dpc_enable = 1; },
        {"500 + sdc 1"}, false);
    row(
        "45", Request::SetDebugTrigger,
        [](Rig& r) {
            r.session.params.debugTrigPixel = 639;
            r.session.params.debugTrigLine = 5119;
        },
        {"500 + SetTrigPos 639 5119"}, false);
    // Both ends of the valid range at once, 5119 and 0; defectivePixelRange() covers the values
    // just outside.
    row(
        "46", Request::WriteDefectivePixel,
        [](Rig& r) {
            r.ui.SetText(dlg::Isp, isp::PixelX, "5119");
            r.ui.SetText(dlg::Isp, isp::LineY, "0");
        },
        {"500 + sud 5119 0"}, true);
    // Correction is switched off for the time of the store and on again afterwards. The order
    // matters: the last line must restore what the user had set. The two switching lines are not
    // echoed outside factory mode although the store itself is.
    row(
        "47 user set with correction on", Request::SaveDefectData,
        [](Rig& r) { r.session.params.dpc_enable = 1; },
        {"1000 - sdc 0", "68000 + sdf", "1000 - sdc 1"}, true);
    // With correction already off there is nothing to suspend, and it must not be switched on at
    // the end.
    row(
        "47 correction off", Request::SaveDefectData, [](Rig&) {}, {"68000 + sdf"}, true);
    // `SaveDMT` takes both factory mode and set 0, and it is the store that runs the progress
    // ticker. The next row has factory mode with a user set and gets the plain `sdf` without a
    // ticker.
    row(
        "47 factory mode, factory set", Request::SaveDefectData,
        [](Rig& r) {
            r.session.factoryMode = true;
            r.session.params.dpc_enable = 1;
        },
        {"1000 + sdc 0", "68000 + SaveDMT", "1000 + sdc 1"}, true, 500);
    row(
        "47 factory mode, user set", Request::SaveDefectData,
        [](Rig& r) {
            r.session.factoryMode = true;
            r.session.configSet = 1;
        },
        {"68000 + sdf"}, true);
    // The same bracket of `sdc` lines around the other store; in factory mode with set 0 this one
    // becomes `SaveFFC`, without a ticker.
    row(
        "48 user set with correction on", Request::SavePrnuData,
        [](Rig& r) { r.session.params.dpc_enable = 1; },
        {"1000 - sdc 0", "68000 + sgf", "1000 - sdc 1"}, true);
    row(
        "48 factory mode, factory set", Request::SavePrnuData,
        [](Rig& r) { r.session.factoryMode = true; }, {"68000 + SaveFFC"}, true);
    // The map in flash comes back record by record, each acknowledged.
    const int mapRecords = static_cast<int>(sim::CameraModel().storedMap.size());
    // The count comes from the model's own map, so the row stays right when the simulated map
    // changes. Generation has by far the longest time-out, 100000, and each record after `tdt` is
    // answered with one "OK".
    row(
        "49", Request::BackupDefectMap, [](Rig&) {},
        QStringList{"100000 - mdt", "1000 - tdt"} + QStringList(mapRecords, "1000 - OK"), true,
        1000, "Please, Wait for about 70 seconds.\n");
    row(
        "49 factory mode", Request::BackupDefectMap, [](Rig& r) { r.session.factoryMode = true; },
        QStringList{"100000 + mdt", "1000 + tdt"} + QStringList(mapRecords, "1000 + OK"), true,
        1000);
    row(
        "50 without a map file", Request::DownloadDefectMap,
        [](Rig&) {
            // The request looks for the map file from the current directory, so an empty one makes
            // it absent. The directory is static to outlive this setup, since the request runs
            // later; the change of current directory holds for the whole process and so for the
            // rows after this one too. `rdt` still goes out before the download is given up.
            static QTemporaryDir empty;
            QDir::setCurrent(empty.path());
        },
        {"500 - rdt"}, true, 0, "Download Currupted\n");
    // The list index counts from 0 and the camera's user sets from 1: index 1 is logged as it is
    // but sent as 2.
    row(
        "51 User 2", Request::RestoreFactoryData,
        [](Rig& r) { r.ui.Select(dlg::Isp, isp::SetList, 1); }, {"68000 + rsf 2"}, true, 500,
        "user_space : 1\n");
    // No selection is -1. Adding one as in the row above would send "rsf 0", so the request has to
    // end before sending.
    row(
        "51 without a chosen set sends nothing", Request::RestoreFactoryData, [](Rig&) {}, {}, true,
        0, "user_space : -1\n");
    row(
        "52", Request::SetPrnuGain, [](Rig& r) { r.session.params.ffc_gain = 1.25f; },
        {"500 + sfg 1.250"}, false);
    row(
        "53", Request::SetReadoutMode, [](Rig& r) { r.session.params.readout_mode = 1; },
        {"500 + srm 1"}, false);
    // Shared by requests 55 and 56. The four bounds all differ, so a mixed-up axis or end cannot
    // pass.
    auto region = [](Rig& r) {
        r.session.params.roi_start_x = 100;
        r.session.params.roi_end_x = 1099;
        r.session.params.roi_start_y = 20;
        r.session.params.roi_end_y = 519;
    };
    // The three rows of request 54 fix the time-out: twice the exposure in milliseconds, but at
    // least 500. 1 s gives 2000, 300 ms gives 600, and 100 ms would give 200 and is raised to 500.
    row(
        "54 exposure 1 s", Request::SetFullRegion,
        [](Rig& r) {
            r.session.params.roi_end_x = 5119;
            r.session.params.roi_end_y = 5119;
            r.session.params.ExposureTime_usec = 1000000;
        },
        {"2000 + sha 0 5119", "2000 + sva 0 5119"}, false);
    // The region is left at its initial zeros, so the lines carry "0 0": the request sends the
    // bounds held in the record, not fixed full-frame numbers.
    row(
        "54 exposure 100 ms", Request::SetFullRegion,
        [](Rig& r) { r.session.params.ExposureTime_usec = 100000; },
        {"500 + sha 0 0", "500 + sva 0 0"}, false);
    row(
        "54 exposure 300 ms", Request::SetFullRegion,
        [](Rig& r) { r.session.params.ExposureTime_usec = 300000; },
        {"600 + sha 0 0", "600 + sva 0 0"}, false);
    row("55", Request::SetHorizontalRegion, region, {"500 + sha 100 1099"}, false);
    row("56", Request::SetVerticalRegion, region, {"500 + sva 20 519"}, false);
    row(
        "57", Request::SetExposureDelay, [](Rig& r) { r.session.params.Exposure_Delay = 100; },
        {"500 + sed 100"}, false);
    row(
        "58", Request::SetStrobeDelay, [](Rig& r) { r.session.params.StrobOut_Delay = 200; },
        {"500 + ssd 200"}, false);
    row(
        "59", Request::SetStrobeWidth, [](Rig& r) { r.session.params.StrobOut_Width = 300; },
        {"500 + ssw 300"}, false);
    row(
        "60", Request::SetStrobeEnable, [](Rig& r) { r.session.params.StrobOut_Enable = 1; },
        {"500 + sse 1"}, false);
    row(
        "61", Request::SetStrobePolarity, [](Rig& r) { r.session.params.StrobOut_Polarity = 1; },
        {"500 + ssp 1"}, false);
    row(
        "62", Request::MakeFpnTables,
        [](Rig& r) {
            r.session.params.fpnLowExposure = 24;
            r.session.params.fpnHighExposure = 204;
        },
        {"500 + mfl 24 204"}, false);
    row(
        "63", Request::SetFpnCorrection, [](Rig& r) { r.session.params.fpnc_enable = 1; },
        {"500 + sfe 1"}, false);
    // -1 is passed on as it is; this field has no clamp like the register fields.
    row(
        "64", Request::SetVerticalDefectLine,
        [](Rig& r) { r.ui.SetText(dlg::Fpn, fpn::VerticalDefectLine, "-1"); }, {"500 + mflvdl -1"},
        false);
    row(
        "65", Request::SaveFpnTables, [](Rig&) {}, {"500 + sfl"}, false);
    // An alignment is two writes, the value and then 0. The order has to hold, and the value goes
    // out in hex without a prefix.
    row(
        "66", Request::LvdsDataAlign, [](Rig&) {}, {"500 + wr 20 ffffffff", "500 + wr 20 0"},
        false);
    row(
        "67", Request::LvdsCtrlAlign, [](Rig&) {}, {"500 + wr 21 1", "500 + wr 21 0"}, false);
    // Codes without a request: nothing is sent and not even the gating happens. 68 and -1 are the
    // values just beyond either end of the codes used above.
    row(
        "0 is no request", Request::None, [](Rig&) {}, {}, false);
    row(
        "68 is no request", static_cast<Request>(68), [](Rig&) {}, {}, false);
    row(
        "-1 is no request", static_cast<Request>(-1), [](Rig&) {}, {}, false);
}

// Executes one row on a fresh rig and compares what reached the camera, what the session sent with
// which time-out, the echo, the log, the controls, the gating and the ticker.
void TestCommands::requests() {
    QFETCH(Request, request);
    QFETCH(Setup, setup);
    QFETCH(QStringList, wire);
    QFETCH(bool, gated);
    QFETCH(int, ticker);
    QFETCH(QString, log);
    QFETCH(QStringList, shown);

    Rig rig;
    setup(rig);
    // Drops what the setup recorded, so the checks on calls and log below see the request alone.
    rig.ui.ClearRecord();
    rig.session.Execute(request);

    QStringList lines, echoed;
    QList<int> timeouts;
    // "4000 + sct 2" is cut at its first two spaces: time-out 4000, echo on, line "sct 2". Spaces
    // inside the line survive because the last part runs to the end.
    for (const QString& w : wire) {
        const QString line = w.section(' ', 2);
        lines << line;
        timeouts << w.section(' ', 0, 0).toInt();
        if (w.section(' ', 1, 1) == "+") echoed << line + "\n";
    }
    // The lines are compared at the camera's end and again as sent. Both lists are compared whole,
    // so an extra line or another order fails as well.
    QCOMPARE(rig.Received(), lines);
    QCOMPARE(rig.sentLines, lines);
    QCOMPARE(rig.sentTimeouts, timeouts);
    // Equality also proves that lines marked "-" were not echoed.
    QCOMPARE(rig.Logged(LogCommand), echoed);
    if (!log.isEmpty()) QVERIFY2(rig.ui.LogText().contains(log), qPrintable(rig.ui.LogText()));
    for (const QString& e : shown) {
        Shows(rig.ui, e);
        // A failed check inside Shows() returns from Shows() only; without this the loop would go
        // on after a failure.
        if (QTest::currentTestFailed()) return;
    }

    const QStringList calls = rig.ui.Calls();
    if (gated) {
        // Exactly one disable followed by one enable. A request that runs others inside, such as a
        // set change with its restart, must not gate a second time.
        QCOMPARE(calls.filter(QRegularExpression("^Enable 102 1008 ")),
                 (QStringList{kDisable, kEnable}));
        // Disabled before the first line is logged, enabled after the last.
        qsizetype firstLog = -1, lastLog = -1;
        // Finds the first and the last logged entry; both stay -1 when the request logged nothing,
        // and the order is then not checked.
        for (qsizetype i = 0; i < calls.size(); ++i) {
            if (!calls[i].startsWith("Log ")) continue;
            if (firstLog < 0) firstLog = i;
            lastLog = i;
        }
        if (firstLog >= 0) {
            QVERIFY(calls.indexOf(kDisable) < firstLog);
            QVERIFY(calls.indexOf(kEnable) > lastLog);
        }
    } else {
        QVERIFY(calls.filter(QRegularExpression("^Enable 102 1008 ")).isEmpty());
    }

    const QStringList timers = calls.filter(QRegularExpression("^(Start|Stop)Timer 0"));
    // One start with the row's period and one stop, in this order. A ticker left running would
    // lack the second entry.
    if (ticker > 0)
        QCOMPARE(timers, (QStringList{QString("StartTimer 0 %1").arg(ticker), "StopTimer 0"}));
    else
        QVERIFY(timers.isEmpty());
}

// The ranges follow from the field widths: 0-255 for 8 bits, 0-7 for 3 bits, 0-511 for 9 bits.
// Text is read as far as it is a number, so "17x" is 17 and "abc" is 0.
void TestCommands::registerFieldsAreClampedAndWrittenBack_data() {
    QTest::addColumn<Request>("request");
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    using namespace idc::sensor;
    QTest::newRow("18 above range") << Request::SetBlackLines << BlackLines << "256"
                                    << "255";
    QTest::newRow("18 no number") << Request::SetBlackLines << BlackLines << "abc"
                                  << "0";
    QTest::newRow("20 trailing text") << Request::SetRegBlackOffset << BlackOffset << "17x"
                                      << "17";
    QTest::newRow("21 above range") << Request::SetBlackSamples << BlackSamples << "12"
                                    << "7";
    QTest::newRow("23 negative") << Request::SetBlackcalOffset << BlackcalOffset << "-4"
                                 << "0";
    // The largest valid value has to pass unchanged, which catches a limit set one too low.
    QTest::newRow("23 top of range") << Request::SetBlackcalOffset << BlackcalOffset << "511"
                                     << "511";
}

void TestCommands::registerFieldsAreClampedAndWrittenBack() {
    QFETCH(Request, request);
    QFETCH(int, field);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    Rig rig;
    rig.ui.SetText(dlg::SensorReg, field, typed);
    rig.session.Execute(request);
    // The field keeps the clamped number (the register reply redraws it from the same value).
    QCOMPARE(rig.ui.Get(dlg::SensorReg, field).text, shown);
    // 136 is the dialog dlg::SensorReg. The recorded call shows that the clamped number was
    // written to the field: for a typed "256" there has to be a call with 255.
    QVERIFY(rig.ui.Calls().contains(QString("SetText 136 %1 %2").arg(field).arg(shown)));
}

// With a silent camera the read brings no value, and the change is applied to the one the record
// already holds: 0x8305 with 2 in bits 8-10 is 0x8205. The write still goes out.
void TestCommands::registerChangeAfterReadTimeoutUsesHeldValue() {
    Rig rig(Quick(true));
    rig.session.params.regValue = 0x8305;
    rig.ui.SetText(dlg::SensorReg, idc::sensor::BlackSamples, "2");
    rig.session.Execute(Request::SetBlackSamples);
    QCOMPARE(rig.Received(), (QStringList{"ReadVita25k 128", "WriteVita25k 128 8205"}));
    // The record keeps the address and the changed value although neither line was answered.
    QCOMPARE(rig.session.params.regAddress.load(), 128);
    QCOMPARE(rig.session.params.regValue.load(), 0x8205u);
}

// The high time is cut to whole units, never rounded: 1500 is "1 msec" and 999999 is "999 msec".
// The frequency is 1000000 / period with one decimal: 20000 gives 50.0 Hz, and 400 gives 2500 Hz,
// shown as 2.5 kHz.
void TestCommands::triggerTestLabels_data() {
    QTest::addColumn<QString>("high");
    QTest::addColumn<QString>("period");
    QTest::addColumn<QString>("highText");
    QTest::addColumn<QString>("frequencyText");
    QTest::newRow("usec, Hz") << "500"
                              << "20000"
                              << "500 usec"
                              << "50.0 Hz";
    QTest::newRow("msec, kHz") << "1500"
                               << "400"
                               << "1 msec"
                               << "2.5 kHz";
    QTest::newRow("sec, MHz") << "2000000"
                              << "1"
                              << "2 sec"
                              << "1.0 MHz";
    // Just below the next unit on both labels: 999999 is still msec, and a period of 1001 gives
    // 999.001 Hz, still shown in Hz.
    QTest::newRow("limits") << "999999"
                            << "1001"
                            << "999 msec"
                            << "999.0 Hz";
    // A period of 0 has no frequency; dashes stand in for the division. The line is sent all the
    // same, as "titc 0 0".
    QTest::newRow("zero period") << "0"
                                 << "0"
                                 << "0 usec"
                                 << "--- Hz";
}

void TestCommands::triggerTestLabels() {
    QFETCH(QString, high);
    QFETCH(QString, period);
    QFETCH(QString, highText);
    QFETCH(QString, frequencyText);
    using namespace idc::trigger;
    Rig rig;
    rig.ui.SetText(dlg::Trigger, TestHighTime, high);
    rig.ui.SetText(dlg::Trigger, TestPeriod, period);
    rig.session.Execute(Request::TriggerTestTiming);
    QCOMPARE(rig.ui.Get(dlg::Trigger, TestHighTimeText).text, highText);
    QCOMPARE(rig.ui.Get(dlg::Trigger, TestFrequencyText).text, frequencyText);
    QCOMPARE(rig.Received(), QStringList{"titc " + period + " " + high});
}

// An operand out of range is replaced in its field by the nearest bound and logged, and the
// request sends nothing.
void TestCommands::defectivePixelRange_data() {
    QTest::addColumn<QString>("x");
    QTest::addColumn<QString>("y");
    QTest::addColumn<QString>("shownX");
    QTest::addColumn<QString>("shownY");
    QTest::addColumn<QString>("log");
    const QString pixel = "Out of range - Pixel number (0 ~ 5119)\n";
    const QString line = "Out of range - Line number (0 ~ 5119)\n";
    QTest::newRow("pixel") << "6000"
                           << "10"
                           << "5119"
                           << "10" << pixel;
    QTest::newRow("line") << "10"
                          << "5120"
                          << "10"
                          << "5119" << line;
    // Both operands are checked even if the first one fails, so the user sees both messages, pixel
    // before line.
    QTest::newRow("both") << "5120"
                          << "99999"
                          << "5119"
                          << "5119" << pixel + line;
    QTest::newRow("negative pixel") << "-1"
                                    << "10"
                                    << "0"
                                    << "10" << pixel;
}

void TestCommands::defectivePixelRange() {
    QFETCH(QString, x);
    QFETCH(QString, y);
    QFETCH(QString, shownX);
    QFETCH(QString, shownY);
    QFETCH(QString, log);
    using namespace idc::isp;
    Rig rig;
    rig.ui.SetText(dlg::Isp, PixelX, x);
    rig.ui.SetText(dlg::Isp, LineY, y);
    rig.session.Execute(Request::WriteDefectivePixel);
    // The corrected numbers are only shown; they must not be sent without the user asking again.
    QVERIFY(rig.Received().isEmpty());
    QCOMPARE(rig.ui.LogText(), log);
    QCOMPARE(rig.ui.Get(dlg::Isp, PixelX).text, shownX);
    QCOMPARE(rig.ui.Get(dlg::Isp, LineY).text, shownY);
}

// Only the log and the ticker matter here. The script replaces the reply to `SaveDMT` with a known
// text; other lines would still get the model's answer.
void TestCommands::storeDefectDataLogsReplyInFactoryMode() {
    Rig rig(Script{{"SaveDMT", {"Saved 1234 entries"}}});
    rig.session.factoryMode = true;
    rig.session.Execute(Request::SaveDefectData);
    // The reply comes once, set apart by blank lines, while the ticker ran.
    QCOMPARE(rig.Logged(LogReply), QStringList{"\nSaved 1234 entries\n"});
    const QStringList calls = rig.ui.Calls();
    const auto start = calls.indexOf("StartTimer 0 500");
    // `indexOf` gives -1 for an absent entry. With `start` known to be 0 or more, each comparison
    // below also fails when its entry is missing.
    QVERIFY(start >= 0);
    QVERIFY(start < calls.indexOf("Log 2 \nSaved 1234 entries\n"));
    QVERIFY(calls.indexOf("Log 2 \nSaved 1234 entries\n") < calls.indexOf("StopTimer 0"));
}

// What counts is that the reply begins with "OK" in capitals: "OK 512 entries" passes, while "ok",
// "NG 3" and an empty line fail. A success goes on to the transfer and ends as Cancelled at the
// save dialog; a failure ends as Corrupted.
void TestCommands::mapGeneration_data() {
    QTest::addColumn<bool>("factory");
    QTest::addColumn<QStringList>("reply");
    QTest::addColumn<QString>("log");
    QTest::addColumn<Outcome::Kind>("outcome");  // the save dialog is cancelled
    const QString head = "Defective Pixel Map. Generation\nPlease, Wait for about 70 seconds.\n\n";
    const QString failed = "Map. Generation Error\nBackup Currupted\n";
    // A generation that succeeds goes on to receive the camera's map, one dot per record.
    const QString received = "Receive Defective Pixel Map Data from camera\n" +
                             QString(qsizetype(sim::CameraModel().storedMap.size()), '.');
    const Outcome::Kind cancelled = Outcome::Kind::Cancelled;
    const Outcome::Kind corrupted = Outcome::Kind::Corrupted;
    QTest::newRow("OK") << false << QStringList{"OK"} << head + received << cancelled;
    QTest::newRow("OK with more") << false << QStringList{"OK 512 entries"} << head + received
                                  << cancelled;
    QTest::newRow("error") << false << QStringList{"NG 3"} << head + failed << corrupted;
    QTest::newRow("ok in lower case") << false << QStringList{"ok"} << head + failed << corrupted;
    QTest::newRow("empty line") << false << QStringList{""} << head + failed << corrupted;
    // Factory mode adds the echoed command before the heading and the camera's reply before the
    // error.
    QTest::newRow("error, factory mode")
        << true << QStringList{"NG 3"} << "mdt\n" + head + "NG 3\n" + failed << corrupted;
}

void TestCommands::mapGeneration() {
    QFETCH(bool, factory);
    QFETCH(QStringList, reply);
    QFETCH(QString, log);
    QFETCH(Outcome::Kind, outcome);
    Script script;
    // Only `mdt` is scripted. After a good reply, `tdt` and the acknowledgements are answered by
    // the model with its stored map, which is where the dots come from.
    for (const auto& r : reply) script["mdt"].push_back(r.toStdString());
    Rig rig(script);
    rig.session.factoryMode = factory;
    // Called directly rather than through Execute(), because the returned outcome is part of the
    // check.
    QCOMPARE(rig.session.BackupDefectMap().kind, outcome);
    QCOMPARE(rig.ui.LogText(), log);
    // After a failed generation the transfer must not start: no `tdt` goes out.
    if (log.contains("Error")) QCOMPARE(rig.Received(), QStringList{"mdt"});
    // The answer is the generation's only: it neither counts as a reply time nor is parsed.
    QCOMPARE(rig.session.lastReplyTime.load(), 0u);
}

// A report ends with "debug_mode 0", which gets no dot itself; each line before it gets one.
// Without that end the update counts as timed out, whatever came before.
void TestCommands::configurationReadBack_data() {
    QTest::addColumn<bool>("factory");
    QTest::addColumn<QStringList>("report");  // lines answering "GetParameter"
    QTest::addColumn<QString>("log");
    const QString head = "Camera Configurations Update\n";
    const QStringList whole = WholeReport();
    const QString dots(whole.size(), '.');
    QStringList withEmpty = whole;
    // Inserted after the first line on purpose: an empty line inside a report counts as a line and
    // gets its dot, while an empty first line ends the reading, as a row below shows.
    withEmpty.insert(1, "");
    QStringList noSerial = whole;
    // `removeAll` needs the exact line, including the model's start-up value. If that value
    // changes, nothing is removed and the rows that use this list fail.
    noSerial.removeAll("DeviceSerialNo VZ16050123");
    QTest::newRow("ends on debug_mode 0")
        << false << whole + QStringList{"debug_mode 0"} << head + dots + "\nDone\n";
    QTest::newRow("empty line inside")
        << false << withEmpty + QStringList{"debug_mode 0"} << head + dots + ".\nDone\n";
    // Only the value 0 closes the report. "debug_mode 1" is an ordinary line, so there are two
    // dots and then a time-out.
    QTest::newRow("last line not debug_mode 0")
        << false << QStringList{"TriggerMode 1", "debug_mode 1"} << head + "..\nTimeout\n";
    QTest::newRow("empty first line") << false << QStringList{""} << head + "\nTimeout\n";
    QTest::newRow("silence") << false << QStringList{} << head + "\nTimeout\n";
    QTest::newRow("factory mode shows lines, no dots")
        << true << whole + QStringList{"debug_mode 0"}
        << head + "GetParameter\n" + whole.join('\n') +
               "\ndebug_mode 0\n\nDone\ngfv\nFPGA 1.07\ngmv\nMCU 2.31\ngbd\nB 7\n";
    // A report that ends as usual without some of the camera's lines is a failed update.
    QTest::newRow("one line lost")
        << false << noSerial + QStringList{"debug_mode 0"}
        << head + dots.mid(1) +
               "\nCamera Configurations Not Updated - the report lacks DeviceSerialNo\n";
    // The missing names are listed in report order, separated by commas. `mid(2)` takes away the
    // first two lines, and two dots fewer are expected.
    QTest::newRow("first lines lost")
        << false << whole.mid(2) + QStringList{"debug_mode 0"}
        << head + dots.mid(2) +
               "\nCamera Configurations Not Updated - the report lacks ModelNumber, "
               "DeviceSerialNo\n";
    QTest::newRow("the last setting lost")
        << false << whole.mid(0, whole.size() - 1) + QStringList{"debug_mode 0"}
        << head + dots.mid(1) +
               "\nCamera Configurations Not Updated - the report lacks fpnc_enable\n";
    // The missing end takes precedence: the log says "Timeout" and does not name the line that is
    // lacking.
    QTest::newRow("a line lost and no end")
        << false << noSerial << head + dots.mid(1) + "\nTimeout\n";
}

void TestCommands::configurationReadBack() {
    QFETCH(bool, factory);
    QFETCH(QStringList, report);
    QFETCH(QString, log);
    Script script{{"gfv", {"FPGA 1.07"}}, {"gmv", {"MCU 2.31"}}, {"gbd", {"B 7"}}};
    for (const auto& r : report) script["GetParameter"].push_back(r.toStdString());
    // For an empty report the loop above adds no entry, and an unscripted line would get the
    // model's full report. The empty entry is what makes the camera silent.
    if (report.isEmpty()) script["GetParameter"] = {};
    Rig rig(script);
    rig.session.factoryMode = factory;
    rig.session.ReadBackConfiguration();
    QCOMPARE(rig.ui.LogText(), log);
    // The version queries follow however the report ended.
    QCOMPARE(rig.Received(), (QStringList{"GetParameter", "gfv", "gmv", "gbd"}));
    QCOMPARE(rig.ui.Get(dlg::MainPage, idc::mainpage::FpgaVersion).text, QString("FPGA 1.07"));
    QCOMPARE(rig.ui.Get(dlg::MainPage, idc::mainpage::McuVersion).text, QString("MCU 2.31"));
}

// A label shows the reply as it came, or "---" when the reply is empty or missing. Each query is
// judged alone: a failed one must not blank or fill the other label.
void TestCommands::versionLabels_data() {
    QTest::addColumn<QStringList>("fpgaReply");  // lines answering "gfv"; none: silence
    QTest::addColumn<QStringList>("mcuReply");
    QTest::addColumn<QString>("fpga");
    QTest::addColumn<QString>("mcu");
    QTest::newRow("both answer") << QStringList{"FPGA 1.07"} << QStringList{"MCU 2.31"}
                                 << "FPGA 1.07"
                                 << "MCU 2.31";
    QTest::newRow("empty FPGA line") << QStringList{""} << QStringList{"MCU 2.31"} << "---"
                                     << "MCU 2.31";
    QTest::newRow("empty MCU line") << QStringList{"FPGA 1.07"} << QStringList{""} << "FPGA 1.07"
                                    << "---";
    QTest::newRow("silent FPGA") << QStringList{} << QStringList{"MCU 2.31"} << "---"
                                 << "MCU 2.31";
}

void TestCommands::versionLabels() {
    QFETCH(QStringList, fpgaReply);
    QFETCH(QStringList, mcuReply);
    QFETCH(QString, fpga);
    QFETCH(QString, mcu);
    // "debug_mode 0" alone ends the report at once, so no time is spent waiting for it. The empty
    // `gfv` and `gmv` entries mean silence until a row's lines are added.
    Script script{{"GetParameter", {"debug_mode 0"}}, {"gfv", {}}, {"gmv", {}}, {"gbd", {"B 7"}}};
    for (const auto& r : fpgaReply) script["gfv"].push_back(r.toStdString());
    for (const auto& r : mcuReply) script["gmv"].push_back(r.toStdString());
    Rig rig(script);
    rig.session.ReadBackConfiguration();
    QCOMPARE(rig.ui.Get(dlg::MainPage, idc::mainpage::FpgaVersion).text, fpga);
    QCOMPARE(rig.ui.Get(dlg::MainPage, idc::mainpage::McuVersion).text, mcu);
}

void TestCommands::readBackUpdatesRecordAndVersions() {
    // The model's own report: one dot per parameter line, and the record follows it.
    Rig rig;
    // A value other than the model's own, so that finding 4321 in the record proves it came from
    // the report.
    rig.WithModel([](sim::CameraModel& m) { m.params["ExposureTime_usec"] = "4321"; });
    rig.session.ReadBackConfiguration();
    const int keys = static_cast<int>(sim::CameraModel::ParameterKeys().size());
    QCOMPARE(rig.ui.LogText(), "Camera Configurations Update\n" + QString(keys, '.') + "\nDone\n");
    QCOMPARE(rig.session.params.ExposureTime_usec.load(), 4321);
    QVERIFY(!rig.ui.Get(dlg::MainPage, idc::mainpage::FpgaVersion).text.isEmpty());

    // A camera that stopped answering: the versions are not known, not the last line read.
    rig.camera->SetKnobs(Quick(true));
    // The log is started anew, so the comparison below covers the second read-back only. The
    // labels still have to change from the versions read before to "---".
    rig.ui.ClearRecord();
    rig.session.ReadBackConfiguration();
    QCOMPARE(rig.ui.LogText(), QString("Camera Configurations Update\n\nTimeout\n"));
    QCOMPARE(rig.ui.Get(dlg::MainPage, idc::mainpage::FpgaVersion).text, QString("---"));
    QCOMPARE(rig.ui.Get(dlg::MainPage, idc::mainpage::McuVersion).text, QString("---"));
}

// `complete` and Whole() are two different things: `complete` says that the closing line came,
// Whole() also requires that no expected line is lacking. The three read-backs take lines missing,
// the end missing, and neither.
void TestCommands::reportLackingLines() {
    // Lines lost on the way (a device server's first ones): what came still reaches the record
    // and the pages, but the update failed and the report says what it lacks, on every port.
    Rig rig;
    rig.WithModel([](sim::CameraModel& m) {
        m.params["ExposureTime_usec"] = "4321";
        m.droppedReportKeys = {"ModelNumber", "DeviceSerialNo"};
    });
    rig.session.ReadBackConfiguration();
    // Two of the parameter lines are dropped, so two dots fewer are expected.
    const int keys = static_cast<int>(sim::CameraModel::ParameterKeys().size());
    QCOMPARE(rig.ui.LogText(),
             "Camera Configurations Update\n" + QString(keys - 2, '.') +
                 "\nCamera Configurations Not Updated - the report lacks ModelNumber, "
                 "DeviceSerialNo\n");
    const CSession::ConfigReport report = rig.session.LastReport();
    QVERIFY(report.complete);
    QVERIFY(!report.Whole());
    QCOMPARE(report.Lacking(ConfigReport::ReportKeys()),
             (QStringList{"ModelNumber", "DeviceSerialNo"}));
    // The two dropped keys are also identity keys, so both key lists name the same ones.
    QCOMPARE(report.Lacking(ConfigReport::IdentityKeys()),
             (QStringList{"ModelNumber", "DeviceSerialNo"}));
    QCOMPARE(rig.session.params.ExposureTime_usec.load(), 4321);
    // The sensor's serial number was not dropped, so it must show on its page although the update
    // as a whole failed.
    QCOMPARE(rig.ui.Get(dlg::SensorReg, idc::sensor::SensorSerial).text, QString("V25K-A1-00871"));

    // Every line but the closing one: no whole report either.
    rig.WithModel([](sim::CameraModel& m) { m.droppedReportKeys = {"debug_mode"}; });
    // The assignment above replaced the earlier keys, so the model number and serial number are
    // sent again and only the closing line is missing.
    rig.ui.ClearRecord();
    rig.session.ReadBackConfiguration();
    QVERIFY(rig.session.LastReport().Lacking(ConfigReport::ReportKeys()).isEmpty());
    QVERIFY(!rig.session.LastReport().Whole());
    QVERIFY(rig.ui.LogText().endsWith("\nTimeout\n"));

    // Every line again: a whole report.
    rig.WithModel([](sim::CameraModel& m) { m.droppedReportKeys.clear(); });
    rig.ui.ClearRecord();
    rig.session.ReadBackConfiguration();
    QVERIFY(rig.session.LastReport().Whole());
    QVERIFY(rig.ui.LogText().endsWith("\nDone\n"));
}

// Each line before "Initialization OK" gets a dot, the empty one too: "Booting" and "" make two.
// Factory mode shows the lines instead of dots. Without the final line the restart ends in
// "Timeout".
void TestCommands::restart_data() {
    QTest::addColumn<bool>("factory");
    QTest::addColumn<QStringList>("reply");
    QTest::addColumn<QString>("log");
    QTest::newRow("Initialization OK") << false << QStringList{"Booting", "", "Initialization OK"}
                                       << "Now, Restarting\n..\nInit. OK\n";
    QTest::newRow("factory mode")
        << true << QStringList{"Booting", "Initialization OK"}
        << "Now, Restarting\nrst 1\nBooting\nInitialization OK\n\nInit. OK\n";
    QTest::newRow("silence") << false << QStringList{"Booting"} << "Now, Restarting\n.\nTimeout\n";
}

void TestCommands::restart() {
    QFETCH(bool, factory);
    QFETCH(QStringList, reply);
    QFETCH(QString, log);
    Script script;
    for (const auto& r : reply) script["rst 1"].push_back(r.toStdString());
    Rig rig(script);
    rig.session.factoryMode = factory;
    rig.session.RestartCamera();
    QCOMPARE(rig.ui.LogText(), log);
    // A single time-out also means a single line: RestartCamera() sends `rst 1` and nothing more.
    // The read-back seen in requests_data() belongs to the request, not to this method.
    QCOMPARE(rig.sentTimeouts, QList<int>{5000});
}

// The tests need an event loop but no windows, since the controls are recorded rather than shown.
// The class with Q_OBJECT is defined in a source file, so moc's output has to be included below
// it.
QTEST_GUILESS_MAIN(TestCommands)
#include "tst_commands.moc"
