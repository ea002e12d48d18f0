// The reply reader and the key/value parser, fed through a real pty by the simulated camera.
#include <QtTest>
#include <functional>
#include <map>

#include "base/numbers.h"
#include "decimal_comma.h"
#include "res/ids.h"
#include "rig.h"

using namespace tarnel;
using namespace tarnel::test;

namespace {

// Field values of the record, by name, as text.
QString Field(CSession& s, const QString& name) {
    auto& p = s.params;
    // Each entry reads its field when it is called, so the one lookup below decides which field is
    // read. Floating-point values go through QString::number with its six significant digits,
    // which is why a float of 0.1 can be expected as "0.1".
    const std::map<QString, std::function<QString()>> fields = {
        {"ExposureTime_usec", [&] { return QString::number(p.ExposureTime_usec); }},
        {"TriggerMode", [&] { return QString::number(p.TriggerMode); }},
        {"TriggerSource", [&] { return QString::number(p.TriggerSource); }},
        {"TriggerSourcePolarity", [&] { return QString::number(p.TriggerSourcePolarity); }},
        {"Vita25kBlackOffset", [&] { return QString::number(p.Vita25kBlackOffset); }},
        {"Vita25kAnalogGain", [&] { return QString::number(p.Vita25kAnalogGain); }},
        {"Vita25kDigitalGain", [&] { return QString::number(p.Vita25kDigitalGain.load()); }},
        {"dpc_enable", [&] { return QString::number(p.dpc_enable); }},
        {"ffc_enable", [&] { return QString::number(p.ffc_enable); }},
        {"defect_thr_dark", [&] { return QString::number(p.defect_thr_dark); }},
        {"defect_thr_hot", [&] { return QString::number(p.defect_thr_hot); }},
        {"ffc_offset", [&] { return QString::number(p.ffc_offset); }},
        {"ffc_gain", [&] { return QString::number(p.ffc_gain.load()); }},
        {"readout_mode", [&] { return QString::number(p.readout_mode); }},
        {"roi_start_x", [&] { return QString::number(p.roi_start_x); }},
        {"roi_end_x", [&] { return QString::number(p.roi_end_x); }},
        {"roi_start_y", [&] { return QString::number(p.roi_start_y); }},
        {"roi_end_y", [&] { return QString::number(p.roi_end_y); }},
        {"Exposure_Delay", [&] { return QString::number(p.Exposure_Delay); }},
        {"StrobOut_Delay", [&] { return QString::number(p.StrobOut_Delay); }},
        {"StrobOut_Width", [&] { return QString::number(p.StrobOut_Width); }},
        {"StrobOut_Enable", [&] { return QString::number(p.StrobOut_Enable); }},
        {"StrobOut_Polarity", [&] { return QString::number(p.StrobOut_Polarity); }},
        {"fpnc_enable", [&] { return QString::number(p.fpnc_enable); }},
        {"DeviceSerialNo", [&] { return p.DeviceSerialNo(); }},
        {"configSet", [&] { return QString::number(s.configSet); }},
        {"regValue", [&] { return QString::number(p.regValue); }},
        {"lastRegisterRead", [&] { return QString::number(p.lastRegisterRead); }},
    };
    auto it = fields.find(name);
    // A misspelled name comes back as a text that matches no expected value, so the comparison
    // fails and shows the name.
    return it == fields.end() ? QStringLiteral("<no field %1>").arg(name) : it->second();
}

// Checks expectations written as:
//   "field=value"          a record field
//   "dlg/id=text"          a control's text
//   "dlg/id:check=1"       a check mark
//   "dlg/id:sel=2"         a selection or slider position
//   "dlg/id:enabled=0"     enabled state
//   "dlg/id:repaints=1"    number of repaints (id 0: the whole dialog)
//   "!dlg/id"              the control was never touched
void Verify(Rig& rig, const QStringList& expectations) {
    // A failed check returns from Verify alone: the expectations after it are skipped and the row
    // is marked as failed, but the calling test would carry on. The callers therefore make Verify
    // their last step.
    for (const QString& e : expectations) {
        if (e.startsWith('!')) {
            const auto parts = e.mid(1).split('/');
            QVERIFY2(!rig.ui.Has(parts[0].toInt(), parts[1].toInt()), qPrintable(e));
            continue;
        }
        // Splits at the first '=', so the expected value may itself contain one.
        const QString lhs = e.section('=', 0, 0);
        const QString rhs = e.section('=', 1);
        // Record fields have no dialog number, so a missing slash tells them from controls.
        if (!lhs.contains('/')) {
            QCOMPARE(Field(rig.session, lhs), rhs);
            continue;
        }
        // From "7/1019:sel=94" the left side is "7/1019:sel", which splits into the control
        // "7/1019" and the aspect "sel". Without a colon the aspect is empty and the text is
        // compared.
        const QString ctl = lhs.section(':', 0, 0);
        const QString what = lhs.section(':', 1);
        const auto c = rig.ui.Get(ctl.section('/', 0, 0).toInt(), ctl.section('/', 1).toInt());
        // Without this, an expectation such as "check=0" could pass on a control that the session
        // never touched.
        QVERIFY2(rig.ui.Has(ctl.section('/', 0, 0).toInt(), ctl.section('/', 1).toInt()),
                 qPrintable(e));
        if (what.isEmpty())
            QCOMPARE(c.text, rhs);
        else if (what == "check")
            QCOMPARE(c.checked, rhs == "1");
        else if (what == "sel")
            QCOMPARE(c.selection, rhs.toInt());
        else if (what == "enabled")
            QCOMPARE(c.enabled, rhs == "1");
        else if (what == "repaints")
            QCOMPARE(c.repaints, rhs.toInt());
        else
            QFAIL(qPrintable("bad expectation " + e));
    }
}

}  // namespace

// QtTest calls init and cleanup around each data row, so every row gets its own camera, port and
// session. That is why an expectation such as "roi_start_x=0" shows that a refused line left the
// starting value alone. Feed sends bytes from the camera's end and lets the session read them; the
// rows then look at the session's record and at what the dialogs in rig->ui were told.
class TestReply : public QObject {
    Q_OBJECT

    std::unique_ptr<TestCamera> cam;
    std::unique_ptr<Rig> rig;

    // Delivers one raw line through the pty and runs the reply reader on it.
    int Feed(const QByteArray& bytes, const char* name, char* copy = nullptr,
             std::size_t size = 0) {
        cam->SendRaw(bytes.toStdString());
        // Gives the length of the line without its line end, or -1 when no complete line arrives
        // in time. The name says which command the line answers; an empty name leaves the
        // key/value parsing alone.
        return rig->session.ReadReply(true, name, copy, size);
    }

private slots:
    // Runs once before the other tests; QtTest skips them all if a check fails here.
    void initTestCase() { VerifyDecimalCommaLocale(); }

    void init() {
        sim::Knobs quiet;
        quiet.silent = true;  // the test writes every byte itself
        // The camera comes first because the session opens the port whose name the camera gives.
        cam = std::make_unique<TestCamera>(quiet);
        rig = std::make_unique<Rig>();
        rig->session.Port().Open(cam->PortName());
        QVERIFY(rig->session.Port().IsOpen());
        // Bounds the wait for a line end that does not come, which the partial line in
        // emptyLineAndTimeout relies on.
        rig->session.Port().SetTimeouts(300);
    }
    void cleanup() {
        // The session holds the port open, so it goes before the camera at the other end.
        rig.reset();
        cam.reset();
    }

    // The readers on their own, including what no reply line can carry (white space other than
    // the space). Expected "-" means no value.
    void numberReaders_data() {
        // Names the function under test: "dec", "hex", or "float" for ReadFloat.
        QTest::addColumn<QString>("reader");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("value");
        auto row = [](const char* reader, const char* text, const char* value) {
            QTest::addRow("%s \"%s\"", reader, text)
                << QString(reader) << QByteArray(text) << QString(value);
        };
        row("dec", "42", "42");
        // Leading white space is skipped, and reading stops at the first character that does not
        // belong to the number.
        row("dec", " \t\n-42x", "-42");
        row("dec", "+7", "7");
        // A leading zero does not switch to octal, and in the next row reading stops at the x,
        // which leaves 0.
        row("dec", "0100", "100");
        row("dec", "0x10", "0");
        // Values beyond an int stop at its limits instead of wrapping; the very lowest int is
        // still read exactly.
        row("dec", "99999999999", "2147483647");
        row("dec", "-2147483648", "-2147483648");
        row("dec", "-99999999999999999999999", "-2147483648");
        row("dec", "", "-");
        // A sign counts as a number only with a digit right behind it, so a lone sign, two signs
        // or a space after the sign give no value.
        row("dec", "-", "-");
        row("dec", "+-1", "-");
        row("dec", "- 1", "-");
        row("dec", "x1", "-");
        row("hex", "9F60", "40800");
        row("hex", " 0x1f", "31");
        row("hex", "0X1F", "31");
        // With no hex digit after it, "0x" is not a prefix: the zero is read as the number and the
        // rest is left over.
        row("hex", "0xg", "0");
        row("hex", "+ff", "255");
        // A minus sign is accepted and the result wraps within 32 bits, so -1 becomes 0xFFFFFFFF.
        row("hex", "-1", "4294967295");
        // 0x123456789 loses its top digit and leaves 0x23456789, which is 591751049.
        row("hex", "123456789", "591751049");  // kept to 32 bits
        row("hex", "g", "-");
        row("float", "2.5", "2.5");
        row("float", " -1.250kHz", "-1.25");
        row("float", "+.5", "0.5");
        row("float", "1e3", "1000");
        // The point is the decimal mark, so a comma ends the number, whatever the locale.
        row("float", "2,5", "2");
        // Too large for a float, so the result is the largest finite float and not infinity. The
        // same holds for the negative side and for a long number without an exponent.
        row("float", "1e39", "3.40282e+38");
        row("float", "-1e39", "-3.40282e+38");
        row("float", "1000000000000000000000000000000000000000.0", "3.40282e+38");
        // Too small for a float reads as 0, which is still a value. The next row does this with an
        // exponent that would itself overflow an integer.
        row("float", "0.0001e-50", "0");
        row("float", "1e-99999999999999999999", "0");
        // The words that C's own number parsing accepts give no value here, so callers do not have
        // to deal with NaN or infinity.
        row("float", "nan", "-");
        row("float", "inf", "-");
        row("float", "-Infinity", "-");
        row("float", "--1", "-");
        row("float", ".", "-");
    }
    void numberReaders() {
        QFETCH(QString, reader);
        QFETCH(QByteArray, text);
        QFETCH(QString, value);
        // Works for all three readers because each result can be tested for a value and
        // dereferenced; "-" stands for no value, as in the table.
        auto shown = [](const auto& v) { return v ? QString::number(*v) : QStringLiteral("-"); };
        if (reader == "dec")
            QCOMPARE(shown(ReadDecimal(text.constData())), value);
        else if (reader == "hex")
            QCOMPARE(shown(ReadHex(text.constData())), value);
        else
            QCOMPARE(shown(ReadFloat(text.constData())), value);
    }

    void tokenizer_data() {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QStringList>("tokens");
        QTest::newRow("empty") << QByteArray("") << QStringList{};
        QTest::newRow("spaces only") << QByteArray("   ") << QStringList{};
        QTest::newRow("leading spaces") << QByteArray("  a b") << QStringList{"a", "b"};
        // Leading spaces are skipped as a group, but between tokens each space ends one token, so
        // a second space leaves an empty token.
        QTest::newRow("two spaces") << QByteArray("a  b") << QStringList{"a", "", "b"};
        // A single space at the end closes the last token and adds nothing, while a second one
        // adds an empty token. This decides which lines still count as a key and a value in the
        // rows of keyValue.
        QTest::newRow("one trailing") << QByteArray("a b ") << QStringList{"a", "b"};
        QTest::newRow("two trailing") << QByteArray("a b  ") << QStringList{"a", "b", ""};
    }
    void tokenizer() {
        QFETCH(QByteArray, line);
        QFETCH(QStringList, tokens);
        TokenTable& t = rig->session.Tokens();
        Tokenize(line.constData(), t);
        QStringList got;
        // Just the first count entries belong to this line.
        for (int i = 0; i < t.count; ++i) got << QString::fromLatin1(t.token[i]);
        QCOMPARE(got, tokens);
    }

    void keyValue_data() {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QStringList>("expect");
        // Each letter holds a dialog number and a slash, so T + "1027=10" reads as "control 1027
        // of the trigger dialog shows 10".
        const QString T = QString::number(dlg::Trigger) + '/';
        const QString G = QString::number(dlg::Gain) + '/';
        const QString I = QString::number(dlg::Isp) + '/';
        const QString M = QString::number(dlg::MainPage) + '/';
        const QString S = QString::number(dlg::SensorReg) + '/';
        const QString F = QString::number(dlg::Fpn) + '/';
        auto row = [](const char* name, const char* line, QStringList expect) {
            QTest::newRow(name) << QByteArray(line) << expect;
        };
        // The lower limit is 10, and the record, the text and the slider must agree on the limited
        // value instead of the 3 that was sent.
        row("exposure clamped up", "ExposureTime_usec 3",
            {"ExposureTime_usec=10", T + "1027=10", T + "1019:sel=2"});
        row("exposure clamped down", "ExposureTime_usec 20000000",
            {"ExposureTime_usec=10000000", T + "1027=10000000", T + "1019:sel=94"});
        // The slider is not linear: the exposures 10, 100 and 1000 in these rows sit at positions
        // 2, 20 and 38, eighteen steps for each factor of ten.
        row("exposure 1 ms", "ExposureTime_usec 1000", {T + "1019:sel=38"});
        row("exposure with a leading zero is decimal", "ExposureTime_usec 0100",
            {"ExposureTime_usec=100", T + "1027=100", T + "1019:sel=20"});
        row("exposure with a sign", "ExposureTime_usec +2000", {"ExposureTime_usec=2000"});
        row("exposure trailing space", "ExposureTime_usec 500 ", {"ExposureTime_usec=500"});
        // The second space makes an empty token, so the line has three tokens and is not a
        // key/value pair. The trailing space in the row above leaves two tokens and is accepted.
        row("exposure two spaces ignored", "ExposureTime_usec  500",
            {"ExposureTime_usec=0", "!" + T + "1027"});
        row("exposure not a number", "ExposureTime_usec abc",
            {"ExposureTime_usec=0", "!" + T + "1027"});
        row("key in other case ignored", "exposuretime_usec 500",
            {"ExposureTime_usec=0", "!" + T + "1027"});
        row("three tokens ignored", "TriggerMode 1 2", {"!" + T + "1012"});
        // A mode too high falls back to 0 and checks the free-run button, with the other two
        // cleared.
        row("trigger mode 5 is free-run", "TriggerMode 5",
            {"TriggerMode=0", T + "1012:check=1", T + "1013:check=0", T + "1014:check=0"});
        row("trigger slave", "TriggerMode 2",
            {"TriggerMode=2", T + "1014:check=1", T + "1012:check=0"});
        // A negative mode is not reset: it goes into the record as sent, and no button matches it.
        row("negative mode touches no button", "TriggerMode -1",
            {"TriggerMode=-1", "!" + T + "1012"});
        row("source external", "TriggerSource 1",
            {"TriggerSource=1", T + "1016:check=1", T + "1015:check=0"});
        row("source 2 is camera link", "TriggerSource 2", {"TriggerSource=0", T + "1015:check=1"});
        // An unknown source above becomes 0, while an unknown polarity becomes 1, so the two fall
        // to opposite sides.
        row("polarity 7 is high", "TriggerSourcePolarity 7",
            {"TriggerSourcePolarity=1", T + "1018:check=1", T + "1017:check=0"});
        // The out-of-range value is replaced by 0 and the control is rewritten. The levels further
        // down differ: an out-of-range defect_thr_dark leaves record and control as they were.
        row("black offset out of range", "Vita25kBlackOffset 300",
            {"Vita25kBlackOffset=0", G + "1049=0"});
        row("black offset", "Vita25kBlackOffset 17", {"Vita25kBlackOffset=17", G + "1049=17"});
        row("black offset 010 is ten", "Vita25kBlackOffset 010",
            {"Vita25kBlackOffset=10", G + "1049=10"});
        row("analog gain", "Vita25kAnalogGain 2", {"Vita25kAnalogGain=2", G + "1050:sel=2"});
        row("analog gain out of range", "Vita25kAnalogGain 4",
            {"Vita25kAnalogGain=0", G + "1050:sel=0"});
        // Limited to 0.1 ~ 32 and shown with one decimal.
        row("digital gain high", "Vita25kDigitalGain 40",
            {"Vita25kDigitalGain=32", G + "1051=32.0"});
        row("digital gain low", "Vita25kDigitalGain 0.05", {G + "1051=0.1"});
        // The float reader gives no value for nan and inf, so there is nothing to limit and the
        // control stays untouched.
        row("digital gain nan", "Vita25kDigitalGain nan", {"!" + G + "1051"});
        row("digital gain inf", "Vita25kDigitalGain inf",
            {"Vita25kDigitalGain=0", "!" + G + "1051"});
        row("digital gain fraction", "Vita25kDigitalGain 2.5",
            {"Vita25kDigitalGain=2.5", G + "1051=2.5"});
        // The reader first turns 1e39 into the largest float, and the gain's own limit then brings
        // it down to 32. ffc_gain below refuses the same number, because it ignores what lies
        // outside its range.
        row("digital gain beyond float", "Vita25kDigitalGain 1e39",
            {"Vita25kDigitalGain=32", G + "1051=32.0"});
        row("digital gain beyond float, negative", "Vita25kDigitalGain -1e39",
            {"Vita25kDigitalGain=0.1", G + "1051=0.1"});
        // One flag shows on two dialogs, and both check marks have to follow it.
        row("dpc on", "dpc_enable 1", {"dpc_enable=1", I + "1079:check=1", M + "1061:check=1"});
        row("dpc 2 is off", "dpc_enable 2",
            {"dpc_enable=0", I + "1079:check=0", M + "1061:check=0"});
        row("ffc on", "ffc_enable 1", {"ffc_enable=1", I + "1078:check=1", M + "1062:check=1"});
        row("dark 300 ignored", "defect_thr_dark 300", {"defect_thr_dark=0", "!" + I + "1070"});
        row("hot level", "defect_thr_hot 12", {"defect_thr_hot=12", I + "1071=12"});
        row("prnu level", "ffc_offset 255", {"ffc_offset=255", I + "1077=255"});
        // Read as decimal this stops at the x and gives 0, which is in range, so unlike a refused
        // value it is stored and shown.
        row("prnu level 0x10 is 0", "ffc_offset 0x10", {"ffc_offset=0", I + "1077=0"});
        row("prnu gain", "ffc_gain 1.5", {"ffc_gain=1.5", I + "1080=1.500"});
        row("prnu gain three decimals", "ffc_gain 1.250", {"ffc_gain=1.25", I + "1080=1.250"});
        row("prnu gain beyond float ignored", "ffc_gain 1e39", {"ffc_gain=0", "!" + I + "1080"});
        row("prnu gain 2.0 ignored", "ffc_gain 2.0", {"ffc_gain=0", "!" + I + "1080"});
        // The mode also decides whether the region's controls can be used: they are enabled with 1
        // and disabled with 0.
        row("readout roi", "readout_mode 1",
            {"readout_mode=1", M + "1052:check=1", M + "1051:check=0", M + "1103:enabled=1",
             M + "1095:enabled=1", M + "1102:enabled=1"});
        row("readout normal", "readout_mode 0",
            {M + "1051:check=1", M + "1052:check=0", M + "1097:enabled=0", M + "1101:enabled=0"});
        row("readout 2 ignored", "readout_mode 2", {"!" + M + "1051"});
        // 5110 is the highest start that still leaves 10 columns, 5110 to 5119; one more is
        // ignored.
        row("start x top", "roi_start_x 5110", {"roi_start_x=5110", M + "1095=5110"});
        row("start x beyond", "roi_start_x 5111", {"roi_start_x=0", "!" + M + "1095"});
        // The counterpart at the left edge: columns 0 to 9 are the narrowest width, so an end of 8
        // is ignored.
        row("end x lowest", "roi_end_x 9", {"roi_end_x=9", M + "1056=9"});
        row("end x too low", "roi_end_x 8", {"!" + M + "1056"});
        row("end x top", "roi_end_x 5119", {"roi_end_x=5119"});
        row("start y top", "roi_start_y 5118", {"roi_start_y=5118", M + "1099=5118"});
        // The start is still 0, so the height shows as 5119 - 0 + 1 = 5120. Id 0 stands for the
        // whole dialog, which must be repainted exactly once.
        row("end y full height", "roi_end_y 5119",
            {"roi_end_y=5119", M + "1055=5119", M + "1101=5120", M + "1096=1", M + "0:repaints=1"});
        // A refused value must not cause a repaint either.
        row("end y 0 ignored", "roi_end_y 0", {"!" + M + "1055", "!" + M + "0"});
        // The readable form uses whole units and drops the rest: 1500 usec shows as "1 msec".
        row("exposure delay", "Exposure_Delay 1500",
            {"Exposure_Delay=1500", T + "1033=1500", T + "1038=1 msec"});
        row("exposure delay too long", "Exposure_Delay 10000000", {"!" + T + "1033"});
        // One below the change of unit, so it still shows in usec.
        row("strobe delay usec", "StrobOut_Delay 999", {T + "1035=999", T + "1039=999 usec"});
        row("strobe width sec", "StrobOut_Width 2000000", {T + "1037=2000000", T + "1040=2 sec"});
        row("strobe enable", "StrobOut_Enable 1", {"StrobOut_Enable=1", T + "1049:check=1"});
        row("strobe enable 2 ignored", "StrobOut_Enable 2", {"!" + T + "1049"});
        row("strobe polarity low", "StrobOut_Polarity 0", {T + "1041:check=1", T + "1042:check=0"});
        row("fpn", "fpnc_enable 1", {"fpnc_enable=1", F + "1051:check=1"});
        row("serial", "DeviceSerialNo ABC123", {"DeviceSerialNo=ABC123", S + "1050=ABC123"});
        row("model", "ModelNumber VZ-701R-HB", {S + "1049=VZ-701R-HB"});
        row("sensor serial", "SensorSerialNo S-42", {S + "1051=S-42"});
        row("unknown key", "debug_mode 0", {"!" + T + "1027"});
    }
    void keyValue() {
        QFETCH(QByteArray, line);
        QFETCH(QStringList, expect);
        // The carriage return and line feed are not counted in the length.
        QCOMPARE(Feed(line + "\r\n", ""), line.size());
        // Every line is echoed in green, parsed or not.
        QCOMPARE(rig->ui.LogEntries().last().type, 2);
        // The log gets a plain line feed where the camera sent a carriage return and a line feed.
        QCOMPARE(rig->ui.LogEntries().last().text, QString::fromLatin1(line + "\n"));
        Verify(*rig, expect);
    }

    void serialNumberIsCut() {
        const QByteArray serial(100, 'S');
        Feed("DeviceSerialNo " + serial + "\n", "");
        // The record keeps the first 63 of the 100 characters, so a longer serial number loses its
        // end.
        QCOMPARE(rig->session.params.DeviceSerialNo(), QString(63, 'S'));
    }

    void handlers_data() {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QStringList>("expect");
        const QString W = QString::number(dlg::Main) + '/';
        const QString I = QString::number(dlg::Isp) + '/';
        QTest::newRow("gci 2") << QByteArray("gci") << QByteArray("2")
                               << QStringList{"configSet=2", W + "1008:sel=2"};
        QTest::newRow("gci 5") << QByteArray("gci") << QByteArray("5")
                               << QStringList{"configSet=0", "!" + W + "1008"};
        // The first index refused: the set and the selection both stay as they were.
        QTest::newRow("gci 3") << QByteArray("gci") << QByteArray("3")
                               << QStringList{"configSet=0", "!" + W + "1008"};
        // Below 3 is the only test: a negative index is taken as it comes.
        QTest::newRow("gci -1") << QByteArray("gci") << QByteArray("-1")
                                << QStringList{"configSet=-1", W + "1008:sel=-1"};
        // A leading zero is harmless, because the index is read as decimal.
        QTest::newRow("gci 02") << QByteArray("gci") << QByteArray("02")
                                << QStringList{"configSet=2", W + "1008:sel=2"};
        QTest::newRow("gci not a number") << QByteArray("gci") << QByteArray("User")
                                          << QStringList{"configSet=0", "!" + W + "1008"};
        QTest::newRow("gct") << QByteArray("gct") << QByteArray("Temperature 43.5C")
                             << QStringList{W + "1006=43.5C"};
        // The temperature is the second token of the reply, so a line with the value alone shows
        // nothing.
        QTest::newRow("gct one token")
            << QByteArray("gct") << QByteArray("43.5C") << QStringList{"!" + W + "1006"};
        // The third control shows the sum, 12 + 7 = 19.
        QTest::newRow("defect count") << QByteArray("GetDefectPixelCount") << QByteArray("12 7")
                                      << QStringList{I + "1072=12", I + "1073=7", I + "1075=19"};
        // Read as octal, these counts would show 8, 8 and 16.
        QTest::newRow("defect count with leading zeros")
            << QByteArray("GetDefectPixelCount") << QByteArray("010 010")
            << QStringList{I + "1072=10", I + "1073=10", I + "1075=20"};
        // A count that reads still shows; the total needs both.
        QTest::newRow("defect count, dark unreadable")
            << QByteArray("GetDefectPixelCount") << QByteArray("? 7")
            << QStringList{"!" + I + "1072", I + "1073=7", "!" + I + "1075"};
        QTest::newRow("defect count, hot unreadable")
            << QByteArray("GetDefectPixelCount") << QByteArray("12 -")
            << QStringList{I + "1072=12", "!" + I + "1073", "!" + I + "1075"};
        // With a third token the line is not taken as a pair of counts, so even the two readable
        // ones are not shown.
        QTest::newRow("defect count, three tokens")
            << QByteArray("GetDefectPixelCount") << QByteArray("12 7 1")
            << QStringList{"!" + I + "1072", "!" + I + "1073", "!" + I + "1075"};
        // Register values are hex with or without 0x: 9F60 is 40800.
        QTest::newRow("rr") << QByteArray("rr") << QByteArray("9F60")
                            << QStringList{"lastRegisterRead=40800"};
        QTest::newRow("rr with 0x")
            << QByteArray("rr") << QByteArray("0x10") << QStringList{"lastRegisterRead=16"};
        // A command name does not turn off the key/value parsing, so this line still sets its
        // field.
        QTest::newRow("named reply still parses keys")
            << QByteArray("stm") << QByteArray("TriggerMode 1") << QStringList{"TriggerMode=1"};
    }
    void handlers() {
        QFETCH(QByteArray, name);
        QFETCH(QByteArray, line);
        QFETCH(QStringList, expect);
        Feed(line + "\n", name.constData());
        Verify(*rig, expect);
    }

    void saveDmtWritesTheLineOnItsOwn() {
        rig->session.SendCommand(false, 300, "x");  // any command: the reader needs a time-out
        cam->SendRaw("Saved 1234\n");
        QCOMPARE(rig->session.ReadReply(false, "SaveDMT"), 10);
        // The line feed in front puts the line on its own in the log; the ten characters returned
        // above count neither line feed.
        QCOMPARE(rig->ui.LogText(), QString("\nSaved 1234\n"));
    }

    // The same hex reply is taken apart differently for each register, and the rows give the parts
    // by control. Control 1031 shows the whole value in decimal and 1032 in eight hex digits.
    void registerDisplay_data() {
        QTest::addColumn<int>("address");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QStringList>("expect");
        const QString S = QString::number(dlg::SensorReg) + '/';
        // 0x8580 splits into the low byte 0x80 = 128, bits 8 to 10 = 5, and bit 15, which sets the
        // check mark.
        QTest::newRow("128") << 128 << QByteArray("8580")
                             << QStringList{S + "1031=34176", S + "1032=00008580", S + "1046=128",
                                            S + "1044=5", S + "1047:check=1"};
        // Bit 11 lies just above the black_samples field.
        QTest::newRow("128 bit 11")
            << 128 << QByteArray("0D80")
            << QStringList{S + "1046=128", S + "1044=5", S + "1047:check=0"};
        // Bits 1 to 9 of 0x2659 give 300; bits 0, 10 and 13 are also set.
        QTest::newRow("129") << 129 << QByteArray("2659")
                             << QStringList{S + "1041:check=1", S + "1042=300", S + "1043:check=1",
                                            S + "1048:check=1"};
        // The low byte is 255, and bit 8 just above it is the check mark.
        QTest::newRow("197") << 197 << QByteArray("1ff")
                             << QStringList{S + "1039=255", S + "1040:check=1"};
        // The low five bits of 0x26C9 hold 9 and the eight above them 54. Both are codes that have
        // to be translated into list positions, here 2 and 2; bit 13 remains for the check mark.
        QTest::newRow("204") << 204 << QByteArray("26C9")
                             << QStringList{S + "1033:sel=2", S + "1034:sel=2", S + "1035:check=1"};
        // A code with no entry in the first list leaves that selection alone, while the second
        // list is still set.
        QTest::newRow("204 unknown mux") << 204 << QByteArray("9E6")  // mux 6, afe 79
                                         << QStringList{"!" + S + "1033", S + "1034:sel=0"};
        // regValue keeps the field without bit 12: 0x1180 & 0x3FF = 0x180 = 384, and 384 / 128
        // gives the 3.000000 shown. Control 1031 still shows the full 4480.
        QTest::newRow("205") << 205 << QByteArray("1180")
                             << QStringList{"regValue=384", S + "1031=4480", S + "1037=3.000000",
                                            S + "1038=0x180"};
        // A register with no fields to show still updates regValue and the plain displays.
        QTest::newRow("other register")
            << 192 << QByteArray("30")
            << QStringList{"regValue=48", S + "1032=00000030", "!" + S + "1046"};
        QTest::newRow("not hex") << 128 << QByteArray("zz") << QStringList{"!" + S + "1031"};
    }
    void registerDisplay() {
        QFETCH(int, address);
        QFETCH(QByteArray, reply);
        QFETCH(QStringList, expect);
        // The reply carries a value and no address, so the address must be in place before the
        // line is read.
        rig->session.params.regAddress = address;
        Feed(reply + "\n", "ReadVita25k");
        Verify(*rig, expect);
    }

    void emptyLineAndTimeout() {
        // Cleared first, so the check below can tell that an empty line counts as a reply too,
        // though it has length 0 and is not logged.
        rig->session.lastReplyTime = 0;
        QCOMPARE(Feed("\r\n", ""), 0);
        QVERIFY(rig->session.lastReplyTime != 0u);
        QVERIFY(rig->ui.LogText().isEmpty());

        // A partial line followed by silence is lost and leaves the reply time alone.
        rig->session.lastReplyTime = 0;
        // The text would make a complete command, but without a line end the read times out with
        // -1 and the mode stays 0.
        QCOMPARE(Feed("TriggerMode 2", ""), -1);
        QCOMPARE(rig->session.lastReplyTime.load(), 0u);
        QCOMPARE(rig->session.params.TriggerMode.load(), 0);
    }

    void copyIsCutToTheBuffer() {
        char small[16];
        // Fills the buffer with a known letter, so a write past the eight bytes allowed would
        // show.
        std::memset(small, 'x', sizeof small);
        // The return value is the full length of the line, 40, and not what fitted the copy: seven
        // characters and the terminating null.
        QCOMPARE(Feed(QByteArray(40, 'a') + "\n", "", small, 8), 40);
        QCOMPARE(QByteArray(small), QByteArray(7, 'a'));
        QCOMPARE(small[8], 'x');  // nothing written past the buffer

        char big[256];
        // One read takes at most 256 characters of a line, a limit apart from the copy's size,
        // since the 8-byte copy above did not shorten its line. The copy holds 255 and the null.
        QCOMPARE(Feed(QByteArray(300, 'b') + "\n", "", big, sizeof big), 256);
        QCOMPARE(qstrlen(big), 255u);
        // The remainder is not lost: the next read returns the other 300 - 256 = 44 characters.
        QCOMPARE(rig->session.ReadReply(true, "", big, sizeof big), 44);
    }
};

QTEST_GUILESS_MAIN(TestReply)
#include "tst_reply.moc"
