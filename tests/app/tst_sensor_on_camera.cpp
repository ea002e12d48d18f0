// The sensor register page on the whole window against the simulated camera, in factory mode:
// the page comes and goes with the mode; "Update Registers" reads the five registers in order and
// fills every field; each register's reply lands on its controls; every bit-field control
// changes only its own bits in the camera; the register editor, the digital gain and the identity
// edits send exactly their lines.
#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QSettings>
#include <QTabBar>
#include <QtTest>
#include <functional>
#include <memory>

#include "app/tarnel_dlg.h"
#include "connected_window.h"
#include "modal.h"
#include "res/ids.h"
#include "sim/pty_camera.h"

using namespace tarnel;
namespace s = idc::sensor;

namespace {

// Index of the sensor page while factory mode is on. Without that mode the tab is absent, so the
// mode must be entered before this index is selected.
constexpr int kSensorTab = 4;

// Adds the sensor page's shorthands to the connected window. Tests act on the page through clicks
// and keys, and set or inspect the simulated camera's registers directly, so both ends of the
// connection can be compared.
struct Connected : test::ConnectedWindow {
    Connected()
        : ConnectedWindow(
              Controls{{dlg::Main, idc::main::Tabs}, {dlg::Main, idc::main::CommandLine}}) {}
    using ConnectedWindow::Type;

    void SetFactoryMode(bool on) {
        // Both directions take the same path: the double click, a code typed into the access
        // field, and Return. A code that is not accepted switches the mode off, which is how tests
        // leave it.
        QTest::mouseDClick(window.get(), Qt::LeftButton, {}, QPoint(17, 46));
        auto* code = W<QLineEdit>(dlg::Main, idc::main::AccessCode);
        QTest::keyClicks(code, on ? "8526" : "wrong");
        QTest::keyClick(code, Qt::Key_Return);
    }
    // Waits until the camera has received `count` lines since ClearReceived and the request is
    // over, then a little longer in case more follow.
    bool WaitLines(int count) {
        // Call ClearReceived before the action, or older lines satisfy the count at once. More
        // lines than asked for also pass here; tests catch them by comparing the whole list. A
        // count of 0 just waits until no request is running.
        const bool ok = QTest::qWaitFor([&] { return Received().size() >= count && Idle(); }, 5000);
        QTest::qWait(50);
        // Idle is checked again because another request may have started during the extra 50 ms.
        return ok && Idle();
    }
    QWidget* S(int id) const { return W(dlg::SensorReg, id); }
    // Gives a control's state as text: check boxes read "checked" or "clear", and lists read their
    // current row, which lets one table of strings describe different kinds of control.
    QString Shown(int id) const { return TextOf(dlg::SensorReg, id); }
    // This overload would hide the three-argument Type of the base, which it calls, were it not
    // for the using declaration above.
    void Type(int id, const QString& text) { Type(dlg::SensorReg, id, text); }
    // Ticks or clears a check box by clicking it: from the other state first, without a
    // request, so that the click is the change.
    void ClickTo(int id, bool ticked) {
        auto* b = W<QAbstractButton>(dlg::SensorReg, id);
        {
            // The inner scope ends the blocking before the click; otherwise the click's own
            // signals would be swallowed and no request sent.
            const QSignalBlocker block(b);
            b->setChecked(!ticked);
        }
        test::ClickLeftEdge(b);
    }
    // Picks a list row from the keyboard, coming from another row.
    void Choose(int id, int row) {
        // The wanted row is reached by one key press from its neighbour: row 3 starts at 2 and
        // goes down, row 0 starts at 1 and goes up. The list needs at least two rows. Starting
        // elsewhere guarantees a change even when the wanted row was already showing.
        auto* list = W<QComboBox>(dlg::SensorReg, id);
        {
            const QSignalBlocker block(list);
            list->setCurrentIndex(row == 0 ? 1 : row - 1);
        }
        list->setFocus();
        QTest::keyClick(list, row == 0 ? Qt::Key_Up : Qt::Key_Down);
    }
    std::uint32_t Register(int reg) {
        return camera.WithModel([&](sim::CameraModel& m) { return m.registers[reg]; });
    }
    // Changes the camera's side without sending a line, so the page knows nothing of the new value
    // until it reads the register.
    void SetRegister(int reg, std::uint32_t value) {
        camera.WithModel([&](sim::CameraModel& m) { m.registers[reg] = value; });
    }
    QStringList TabTexts() const {
        QStringList texts;
        for (int i = 0; i < window->Tabs()->Bar()->count(); ++i)
            texts << window->Tabs()->Bar()->tabText(i);
        return texts;
    }
};

using Action = std::function<void(Connected&)>;
using Shown = QList<QPair<int, QString>>;

}  // namespace

// Needed at global scope so that the two types can be stored in the columns of test data. Action
// is a step performed on the window; Shown pairs control ids with the text expected in each.
Q_DECLARE_METATYPE(Action)
Q_DECLARE_METATYPE(Shown)

class TestSensorOnCamera : public QObject {
    Q_OBJECT

    // One connection serves every test: each starts from the camera's register state it sets.
    std::unique_ptr<Connected> c;

    bool ShowSensorPage() {
        // The mode comes first because the tab does not exist without it. This also runs when
        // factory mode is already on, as before most tests, and giving the code again must leave
        // it on.
        c->SetFactoryMode(true);
        c->window->Tabs()->Bar()->setCurrentIndex(kSensorTab);
        QTest::qWait(20);
        return c->window->FactoryMode() && c->S(s::Address)->isVisible();
    }

private slots:
    void initTestCase() {
        // Clears the settings saved by earlier runs before the window is created, so that they
        // cannot influence it.
        QSettings(QStringLiteral("Brenlow Corporation"), QStringLiteral("tarnel")).clear();
        c = std::make_unique<Connected>();
        // Later tests share this connection and would have no camera to talk to if it were not
        // being served.
        QVERIFY(c->WaitServing());
    }
    void cleanupTestCase() { c.reset(); }
    void init() {
        // A test that failed half-way may have left a request running.
        QVERIFY(QTest::qWaitFor([&] { return c->Idle(); }, 5000));
        // Runs before every test and every data row, so a test that changes the tab or the mode
        // does not affect the next one.
        QVERIFY(ShowSensorPage());
    }

    // The page is reachable in factory mode only.
    void pageComesAndGoesWithTheMode() {
        // value() gives an empty string when there are too few tabs, so a missing page is a failed
        // comparison and not an index error.
        QCOMPARE(c->TabTexts().value(kSensorTab), QString("Vita25k Reg."));
        QVERIFY(c->S(s::UpdateRegisters)->isVisible());
        c->SetFactoryMode(false);
        QVERIFY(!c->TabTexts().contains("Vita25k Reg."));
        QVERIFY(!c->S(s::UpdateRegisters)->isVisible());
        // Removing the page that was current has to bring the window back to the first tab.
        QCOMPARE(c->window->Tabs()->Bar()->currentIndex(), 0);
        QVERIFY(ShowSensorPage());
        QCOMPARE(c->window->Tabs()->Bar()->currentIndex(), kSensorTab);
    }

    // The identity the camera reported at connection is on the page.
    void readBackFillsTheIdentity() {
        // These are the camera's initial values. Qt Test runs the slots in the order they are
        // declared, so this test must stay ahead of those that write new identities to the shared
        // camera.
        QCOMPARE(c->Shown(s::ModelNumber), QString("VZ-701R-HB"));
        QCOMPARE(c->Shown(s::DeviceSerial), QString("VZ16050123"));
        QCOMPARE(c->Shown(s::SensorSerial), QString("V25K-A1-00871"));
    }

    void updateRegistersFillsEveryField() {
        // The low byte is 5, bits 8-10 hold 7 and bit 15 is crc_seed.
        c->SetRegister(128, 0x8705);  // black_offset 5, black_samples 7, crc_seed
        // Bit 0 is auto_blackcal, bits 1-9 hold the offset, bit 10 is _dec and bit 13 is
        // 8bit_mode: 0x2405 shifted right by one and masked with 0x1FF gives 2.
        c->SetRegister(129, 0x2405);  // auto_blackcal, blackcal_offset 2, _dec, 8bit_mode
        // The low byte 0xC8 is 200, and bit 8 is gate_first_line.
        c->SetRegister(197, 0x01C8);  // black_lines 200, gate_first_line
        // Bits 0-4 hold the mux code 9, shown as 2x. Bits 5-12 hold the AFE code: 0x2CC9 shifted
        // right by five and masked with 0xFF gives 102, shown as 2.72x. Bit 13 is gain_lat_comp.
        c->SetRegister(204, 0x2CC9);  // mux_gain 9, AFE gain 102, gain_lat_comp
        // The gain is stored in steps of 1/128: 0x1A0 is 416, and 416 / 128 = 3.25.
        c->SetRegister(205, 0x01A0);  // 3.25
        c->camera.ClearReceived();
        QTest::mouseClick(c->S(s::UpdateRegisters), Qt::LeftButton);
        // Waits for the five reads; the comparison with the full list then proves their order and
        // that nothing else was sent.
        QVERIFY(c->WaitLines(5));
        const QStringList lines = {"ReadVita25k 128", "ReadVita25k 129", "ReadVita25k 197",
                                   "ReadVita25k 204", "ReadVita25k 205"};
        QCOMPARE(c->Received(), lines);
        // In the log, each line sent is followed by the camera's answer.
        QVERIFY(
            c->Log().contains("ReadVita25k 128\n8705\nReadVita25k 129\n2405\n"
                              "ReadVita25k 197\n1c8\nReadVita25k 204\n2cc9\n"
                              "ReadVita25k 205\n1a0\n"));
        const Shown shown = {
            {s::BlackOffset, "5"},
            {s::BlackSamples, "7"},
            {s::CrcSeed, "checked"},
            {s::AutoBlackcal, "checked"},
            {s::BlackcalOffset, "2"},
            {s::BlackcalOffsetDec, "checked"},
            {s::EightBitMode, "checked"},
            {s::BlackLines, "200"},
            {s::GateFirstLine, "checked"},
            {s::MuxGain, "2x"},
            {s::AfeGain, "2.72x"},
            {s::GainLatComp, "checked"},
            {s::DigitalGainFloat, "3.250000"},
            {s::DigitalGainHex, "0x1A0"},
            // The data boxes show the register read last.
            {s::DataDec, "416"},
            {s::DataHex, "000001A0"},
        };
        for (const auto& [id, text] : shown)
            QVERIFY2(
                c->Shown(id) == text,
                qPrintable(
                    QString("%1 shows \"%2\", expected \"%3\"").arg(id).arg(c->Shown(id), text)));
        // The last address read stays in the session. The data boxes write to it, which the "after
        // Update Registers" row of editorLines relies on.
        QCOMPARE(c->window->Session().params.regAddress.load(), 205);
    }

    // Reading one register by its number shows its value and its fields, and only those.
    void registerDisplay_data() {
        // The rows share one window and build on each other: fields not belonging to the register
        // being read keep their earlier values, and some rows check just that. Do not reorder them
        // or insert rows without looking at the ones that follow.
        QTest::addColumn<int>("reg");
        QTest::addColumn<unsigned>("value");
        QTest::addColumn<QString>("label");
        QTest::addColumn<Shown>("shown");
        QTest::newRow("128") << 128 << 0x8705u << "0x0080"
                             << Shown{{s::BlackOffset, "5"},
                                      {s::BlackSamples, "7"},
                                      {s::CrcSeed, "checked"},
                                      {s::DataDec, "34565"},
                                      {s::DataHex, "00008705"}};
        // Bits 11-14 are set and belong to none of the three fields, so they must not show up:
        // 0xFA gives 250, bits 8-10 are 0 and bit 15 is clear.
        QTest::newRow("128 other bits")
            << 128 << 0x78FAu << "0x0080"
            << Shown{{s::BlackOffset, "250"}, {s::BlackSamples, "0"}, {s::CrcSeed, "clear"}};
        // Bits 0-9 are all set, which gives the largest offset, 511, together with auto_blackcal;
        // bit 10 is clear and bit 13 is set.
        QTest::newRow("129") << 129 << 0x23FFu << "0x0081"
                             << Shown{{s::AutoBlackcal, "checked"},
                                      {s::BlackcalOffset, "511"},
                                      {s::BlackcalOffsetDec, "clear"},
                                      {s::EightBitMode, "checked"}};
        // The complement of the row before in the four fields: of these just bit 10 is set, while
        // bits 11, 12, 14 and 15 are set without belonging to a shown field.
        QTest::newRow("129 other bits") << 129 << 0xDC00u << "0x0081"
                                        << Shown{{s::AutoBlackcal, "clear"},
                                                 {s::BlackcalOffset, "0"},
                                                 {s::BlackcalOffsetDec, "checked"},
                                                 {s::EightBitMode, "clear"}};
        QTest::newRow("197") << 197 << 0x01FFu << "0x00C5"
                             << Shown{{s::BlackLines, "255"}, {s::GateFirstLine, "checked"}};
        QTest::newRow("197 other bits") << 197 << 0xFE00u << "0x00C5"
                                        << Shown{{s::BlackLines, "0"}, {s::GateFirstLine, "clear"}};
        // 0x29E7 splits into mux code 7 (2/3x), AFE code 79 (1.00x) and bit 13 set.
        QTest::newRow("204") << 204 << 0x29E7u << "0x00CC"
                             << Shown{{s::MuxGain, "2/3x"},
                                      {s::AfeGain, "1.00x"},
                                      {s::GainLatComp, "checked"}};
        // Mux code 5 stands for 1x and AFE code 51 for 1.39x; bit 13 is clear.
        QTest::newRow("204 1x 1.39x")
            << 204 << 0x0665u << "0x00CC"
            << Shown{{s::MuxGain, "1x"}, {s::AfeGain, "1.39x"}, {s::GainLatComp, "clear"}};
        // Mux code 17 stands for 4x and AFE code 54 for 1.94x.
        QTest::newRow("204 4x 1.94x")
            << 204 << 0x06D1u << "0x00CC" << Shown{{s::MuxGain, "4x"}, {s::AfeGain, "1.94x"}};
        // Codes without a row leave the lists as they were (4x and 1.94x from the row before).
        QTest::newRow("204 unknown codes")
            << 204 << 0x2006u << "0x00CC"
            << Shown{{s::MuxGain, "4x"}, {s::AfeGain, "1.94x"}, {s::GainLatComp, "checked"}};
        // 0x180 is 384, and 384 / 128 = 3.
        QTest::newRow("205") << 205 << 0x0180u << "0x00CD"
                             << Shown{{s::DigitalGainFloat, "3.000000"},
                                      {s::DigitalGainHex, "0x180"}};
        // Only bits 0-11 hold the gain; the data boxes show the whole register.
        QTest::newRow("205 upper bits") << 205 << 0x1180u << "0x00CD"
                                        << Shown{{s::DigitalGainFloat, "3.000000"},
                                                 {s::DigitalGainHex, "0x180"},
                                                 {s::DataDec, "4480"},
                                                 {s::DataHex, "00001180"}};
        // The highest gain: 4095 / 128 = 31.9921875, rounded to six decimals on the page.
        QTest::newRow("205 top") << 205 << 0x0FFFu << "0x00CD"
                                 << Shown{{s::DigitalGainFloat, "31.992188"},
                                          {s::DigitalGainHex, "0xFFF"}};
        // Another register fills the data boxes only (the fields keep the 205 row's values).
        QTest::newRow("192") << 192 << 0x0031u << "0x00C0"
                             << Shown{{s::DataDec, "49"},
                                      {s::DataHex, "00000031"},
                                      {s::DigitalGainFloat, "31.992188"},
                                      {s::BlackLines, "0"}};
    }
    void registerDisplay() {
        QFETCH(int, reg);
        QFETCH(unsigned, value);
        QFETCH(QString, label);
        QFETCH(Shown, shown);
        // The value is placed in the camera first and reaches the page through the read that
        // typing the address triggers.
        c->SetRegister(reg, value);
        c->camera.ClearReceived();
        c->Type(s::Address, QString::number(reg));
        QVERIFY(c->WaitLines(1));
        // The label shows the address as four hexadecimal digits, so 205 becomes 0x00CD.
        QCOMPARE(c->Shown(s::AddressHex), label);
        QCOMPARE(c->Received(), QStringList{QString("ReadVita25k %1").arg(reg)});
        // These two hold for every register, including one like 192 that has no fields on the
        // page.
        QCOMPARE(c->Shown(s::DataDec), QString::number(value));
        QCOMPARE(c->Shown(s::DataHex), QString::asprintf("%08X", value));
        for (const auto& [id, text] : shown)
            QVERIFY2(
                c->Shown(id) == text,
                qPrintable(
                    QString("%1 shows \"%2\", expected \"%3\"").arg(id).arg(c->Shown(id), text)));
    }

    // Each control changes only its own bits of the camera's register.
    void readModifyWrite_data() {
        // Each row gives the register before, one operation on a control, and the register after.
        // Starting values with many ones or many zeros outside the field expose an operation that
        // clears or sets a neighbouring bit.
        QTest::addColumn<int>("reg");
        QTest::addColumn<unsigned>("before");
        QTest::addColumn<Action>("action");
        QTest::addColumn<unsigned>("after");
        QTest::addColumn<Shown>("shown");
        // 17 is 0x11 and replaces the low byte; the high byte stays 0xFF.
        QTest::newRow("black_offset")
            << 128 << 0xFFFFu << Action([](Connected& c) { c.Type(s::BlackOffset, "17"); })
            << 0xFF11u << Shown{{s::BlackOffset, "17"}};
        // 300 does not fit into eight bits, so it is limited to 255 instead of being cut to its
        // low byte, 44, or spilling into bit 8.
        QTest::newRow("black_offset above range")
            << 128 << 0x0000u << Action([](Connected& c) { c.Type(s::BlackOffset, "300"); })
            << 0x00FFu << Shown{{s::BlackOffset, "255"}};
        // 12 is limited to 7, the most that bits 8-10 can hold: 0x84 becomes 0x87, and the low
        // byte 0x20 and bit 15 stay.
        QTest::newRow("black_samples above range")
            << 128 << 0x8420u << Action([](Connected& c) { c.Type(s::BlackSamples, "12"); })
            << 0x8720u << Shown{{s::BlackSamples, "7"}};
        QTest::newRow("black_samples 0")
            << 128 << 0xFFFFu << Action([](Connected& c) { c.Type(s::BlackSamples, "0"); })
            << 0xF8FFu << Shown{{s::BlackSamples, "0"}};
        // A negative entry becomes 0. Bits 1-9 are cleared, so 0xFFFF turns into 0xFC01 with bit 0
        // intact.
        QTest::newRow("blackcal_offset below range")
            << 129 << 0xFFFFu << Action([](Connected& c) { c.Type(s::BlackcalOffset, "-4"); })
            << 0xFC01u << Shown{{s::BlackcalOffset, "0"}};
        // 511 shifted left by one is 0x03FE: the whole field is set, and bits 0 and 10 on either
        // side stay clear.
        QTest::newRow("blackcal_offset 511")
            << 129 << 0x0000u << Action([](Connected& c) { c.Type(s::BlackcalOffset, "511"); })
            << 0x03FEu << Shown{{s::BlackcalOffset, "511"}};
        QTest::newRow("black_lines above range")
            << 197 << 0xFE00u << Action([](Connected& c) { c.Type(s::BlackLines, "300"); })
            << 0xFEFFu << Shown{{s::BlackLines, "255"}};
        // The flag is bit 8, directly above the black_lines byte, whose value 4 has to survive.
        QTest::newRow("gate_first_line on")
            << 197 << 0x0004u << Action([](Connected& c) { c.ClickTo(s::GateFirstLine, true); })
            << 0x0104u << Shown{{s::GateFirstLine, "checked"}};
        QTest::newRow("gate_first_line off")
            << 197 << 0xFFFFu << Action([](Connected& c) { c.ClickTo(s::GateFirstLine, false); })
            << 0xFEFFu << Shown{{s::GateFirstLine, "clear"}};
        // Sets bit 13, worth 0x2000, and keeps both gain codes below it.
        QTest::newRow("gain_lat_comp on")
            << 204 << 0x09E7u << Action([](Connected& c) { c.ClickTo(s::GainLatComp, true); })
            << 0x29E7u << Shown{{s::GainLatComp, "checked"}};
        QTest::newRow("auto_blackcal_enable on")
            << 129 << 0xFFFEu << Action([](Connected& c) { c.ClickTo(s::AutoBlackcal, true); })
            << 0xFFFFu << Shown{{s::AutoBlackcal, "checked"}};
        // Sets bit 10 alone; the offset field ends at bit 9 and stays 0.
        QTest::newRow("blackcal_offset_dec on")
            << 129 << 0x0000u << Action([](Connected& c) { c.ClickTo(s::BlackcalOffsetDec, true); })
            << 0x0400u << Shown{{s::BlackcalOffsetDec, "checked"}};
        QTest::newRow("blackcal_offset_dec off") << 129 << 0xFFFFu << Action([](Connected& c) {
            c.ClickTo(s::BlackcalOffsetDec, false);
        }) << 0xFBFFu << Shown{{s::BlackcalOffsetDec, "clear"}};
        // Row 3 has code 17, or 0x11: 0x29E7 with its low five bits replaced is 0x29F1.
        QTest::newRow("mux_gain 4x")
            << 204 << 0x29E7u << Action([](Connected& c) { c.Choose(s::MuxGain, 3); }) << 0x29F1u
            << Shown{{s::MuxGain, "4x"}};
        // Row 0 has code 7, so 0xFFE0 + 7 gives 0xFFE7.
        QTest::newRow("mux_gain 2/3x")
            << 204 << 0xFFFFu << Action([](Connected& c) { c.Choose(s::MuxGain, 0); }) << 0xFFE7u
            << Shown{{s::MuxGain, "2/3x"}};
        // Code 102 shifted left by five is 0x0CC0. Clearing bits 5-12 of 0x29E7 leaves 0x2007, and
        // together they make 0x2CC7.
        QTest::newRow("AFE Gain 2.72x")
            << 204 << 0x29E7u << Action([](Connected& c) { c.Choose(s::AfeGain, 3); }) << 0x2CC7u
            << Shown{{s::AfeGain, "2.72x"}};
        // Code 51 shifted left by five is 0x0660; the bits kept from 0xFFFF are 0xE01F, which
        // gives 0xE67F.
        QTest::newRow("AFE Gain 1.39x")
            << 204 << 0xFFFFu << Action([](Connected& c) { c.Choose(s::AfeGain, 1); }) << 0xE67Fu
            << Shown{{s::AfeGain, "1.39x"}};
    }
    void readModifyWrite() {
        QFETCH(int, reg);
        QFETCH(unsigned, before);
        QFETCH(Action, action);
        QFETCH(unsigned, after);
        QFETCH(Shown, shown);
        // The page is not told of this value, so the expected result can be reached only if the
        // control reads the register afresh before writing.
        c->SetRegister(reg, before);
        c->camera.ClearReceived();
        action(*c);
        // One change takes exactly two lines, a read followed by a write of the merged value in
        // lower-case hexadecimal without a prefix.
        QVERIFY(c->WaitLines(2));
        const QStringList lines = {QString("ReadVita25k %1").arg(reg),
                                   QString("WriteVita25k %1 %2").arg(reg).arg(after, 0, 16)};
        QCOMPARE(c->Received(), lines);
        QCOMPARE(c->Register(reg), std::uint32_t(after));
        // The field shows the value after limiting, for example 255 after 300 was typed.
        for (const auto& [id, text] : shown) QCOMPARE(c->Shown(id), text);
        // The write's answer is on the page.
        QCOMPARE(c->Shown(s::DataHex), QString::asprintf("%08X", after));
    }

    // Choosing an AFE gain here moves the Gain page's list, which sends nothing of its own.
    void afeGainMirrorsTheGainPage() {
        c->SetRegister(204, 0x29E7);
        c->camera.ClearReceived();
        // Row 2 has code 54, which is 0x06C0 in place; with the 0x2007 kept from 0x29E7 this makes
        // 0x26C7.
        c->Choose(s::AfeGain, 2);
        QVERIFY(c->WaitLines(2));
        // A third line would mean that the Gain page's list had answered its own change with a
        // request.
        QCOMPARE(c->Received(), (QStringList{"ReadVita25k 204", "WriteVita25k 204 26c7"}));
        QCOMPARE(c->TextOf(dlg::Gain, idc::gain::AnalogGain), QString("1.94x"));
    }

    // Lines that the register editor, the digital gain and the identity edits send.
    void editorLines_data() {
        QTest::addColumn<Action>("action");
        QTest::addColumn<QStringList>("lines");
        // 1.5 * 128 = 192, or 0xC0. The gain is written without a read before it, unlike the
        // bit-field controls.
        QTest::newRow("digital gain 1.5")
            << Action([](Connected& c) { c.Type(s::DigitalGain, "1.5"); })
            << QStringList{"WriteVita25k 205 c0"};
        // 40 * 128 = 5120 exceeds the twelve bits of the field, so the largest value, 0xFFF, is
        // sent.
        QTest::newRow("digital gain 40")
            << Action([](Connected& c) { c.Type(s::DigitalGain, "40"); })
            << QStringList{"WriteVita25k 205 fff"};
        // Typing the address reads the register and makes it the target of the data boxes. The
        // wait between the two entries lets that request finish before the next one.
        QTest::newRow("hexadecimal data to the register read") << Action([](Connected& c) {
            c.Type(s::Address, "192");
            QVERIFY(c.WaitLines(1));
            c.Type(s::DataHex, "ffff");
        }) << QStringList{"ReadVita25k 192", "WriteVita25k 192 ffff"};
        // The decimal box is converted for the line: 260 is sent as 104 in hexadecimal.
        QTest::newRow("decimal data") << Action([](Connected& c) {
            c.Type(s::Address, "197");
            QVERIFY(c.WaitLines(1));
            c.Type(s::DataDec, "260");
        }) << QStringList{"ReadVita25k 197", "WriteVita25k 197 104"};
        // The data boxes write to the register read last, whatever the address label shows.
        QTest::newRow("after Update Registers, to 205") << Action([](Connected& c) {
            c.Type(s::Address, "10");
            QVERIFY(c.WaitLines(1));
            QTest::mouseClick(c.S(s::UpdateRegisters), Qt::LeftButton);
            // Six lines by now: the read of register 10 and the five from the button.
            QVERIFY(c.WaitLines(6));
            c.Type(s::DataDec, "5");
            QCOMPARE(c.Shown(s::AddressHex), QString("0x000A"));
        }) << QStringList{"ReadVita25k 10",    "ReadVita25k 128", "ReadVita25k 129",
                          "ReadVita25k 197",   "ReadVita25k 204", "ReadVita25k 205",
                          "WriteVita25k 205 5"};
        // Another model number is written once the operator confirms it, the camera's own at once.
        auto answer = [](QMessageBox::StandardButton button) {
            // The hook has to be set before the typing, because the box is modal and opens while
            // the entry is being handled. The button is captured by value, as the rows are
            // performed after this function has returned.
            test::OnNextModal([button](QDialog* d) {
                if (auto* box = qobject_cast<QMessageBox*>(d)) box->button(button)->click();
            });
        };
        QTest::newRow("model number") << Action([answer](Connected& c) {
            answer(QMessageBox::Yes);
            c.Type(s::ModelNumber, "VZ-701R-HB2");
        }) << QStringList{"WriteModelNumber VZ-701R-HB2"};
        // Declining must keep the new number from the camera, so no line is expected.
        QTest::newRow("model number declined") << Action([answer](Connected& c) {
            answer(QMessageBox::No);
            c.Type(s::ModelNumber, "VZ-701R-HB2");
        }) << QStringList{};
        // No answer is prepared here, since the number the camera already has must go out without
        // a question.
        QTest::newRow("expected model number")
            << Action([](Connected& c) { c.Type(s::ModelNumber, "VZ-701R-HB"); })
            << QStringList{"WriteModelNumber VZ-701R-HB"};
        // The field is emptied with real keys and confirmed with Return; an empty serial number
        // must not be sent.
        QTest::newRow("emptied device serial number") << Action([](Connected& c) {
            auto* edit = qobject_cast<QLineEdit*>(c.S(s::DeviceSerial));
            edit->setFocus();
            edit->selectAll();
            QTest::keyClick(edit, Qt::Key_Delete);
            QTest::keyClick(edit, Qt::Key_Return);
        }) << QStringList{};
        // The blank and the %s must arrive unchanged, which would fail if the entry were split
        // into words or used as a format string.
        QTest::newRow("device serial number")
            << Action([](Connected& c) { c.Type(s::DeviceSerial, "VZ 1605%s"); })
            << QStringList{"WriteDeviceSerialNumber VZ 1605%s"};
        QTest::newRow("sensor serial number")
            << Action([](Connected& c) { c.Type(s::SensorSerial, "V25K-B2-00001"); })
            << QStringList{"WriteSensorSerialNumber V25K-B2-00001"};
    }
    void editorLines() {
        QFETCH(Action, action);
        QFETCH(QStringList, lines);
        // Cleared before the action, so that the comparison covers just the lines this row causes,
        // including any reads its steps need.
        c->camera.ClearReceived();
        action(*c);
        QVERIFY(c->WaitLines(int(lines.size())));
        if (lines.isEmpty()) QTest::qWait(300);  // what is sent in error has time to arrive
        QCOMPARE(c->Received(), lines);
    }

    // A new identity reaches the camera and its answer shows it on the page.
    void identityIsRewritten() {
        c->camera.ClearReceived();  // lines of an earlier test would end the wait at once
        c->Type(s::SensorSerial, "V25K-C3-00042");
        QVERIFY(c->WaitLines(1));
        // Looks into the camera itself, so the test does not rely on the page for proof that the
        // new number was stored.
        const std::string stored =
            c->camera.WithModel([](sim::CameraModel& m) { return m.params["SensorSerialNo"]; });
        QCOMPARE(QString::fromStdString(stored), QString("V25K-C3-00042"));
        // The log must hold the line sent and, directly after it, the camera's reply with the
        // stored value.
        QVERIFY(
            c->Log().contains("WriteSensorSerialNumber V25K-C3-00042\n"
                              "SensorSerialNo V25K-C3-00042\n"));
        QCOMPARE(c->Shown(s::SensorSerial), QString("V25K-C3-00042"));
    }
};

QTEST_MAIN(TestSensorOnCamera)
#include "tst_sensor_on_camera.moc"
