// The sensor register page offscreen: the starting state; Enter in the address, data and digital
// gain boxes with what each stores, shows, logs and posts; the bit-field and identity edits, the
// check boxes and "Update Registers" posting their requests; both gain lists, the AFE list
// steering the Gain page's list without posting; keys that never leave the page; controls that
// take no input while disabled; texts that fit their controls; accessible names.
#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

#include "app/modal.h"
#include "app/qt_controls.h"
#include "decimal_comma.h"
#include "key_spy.h"
#include "page_rig.h"
#include "pages/gain_page.h"
#include "pages/sensor_page.h"
#include "text_fit.h"

using namespace tarnel;
namespace s = idc::sensor;

namespace {

// Fixes the shared rig to this page and its dialog id. The tests read four things from it: `page`,
// `window`, `session` (stored parameters and the pending request) and `ui` (log and recorded
// calls). A test builds its own rig, so presets made in one test don't reach the next.
struct PageRig : test::PageRig<CDlg_6th, dlg::SensorReg> {
    // Picks a row of a list the way the operator does: from the keyboard.
    void Choose(int id, int row) {
        auto* list = W<QComboBox>(id);
        // Home first, so the Down presses count from row 0 whatever row was current: row 2 is
        // Home, Down, Down. Keys are used because a combo box reports them as the operator's
        // choice, while setCurrentIndex() moves the row without emitting activated(). The rows
        // passed on the way are chosen too, so a handler may run several times and only the last
        // result counts.
        list->setFocus();
        QTest::keyClick(list, Qt::Key_Home);
        for (int i = 0; i < row; ++i) QTest::keyClick(list, Qt::Key_Down);
    }
};

// The edits whose request reads the edit itself: Enter only posts.
struct Poster {
    // Control id within the sensor dialog; it also serves as the data row's name in the tests that
    // loop over these tables.
    int id;
    Request request;
};
// The last three are the identity edits, which check their text before posting. A test that walks
// this table has to answer the model confirmation or it would wait on a message box.
const Poster kFieldEdits[] = {
    {s::BlackLines, Request::SetBlackLines},       {s::BlackOffset, Request::SetRegBlackOffset},
    {s::BlackSamples, Request::SetBlackSamples},   {s::BlackcalOffset, Request::SetBlackcalOffset},
    {s::ModelNumber, Request::WriteModelNumber},   {s::DeviceSerial, Request::WriteDeviceSerial},
    {s::SensorSerial, Request::WriteSensorSerial},
};
// The four check boxes the operator can change. The two display-only ones are left out, since they
// are disabled and have a test of their own.
const Poster kCheckBoxes[] = {
    {s::GainLatComp, Request::SetGainLatComp},
    {s::GateFirstLine, Request::SetGateFirstLine},
    {s::AutoBlackcal, Request::SetAutoBlackcal},
    {s::BlackcalOffsetDec, Request::SetBlackcalOffsetDec},
};
// Every edit with an Enter handler.
const int kEdits[] = {s::Address,     s::DataDec,      s::DataHex,      s::DigitalGain,
                      s::BlackLines,  s::BlackOffset,  s::BlackSamples, s::BlackcalOffset,
                      s::ModelNumber, s::DeviceSerial, s::SensorSerial};

}  // namespace

// Qt Test runs the private slots in order and calls a slot once per row of the slot with the same
// name plus `_data`. The two names must stay in step: a renamed `_data` slot would be taken for a
// test without data.
class TestSensorPage : public QObject {
    Q_OBJECT

private slots:
    // Runs once before the other slots, so the locale check and the dialog font are in place
    // before the first rig builds its controls. The tests on text widths depend on that font.
    void initTestCase() {
        test::VerifyDecimalCommaLocale();
        res::UseDialogFont();  // as the application object does
    }

    // ---- starting state ---------------------------------------------------------------------

    void startingState() {
        PageRig rig;
        // Rows are compared as a whole and in order, because the gain tests further down pick by
        // row number: a reordered list would send another code for the same row.
        const QList<QPair<int, QStringList>> lists = {
            {s::MuxGain, {"2/3x", "1x", "2x", "4x"}},
            {s::AfeGain, {"1.00x", "1.39x", "1.94x", "2.72x"}},
        };
        for (const auto& [id, rows] : lists) {
            auto* list = rig.W<QComboBox>(id);
            QStringList shown;
            for (int i = 0; i < list->count(); ++i) shown << list->itemText(i);
            QCOMPARE(shown, rows);
            QCOMPARE(list->currentIndex(), 0);
        }
        QCOMPARE(rig.BoxText(s::ModelNumber), QString("VZ-701R-HB"));
        QCOMPARE(rig.BoxText(s::DeviceSerial), QString("NULL"));
        QCOMPARE(rig.BoxText(s::SensorSerial), QString("NULL"));
        for (int id :
             {s::Address, s::DataDec, s::DataHex, s::DigitalGain, s::DigitalGainFloat,
              s::DigitalGainHex, s::BlackLines, s::BlackOffset, s::BlackSamples, s::BlackcalOffset})
            QVERIFY2(rig.BoxText(id).isEmpty(), qPrintable(QString::number(id)));
        // The label already reads as it does for address 0, although the address box itself is
        // still empty.
        QCOMPARE(rig.W<QLabel>(s::AddressHex)->text(), QString("0x0000"));
        for (QCheckBox* box : rig.page->findChildren<QCheckBox*>())
            QVERIFY2(!box->isChecked(), qPrintable(box->objectName()));
        // Read-back only: the two boxes of the digital gain and the two bits the camera owns.
        for (int id : {s::DigitalGainFloat, s::DigitalGainHex})
            QVERIFY(rig.W<QLineEdit>(id)->isReadOnly());
        // The counterpart to the read-only check above: an edit with an Enter handler must accept
        // typing.
        for (int id : kEdits)
            QVERIFY2(!rig.W<QLineEdit>(id)->isReadOnly(), qPrintable(QString::number(id)));
        for (int id : {s::CrcSeed, s::EightBitMode}) QVERIFY(!rig.W(id)->isEnabled());
        for (int id : {s::GainLatComp, s::GateFirstLine, s::AutoBlackcal, s::BlackcalOffsetDec})
            QVERIFY(rig.W(id)->isEnabled());
        // Building and filling the page must not count as operator input: selecting row 0 of the
        // lists or setting the identity texts posts and logs nothing.
        QCOMPARE(rig.Pending(), 0);
        QVERIFY(rig.ui.LogText().isEmpty());
    }

    // The address and the decimal data box take digits only.
    void digitsOnlyBoxes_data() {
        QTest::addColumn<int>("box");
        QTest::addColumn<bool>("digitsOnly");
        QTest::newRow("address") << s::Address << true;
        QTest::newRow("decimal data") << s::DataDec << true;
        QTest::newRow("hexadecimal data") << s::DataHex << false;
        QTest::newRow("black_lines") << s::BlackLines << false;
    }
    void digitsOnlyBoxes() {
        QFETCH(int, box);
        QFETCH(bool, digitsOnly);
        PageRig rig;
        rig.Show();
        auto* edit = rig.W<QLineEdit>(box);
        edit->setFocus();
        // Typed key by key, because a validator filters keystrokes but not setText(). In a
        // digits-only box "-" and "a" are dropped one by one and "12" remains. The hexadecimal box
        // keeps the whole text, which is why its handler has to cope with prefixes and trailing
        // text.
        QTest::keyClicks(edit, "-1a2");
        QCOMPARE(edit->text(), QString(digitsOnly ? "12" : "-1a2"));
    }

    // ---- register editor --------------------------------------------------------------------

    void address_data() {
        // The label pads to at least four hexadecimal digits but doesn't cut: 70000 is 0x11170 and
        // shows all five. An empty box counts as address 0 and still posts a read.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("address");
        QTest::addColumn<QString>("label");
        QTest::newRow("204") << "204" << 204 << "0x00CC";
        QTest::newRow("0") << "0" << 0 << "0x0000";
        QTest::newRow("four digits") << "65535" << 65535 << "0xFFFF";
        QTest::newRow("no limit") << "70000" << 70000 << "0x11170";
        QTest::newRow("empty") << "" << 0 << "0x0000";
    }
    void address() {
        QFETCH(QString, typed);
        QFETCH(int, address);
        QFETCH(QString, label);
        PageRig rig;
        // Both presets differ from what the rows expect. 77 shows that the address really is
        // stored, even when the result is 0, and 0x1234 shows that Enter only asks for the read:
        // the value stays until the request runs.
        rig.session.params.regAddress = 77;
        rig.session.params.regValue = 0x1234;
        rig.Type(s::Address, typed);
        QCOMPARE(rig.session.params.regAddress.load(), address);
        QCOMPARE(rig.W<QLabel>(s::AddressHex)->text(), label);
        QCOMPARE(rig.Pending(), Code(Request::ReadRegister));
        QCOMPARE(rig.session.params.regValue.load(), 0x1234u);
        QCOMPARE(rig.BoxText(s::Address), typed);
    }

    void decimalData_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<unsigned>("value");
        QTest::addColumn<QString>("decimal");
        QTest::addColumn<QString>("hex");
        // The hexadecimal text is padded to eight digits, the full 32 bits, even for a value that
        // fits in 16.
        QTest::newRow("65535") << "65535" << 65535u << "65535"
                               << "0000FFFF";
        QTest::newRow("leading zeros") << "00192" << 192u << "192"
                                       << "000000C0";
        QTest::newRow("0") << "0" << 0u << "0"
                           << "00000000";
        QTest::newRow("empty is 0") << "" << 0u << "0"
                                    << "00000000";
        // 4294967295 doesn't fit a signed int, so the value stops at 2147483647 (0x7FFFFFFF) and
        // both boxes show the limited number, not the typed one.
        QTest::newRow("beyond int") << "4294967295" << 0x7FFFFFFFu << "2147483647"
                                    << "7FFFFFFF";
    }
    void decimalData() {
        QFETCH(QString, typed);
        QFETCH(unsigned, value);
        QFETCH(QString, decimal);
        QFETCH(QString, hex);
        PageRig rig;
        rig.session.params.regAddress = 129;
        rig.session.params.regValue = 0x1234;
        // Unlike the address box, this one is rewritten from the stored value: "00192" comes back
        // as "192", and an empty box as "0".
        rig.Type(s::DataDec, typed);
        QCOMPARE(rig.session.params.regValue.load(), value);
        QCOMPARE(rig.BoxText(s::DataDec), decimal);
        QCOMPARE(rig.BoxText(s::DataHex), hex);
        QCOMPARE(rig.Pending(), Code(Request::WriteRegister));
        // The write goes to the register address as it stands.
        QCOMPARE(rig.session.params.regAddress.load(), 129);
    }

    void hexData_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<unsigned>("value");
        QTest::addColumn<QString>("decimal");
        QTest::addColumn<QString>("hex");
        QTest::newRow("ffff") << "ffff" << 0xFFFFu << "65535"
                              << "0000FFFF";
        QTest::newRow("upper case") << "29E7" << 0x29E7u << "10727"
                                    << "000029E7";
        QTest::newRow("0x prefix") << "0x1f" << 0x1Fu << "31"
                                   << "0000001F";
        // Reading stops at the first character that is no hexadecimal digit: "c0zz" gives 0xC0,
        // which is 192.
        QTest::newRow("trailing text") << "c0zz" << 0xC0u << "192"
                                       << "000000C0";
        // The decimal box shows the same 32 bits as a signed int, so 0xFFFFFFFF reads -1. In the
        // same way 0x89ABCDEF is 2309737967, less 4294967296 gives -1985229329.
        QTest::newRow("all bits, shown signed") << "ffffffff" << 0xFFFFFFFFu << "-1"
                                                << "FFFFFFFF";
        // No hexadecimal number: the value held before is written again.
        QTest::newRow("no number") << "xyz" << 0x1234u << "4660"
                                   << "00001234";
        QTest::newRow("empty") << "" << 0x1234u << "4660"
                               << "00001234";
        // Leading zeros are no digits of the value.
        QTest::newRow("leading zeros") << "0000000001" << 0x1u << "1"
                                       << "00000001";
        QTest::newRow("0x and eight digits") << "0x89ABCDEF" << 0x89ABCDEFu << "-1985229329"
                                             << "89ABCDEF";
    }
    void hexData() {
        QFETCH(QString, typed);
        QFETCH(unsigned, value);
        QFETCH(QString, decimal);
        QFETCH(QString, hex);
        PageRig rig;
        rig.session.params.regAddress = 204;
        // 0x1234 is 4660, the value the rows without a number expect back. In those rows the write
        // is still posted and both boxes are refilled from the held value.
        rig.session.params.regValue = 0x1234;
        rig.Type(s::DataHex, typed);
        QCOMPARE(rig.session.params.regValue.load(), value);
        QCOMPARE(rig.BoxText(s::DataDec), decimal);
        QCOMPARE(rig.BoxText(s::DataHex), hex);
        QCOMPARE(rig.Pending(), Code(Request::WriteRegister));
        QCOMPARE(rig.session.params.regAddress.load(), 204);
    }

    // More than the register's 32 bits is refused with the hint, never cut to its low bits.
    void hexDataBeyond32BitsIsRefused_data() {
        // 100000000 is 2^32, the smallest value refused. Leading spaces, a sign, the 0x prefix or
        // text behind the number must not hide the excess, and forty digits overflow even a 64-bit
        // integer, so the limit has to hold there too.
        QTest::addColumn<QString>("typed");
        QTest::newRow("100000000") << "100000000";
        QTest::newRow("0x prefix") << "0x123456789";
        QTest::newRow("nine F") << "fffffffff";
        QTest::newRow("after spaces and sign") << "  -100000000";
        QTest::newRow("trailing text") << "100000000zz";
        QTest::newRow("forty digits") << QString(40, '9');
    }
    void hexDataBeyond32BitsIsRefused() {
        QFETCH(QString, typed);
        PageRig rig;
        rig.session.params.regValue = 0x1234;
        // A refusal leaves everything as it was: the old value stays, nothing is posted, and the
        // typed text remains in the box for correction. That differs from text holding no number
        // at all, which writes the old value again.
        rig.Type(s::DataHex, typed);
        QCOMPARE(rig.session.params.regValue.load(), 0x1234u);
        QCOMPARE(rig.BoxText(s::DataHex), typed);
        QCOMPARE(rig.Pending(), 0);
        QCOMPARE(rig.ui.LogText(), QString("type 0 ~ FFFFFFFF\n"));
    }

    // ---- digital gain -----------------------------------------------------------------------

    void digitalGain_data() {
        // `code` is the gain times 128 with the remainder dropped, so one step is 1/128 and the
        // top is 4095/128 = 31.9921875. `shown` is the text put back into the box: three decimals,
        // padded with a blank to six characters.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<unsigned>("code");
        QTest::addColumn<QString>("integer");
        QTest::addColumn<QString>("fraction");
        // Shortens the table. The C strings passed on become QString values, matching the QString
        // columns declared above; `code` has to stay unsigned to match its own column.
        auto row = [](const char* name, const char* typed, const char* shown, unsigned code,
                      const char* integer, const char* fraction) {
            QTest::newRow(name) << typed << shown << code << integer << fraction;
        };
        // 1.5 * 128 = 192 = 0xC0. The log splits the gain into integer part 1 and fraction
        // 0.500000.
        row("1.5", "1.5", " 1.500", 0xC0, "1", "0.500000");
        // 40 is limited to 31.9921875 before anything is shown or logged, so the code is 4095
        // (0xFFF) and the fraction 0.9921875 logs as 0.992188.
        row("above the top", "40", "31.992", 0xFFF, "31", "0.992188");
        // A negative gain isn't limited to 0 but becomes 1.0, code 0x80. A typed 0 does stay 0.
        row("negative is unity", "-2", " 1.000", 0x80, "1", "0.000000");
        // 0.004 * 128 = 0.512, which truncates to code 0. The box and the log still show 0.004:
        // they follow the gain as read, not the step that is sent.
        row("below the step", "0.004", " 0.004", 0x0, "0", "0.004000");
        row("0", "0", " 0.000", 0x0, "0", "0.000000");
        row("exact top", "31.9921875", "31.992", 0xFFF, "31", "0.992188");
        // 1.0078125 is 129/128, exactly one step above unity, hence 0x81. The next row, 1.0078,
        // gives 128.998 and stays at 0x80 although both show as 1.008.
        row("one step", "1.0078125", " 1.008", 0x81, "1", "0.007813");
        // Truncated, never rounded up to the next step.
        row("just below a step", "1.0078", " 1.008", 0x80, "1", "0.007800");
        // 2.999 * 128 = 383.87, cut to 383 = 0x17F.
        row("2.999", "2.999", " 2.999", 0x17F, "2", "0.999000");
        // Read in double precision: in single precision the fraction would log as 0.992001.
        row("31.992", "31.992", "31.992", 0xFFE, "31", "0.992000");
        // Exponents are accepted: 1e1 is 10, and 10 * 128 = 1280 = 0x500.
        row("exponent", "1e1", "10.000", 0x500, "10", "0.000000");
        row("trailing text", " 3.25x", " 3.250", 0x1A0, "3", "0.250000");
        // The point is the decimal separator whatever the locale says, so "2,75" reads as 2 and
        // the rest is ignored like any trailing text.
        row("comma ends the number", "2,75", " 2.000", 0x100, "2", "0.000000");
        row("huge", "1e300", "31.992", 0xFFF, "31", "0.992188");
        // Too large for a double, yet still a number: it is limited to the top, or becomes unity
        // when negative. The typed word "inf" is treated differently and refused in the next test.
        row("beyond double", "1e400", "31.992", 0xFFF, "31", "0.992188");
        row("beyond double, negative", "-1e400", " 1.000", 0x80, "1", "0.000000");
    }
    void digitalGain() {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(unsigned, code);
        QFETCH(QString, integer);
        QFETCH(QString, fraction);
        PageRig rig;
        // 128 is another register, so the check below shows that the handler itself switches the
        // address to the digital gain register before posting the write.
        rig.session.params.regAddress = 128;
        rig.Type(s::DigitalGain, typed);
        QCOMPARE(rig.BoxText(s::DigitalGain), shown);
        QCOMPARE(rig.session.params.regAddress.load(), kDigitalGainRegister);
        QCOMPARE(rig.session.params.regValue.load(), code);
        QCOMPARE(rig.Pending(), Code(Request::WriteRegister));
        // The log is compared in full, so wording, order and line breaks are all fixed. The code
        // appears in upper case without padding: 0 logs as 0x0, 192 as 0xC0.
        QCOMPARE(rig.ui.LogText(),
                 QString("integer : %1\nfractional : %2\n"
                         "m_Vita25k_Address : 205\nm_Vita25k_Data : 0x%3\n")
                     .arg(integer, fraction, QString::number(code, 16).toUpper()));
        for (const auto& e : rig.ui.LogEntries()) QCOMPARE(e.type, int(LogTool));
        // The page's own boxes show what the camera answers, not what was typed.
        QVERIFY(rig.BoxText(s::DataDec).isEmpty());
        QVERIFY(rig.BoxText(s::DigitalGainFloat).isEmpty());
    }

    void digitalGainThatIsNoNumberSendsNothing_data() {
        // "nan" and "inf" are here because common number parsers accept them. Let through, they
        // would reach the conversion to a register code without a usable value.
        QTest::addColumn<QString>("typed");
        QTest::newRow("letters") << "abc";
        QTest::newRow("empty") << "";
        QTest::newRow("point only") << ".";
        QTest::newRow("nan") << "nan";
        QTest::newRow("inf") << "inf";
    }
    void digitalGainThatIsNoNumberSendsNothing() {
        QFETCH(QString, typed);
        PageRig rig;
        rig.session.params.regAddress = 128;
        rig.session.params.regValue = 0x8420;
        // The digital gain handler sets both address and value when it accepts a number, so both
        // presets must survive a refusal, or a later write would go to the wrong register. The
        // text stays in the box and no hint is logged.
        rig.Type(s::DigitalGain, typed);
        QCOMPARE(rig.Pending(), 0);
        QCOMPARE(rig.session.params.regAddress.load(), 128);
        QCOMPARE(rig.session.params.regValue.load(), 0x8420u);
        QCOMPARE(rig.BoxText(s::DigitalGain), typed);
        QVERIFY(rig.ui.LogText().isEmpty());
    }

    // ---- bit fields, identity, Update Registers ---------------------------------------------

    void fieldEditsPost_data() {
        QTest::addColumn<int>("edit");
        QTest::addColumn<int>("request");
        for (const Poster& p : kFieldEdits) QTest::addRow("%d", p.id) << p.id << Code(p.request);
    }
    void fieldEditsPost() {
        QFETCH(int, edit);
        QFETCH(int, request);
        PageRig rig;
        // "-4 x" is not the expected model number, so the model row would otherwise open the real
        // question and wait for an answer. The other edits don't ask.
        rig.page->confirmModel = [](const QString&) { return true; };
        rig.session.params.regAddress = 77;
        rig.session.params.regValue = 0x1234;
        // The request limits the number and takes the text when it runs; the page leaves both.
        rig.Type(edit, "-4 x");
        QCOMPARE(rig.Pending(), request);
        QCOMPARE(rig.BoxText(edit), QString("-4 x"));
        QCOMPARE(rig.session.params.regAddress.load(), 77);
        QCOMPARE(rig.session.params.regValue.load(), 0x1234u);
    }

    // The identity goes into the camera's flash: empty text is never written, and a model number
    // other than the one discovery looks for is written only once the operator confirms it.
    void identityEdits_data() {
        // The columns `answer` and `asked` work together: where no question is expected, `answer`
        // is set to the reply that would give the wrong result, so a question asked by mistake
        // can't go unnoticed in `request`.
        QTest::addColumn<int>("edit");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("answer");    // to the confirmation, if asked
        QTest::addColumn<QString>("asked");  // the model asked about; empty: not asked
        QTest::addColumn<int>("request");    // 0: nothing posted
        QTest::addColumn<QString>("hint");
        const int model = Code(Request::WriteModelNumber);
        // The answer is "no" and the write is still expected, so the expected model must pass
        // without asking.
        QTest::newRow("model as expected")
            << s::ModelNumber << "VZ-701R-HB" << false << "" << model << "";
        QTest::newRow("other model confirmed")
            << s::ModelNumber << "VZ-701R-HC" << true << "VZ-701R-HC" << model << "";
        QTest::newRow("other model declined")
            << s::ModelNumber << "VZ-701R-HC" << false << "VZ-701R-HC" << 0 << "";
        // The comparison is exact: lower case here and a trailing space in the next row both count
        // as another model and lead to the question.
        QTest::newRow("expected model in lower case")
            << s::ModelNumber << "vz-701r-hb" << false << "vz-701r-hb" << 0 << "";
        QTest::newRow("expected model with a space")
            << s::ModelNumber << "VZ-701R-HB " << false << "VZ-701R-HB " << 0 << "";
        // Empty or blank text is refused before the question. The answer would be "yes", yet
        // nothing is asked or posted and only the hint is logged.
        QTest::newRow("empty model")
            << s::ModelNumber << "" << true << "" << 0 << "type the Model Number\n";
        QTest::newRow("blank model")
            << s::ModelNumber << "   " << true << "" << 0 << "type the Model Number\n";
        // Serial numbers are free text: any that isn't blank is posted without a question.
        QTest::newRow("device serial") << s::DeviceSerial << "SN-0042" << false << ""
                                       << Code(Request::WriteDeviceSerial) << "";
        QTest::newRow("empty device serial")
            << s::DeviceSerial << "" << true << "" << 0 << "type the Device Serial Number\n";
        QTest::newRow("sensor serial")
            << s::SensorSerial << "S-7" << false << "" << Code(Request::WriteSensorSerial) << "";
        QTest::newRow("blank sensor serial")
            << s::SensorSerial << " " << true << "" << 0 << "type the Sensor Serial Number\n";
    }
    void identityEdits() {
        QFETCH(int, edit);
        QFETCH(QString, typed);
        QFETCH(bool, answer);
        QFETCH(QString, asked);
        QFETCH(int, request);
        QFETCH(QString, hint);
        PageRig rig;
        QStringList questions;
        // Stands in for the message box and records the models it is asked about. Comparing the
        // list afterwards catches a missing question, a second one, or one that names a trimmed or
        // altered text.
        rig.page->confirmModel = [&](const QString& m) {
            questions << m;
            return answer;
        };
        rig.Type(edit, typed);
        QCOMPARE(questions, asked.isEmpty() ? QStringList() : QStringList{asked});
        QCOMPARE(rig.Pending(), request);
        QCOMPARE(rig.ui.LogText(), hint);
        // The typed text stays in the box after a refusal or a "no" as well, so the operator can
        // correct it.
        QCOMPARE(rig.BoxText(edit), typed);
    }

    // The question itself: it names the model and says the tool will not find the camera again;
    // No is the default.
    void otherModelAsksFirst() {
        PageRig rig;
        rig.Show();
        QString text;
        // Must be set up before Enter is typed: this test leaves `confirmModel` alone, so the real
        // box opens and holds up Type() until the callback clicks Yes. The text is copied out so
        // its wording can be checked after the box has closed.
        test::OnNextModal([&](QDialog* d) {
            auto* box = qobject_cast<QMessageBox*>(d);
            QVERIFY(box);
            text = box->text();
            QCOMPARE(box->defaultButton(), box->button(QMessageBox::No));
            box->button(QMessageBox::Yes)->click();
        });
        rig.Type(s::ModelNumber, "XY-1");
        QVERIFY(text.contains("\"XY-1\""));
        QVERIFY(text.contains("not be found again"));
        QVERIFY(text.contains("VZ-701R-HB"));
        QCOMPARE(rig.Pending(), Code(Request::WriteModelNumber));
    }

    void checkBoxesPost_data() {
        QTest::addColumn<int>("box");
        QTest::addColumn<int>("request");
        for (const Poster& p : kCheckBoxes) QTest::addRow("%d", p.id) << p.id << Code(p.request);
    }
    void checkBoxesPost() {
        QFETCH(int, box);
        QFETCH(int, request);
        PageRig rig;
        rig.Show();
        rig.Click(box);
        // The request reads the new state.
        QVERIFY(rig.W<QCheckBox>(box)->isChecked());
        QCOMPARE(rig.Pending(), request);
        // Takes the first request away, so the pending code checked after the second click can
        // only come from that click. Clearing a box has to post just as setting it does.
        rig.session.TakeRequest();
        rig.Click(box);
        QVERIFY(!rig.W<QCheckBox>(box)->isChecked());
        QCOMPARE(rig.Pending(), request);
    }

    void updateRegistersPosts() {
        PageRig rig;
        rig.Show();
        // Despite its caption the button posts a read, of the gain registers, and not a write.
        QTest::mouseClick(rig.W(s::UpdateRegisters), Qt::LeftButton);
        QCOMPARE(rig.Pending(), Code(Request::ReadGainRegisters));
    }

    // ---- gain lists -------------------------------------------------------------------------

    void muxGainList_data() {
        // The code stored for a row has no order in common with the list (7, 5, 9, 17), so it
        // can't be derived from the row number and is checked row by row.
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("code");
        QTest::newRow("2/3x") << 0 << 7;
        QTest::newRow("1x") << 1 << 5;
        QTest::newRow("2x") << 2 << 9;
        QTest::newRow("4x") << 3 << 17;
    }
    void muxGainList() {
        QFETCH(int, row);
        QFETCH(int, code);
        PageRig rig;
        rig.Show();
        auto* list = rig.W<QComboBox>(s::MuxGain);
        // From another row, so that choosing `row` is a change.
        list->setCurrentIndex(row == 0 ? 3 : 0);
        // Set after the row was moved and to a value no row uses, so the code found below was
        // stored by Choose().
        rig.session.params.muxGainCode = -1;
        rig.Choose(s::MuxGain, row);
        QCOMPARE(list->currentIndex(), row);
        QCOMPARE(rig.session.params.muxGainCode.load(), code);
        QCOMPARE(rig.Pending(), Code(Request::SetMuxGain));
        // The two gain lists are independent: choosing here leaves the AFE code alone and, unlike
        // the AFE list, selects nothing in another list.
        QCOMPARE(rig.session.params.afeGainCode.load(), 0);
        QVERIFY(rig.ui.Calls().filter("Select").isEmpty());
    }

    void afeGainList_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("code");
        QTest::newRow("1.00x") << 0 << 79;
        QTest::newRow("1.39x") << 1 << 51;
        QTest::newRow("1.94x") << 2 << 54;
        QTest::newRow("2.72x") << 3 << 102;
    }
    void afeGainList() {
        QFETCH(int, row);
        QFETCH(int, code);
        PageRig rig;
        rig.Show();
        // Starts from another row for the same reason as in the mux_gain test: choosing the
        // current row again is no change and would post nothing.
        rig.W<QComboBox>(s::AfeGain)->setCurrentIndex(row == 0 ? 3 : 0);
        rig.Choose(s::AfeGain, row);
        QCOMPARE(rig.session.params.afeGainCode.load(), code);
        QCOMPARE(rig.Pending(), Code(Request::SetAfeGain));
        QCOMPARE(rig.session.params.muxGainCode.load(), 0);
        // The Gain page's list follows; its own value stays.
        QCOMPARE(rig.ui.Get(dlg::Gain, idc::gain::AnalogGain).selection, row);
        QCOMPARE(rig.session.params.Vita25kAnalogGain.load(), 0);
    }

    // Both pages on the real controls: the Gain page's list shows the step and posts nothing of
    // its own; the one request pending is the register write.
    void afeGainSteersTheGainPageWithoutPosting() {
        // The order of these locals matters. Both pages belong to `window`, which is declared last
        // and so destroyed first, taking the pages with it while the session, the controls and the
        // registry they refer to still exist.
        res::ControlRegistry registry;
        QtControls ui(registry);
        CSession session(ui);
        QWidget window;
        new CDlg_3rd(session, registry, &window);
        auto* page = new CDlg_6th(session, registry, &window);
        window.resize(page->size());
        window.show();
        // Keyboard focus needs a window that is really shown, so the test waits before sending
        // keys.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Differs from row 2, chosen below, so it would show if following the AFE list also
        // changed the Gain page's own value.
        session.params.Vita25kAnalogGain = 1;
        auto* list = registry.Get<QComboBox>(dlg::SensorReg, s::AfeGain);
        list->setFocus();
        // Two presses go from row 0 over row 1 to row 2: the codes are 51, then 54. The last
        // choice is the one that must remain, in the parameter and as the pending request.
        QTest::keyClick(list, Qt::Key_Down);
        QTest::keyClick(list, Qt::Key_Down);
        auto* gainList = registry.Get<QComboBox>(dlg::Gain, idc::gain::AnalogGain);
        QCOMPARE(gainList->currentText(), QString("1.94x"));
        QCOMPARE(session.params.afeGainCode.load(), 54);
        QCOMPARE(session.PendingRequest(), Code(Request::SetAfeGain));
        QCOMPARE(session.params.Vita25kAnalogGain.load(), 1);
    }

    // ---- keys and gating --------------------------------------------------------------------

    void keysNeverLeaveThePage_data() {
        QTest::addColumn<int>("control");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        // The edits are tested with Esc only, because Enter in them is meant to post and has its
        // own test below. For lists, check boxes and buttons Enter must do nothing, on the main
        // keys and on the keypad.
        for (int id : kEdits) QTest::addRow("Esc in %d", id) << id << int(Qt::Key_Escape) << 0;
        for (int id : {s::MuxGain, s::AfeGain, s::GainLatComp, s::UpdateRegisters}) {
            QTest::addRow("Esc in %d", id) << id << int(Qt::Key_Escape) << 0;
            QTest::addRow("Enter in %d", id) << id << int(Qt::Key_Return) << 0;
            QTest::addRow("keypad Enter in %d", id)
                << id << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
        }
    }
    void keysNeverLeaveThePage() {
        QFETCH(int, control);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        PageRig rig;
        rig.Show();
        // Counts the keys that get past the page to the window around it; the expected count is 0.
        // Nothing may be posted either, so Enter must not press the button or toggle the box that
        // has the focus.
        test::KeySpy spy(&rig.window, rig.page);
        QWidget* w = rig.W(control);
        w->setFocus();
        QTest::keyClick(w, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(spy.reached, 0);
        QCOMPARE(rig.Pending(), 0);
        QVERIFY(rig.window.isVisible());
    }

    // Enter in every box reaches the page's handler and no further.
    void enterStaysOnThePage_data() {
        QTest::addColumn<int>("edit");
        for (int id : kEdits) QTest::addRow("%d", id) << id;
    }
    void enterStaysOnThePage() {
        QFETCH(int, edit);
        PageRig rig;
        // "1" is not the expected model number, so the model row needs an answer to get as far as
        // posting.
        rig.page->confirmModel = [](const QString&) { return true; };
        rig.Show();
        test::KeySpy spy(&rig.window, rig.page);
        rig.Type(edit, "1");
        QCOMPARE(spy.reached, 0);
        // Shows that Enter did arrive at the handler. Without this check a key lost on the way
        // would also leave the spy at 0.
        QVERIFY(rig.Pending() != 0);
    }

    // While a request runs the gating disables the tab control and with it this page: nothing
    // the operator does posts.
    void disabledPageTakesNoInput_data() {
        QTest::addColumn<int>("edit");
        for (int id : kEdits) QTest::addRow("%d", id) << id;
    }
    void disabledPageTakesNoInput() {
        QFETCH(int, edit);
        PageRig rig;
        rig.Show();
        // Disabling the parent disables the page and its controls with it, the same way as the tab
        // control does.
        rig.window.setEnabled(false);
        // "1" posts in each of these edits when the page is enabled, as the test before shows, so
        // no pending request here is due to the disabling. In the address box it would also have
        // stored address 1, which the last check rules out.
        rig.Type(edit, "1");
        for (const Poster& p : kCheckBoxes) rig.Click(p.id);
        QTest::mouseClick(rig.W(s::UpdateRegisters), Qt::LeftButton);
        QCOMPARE(rig.Pending(), 0);
        QVERIFY(rig.ui.LogText().isEmpty());
        QCOMPARE(rig.session.params.regAddress.load(), 0);
    }

    // crc_seed and 8bit_mode only show what the camera holds.
    void displayOnlyBoxesIgnoreClicks_data() {
        QTest::addColumn<int>("box");
        QTest::newRow("crc_seed") << s::CrcSeed;
        QTest::newRow("8bit_mode") << s::EightBitMode;
    }
    void displayOnlyBoxesIgnoreClicks() {
        QFETCH(int, box);
        PageRig rig;
        rig.Show();
        // The box is disabled from the start, so the click must neither change the mark nor post.
        // A mark set by hand would show a state the camera doesn't have.
        rig.Click(box);
        QVERIFY(!rig.W<QCheckBox>(box)->isChecked());
        QCOMPARE(rig.Pending(), 0);
    }

    // ---- look -------------------------------------------------------------------------------

    void textsFitTheirControls() {
        PageRig rig;
        rig.Show();
        int checkedControls = 0;
        // Returns the controls whose text is too wide, and counts those it looked at. The lower
        // bound of 30 keeps the test from passing on an empty list because nothing was examined.
        const QStringList clipped = test::Misfits(rig.page, &checkedControls);
        QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join("; ")));
        QVERIFY2(checkedControls >= 30, qPrintable(QString::number(checkedControls)));
    }

    // The widest values the register display writes fit their boxes.
    void displayedValuesFit_data() {
        QTest::addColumn<int>("box");
        QTest::addColumn<QString>("widest");
        // The sensor's registers are 16 bits wide.
        QTest::newRow("decimal data") << s::DataDec << "65535";
        // Eight digits although registers have 16 bits, because the box pads to eight and accepts
        // values up to 32 bits.
        QTest::newRow("hexadecimal data") << s::DataHex << "FFFFFFFF";
        QTest::newRow("digital gain") << s::DigitalGain << "31.992";
        // The top gain 31.9921875 with six decimals: three characters more than the digital gain
        // box shows for the same value.
        QTest::newRow("gain read back") << s::DigitalGainFloat << "31.992188";
        QTest::newRow("gain read back hex") << s::DigitalGainHex << "0xFFF";
        QTest::newRow("black_lines") << s::BlackLines << "255";
        QTest::newRow("blackcal_offset") << s::BlackcalOffset << "511";
    }
    void displayedValuesFit() {
        QFETCH(int, box);
        QFETCH(QString, widest);
        PageRig rig;
        rig.Show();
        // Only measures the text against the room in the box; nothing is typed, so no handler
        // runs. On failure the message gives both widths.
        const test::Fit fit = test::EditFit(rig.W<QLineEdit>(box), widest);
        QVERIFY2(test::Fits(fit),
                 qPrintable(
                     QString("%1 needs %2 in %3").arg(widest).arg(fit.needed).arg(fit.available)));
    }

    void accessibleNames_data() {
        QTest::addColumn<int>("control");
        // The names tell apart boxes that show one value in two forms, such as decimal and
        // hexadecimal data, which a screen reader could not do from the value alone.
        QTest::addColumn<QString>("name");
        QTest::newRow("address") << s::Address << "Address (decimal)";
        QTest::newRow("address hex") << s::AddressHex << "Address (hexadecimal)";
        QTest::newRow("data") << s::DataDec << "Data (decimal)";
        QTest::newRow("data hex") << s::DataHex << "Data (hexadecimal)";
        QTest::newRow("mux_gain") << s::MuxGain << "mux_gain";
        QTest::newRow("AFE Gain") << s::AfeGain << "AFE Gain";
        QTest::newRow("digital gain") << s::DigitalGain << "Digital Gain";
        QTest::newRow("gain read back") << s::DigitalGainFloat << "Digital gain read back";
        QTest::newRow("gain read back hex")
            << s::DigitalGainHex << "Digital gain read back (hexadecimal)";
        QTest::newRow("black_lines") << s::BlackLines << "black_lines";
        QTest::newRow("black_offset") << s::BlackOffset << "black_offset";
        QTest::newRow("black_samples") << s::BlackSamples << "black_samples";
        QTest::newRow("blackcal_offset") << s::BlackcalOffset << "blackcal_offset";
        QTest::newRow("model") << s::ModelNumber << "Model Number";
        QTest::newRow("device serial") << s::DeviceSerial << "Device Serial Number";
        QTest::newRow("sensor serial") << s::SensorSerial << "Sensor Serial Number";
    }
    void accessibleNames() {
        QFETCH(int, control);
        QFETCH(QString, name);
        PageRig rig;
        QCOMPARE(rig.W(control)->accessibleName(), name);
    }

    void everyControlHasAName() {
        PageRig rig;
        const test::ControlNames names = test::NamesOfControls(rig.page);
        QVERIFY2(names.unnamed.isEmpty(), qPrintable(names.unnamed.join(", ")));
        // The exact count guards the check above against controls that the search fails to find.
        // It has to be adjusted whenever a control is added to the page or removed.
        QCOMPARE(names.controls, 45);
    }
};

// Supplies main() with a QApplication, which the widgets need. The moc file is included below
// because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestSensorPage)
#include "tst_sensor_page.moc"
