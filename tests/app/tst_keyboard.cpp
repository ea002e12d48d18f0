// The keyboard: on every page of the main window, in both modes, Tab reaches every enabled,
// shown control once, in reading order (the tab bar, the page, then the console and the
// command line), and Shift+Tab walks the same way back. Spin arrows are stepped with Up and
// Down from their edit.
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QButtonGroup>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTabBar>
#include <QToolButton>
#include <QtTest>
#include <memory>

#include "app/tarnel_dlg.h"
#include "res/ids.h"

using namespace tarnel;
namespace m = idc::main;

namespace {

std::unique_ptr<CtarnelDlg> MakeWindow(bool factory) {
    DlgOptions options;
    options.startWorker = false;
    options.systemPorts = false;
    auto w = std::make_unique<CtarnelDlg>(options);
    w->SetFactoryMode(factory);
    w->Session().EnableControls(true);  // as after a connection
    w->show();
    w->activateWindow();
    return w;
}

QString Name(QWidget* w) {
    if (!w) return QStringLiteral("(none)");
    QWidget* dialog = w->parentWidget();
    while (dialog && !dialog->property("dlgId").isValid()) dialog = dialog->parentWidget();
    const QString id = w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className())
                                                 : w->objectName();
    return dialog ? QStringLiteral("%1/%2").arg(dialog->property("dlgId").toInt()).arg(id) : id;
}

QStringList Names(const QList<QWidget*>& widgets) {
    QStringList names;
    for (QWidget* w : widgets) names << Name(w);
    return names;
}

bool Reachable(QWidget* w) {
    return w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus);
}

// A radio button of an exclusive group: Tab stops at one of the group, the arrow keys move
// within it (as Qt and every desktop do).
QButtonGroup* RadioGroup(QWidget* w) {
    auto* radio = qobject_cast<QRadioButton*>(w);
    return radio && radio->group() && radio->group()->exclusive() ? radio->group() : nullptr;
}

// Controls a user works with: each must be a Tab stop when shown and enabled. Spin arrows are
// stepped from their edit instead; scroll bars belong to their view.
bool IsOperatorControl(QWidget* w) {
    if (qobject_cast<QToolButton*>(w) && qobject_cast<res::SpinButtons*>(w->parentWidget()))
        return false;
    if (qobject_cast<QTabBar*>(w->parentWidget())) return false;  // the bar's scroll arrows
    for (QWidget* p = w->parentWidget(); p; p = p->parentWidget())
        if (qobject_cast<QAbstractScrollArea*>(p)) return false;
    if (RadioGroup(w)) return false;
    return qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w) ||
           qobject_cast<QComboBox*>(w) || qobject_cast<QAbstractSlider*>(w) ||
           qobject_cast<QAbstractItemView*>(w) || qobject_cast<QPlainTextEdit*>(w) ||
           qobject_cast<QTabBar*>(w);
}

// Presses `key` from `start` until the focus comes back to it; the widgets on the way.
QList<QWidget*> Walk(QWidget* start, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    start->setFocus(Qt::TabFocusReason);
    QList<QWidget*> seen;
    for (int i = 0; i < 200; ++i) {
        QWidget* from = QApplication::focusWidget();
        if (!from) break;
        QTest::keyClick(from, Qt::Key_Tab, modifiers);
        QWidget* now = QApplication::focusWidget();
        if (now == start) break;
        seen << now;
    }
    return seen;
}

// The page's part of a walk: the widgets inside `page`.
QList<QWidget*> Inside(const QList<QWidget*>& walk, QWidget* page) {
    QList<QWidget*> in;
    for (QWidget* w : walk)
        if (page->isAncestorOf(w)) in << w;
    return in;
}

}  // namespace

class TestKeyboard : public QObject {
    Q_OBJECT

private slots:
    void init() {
        QSettings(QStringLiteral("Brenlow Corporation"), QStringLiteral("tarnel")).clear();
    }

    void tabReachesEveryControlOnceInOrder_data() {
        QTest::addColumn<bool>("factory");
        QTest::addColumn<int>("tab");
        for (bool factory : {false, true})
            for (int tab = 0; tab < (factory ? 7 : 4); ++tab)
                QTest::addRow("%s, tab %d", factory ? "factory" : "normal", tab) << factory << tab;
    }
    void tabReachesEveryControlOnceInOrder() {
        QFETCH(bool, factory);
        QFETCH(int, tab);
        auto w = MakeWindow(factory);
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        // The scaled run (QT_SCALE_FACTOR) must really be scaled.
        if (qEnvironmentVariableIsSet("QT_SCALE_FACTOR"))
            QCOMPARE(w->devicePixelRatioF(), qEnvironmentVariable("QT_SCALE_FACTOR").toDouble());
        QTabBar* bar = w->Tabs()->Bar();
        bar->setCurrentIndex(tab);
        QWidget* page = w->Page(CtarnelDlg::kPageOfTab[tab]);
        QVERIFY(page->isVisible());

        const QList<QWidget*> walk = Walk(bar);
        const QStringList walked = Names(walk);
        // Once each.
        for (QWidget* c : walk)
            QVERIFY2(walk.count(c) == 1, qPrintable(Name(c) + " twice in " + walked.join(' ')));
        // Every control that can take the focus, and every operator control, is on the way.
        QStringList missing;
        for (QWidget* c : w->findChildren<QWidget*>()) {
            if (c == bar || !c->isVisible() || !c->isEnabled()) continue;
            if ((Reachable(c) || IsOperatorControl(c)) && !walk.contains(c)) missing << Name(c);
        }
        QVERIFY2(missing.isEmpty(),
                 qPrintable("not reached: " + missing.join(' ') + "; walk: " + walked.join(' ')));

        // The window's own controls around the page: those above the tabs before the bar (the
        // walk ends there), the page right after the bar, then the console and the command row.
        const QList<int> before =
            factory ? QList<int>{m::ConfigSelector, m::Load,  m::Reflash, m::Save,    m::Reset,
                                 m::PadLeft,        m::PadUp, m::PadDown, m::PadRight}
                    : QList<int>{m::ConfigSelector, m::Save, m::Reset};
        const QList<int> after{m::LogConsole, m::Temperature, m::CommandLine, m::Clear};
        const QList<QWidget*> inPage = Inside(walk, page);
        QList<QWidget*> expected = inPage;
        for (int id : after) expected << w->Control(id);
        for (int id : before) expected << w->Control(id);
        QCOMPARE(walked, Names(expected));

        // Back with Shift+Tab: the same way in reverse.
        QList<QWidget*> back = Walk(bar, Qt::ShiftModifier);
        std::reverse(back.begin(), back.end());
        QCOMPARE(Names(back), walked);
    }

    // The pages whose layout is settled, in reading order: rows top to bottom, left to right,
    // one group box at a time (all their controls, whether enabled or shown now or not; of a
    // radio group only the button that Tab stops at).
    void pageOrder_data() {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QList<int>>("ids");
        namespace mp = idc::mainpage;
        namespace t = idc::trigger;
        namespace g = idc::gain;
        namespace i = idc::isp;
        QTest::newRow("Main") << 0 << QList<int>{mp::Normal,    mp::Roi,       mp::Subsampling,
                                                 mp::Binning,   mp::Pattern1,  mp::Pattern2,
                                                 mp::Pattern3,  mp::RoiStartY, mp::RoiHeight,
                                                 mp::RoiStartX, mp::RoiWidth,  mp::FullArea,
                                                 mp::Dpc,       mp::Prnu};
        QTest::newRow("Trigger") << 1
                                 << QList<int>{
                                        t::FreeRun,          t::TrigMaster,    t::TrigSlave,
                                        t::CameraLink,       t::External,      t::ActiveLow,
                                        t::ActiveHigh,       t::StrobeEnable,  t::StrobeActiveLow,
                                        t::StrobeActiveHigh, t::NormalMode,    t::ExposureSlider,
                                        t::ExposureEdit,     t::ExposureDelay, t::StrobeDelay,
                                        t::StrobeWidth,      t::TestCc1,       t::TestHighTime,
                                        t::TestStrobeIn,     t::TestPeriod,    t::FrameRate};
        QTest::newRow("Gain") << 2 << QList<int>{g::BlackOffset, g::AnalogGain, g::DigitalGain};
        QTest::newRow("ISP") << 3
                             << QList<int>{i::GenerateGray,  i::PrnuLevel,     i::PrnuCorrection,
                                           i::SavePrnuFlash, i::PrnuGain,      i::PixelX,
                                           i::LineY,         i::WriteDefect,   i::LoadCsv,
                                           i::Download,      i::DpcCorrection, i::SaveDefectFlash,
                                           i::BackupToCsv,   i::SetList,       i::Restore,
                                           i::DarkLevel,     i::PreviewDark,   i::DarkCount,
                                           i::HotLevel,      i::PreviewHot,    i::HotCount,
                                           i::TotalCount,    i::MakeDefectMap, i::PreviewTables,
                                           i::GetDefectCount};
    }
    void pageOrder() {
        QFETCH(int, tab);
        QFETCH(QList<int>, ids);
        auto w = MakeWindow(true);
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        const int dlg = CtarnelDlg::kPageOfTab[tab];
        // Everything shown and enabled, so the whole order is walked.
        QList<QWidget*> all;
        for (int id : ids) {
            QWidget* c = w->Registry().Find(dlg, id);
            QVERIFY2(c, qPrintable(QString::number(id)));
            c->setVisible(true);
            c->setEnabled(true);
            all << c;
        }
        w->Tabs()->Bar()->setCurrentIndex(tab);
        const QList<QWidget*> walk = Inside(Walk(w->Tabs()->Bar()), w->Page(dlg));
        QList<QWidget*> expected;
        for (QWidget* c : all)
            if (!RadioGroup(c) || walk.contains(c)) expected << c;
        QCOMPARE(Names(walk), Names(expected));
    }

    // Every spin's arrows are stepped from the keyboard: Up and Down in its edit, or Tab to
    // the arrows themselves when they have no edit.
    void spinArrowsByKeyboard() {
        auto w = MakeWindow(true);
        int spins = 0;
        for (auto* spin : w->findChildren<res::SpinButtons*>()) {
            ++spins;
            const QString name = Name(spin);
            spin->setEnabled(true);
            QWidget* keys = spin->Buddy() ? spin->Buddy() : spin;
            QVERIFY2(keys->focusPolicy() & Qt::TabFocus, qPrintable(name));
            QSignalSpy stepped(spin, &res::SpinButtons::stepped);
            QTest::keyClick(keys, Qt::Key_Up);
            QTest::keyClick(keys, Qt::Key_Down);
            QCOMPARE(stepped.size(), 2);
            QCOMPARE(stepped[0][0].toInt(), 1);
            QCOMPARE(stepped[1][0].toInt(), -1);
        }
        QVERIFY(spins >= 5);
    }
};

QTEST_MAIN(TestKeyboard)
#include "tst_keyboard.moc"
