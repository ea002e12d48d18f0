// The main window offscreen: title, keys, ending it from code, its accessible role and name,
// command line, hot spot, access code with both layouts and tab sets, its own buttons, the port
// selector, the About box, and closing while the worker runs or waits for the operator.
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAccessible>
#include <QComboBox>
#include <QCompleter>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSettings>
#include <QTabBar>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>
#include <atomic>
#include <memory>

#include "app/command_line_aids.h"
#include "app/log_console.h"
#include "app/select_com.h"
#include "app/tarnel_app.h"
#include "app/tarnel_dlg.h"
#include "click.h"
#include "clsim.h"
#include "engine/settings.h"
#include "later.h"
#include "modal.h"
#include "res/ids.h"
#include "serial/clserial_library.h"
#include "serial/ports.h"
#include "sim/sim_camera.h"
#include "text_fit.h"

using namespace tarnel;
using tarnel::test::OnNextModal;
namespace m = idc::main;

namespace {

// The application's dialog font, with the units of the reference font: the places checked here
// are the reference font's pixels on any machine. The fit test sets its fonts and units itself.
void UseTestFont() {
    res::UseDialogFont();
    res::SetCurrentBase(res::kReferenceBase);
}

std::unique_ptr<CtarnelDlg> MakeWindow(const QStringList& ports = {}) {
    DlgOptions options;
    options.startWorker = false;
    options.systemPorts = false;
    options.extraPorts = ports;
    auto w = std::make_unique<CtarnelDlg>(options);
    w->Session().startPauseMs = 0;
    w->Session().discoveryPauseMs = 0;
    w->show();
    return w;
}

QString LogText(CtarnelDlg& w) {
    return w.Console().View()->toPlainText();
}

QStringList TabTexts(CtarnelDlg& w) {
    QStringList texts;
    for (int i = 0; i < w.Tabs()->Bar()->count(); ++i) texts << w.Tabs()->Bar()->tabText(i);
    return texts;
}

void TypeAccessCode(CtarnelDlg& w, const QString& code) {
    QTest::mouseDClick(&w, Qt::LeftButton, {}, QPoint(17, 46));
    auto* field = w.Control<QLineEdit>(m::AccessCode);
    QVERIFY(field->isVisible());
    QTest::keyClicks(field, code);
    QTest::keyClick(field, Qt::Key_Return);
}

// Keys as the keyboard gives them: to the window, which hands them to an open popup first.
void Press(CtarnelDlg& w, Qt::Key key) {
    QTest::keyClick(w.windowHandle(), key);
}

void Type(CtarnelDlg& w, const char* text) {
    for (const char* c = text; *c; ++c) QTest::keyClick(w.windowHandle(), *c);
}

// The window with the command line enabled and focused, as after a connection.
std::unique_ptr<CtarnelDlg> MakeTypingWindow() {
    auto w = MakeWindow();
    w->Session().EnableControls(true);
    w->activateWindow();
    if (!QTest::qWaitForWindowActive(w.get())) return nullptr;
    w->Control(m::CommandLine)->setFocus();
    return w;
}

// What the command line's popup lists, top to bottom.
QStringList Offered(CtarnelDlg& w) {
    QAbstractItemView* popup = w.CommandAids().Completer()->popup();
    QStringList texts;
    if (!popup->isVisible()) return texts;
    for (int row = 0; row < popup->model()->rowCount(); ++row)
        texts << popup->model()->index(row, 0).data().toString();
    return texts;
}

// Every check box and radio button of the pages, what the operator's change of it posts, and
// the read-back line that first puts it in the state the change starts from.
struct Checkable {
    int dlg;
    int id;
    const char* before;  // a line of the camera's report, or nullptr
    int request;         // 0: nothing
    bool pollsFrameRates = false;
    bool factoryOnly = false;
};
namespace mp = idc::mainpage;
namespace t = idc::trigger;
namespace i = idc::isp;
namespace sr = idc::sensor;
namespace f = idc::fpn;
const Checkable kCheckables[] = {
    {dlg::MainPage, mp::Normal, "readout_mode 1", Code(Request::SetReadoutMode)},
    {dlg::MainPage, mp::Roi, nullptr, Code(Request::SetReadoutMode)},
    {dlg::MainPage, mp::Pattern1, nullptr, Code(Request::SetTestPattern)},
    {dlg::MainPage, mp::Pattern2, nullptr, Code(Request::SetTestPattern)},
    {dlg::MainPage, mp::Pattern3, nullptr, Code(Request::SetTestPattern)},
    {dlg::MainPage, mp::Dpc, nullptr, Code(Request::SetDefectCorrection)},
    {dlg::MainPage, mp::Prnu, nullptr, Code(Request::SetPrnuCorrection)},
    {dlg::Trigger, t::FreeRun, "TriggerMode 1", Code(Request::SetTriggerMode)},
    {dlg::Trigger, t::TrigMaster, "TriggerMode 0", Code(Request::SetTriggerMode)},
    {dlg::Trigger, t::TrigSlave, "TriggerMode 0", Code(Request::SetTriggerMode)},
    {dlg::Trigger, t::CameraLink, "TriggerSource 1", Code(Request::SetTriggerSource)},
    {dlg::Trigger, t::External, "TriggerSource 0", Code(Request::SetTriggerSource)},
    {dlg::Trigger, t::ActiveLow, "TriggerSourcePolarity 1", Code(Request::SetTriggerPolarity)},
    {dlg::Trigger, t::ActiveHigh, "TriggerSourcePolarity 0", Code(Request::SetTriggerPolarity)},
    {dlg::Trigger, t::StrobeEnable, nullptr, Code(Request::SetStrobeEnable)},
    {dlg::Trigger, t::StrobeActiveLow, "StrobOut_Polarity 1", Code(Request::SetStrobePolarity)},
    {dlg::Trigger, t::StrobeActiveHigh, "StrobOut_Polarity 0", Code(Request::SetStrobePolarity)},
    {dlg::Trigger, t::NormalMode, nullptr, Code(Request::SetNormalMode), false, true},
    {dlg::Trigger, t::TestCc1, nullptr, Code(Request::TriggerTestSource), false, true},
    {dlg::Trigger, t::TestStrobeIn, nullptr, Code(Request::TriggerTestSource), false, true},
    {dlg::Isp, i::PrnuCorrection, nullptr, Code(Request::SetPrnuCorrection)},
    {dlg::Isp, i::DpcCorrection, nullptr, Code(Request::SetDefectCorrection)},
    {dlg::Isp, i::PreviewDark, nullptr, Code(Request::PreviewDefects)},
    {dlg::Isp, i::PreviewHot, nullptr, Code(Request::PreviewDefects)},
    {dlg::Isp, i::PreviewTables, nullptr, Code(Request::PreviewDefects)},
    {dlg::SensorReg, sr::GainLatComp, nullptr, Code(Request::SetGainLatComp), false, true},
    {dlg::SensorReg, sr::GateFirstLine, nullptr, Code(Request::SetGateFirstLine), false, true},
    {dlg::SensorReg, sr::AutoBlackcal, nullptr, Code(Request::SetAutoBlackcal), false, true},
    {dlg::SensorReg, sr::BlackcalOffsetDec, nullptr, Code(Request::SetBlackcalOffsetDec), false,
     true},
    // Shown only: disabled, they take no change.
    {dlg::SensorReg, sr::CrcSeed, nullptr, 0, false, true},
    {dlg::SensorReg, sr::EightBitMode, nullptr, 0, false, true},
    {dlg::Fpn, f::FpnEnable, nullptr, Code(Request::SetFpnCorrection), false, true},
    {dlg::Fpn, f::CheckFrameRate, nullptr, 0, true, true},
};

// The tab of a page dialog.
int TabOf(int page) {
    for (int tab = 0; tab < int(CtarnelDlg::kPageOfTab.size()); ++tab)
        if (CtarnelDlg::kPageOfTab[tab] == page) return tab;
    return -1;
}

// The operator's ways to change a check box or radio button.
enum class Input { Mouse, Keyboard, Accessible };

void Change(QAbstractButton* b, Input input) {
    switch (input) {
        case Input::Mouse:
            return test::ClickLeftEdge(b);
        case Input::Keyboard:
            b->setFocus();
            return QTest::keyClick(b, Qt::Key_Space);
        case Input::Accessible: {
            // As a screen reader's "activate" or UI automation over the accessibility bus.
            QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(b);
            QVERIFY(iface && iface->actionInterface());
            const QStringList names = iface->actionInterface()->actionNames();
            const QString toggle = QAccessibleActionInterface::toggleAction();
            iface->actionInterface()->doAction(
                names.contains(toggle) ? toggle : QAccessibleActionInterface::pressAction());
            QTest::qWait(150);  // a press is an animated click
            return;
        }
    }
}

}  // namespace

Q_DECLARE_METATYPE(Input)

class TestMainWindow : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { UseTestFont(); }

    void init() {
        QSettings(QStringLiteral("Brenlow Corporation"), QStringLiteral("tarnel")).clear();
    }

    void titleIsSetAndLogged() {
        auto w = MakeWindow();
        const QString title = QStringLiteral("Brenlow VZ-700R-HB  V0.5a (May 25 2016)");
        QCOMPARE(w->windowTitle(), title);
        QCOMPARE(LogText(*w), title + "\n");
    }

    void accessCodeSettingWrittenOnFirstStart() {
        auto w = MakeWindow();
        QSettings settings(QStringLiteral("Brenlow Corporation"), QStringLiteral("tarnel"));
        const QString stored = settings.value("Setting/access_code_sha256").toString();
        QCOMPARE(stored, AccessCodeHash(QStringLiteral("8526")));
        settings.sync();
        QFile file(settings.fileName());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(!file.readAll().contains("8526"));
    }

    void enterAndEscNeverCloseTheWindow_data() {
        QTest::addColumn<int>("control");
        QTest::addColumn<int>("key");
        for (int id : {0, m::CommandLine, m::Save, m::ConfigSelector, m::Tabs, m::LogConsole,
                       m::AccessCode}) {
            for (int key : {int(Qt::Key_Return), int(Qt::Key_Enter), int(Qt::Key_Escape)})
                QTest::addRow("%d/%x", id, key) << id << key;
        }
    }
    void enterAndEscNeverCloseTheWindow() {
        QFETCH(int, control);
        QFETCH(int, key);
        auto w = MakeWindow();
        w->Session().EnableControls(true);
        QWidget* target = control ? w->Control(control) : w.get();
        if (control == m::AccessCode) QTest::mouseDClick(w.get(), Qt::LeftButton, {}, {12, 41});
        if (control == m::Tabs) target = w->Tabs()->Bar();
        target->setFocus();
        QTest::keyClick(target, Qt::Key(key));
        QTest::qWait(20);
        QVERIFY(w->isVisible());
        // Enter on a focused button is not a click: "Save" posted nothing.
        QCOMPARE(w->Session().PendingRequest(), 0);
        QVERIFY(!w->FactoryMode());
    }

    // Enter and Esc aside, the ways a dialog is ended from code: reject() leaves the window open,
    // done() and accept() close it through the shutdown like the close command.
    void endingFromCode_data() {
        QTest::addColumn<QString>("call");
        QTest::addColumn<bool>("closes");
        QTest::newRow("close") << "close" << true;
        QTest::newRow("accept") << "accept" << true;
        QTest::newRow("done") << "done" << true;
        QTest::newRow("reject") << "reject" << false;
    }
    void endingFromCode() {
        QFETCH(QString, call);
        QFETCH(bool, closes);
        auto w = MakeWindow();
        if (call == "close") w->close();
        if (call == "accept") w->accept();
        if (call == "done") w->done(QDialog::Rejected);
        if (call == "reject") w->reject();
        QCOMPARE(w->isVisible(), !closes);
        QCOMPARE(w->Controls().Closing(), closes);  // the shutdown ran
    }

    // Showing does not move the window (a dialog would centre itself at its normal width, and
    // factory mode would then widen it past the screen's right edge).
    void showingKeepsThePlace() {
        DlgOptions options;
        options.startWorker = false;
        options.systemPorts = false;
        CtarnelDlg w(options);
        const QPoint place = w.pos();
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCOMPARE(w.pos(), place);
    }

    // Screen readers and automation meet the main window as a dialog named by its title, among
    // the application's top-level windows.
    void accessibleAsADialog() {
        auto w = MakeWindow();
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w.get());
        QVERIFY(a);
        QCOMPARE(a->role(), QAccessible::Dialog);
        QCOMPARE(a->text(QAccessible::Name), CtarnelDlg::Title());
        QVERIFY(!a->state().invisible);
        QAccessibleInterface* app = QAccessible::queryAccessibleInterface(qApp);
        QVERIFY(app);
        int found = 0;
        for (int i = 0; i < app->childCount(); ++i) {
            QAccessibleInterface* child = app->child(i);
            if (child && child->role() == QAccessible::Dialog &&
                child->text(QAccessible::Name) == CtarnelDlg::Title())
                ++found;
        }
        QCOMPARE(found, 1);
    }

    void commandLineEnter_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("request");
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("SaveConfig") << "SaveConfig" << Code(Request::SaveFactoryConfig);
        QTest::newRow("other case") << "saveconfig" << Code(Request::SendTyped);
        QTest::newRow("with blank") << "SaveConfig " << Code(Request::SendTyped);
        QTest::newRow("format text") << "srr %s %d %n" << Code(Request::SendTyped);
        QTest::newRow("command") << "gct" << Code(Request::SendTyped);
    }
    void commandLineEnter() {
        QFETCH(QString, text);
        QFETCH(int, request);
        auto w = MakeWindow();
        w->Session().EnableControls(true);
        w->Session().SetCommandText("previous");
        auto* edit = w->Control<QLineEdit>(m::CommandLine);
        edit->setText(text);
        QTest::keyClick(edit, Qt::Key_Return);
        QCOMPARE(w->Session().PendingRequest(), request);
        QCOMPARE(w->Session().CommandText(), text);  // taken as typed, nothing substituted
        QCOMPARE(edit->text(), text);
        QVERIFY(w->isVisible());
    }

    void hotSpotEdges_data() {
        QTest::addColumn<QSize>("base");  // dialog units of the font
        QTest::addColumn<QPoint>("point");
        QTest::addColumn<bool>("reveals");
        QTest::addColumn<QPoint>("field");
        const QSize reference(6, 13), large(9, 26);
        const QPoint at(11, 34), atLarge(17, 68);
        QTest::newRow("12,41") << reference << QPoint(12, 41) << true << at;
        QTest::newRow("22,51") << reference << QPoint(22, 51) << true << at;
        QTest::newRow("17,46") << reference << QPoint(17, 46) << true << at;
        QTest::newRow("23,51") << reference << QPoint(23, 51) << false << at;
        QTest::newRow("22,52") << reference << QPoint(22, 52) << false << at;
        QTest::newRow("11,41") << reference << QPoint(11, 41) << false << at;
        QTest::newRow("12,40") << reference << QPoint(12, 40) << false << at;
        QTest::newRow("large 18,82") << large << QPoint(18, 82) << true << atLarge;
        QTest::newRow("large 33,102") << large << QPoint(33, 102) << true << atLarge;
        QTest::newRow("large 17,82") << large << QPoint(17, 82) << false << atLarge;
        QTest::newRow("large 33,103") << large << QPoint(33, 103) << false << atLarge;
    }
    void hotSpotEdges() {
        QFETCH(QSize, base);
        QFETCH(QPoint, point);
        QFETCH(bool, reveals);
        QFETCH(QPoint, field);
        res::SetCurrentBase({base.width(), base.height()});
        const auto restore = qScopeGuard(UseTestFont);
        auto w = MakeWindow();
        auto* edit = w->Control<QLineEdit>(m::AccessCode);
        edit->setText("left over");
        QVERIFY(!edit->isVisible());
        QTest::mouseDClick(w.get(), Qt::LeftButton, {}, point);
        QCOMPARE(edit->isVisible(), reveals);
        QCOMPARE(edit->text().isEmpty(), reveals);
        QCOMPARE(edit->pos(), field);
        QCOMPARE(edit->echoMode(), QLineEdit::Password);
    }

    // Codes typed one after the other and the mode each leaves.
    void accessCode_data() {
        QTest::addColumn<QStringList>("codes");
        QTest::addColumn<bool>("factory");
        QTest::addColumn<bool>("fieldShown");
        QTest::newRow("right") << QStringList{"8526"} << true << true;
        QTest::newRow("wrong") << QStringList{"8527"} << false << false;
        QTest::newRow("empty") << QStringList{""} << false << false;
        QTest::newRow("longer") << QStringList{"85260"} << false << false;
        QTest::newRow("right twice") << QStringList{"8526", "8526"} << true << true;
        QTest::newRow("right then wrong") << QStringList{"8526", "1234"} << false << false;
        QTest::newRow("wrong then right") << QStringList{"0000", "8526"} << true << true;
    }
    void accessCode() {
        QFETCH(QStringList, codes);
        QFETCH(bool, factory);
        QFETCH(bool, fieldShown);
        auto w = MakeWindow();
        for (const QString& code : codes) TypeAccessCode(*w, code);
        QCOMPARE(w->FactoryMode(), factory);
        QCOMPARE(w->Session().factoryMode.load(), factory);
        QCOMPARE(w->Control(m::AccessCode)->isVisible(), fieldShown);
        // The mode switch ends by enabling the controls, also without a camera.
        QVERIFY(w->Control(m::CommandLine)->isEnabled());
        QVERIFY(w->Control(m::Tabs)->isEnabled());
        QVERIFY(!LogText(*w).contains(codes.last()) || codes.last().isEmpty());
    }

    void changedAccessCode() {
        SetAccessCode(QStringLiteral("Kx-41"));
        auto w = MakeWindow();
        TypeAccessCode(*w, "8526");
        QVERIFY(!w->FactoryMode());
        TypeAccessCode(*w, "kx-41");  // case-sensitive
        QVERIFY(!w->FactoryMode());
        TypeAccessCode(*w, "Kx-41");
        QVERIFY(w->FactoryMode());
    }

    void layouts_data() {
        QTest::addColumn<bool>("factory");
        QTest::addColumn<QSize>("window");
        QTest::addColumn<QRect>("tabs");
        QTest::addColumn<QRect>("console");
        QTest::addColumn<QPoint>("save");
        QTest::addColumn<QPoint>("reset");
        QTest::addColumn<QStringList>("tabTexts");
        QTest::newRow("normal") << false << QSize(512, 666) << QRect(11, 55, 491, 406)
                                << QRect(11, 466, 491, 159) << QPoint(239, 11) << QPoint(295, 11)
                                << QStringList{"Main", "Trigger", "Gain", "ISP"};
        QTest::newRow("factory") << true << QSize(1008, 666) << QRect(11, 55, 491, 566)
                                 << QRect(506, 11, 489, 644) << QPoint(351, 11) << QPoint(407, 11)
                                 << QStringList{"Main",         "Trigger", "Gain", "ISP",
                                                "Vita25k Reg.", "FPNC",    "..."};
    }
    void layouts() {
        QFETCH(bool, factory);
        QFETCH(QSize, window);
        QFETCH(QRect, tabs);
        QFETCH(QRect, console);
        QFETCH(QPoint, save);
        QFETCH(QPoint, reset);
        QFETCH(QStringList, tabTexts);
        auto w = MakeWindow();
        // There and back again: each layout must be complete, not an increment of the other.
        TypeAccessCode(*w, factory ? "wrong" : "8526");
        TypeAccessCode(*w, factory ? "8526" : "wrong");

        QCOMPARE(w->size(), window);
        QCOMPARE(w->Control(m::Tabs)->geometry(), tabs);
        QCOMPARE(w->Control(m::LogConsole)->geometry(), console);
        QCOMPARE(w->Control(m::Save)->pos(), save);
        QCOMPARE(w->Control(m::Reset)->pos(), reset);
        QCOMPARE(w->Control(m::Load)->isVisible(), factory);
        QCOMPARE(w->Control(m::Reflash)->isVisible(), factory);
        if (factory) {
            QCOMPARE(w->Control(m::Load)->pos(), QPoint(239, 11));
            QCOMPARE(w->Control(m::Reflash)->pos(), QPoint(295, 11));
        }
        for (int id : {m::PadUp, m::PadDown, m::PadLeft, m::PadRight})
            QCOMPARE(w->Control(id)->isVisible(), factory);
        QCOMPARE(TabTexts(*w), tabTexts);
        // The pages fill the frame below the tab bar, whose tabs they leave whole.
        const int barBottom = w->Tabs()->Bar()->geometry().bottom() + 1;
        for (int i = 0; i < tabTexts.size(); ++i)
            QCOMPARE(w->Page(CtarnelDlg::kPageOfTab[i])->geometry(),
                     QRect(1, barBottom, tabs.width() - 4, tabs.height() - barBottom - 2));
        // Placed controls that no layout moves keep their template or start-up positions.
        QCOMPARE(w->Control(m::PortSelector)->pos(), QPoint(11, 12));
        QCOMPARE(w->Control(m::ConfigSelector)->pos(), QPoint(158, 12));
        QCOMPARE(w->Control(m::Clear)->geometry(), QRect(426, 632, 75, 23));
        QCOMPARE(w->Control(m::CommandLine)->geometry(), QRect(89, 632, 330, 23));
        QCOMPARE(w->Control(m::Temperature)->geometry(), QRect(11, 632, 75, 23));
        QCOMPARE(w->Control(m::Scan)->geometry(), QRect(92, 11, 60, 23));
    }

    // A font with larger dialog units makes the whole window larger, the layout tables' places
    // with it.
    void layoutsFollowTheUnits_data() {
        QTest::addColumn<bool>("factory");
        QTest::addColumn<QSize>("window");
        QTest::addColumn<QRect>("tabs");
        QTest::addColumn<QRect>("console");
        QTest::addColumn<QRect>("clear");  // placed from the template
        QTest::addColumn<QPoint>("reset");
        QTest::newRow("normal") << false << QSize(768, 1332) << QRect(17, 110, 737, 812)
                                << QRect(17, 932, 737, 318) << QRect(639, 1264, 113, 46)
                                << QPoint(443, 22);
        QTest::newRow("factory") << true << QSize(1512, 1332) << QRect(17, 110, 737, 1132)
                                 << QRect(759, 22, 734, 1288) << QRect(639, 1264, 113, 46)
                                 << QPoint(611, 22);
    }
    void layoutsFollowTheUnits() {
        QFETCH(bool, factory);
        QFETCH(QSize, window);
        QFETCH(QRect, tabs);
        QFETCH(QRect, console);
        QFETCH(QRect, clear);
        QFETCH(QPoint, reset);
        res::SetCurrentBase({9, 26});  // half as wide again and twice as tall as the reference
        const auto restore = qScopeGuard(UseTestFont);
        auto w = MakeWindow();
        w->SetFactoryMode(factory);
        QCOMPARE(w->size(), window);
        QCOMPARE(w->Control(m::Tabs)->geometry(), tabs);
        QCOMPARE(w->Control(m::LogConsole)->geometry(), console);
        QCOMPARE(w->Control(m::Clear)->geometry(), clear);
        QCOMPARE(w->Control(m::Reset)->pos(), reset);
    }

    // Where every control that a mode places ends up, and whether it shows, whichever way the
    // mode was reached: each layout is complete, not an increment of the other.
    void placementInEachMode_data() {
        QTest::addColumn<QList<bool>>("modes");  // SetFactoryMode arguments after start-up
        QTest::addColumn<bool>("revealed");      // access-code field revealed before switching
        QTest::newRow("normal at start") << QList<bool>{} << false;
        QTest::newRow("normal again") << QList<bool>{false} << false;
        QTest::newRow("factory") << QList<bool>{true} << false;
        QTest::newRow("factory again") << QList<bool>{true, true} << false;
        QTest::newRow("factory, normal") << QList<bool>{true, false} << false;
        QTest::newRow("factory, normal, factory") << QList<bool>{true, false, true} << false;
        QTest::newRow("field revealed, factory") << QList<bool>{true} << true;
        QTest::newRow("field revealed, factory, normal") << QList<bool>{true, false} << true;
    }
    void placementInEachMode() {
        QFETCH(QList<bool>, modes);
        QFETCH(bool, revealed);
        const bool factory = !modes.isEmpty() && modes.last();
        // Pixels in client coordinates. A height of 0: a drop-down list, one row high.
        const struct {
            int id;
            QRect normal;
            bool inNormal;
            QRect factory;
            bool inFactory;
        } expected[] = {
            {m::PortSelector, {11, 12, 75, 0}, true, {11, 12, 75, 0}, true},
            {m::ConfigSelector, {158, 12, 75, 0}, true, {158, 12, 75, 0}, true},
            {m::AccessCode, {11, 34, 75, 20}, revealed, {11, 34, 75, 20}, revealed},
            {m::Tabs, {11, 55, 491, 406}, true, {11, 55, 491, 566}, true},
            {m::LogConsole, {11, 466, 491, 159}, true, {506, 11, 489, 644}, true},
            {m::Load, {239, 11, 51, 23}, false, {239, 11, 51, 23}, true},
            {m::Reflash, {296, 11, 51, 23}, false, {295, 11, 51, 23}, true},
            {m::Save, {239, 11, 51, 23}, true, {351, 11, 51, 23}, true},
            {m::Reset, {295, 11, 51, 23}, true, {407, 11, 51, 23}, true},
            {m::PadUp, {476, 11, 11, 11}, false, {476, 11, 11, 11}, true},
            {m::PadDown, {476, 28, 11, 11}, false, {476, 28, 11, 11}, true},
            {m::PadLeft, {467, 20, 11, 11}, false, {467, 20, 11, 11}, true},
            {m::PadRight, {485, 20, 11, 11}, false, {485, 20, 11, 11}, true},
        };
        auto w = MakeWindow();
        if (revealed) QTest::mouseDClick(w.get(), Qt::LeftButton, {}, QPoint(17, 46));
        for (bool on : modes) w->SetFactoryMode(on);

        const QSize window = factory ? QSize(1008, 666) : QSize(512, 666);
        QCOMPARE(w->size(), window);
        QCOMPARE(w->minimumSize(), window);  // fixed: the operator cannot resize it
        QCOMPARE(w->maximumSize(), window);
        for (const auto& e : expected) {
            QWidget* c = w->Control(e.id);
            QRect rect = factory ? e.factory : e.normal;
            if (rect.height() == 0) rect.setHeight(c->sizeHint().height());
            const bool shown = factory ? e.inFactory : e.inNormal;
            const auto text = [](QRect r, bool visible) {
                return QStringLiteral("%1,%2 %3x%4 %5")
                    .arg(r.x())
                    .arg(r.y())
                    .arg(r.width())
                    .arg(r.height())
                    .arg(visible ? "shown" : "hidden");
            };
            QVERIFY2(c->geometry() == rect && c->isVisible() == shown,
                     qPrintable(QStringLiteral("control %1 at %2, expected %3")
                                    .arg(e.id)
                                    .arg(text(c->geometry(), c->isVisible()), text(rect, shown))));
        }
        // The Trigger page's trigger-input test and "Normal Mode" exist in factory mode only.
        // Literal ids: the list the window applies is what is checked here.
        for (int id : {1046, 1063, 1047, 1048, 1064, 1065, 1067, 1068, 1069, 1029, 1030, 1031}) {
            QWidget* c = w->Registry().Find(dlg::Trigger, id);
            QVERIFY2(c, qPrintable(QString::number(id)));
            QVERIFY2(c->isHidden() == !factory, qPrintable(QString::number(id)));
        }
    }

    // No text is cut on the window or any page, in either mode, in the dialog font or a taller
    // one (Windows' 9-point Segoe UI is taller than the font the pixel layouts were drawn in);
    // every edit, list, slider and spin has a name for assistive technology.
    void textsFitAndControlsAreNamed_data() {
        QTest::addColumn<bool>("factory");
        QTest::addColumn<int>("pointSize");
        for (int pointSize : {8, 9, 12}) {
            QTest::addRow("normal, %d pt", pointSize) << false << pointSize;
            QTest::addRow("factory, %d pt", pointSize) << true << pointSize;
        }
    }
    void textsFitAndControlsAreNamed() {
        QFETCH(bool, factory);
        QFETCH(int, pointSize);
        res::UseDialogFont(pointSize);  // as the application object does, at this size
        const auto restore = qScopeGuard(UseTestFont);
        auto w = MakeWindow();
        w->SetFactoryMode(factory);
        QList<QWidget*> dialogs{w.get()};
        for (int page : CtarnelDlg::kPageOfTab) dialogs << w->Page(page);
        int checked = 0;
        QStringList problems;
        for (QWidget* d : dialogs) {
            problems << test::Misfits(d, &checked);
            for (QWidget* c : d->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
                const bool needsName =
                    qobject_cast<QLineEdit*>(c) || qobject_cast<QComboBox*>(c) ||
                    qobject_cast<QAbstractSlider*>(c) || qobject_cast<QAbstractItemView*>(c) ||
                    qobject_cast<QPlainTextEdit*>(c) || qobject_cast<res::SpinButtons*>(c);
                if (needsName && c->accessibleName().isEmpty())
                    problems << QStringLiteral("%1/%2 has no accessible name")
                                    .arg(d->objectName(), c->objectName());
            }
        }
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QStringLiteral("; "))));
        QVERIFY2(checked > 50, qPrintable(QString::number(checked)));  // the pages were there
    }

    // The tab selected before a mode switch survives it when it is one of the first four.
    void tabAfterModeSwitch_data() {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("expected");
        QTest::newRow("2, off") << 2 << "x" << 2;
        QTest::newRow("3, on again") << 3 << "8526" << 3;
        QTest::newRow("4, off") << 4 << "x" << 0;
        QTest::newRow("5, off") << 5 << "x" << 0;
        QTest::newRow("6, off") << 6 << "x" << 0;
        QTest::newRow("6, on again") << 6 << "8526" << 0;
    }
    void tabAfterModeSwitch() {
        QFETCH(int, tab);
        QFETCH(QString, code);
        QFETCH(int, expected);
        auto w = MakeWindow();
        TypeAccessCode(*w, "8526");
        QTabBar* bar = w->Tabs()->Bar();
        bar->setCurrentIndex(tab);  // as a click on the tab
        QVERIFY(w->Page(CtarnelDlg::kPageOfTab[tab])->isVisible());
        TypeAccessCode(*w, code);
        QCOMPARE(bar->currentIndex(), expected);
        for (int i = 0; i < 7; ++i)
            QCOMPARE(w->Page(CtarnelDlg::kPageOfTab[i])->isVisible(), i == expected);
    }

    void tabSwitchingShowsExactlyOnePage() {
        auto w = MakeWindow();
        TypeAccessCode(*w, "8526");
        QTabBar* bar = w->Tabs()->Bar();
        for (int tab : {6, 1, 4, 0, 5, 3, 2}) {
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(tab).center());
            QCOMPARE(bar->currentIndex(), tab);
            for (int i = 0; i < 7; ++i)
                QCOMPARE(w->Page(CtarnelDlg::kPageOfTab[i])->isVisible(), i == tab);
        }
        QVERIFY(w->Page(dlg::Gamma) == nullptr);  // constructed, never created
        QVERIFY(w->Page(dlg::Blank) != nullptr);
    }

    void buttonsPostTheirRequests_data() {
        QTest::addColumn<int>("button");
        QTest::addColumn<bool>("factory");
        QTest::addColumn<int>("set");
        QTest::addColumn<int>("request");
        QTest::newRow("Temperature")
            << int(m::Temperature) << false << 0 << Code(Request::ReadTemperature);
        QTest::newRow("Load") << int(m::Load) << true << 0 << Code(Request::LoadConfigSet);
        QTest::newRow("Reflash") << int(m::Reflash) << true << 0 << Code(Request::ReadBack);
        QTest::newRow("Reset") << int(m::Reset) << false << 0 << Code(Request::Restart);
        QTest::newRow("Save normal Factory")
            << int(m::Save) << false << 0 << Code(Request::StoreConfigSet);
        QTest::newRow("Save normal User 1")
            << int(m::Save) << false << 1 << Code(Request::StoreConfigSet);
        QTest::newRow("Save factory Factory")
            << int(m::Save) << true << 0 << Code(Request::SaveFactoryConfig);
        QTest::newRow("Save factory User 2")
            << int(m::Save) << true << 2 << Code(Request::StoreConfigSet);
    }
    void buttonsPostTheirRequests() {
        QFETCH(int, button);
        QFETCH(bool, factory);
        QFETCH(int, set);
        QFETCH(int, request);
        auto w = MakeWindow();
        if (factory) TypeAccessCode(*w, "8526");
        w->Session().EnableControls(true);
        w->Session().configSet = set;
        QTest::mouseClick(w->Control<QPushButton>(button), Qt::LeftButton);
        QCOMPARE(w->Session().PendingRequest(), request);
    }

    void configurationSelector() {
        auto w = MakeWindow();
        w->Session().EnableControls(true);
        auto* sets = w->Control<QComboBox>(m::ConfigSelector);
        QCOMPARE(sets->count(), 3);
        QCOMPARE(sets->itemText(0), QString("Factory"));
        QCOMPARE(sets->itemText(2), QString("User 2"));
        QCOMPARE(sets->currentIndex(), 0);
        emit sets->activated(0);  // the row that is already the set
        QCOMPARE(w->Session().PendingRequest(), 0);
        sets->setCurrentIndex(2);
        emit sets->activated(2);
        QCOMPARE(w->Session().PendingRequest(), Code(Request::SelectConfigSet));
        QCOMPARE(w->Session().configSet.load(), 2);
    }

    void padButtonsLogPosition() {
        auto w = MakeWindow();
        TypeAccessCode(*w, "8526");
        w->Console().Clear();
        for (int id : {m::PadUp, m::PadUp, m::PadLeft, m::PadDown, m::PadRight, m::PadRight})
            QTest::mouseClick(w->Control<QPushButton>(id), Qt::LeftButton);
        QCOMPARE(LogText(*w), QString("0, 1\n0, 2\n-1, 2\n-1, 1\n0, 1\n1, 1\n"));
        QCOMPARE(w->PadPosition(), QPoint(1, 1));
    }

    void clearEmptiesTheConsole() {
        auto w = MakeWindow();
        QVERIFY(!LogText(*w).isEmpty());
        QTest::mouseClick(w->Control<QPushButton>(m::Clear), Qt::LeftButton);
        QCOMPARE(LogText(*w), QString());
    }

    void portSelector_data() {
        QTest::addColumn<QStringList>("ports");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QVariant>("extraPorts");  // the setting, as the settings file gives it
        QTest::newRow("none") << QStringList() << QStringList() << QString() << QVariant();
        QTest::newRow("COM") << QStringList{"COM3", "COM10", "COM1"}
                             << QStringList{"COM1", "COM10", "COM3", "NA"} << "COM1" << QVariant();
        QTest::newRow("devices") << QStringList{"ttyUSB0", "/dev/pts/7", "com2", "NB"}
                                 << QStringList{"/dev/pts/7", "com2", "NA", "NB", "ttyUSB0"}
                                 << "/dev/pts/7" << QVariant();
        QTest::newRow("extra_ports, a list")
            << QStringList{"ttyUSB0"}
            << QStringList{"NA", "rfc2217://cam:7000", "tcp://10.0.0.5:4001", "ttyUSB0"}
            << "ttyUSB0" << QVariant(QStringList{" tcp://10.0.0.5:4001", "rfc2217://cam:7000 "});
        QTest::newRow("extra_ports, one text")
            << QStringList() << QStringList{"NA", "rfc2217://cam:7000"} << "rfc2217://cam:7000"
            << QVariant(QString("rfc2217://cam:7000, ,"));
    }
    void portSelector() {
        QFETCH(QStringList, ports);
        QFETCH(QStringList, rows);
        QFETCH(QString, selected);
        QFETCH(QVariant, extraPorts);
        if (extraPorts.isValid())
            QSettings(QStringLiteral("Brenlow Corporation"), QStringLiteral("tarnel"))
                .setValue("Setting/extra_ports", extraPorts);
        auto w = MakeWindow(ports);
        auto* box = w->Control<QComboBox>(m::PortSelector);
        QStringList shown;
        for (int i = 0; i < box->count(); ++i) shown << box->itemText(i);
        QCOMPARE(shown, rows);
        QCOMPARE(box->currentText(), selected);
        QVERIFY(!box->isEnabled());
        // Probed in the port list's order: ttys, then network ports.
        QStringList expectedPorts = rows;
        expectedPorts.removeAll("NA");
        const auto network = [](const QString& name) { return name.contains("://"); };
        std::stable_partition(expectedPorts.begin(), expectedPorts.end(),
                              [&](const QString& name) { return !network(name); });
        QCOMPARE(w->Session().Ports(), expectedPorts);
        // Discovery ends by selecting "NA" by its text.
        w->Controls().SelectText(dlg::Main, m::PortSelector, "NA");
        QCOMPARE(box->currentText(), rows.isEmpty() ? QString() : QString("NA"));
    }

    void aboutBox() {
        auto w = MakeWindow();
        QVERIFY(w->AboutAction()->text() == QString("&About tarnel..."));
        QCOMPARE(w->AboutAction()->shortcut(), QKeySequence(Qt::Key_F1));
        QString caption, version, ok;
        bool icon = false;
        OnNextModal([&](QDialog* d) {
            caption = d->windowTitle();
            version = d->findChild<QLabel*>(QString::number(idc::about::Version))->text();
            auto* iconLabel = d->findChild<QLabel*>(QString::number(idc::about::Icon));
            icon = iconLabel && !iconLabel->pixmap().isNull();
            auto* button = d->findChild<QPushButton*>(QString::number(idc::Ok));
            ok = button->text();
            button->click();
        });
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        QTest::keyClick(w.get(), Qt::Key_F1);
        QCOMPARE(caption, QString("About tarnel"));
        // The project's version, the one `tarnel --version`, the manual pages and the package show.
        QCOMPARE(version, QString("tarnel, Version " TARNEL_PROJECT_VERSION));
        QCOMPARE(ok, QString("OK"));
        QVERIFY(icon);
    }

    void scanStartsDiscoveryOnce() {
        auto w = MakeWindow();
        QVERIFY(!w->Control(m::Scan)->isEnabled());
        w->Control(m::Scan)->setEnabled(true);  // as after a failed discovery
        w->Session().startPauseMs = 300;        // still running at the second click
        w->Console().Clear();
        QTest::mouseClick(w->Control<QPushButton>(m::Scan), Qt::LeftButton);
        QTest::mouseClick(w->Control<QPushButton>(m::Scan), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(LogText(*w).contains("Camera not found"), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!w->Session().WorkerRunning(), 10000);
        QCOMPARE(LogText(*w).count("Camera Scan"), 1);
        QCOMPARE(w->Control<QComboBox>(m::PortSelector)->count(), 0);
    }

    void closeWhileConnected() {
        sim::SimCamera camera;
        auto w = MakeWindow({QString::fromStdString(camera.PortName())});
        w->Session().runFlag = true;
        QVERIFY(w->Session().StartWorker());
        QTRY_VERIFY_WITH_TIMEOUT(LogText(*w).contains("\nDone\n"), 15000);
        QVERIFY(w->Session().Port().IsOpen());
        QElapsedTimer t;
        t.start();
        QVERIFY(w->close());
        QVERIFY(!w->Session().WorkerRunning());
        QVERIFY(!w->Session().Port().IsOpen());
        QVERIFY2(t.elapsed() < 5000, "closing hangs");
    }

    // The camera stops answering: the link-error box, then the window closes by itself.
    void linkErrorClosesTheWindow() {
        sim::SimCamera camera;
        auto w = MakeWindow({QString::fromStdString(camera.PortName())});
        w->Session().runFlag = true;
        QVERIFY(w->Session().StartWorker());
        QTRY_VERIFY_WITH_TIMEOUT(LogText(*w).contains("\nDone\n"), 15000);
        sim::Knobs knobs = camera.GetKnobs();
        knobs.answerGct = false;
        camera.SetKnobs(knobs);
        QString caption, text;
        OnNextModal([&](QDialog* d) {
            caption = d->windowTitle();
            if (auto* box = qobject_cast<QMessageBox*>(d)) {
                text = box->text();
                QCOMPARE(box->icon(), QMessageBox::Critical);
            }
            d->accept();
        });
        QTRY_VERIFY_WITH_TIMEOUT(!w->isVisible(), 15000);
        QCOMPARE(caption, QString("tarnel"));
        QCOMPARE(text, QString("Serial Port Link Error - Timeout"));
        QVERIFY(!w->Session().WorkerRunning());
        QVERIFY(!w->Session().Port().IsOpen());
    }

    // Two cameras answer, so the worker waits for the operator's choice when the window closes.
    void closeWhileThePortChooserIsOpen() {
        sim::SimCamera a, b(sim::Knobs(), "b");
        auto w = MakeWindow(
            {QString::fromStdString(a.PortName()), QString::fromStdString(b.PortName())});
        bool chooserSeen = false;
        OnNextModal([&](QDialog* d) {
            chooserSeen = qobject_cast<CDlg_Select_Com*>(d) != nullptr;
            w->close();
        });
        w->Session().runFlag = true;
        QVERIFY(w->Session().StartWorker());
        QTRY_VERIFY_WITH_TIMEOUT(!w->isVisible(), 15000);
        QVERIFY(chooserSeen);
        QTRY_VERIFY_WITH_TIMEOUT(!w->Session().WorkerRunning(), 5000);
        QVERIFY(!w->Session().Port().IsOpen());
    }

    // The window shows before the port list is made (a grabber's library may take long to list
    // its ports, or hang): the list comes when the listing ends.
    void portListComesAfterTheWindowShows() {
        test::ClSim sim(test::ClSimFolder(), "hang=clGetNumSerialPorts");
        const test::LinkedClSim linked;
        SetClSerialFolders({linked.Folder()});
        std::unique_ptr<CtarnelDlg> w;
        {
            // Ends the hang also for a window that would wait for the list.
            test::Later release(1000, [&sim] { sim.Configure(""); });
            w = std::make_unique<CtarnelDlg>();
            w->Session().startPauseMs = 0;
            w->Session().discoveryPauseMs = 0;
            w->show();
            QCOMPARE(w->Control<QComboBox>(m::PortSelector)->findText(test::ClSimPort()), -1);
            QVERIFY(!w->Session().WorkerRunning());
        }
        QTRY_VERIFY_WITH_TIMEOUT(
            w->Control<QComboBox>(m::PortSelector)->findText(test::ClSimPort()) >= 0, 10000);
        QVERIFY(w->Session().Ports().contains(test::ClSimPort()));
        // Then the discovery, over the list.
        QTRY_VERIFY_WITH_TIMEOUT(LogText(*w).contains("\"" + test::ClSimPort() + "\" - "), 10000);
    }

    // A worker stuck in a call into a library that does not return: the log says the library is
    // out of use, the window still closes after its wait, and the log says where the worker was
    // left.
    void closeWithTheWorkerStuckInALibrary() {
        const test::ClSerialCallLimit limit(300);
        test::ClSim sim(test::ClSimFolder(), "hang=clSerialRead");
        const test::LinkedClSim linked;
        SetClSerialFolders({linked.Folder()});
        DlgOptions options;
        options.startWorker = false;
        options.systemPorts = false;
        options.extraPorts = {test::ClSimPort()};
        options.workerWaitMs = 500;
        auto w = std::make_unique<CtarnelDlg>(options);
        CSession& session = w->Session();  // kept for the thread left behind
        session.startPauseMs = 0;
        w->show();
        session.runFlag = true;
        QVERIFY(session.StartWorker());
        const std::string inside = linked.File().toStdString() + ": clSerialRead";
        QTRY_VERIFY_WITH_TIMEOUT(ClSerialCallsInside() == std::vector<std::string>{inside}, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(
            LogText(*w).endsWith(QString::fromStdString(inside) +
                                 " has not returned in 0.3 s; its ports are out of use for this "
                                 "run\n"),
            10000);
        std::atomic<bool> released{false};
        {
            // Ends the hang also for a window that would wait for the worker.
            test::Later release(3000, [&] {
                released = true;
                sim.Configure("");
            });
            QVERIFY(w->close());
            QVERIFY(!w->isVisible());
            QVERIFY2(session.WorkerRunning(), qPrintable(LogText(*w)));
            QVERIFY2(LogText(*w).endsWith(
                         "The worker has not ended in 0.5 s; closing without it, left inside " +
                         QString::fromStdString(inside) + "\n"),
                     qPrintable(LogText(*w)));
            QCOMPARE(LogText(*w).count("has not returned"), 1);
            w.reset();  // the window goes; the worker stays behind
            QVERIFY(!released);
        }
        // Released, the worker sees it is stopped and ends (without a word: there is no window).
        QTRY_VERIFY_WITH_TIMEOUT(!session.WorkerRunning(), 10000);
    }

    // Each row names the device of a candidate by a stable name, or not.
    // Each row of the chooser says in its tooltip what kind of port it is; the text stays the
    // port's name.
    void chooserTooltipsSayTheKind_data() {
        QTest::addColumn<QString>("port");         // {dev}: a folder standing for /dev
        QTest::addColumn<QString>("tip");          // {lib}: the Camera Link test library
        QTest::addColumn<QString>("description");  // the system's, planted
        QTest::newRow("a tty with a stable name")
            << "{dev}/ttyUSB1"
            << "{dev}/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0" << QString();
        QTest::newRow("a tty without one") << "{dev}/ttyUSB0"
                                           << "tty" << QString();
        QTest::newRow("a grabber's port")
            << "tarnelsim#port1"
            << "Camera Link serial library {lib}, port 1" << QString();
        QTest::newRow("RFC 2217") << "rfc2217://cams.example:4001"
                                  << "RFC 2217" << QString();
        QTest::newRow("TCP") << "tcp://10.0.0.7:4001"
                             << "TCP" << QString();
        QTest::newRow("a tty the system describes") << "{dev}/ttyUSB0"
                                                    << "FT232R USB UART\ntty"
                                                    << "FT232R USB UART";
        QTest::newRow("simulated") << "sim:"
                                   << "simulated" << QString();
    }
    void chooserTooltipsSayTheKind() {
        QFETCH(QString, port);
        QFETCH(QString, tip);
        QFETCH(QString, description);
        QTemporaryDir tmp;
        QVERIFY(tmp.isValid());
        const QString dev = QDir(tmp.path()).canonicalPath();
        for (const char* name : {"ttyUSB0", "ttyUSB1"}) {
            QFile f(dev + "/" + name);
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        QVERIFY(QDir(dev).mkpath("by-id"));
        QVERIFY(QFile::link(dev + "/ttyUSB1",
                            dev + "/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0"));
        const test::ClSim grabber(test::ClSimFolder(), "ports=2");
        port.replace("{dev}", dev);
        tip.replace("{dev}", dev).replace("{lib}", test::ClSimFolder() + "/libclsertarnelsim.so");
        RememberSystemPorts({{port, description, false}}, {});
        const auto forget = qScopeGuard([] { RememberSystemPorts({}, {}); });
        CDlg_Select_Com chooser({port}, nullptr, nullptr, dev + "/by-id");
        QCOMPARE(chooser.List()->count(), 1);
        QCOMPARE(chooser.List()->item(0)->text(), port);
        QCOMPARE(chooser.List()->item(0)->toolTip(), tip);
    }

    // Up and Down in the command line recall what was sent from it, newest first, and past the
    // newest bring back what was being typed; a recalled command is sent as it stands.
    void commandLineRecallsHistory() {
        auto w = MakeWindow();
        w->Session().EnableControls(true);
        auto* edit = w->Control<QLineEdit>(m::CommandLine);
        for (const char* command : {"gmn", "gct", "gct", "", "stm 1"}) {
            edit->setText(QString::fromLatin1(command));
            QTest::keyClick(edit, Qt::Key_Return);
        }
        edit->setText("sg");
        QStringList shown;
        for (Qt::Key key : {Qt::Key_Up, Qt::Key_Up, Qt::Key_Up, Qt::Key_Up, Qt::Key_Down,
                            Qt::Key_Down, Qt::Key_Down, Qt::Key_Down}) {
            QTest::keyClick(edit, key);
            shown << edit->text();
        }
        QCOMPARE(shown, (QStringList{"stm 1", "gct", "gmn", "gmn", "gct", "stm 1", "sg", "sg"}));
        QCOMPARE(edit->cursorPosition(), 2);

        QTest::keyClick(edit, Qt::Key_Up);
        QTest::keyClick(edit, Qt::Key_Up);
        w->Session().TakeRequest();
        QTest::keyClick(edit, Qt::Key_Return);
        QCOMPARE(w->Session().PendingRequest(), Code(Request::SendTyped));
        QCOMPARE(w->Session().CommandText(), QString("gct"));
    }

    // The history outlives the window: the next run recalls the last run's commands.
    void commandLineHistoryPersists() {
        {
            auto w = MakeWindow();
            w->Session().EnableControls(true);
            auto* edit = w->Control<QLineEdit>(m::CommandLine);
            for (const char* command : {"gmn", "srr 1, 2"}) {
                edit->setText(QString::fromLatin1(command));
                QTest::keyClick(edit, Qt::Key_Return);
            }
        }
        auto w = MakeWindow();
        w->Session().EnableControls(true);
        auto* edit = w->Control<QLineEdit>(m::CommandLine);
        edit->clear();
        QTest::keyClick(edit, Qt::Key_Up);
        QCOMPARE(edit->text(), QString("srr 1, 2"));
        QTest::keyClick(edit, Qt::Key_Up);
        QCOMPARE(edit->text(), QString("gmn"));
    }

    // As a command is typed, the popup under the command line lists the camera's commands that
    // begin with it, in any case, each with its operands. Only a command chosen there (Down,
    // then Enter) goes into the line, and nothing is sent until Enter is pressed again.
    void commandLineOffersCameraCommands_data() {
        QTest::addColumn<QByteArray>("typed");
        QTest::addColumn<QStringList>("offered");
        QTest::addColumn<int>("downs");
        QTest::addColumn<QString>("chosen");
        QTest::newRow("one") << QByteArray("getd") << QStringList{"GetDefectPixelCount"} << 1
                             << "GetDefectPixelCount";
        QTest::newRow("several, in order")
            << QByteArray("sd") << QStringList{"sdc ON", "sdf", "sdg GAIN", "sdt WHICH LEVEL"} << 1
            << "sdc";
        QTest::newRow("any case, the second")
            << QByteArray("SAVE") << QStringList{"SaveConfig", "SaveDMT", "SaveFFC"} << 2
            << "SaveDMT";
    }
    void commandLineOffersCameraCommands() {
        QFETCH(QByteArray, typed);
        QFETCH(QStringList, offered);
        QFETCH(int, downs);
        QFETCH(QString, chosen);
        auto w = MakeTypingWindow();
        QVERIFY(w);
        auto* edit = w->Control<QLineEdit>(m::CommandLine);
        Type(*w, typed.constData());
        QTRY_COMPARE(Offered(*w), offered);
        for (int i = 0; i < downs; ++i) Press(*w, Qt::Key_Down);
        Press(*w, Qt::Key_Return);
        QCOMPARE(Offered(*w), QStringList());
        QCOMPARE(edit->text(), chosen);
        QCOMPARE(w->Session().PendingRequest(), 0);
        Press(*w, Qt::Key_Return);
        QCOMPARE(w->Session().PendingRequest(), Code(Request::SendTyped));
        QCOMPARE(w->Session().CommandText(), chosen);
    }

    // With the popup open and nothing chosen in it, Enter sends what is typed, and Up and Down
    // walk the history as without it.
    void commandLinePopupLeavesEnterAndHistoryAlone() {
        auto w = MakeTypingWindow();
        QVERIFY(w);
        auto* edit = w->Control<QLineEdit>(m::CommandLine);
        Type(*w, "gc");
        QTRY_COMPARE(Offered(*w), (QStringList{"gci", "gct"}));
        Press(*w, Qt::Key_Return);
        QCOMPARE(w->Session().PendingRequest(), Code(Request::SendTyped));
        QCOMPARE(w->Session().CommandText(), QString("gc"));
        QCOMPARE(Offered(*w), QStringList());
        w->Session().TakeRequest();

        edit->clear();
        Type(*w, "st");
        QTRY_VERIFY(Offered(*w).contains("stm MODE"));
        Press(*w, Qt::Key_Up);
        QCOMPARE(edit->text(), QString("gc"));
        QCOMPARE(Offered(*w), QStringList());
        Press(*w, Qt::Key_Down);
        QCOMPARE(edit->text(), QString("st"));
    }

    // Each command the popup lists says what it does in its tooltip, with an example.
    void commandLinePopupExplainsEachCommand() {
        auto w = MakeTypingWindow();
        QVERIFY(w);
        Type(*w, "rs");
        QTRY_COMPARE(Offered(*w), (QStringList{"rsf USER", "rst 1"}));
        const QModelIndex item = w->CommandAids().Completer()->popup()->model()->index(1, 0);
        QCOMPARE(item.data(Qt::ToolTipRole).toString(),
                 QString("Restarts the camera into the active configuration set.\n"
                         "For example: rst 1 \u2192 Restarting / FPGA Configured / Sensor "
                         "Initialized / Initialization OK"));
    }

    // Enter disables the command line while the request runs, which takes the focus away; when
    // the request ends the focus comes back with the command selected, unless the operator
    // clicked elsewhere meanwhile.
    void commandLineFocusReturns_data() {
        QTest::addColumn<bool>("clickElsewhere");
        QTest::newRow("left alone") << false;
        QTest::newRow("Clear clicked meanwhile") << true;
    }
    void commandLineFocusReturns() {
        QFETCH(bool, clickElsewhere);
        sim::SimCamera camera;
        auto w = MakeWindow({QString::fromStdString(camera.PortName())});
        w->Session().runFlag = true;
        QVERIFY(w->Session().StartWorker());
        QTRY_VERIFY_WITH_TIMEOUT(LogText(*w).contains("\nDone\n"), 15000);
        // A request posted before the worker's loop has started is dropped: post a harmless one
        // until it goes out, so the command line's request below is served.
        QVERIFY(QTest::qWaitFor(
            [&] {
                if (!camera.Received().empty() && camera.Received().back() == "gct") return true;
                w->Session().PostRequest(Request::ReadTemperature);
                return false;
            },
            15000));
        QTRY_VERIFY(w->Session().PendingRequest() == 0);
        QTest::qWait(200);  // a temperature request still under way ends
        sim::Knobs slow = camera.GetKnobs();
        slow.latencyMs = 200;  // time to click while the request runs
        camera.SetKnobs(slow);
        auto* edit = w->Control<QLineEdit>(m::CommandLine);
        QTRY_VERIFY(edit->isEnabled());
        edit->setFocus();
        edit->setText("gct");
        camera.ClearReceived();

        QTest::keyClick(edit, Qt::Key_Return);
        QTRY_VERIFY(!edit->isEnabled());
        QVERIFY(w->focusWidget() != edit);
        auto* clear = w->Control<QPushButton>(m::Clear);
        if (clickElsewhere) QTest::mouseClick(clear, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(edit->isEnabled(), 5000);
        QCOMPARE(camera.Received(), std::vector<std::string>{"gct"});

        if (clickElsewhere) {
            QCOMPARE(w->focusWidget(), clear);
            QVERIFY(!edit->hasSelectedText());
        } else {
            QCOMPARE(w->focusWidget(), edit);
            QCOMPARE(edit->selectedText(), QString("gct"));
            // Typing replaces the last command.
            QTest::keyClicks(edit, "gmn");
            QCOMPARE(edit->text(), QString("gmn"));
        }
        QVERIFY(!w->CommandAids().FocusReturnPending());
    }

    void chooserOkTakesFirstCandidate() {
        sim::SimCamera a, b(sim::Knobs(), "b");
        const QString pa = QString::fromStdString(a.PortName());
        const QString pb = QString::fromStdString(b.PortName());
        auto w = MakeWindow({pa, pb});
        QStringList shown;
        OnNextModal([&](QDialog* d) {
            auto* list = d->findChild<QListWidget*>(QString::number(idc::selectcom::List));
            for (int i = 0; i < list->count(); ++i) shown << list->item(i)->text();
            QCOMPARE(d->windowTitle(), QString("Serial Port Selections"));
            d->findChild<QPushButton*>(QString::number(idc::Ok))->click();
        });
        w->Session().runFlag = true;
        QVERIFY(w->Session().StartWorker());
        QTRY_VERIFY_WITH_TIMEOUT(LogText(*w).contains("\nDone\n"), 15000);
        QCOMPARE(shown, w->Session().Ports());
        QVERIFY(LogText(*w).contains(QString("Selected Port : \"%1\"\n").arg(shown.first())));
        QCOMPARE(w->Control<QComboBox>(m::PortSelector)->currentText(), shown.first());
    }

    void commandLineOptions_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("simulate");
        QTest::addColumn<QStringList>("ports");
        QTest::addColumn<bool>("logStdout");
        QTest::addColumn<bool>("error");
        QTest::newRow("none") << QStringList{} << false << QStringList{} << false << false;
        QTest::newRow("all") << QStringList{"--simulate", "--port", "/dev/pts/4", "--port=ttyUSB0",
                                            "--log-stdout"}
                             << true << QStringList{"/dev/pts/4", "ttyUSB0"} << true << false;
        QTest::newRow("missing value")
            << QStringList{"--port"} << false << QStringList{} << false << true;
        QTest::newRow("unknown") << QStringList{"--fast"} << false << QStringList{} << false
                                 << true;
        QTest::newRow("stray argument")
            << QStringList{"COM3"} << false << QStringList{} << false << true;
    }
    void commandLineOptions() {
        QFETCH(QStringList, args);
        QFETCH(bool, simulate);
        QFETCH(QStringList, ports);
        QFETCH(bool, logStdout);
        QFETCH(bool, error);
        const AppOptions o = ParseCommandLine(QStringList{"tarnel"} + args);
        QCOMPARE(!o.error.isEmpty(), error);
        if (error) return;
        QCOMPARE(o.simulate, simulate);
        QCOMPARE(o.ports, ports);
        QCOMPARE(o.logStdout, logStdout);
        QVERIFY(!o.help);
        QVERIFY(ParseCommandLine({"tarnel", "--help"}).help);
    }

    // Screenshots for a look by eye: TARNEL_SCREENSHOTS=<dir>.
    void screenshots() {
        const QByteArray dir = qgetenv("TARNEL_SCREENSHOTS");
        if (dir.isEmpty()) QSKIP("TARNEL_SCREENSHOTS not set");
        auto w = MakeWindow({"COM3", "COM10"});
        w->Session().EnableControls(true);  // as after a connection
        for (const bool factory : {false, true}) {
            if (factory) TypeAccessCode(*w, "8526");
            for (int tab = 0; tab < w->Tabs()->Bar()->count(); ++tab) {
                w->Tabs()->Bar()->setCurrentIndex(tab);
                const QString name =
                    QStringLiteral("%1/%2-%3.png")
                        .arg(QString::fromLocal8Bit(dir), factory ? "factory" : "normal")
                        .arg(tab);
                QVERIFY(w->grab().save(name));
            }
        }
    }

    // Every check box and radio button of every page posts what a mouse click posts, whatever
    // changed it on the operator's behalf (mouse, keyboard, accessible action), and nothing
    // when the program sets it. Radio buttons are announced as radio buttons.
    void everyInputMethodPostsAsAClickDoes_data() {
        QTest::addColumn<bool>("factory");
        QTest::addColumn<int>("row");
        QTest::addColumn<Input>("input");
        const std::pair<Input, const char*> inputs[] = {{Input::Mouse, "mouse"},
                                                        {Input::Keyboard, "keyboard"},
                                                        {Input::Accessible, "accessible"}};
        for (bool factory : {false, true})
            for (int row = 0; row < int(std::size(kCheckables)); ++row) {
                const Checkable& c = kCheckables[row];
                if (c.factoryOnly && !factory) continue;
                for (const auto& [input, name] : inputs)
                    QTest::addRow("%s %d/%d %s", factory ? "factory" : "normal", c.dlg, c.id, name)
                        << factory << row << input;
            }
    }
    void everyInputMethodPostsAsAClickDoes() {
        QFETCH(bool, factory);
        QFETCH(int, row);
        QFETCH(Input, input);
        const Checkable& c = kCheckables[row];
        auto w = MakeWindow();
        w->SetFactoryMode(factory);
        w->Tabs()->Bar()->setCurrentIndex(TabOf(c.dlg));
        auto* b = w->Registry().Get<QAbstractButton>(c.dlg, c.id);
        QVERIFY(b && b->isVisible());
        const bool radio = qobject_cast<QRadioButton*>(b) != nullptr;
        QCOMPARE(QAccessible::queryAccessibleInterface(b)->role(),
                 radio ? QAccessible::RadioButton : QAccessible::CheckBox);

        // The program's changes: the read-back, a twin box; none of them posts.
        if (c.before) w->Session().ParseKeyValue(c.before);
        if (!radio) {
            w->Controls().SetCheck(c.dlg, c.id, !b->isChecked());
            w->Controls().SetCheck(c.dlg, c.id, !b->isChecked());
        }
        QCOMPARE(w->Session().PendingRequest(), 0);
        QVERIFY(!w->Controls().TimerActive(1));

        const bool wasChecked = b->isChecked();
        Change(b, input);
        QCOMPARE(w->Session().PendingRequest(), c.request);
        QCOMPARE(w->Controls().TimerActive(1), c.pollsFrameRates);
        if (b->isEnabled()) QCOMPARE(b->isChecked(), !wasChecked);
    }

    // The table above covers every check box and radio button a mode shows.
    void everyCheckableControlHasARow_data() {
        QTest::addColumn<bool>("factory");
        QTest::newRow("normal") << false;
        QTest::newRow("factory") << true;
    }
    void everyCheckableControlHasARow() {
        QFETCH(bool, factory);
        auto w = MakeWindow();
        w->SetFactoryMode(factory);
        QStringList missing;
        for (int tab = 0; tab < w->Tabs()->Bar()->count(); ++tab) {
            const int page = CtarnelDlg::kPageOfTab[tab];
            for (auto* b : w->Page(page)->findChildren<QAbstractButton*>()) {
                if (!b->isCheckable() || b->isHidden()) continue;
                const int id = b->property("ctrlId").toInt();
                const bool listed = std::any_of(
                    std::begin(kCheckables), std::end(kCheckables), [&](const Checkable& c) {
                        return c.dlg == page && c.id == id && (factory || !c.factoryOnly);
                    });
                if (!listed) missing << QStringLiteral("%1/%2").arg(page).arg(id);
            }
        }
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QStringLiteral(", "))));
    }

    // Every numeric edit shows its widest legal value whole: a wider text scrolls, and the box
    // shows its digits but the first.
    void widestValuesFit_data() {
        QTest::addColumn<int>("dlg");
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("widest");
        const struct {
            int dlg;
            int id;
            const char* widest;
        } rows[] = {
            {dlg::MainPage, mp::RoiStartX, "5120"},
            {dlg::MainPage, mp::RoiWidth, "5120"},
            {dlg::MainPage, mp::RoiStartY, "5120"},
            {dlg::MainPage, mp::RoiHeight, "5120"},
            // 10 s: what Enter makes of more, the spin's top, slider position 94, the read-back's.
            {dlg::Trigger, t::ExposureEdit, "10000000"},
            {dlg::Trigger, t::ExposureDelay, "10000000"},
            {dlg::Trigger, t::StrobeDelay, "10000000"},
            {dlg::Trigger, t::StrobeWidth, "10000000"},
            {dlg::Trigger, t::TestHighTime, "100000"},
            {dlg::Trigger, t::TestPeriod, "100000"},
            {dlg::Trigger, t::FrameRate, "1000.00fps"},
            {dlg::Gain, idc::gain::BlackOffset, "255"},
            {dlg::Gain, idc::gain::DigitalGain, "32.0"},
            {dlg::Isp, i::DarkLevel, "255"},
            {dlg::Isp, i::HotLevel, "255"},
            {dlg::Isp, i::PrnuLevel, "255"},
            {dlg::Isp, i::PrnuGain, "1.999"},
            {dlg::Isp, i::PixelX, "5119"},
            {dlg::Isp, i::LineY, "5119"},
            {dlg::SensorReg, sr::Address, "65535"},
            {dlg::SensorReg, sr::DataDec, "65535"},
            {dlg::SensorReg, sr::DataHex, "FFFFFFFF"},
            {dlg::SensorReg, sr::DigitalGain, "31.992"},
            {dlg::SensorReg, sr::DigitalGainFloat, "31.992188"},
            {dlg::SensorReg, sr::DigitalGainHex, "0xFFF"},
            {dlg::SensorReg, sr::BlackLines, "255"},
            {dlg::SensorReg, sr::BlackOffset, "255"},
            {dlg::SensorReg, sr::BlackSamples, "7"},
            {dlg::SensorReg, sr::BlackcalOffset, "511"},
            {dlg::Fpn, f::LvdsClock, "999.99"},
            {dlg::Fpn, f::TrigPixel, "639"},
            {dlg::Fpn, f::TrigLine, "5119"},
            {dlg::Fpn, f::LowExposure, "9999"},
            {dlg::Fpn, f::HighExposure, "9999"},
        };
        for (const auto& r : rows)
            QTest::addRow("%d/%d %s", r.dlg, r.id, r.widest) << r.dlg << r.id << r.widest;
    }
    void widestValuesFit() {
        QFETCH(int, dlg);
        QFETCH(int, id);
        QFETCH(QString, widest);
        auto w = MakeWindow();
        w->SetFactoryMode(true);
        auto* edit = w->Registry().Get<QLineEdit>(dlg, id);
        QVERIFY(edit);
        const test::Fit fit = test::EditFit(edit, widest);
        QVERIFY2(test::Fits(fit), qPrintable(QStringLiteral("\"%1\" needs %2 pixels in %3")
                                                 .arg(widest)
                                                 .arg(fit.needed)
                                                 .arg(fit.available)));
    }
};

QTEST_MAIN(TestMainWindow)
#include "tst_main_window.moc"
