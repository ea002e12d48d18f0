// QtControls: calls from a worker thread run on the GUI thread and wait for it; after closing
// starts, every call returns at once even when the GUI thread serves nothing; programmatic
// changes do not reach handlers; radio groups; the port chooser; timers; Quit.
#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QtTest>
#include <chrono>
#include <future>
#include <thread>

#include "app/log_console.h"
#include "app/qt_controls.h"
#include "app/select_com.h"
#include "modal.h"
#include "res/ids.h"

using namespace tarnel;
using res::Kind;
using tarnel::test::OnNextModal;

namespace {

// The id under which BuildPage registers the template's controls; tests pass it with a control id
// in their calls. The repaint test takes the next number, kDlg + 1, for its own bare dialog, so
// keep that one free.
constexpr int kDlg = 500;
// The enum is unscoped so that its values convert to the int ids the calls take. Numbers run on
// from each explicit start: Label is 11, B2 is 23, Log is 35. Keep 999 unused, because several
// tests use it as the id of a control that does not exist.
enum : int {
    Edit = 10,
    Label,
    Check,
    A1 = 20,
    A2,
    B1,
    B2,
    Combo = 30,
    List,
    Slider,
    Secret,
    Tabs,
    Log
};

// GroupStart on A1 and on B1 splits the four radio buttons into two groups; A2 and B2 join the
// group opened just before them, so the order of the rows matters. The closing tests compare
// against the texts "start" and "label", and Secret needs its Password flag for the masked-text
// test.
const res::ControlTemplate kControls[] = {
    {Edit, Kind::Edit, "start", 5, 5, 60, 12},
    {Label, Kind::Label, "label", 70, 5, 60, 8},
    {Check, Kind::Check, "check", 5, 20, 60, 10},
    {A1, Kind::Radio, "a1", 5, 35, 40, 10, res::GroupStart},
    {A2, Kind::Radio, "a2", 50, 35, 40, 10},
    {B1, Kind::Radio, "b1", 5, 50, 40, 10, res::GroupStart},
    {B2, Kind::Radio, "b2", 50, 50, 40, 10},
    {Combo, Kind::DropList, nullptr, 5, 65, 60, 50},
    {List, Kind::ListBox, nullptr, 70, 65, 60, 40},
    {Slider, Kind::Slider, nullptr, 5, 110, 100, 14, res::Ticks},
    {Secret, Kind::Edit, nullptr, 5, 130, 60, 12, res::Password},
    {Tabs, Kind::Tab, nullptr, 5, 145, 120, 30},
    {Log, Kind::RichEdit, nullptr, 130, 5, 60, 100, res::ReadOnly},
};
const res::DialogTemplate kTemplate{kDlg, "controls", 200, 180, kControls};

// Runs f on another thread while this one serves events; the limit only catches a hang.
template <typename F>
auto OnWorker(F f) {
    // The async policy is needed: a deferred task would not start until get(), on this very
    // thread, and wait_for would never report it ready.
    auto result = std::async(std::launch::async, f);
    QElapsedTimer t;
    t.start();
    // Polling with a zero timeout and then serving events for 5 ms lets the worker's calls be
    // carried out here. A blocking wait would deadlock with a call that itself waits for this
    // thread.
    while (result.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready &&
           t.elapsed() < 20000)
        QTest::qWait(5);
    return result.get();
}

}  // namespace

// Each test gets a fresh dialog, console and QtControls from init, so a closing flag, a running
// timer or a changed selection does not carry over to the next test. The registry is a member and
// stays; init registers the new widgets under the same ids.
class TestQtControls : public QObject {
    Q_OBJECT

    res::ControlRegistry registry;
    QWidget* dialog = nullptr;
    QtControls* ui = nullptr;
    LogConsole* console = nullptr;

    template <typename T>
    T* W(int id) {
        // Looks the widget up in the registry that QtControls was also given, so a test can check
        // on the real widget what a call through ui did to it.
        return registry.Get<T>(kDlg, id);
    }

private slots:
    void init() {
        dialog = new QWidget;
        res::BuildPage(kTemplate, dialog, &registry);
        ui = new QtControls(registry);
        // The console writes to the Log widget, so the page must have been built and registered
        // before this lookup.
        console = new LogConsole(W<QPlainTextEdit>(Log));
        ui->SetConsole(console);
        ui->SetWindow(dialog);
        // Three rows each, so valid indexes are 0 to 2 and index 3 is the first one out of range.
        // Filling an empty combo box also selects its row 0, while the list starts with no current
        // row.
        W<QComboBox>(Combo)->addItems({"Factory", "User 1", "User 2"});
        W<QListWidget>(List)->addItems({"COM1", "COM2", "COM3"});
        // The first tab added to an empty bar becomes the current one, so tests start on tab 0.
        W<res::TabControl>(Tabs)->Bar()->addTab("Main");
        W<res::TabControl>(Tabs)->Bar()->addTab("Trigger");
        // The dialog has to be on screen for the simulated clicks and for the test that watches
        // Quit hide it.
        dialog->show();
    }
    void cleanup() {
        // QtControls goes first, so it does not outlive the window and the controls it was handed.
        delete ui;
        delete dialog;
    }

    void repaintOfTheWholeDialog() {
        // Id 0 stands for the dialog itself, as a page's preview is redrawn. A bare dialog, so
        // that no other drawing is counted.
        struct PaintCounter : QWidget {
            // Counts paint events of the page itself; it has no child widgets whose drawing could
            // interfere.
            int paints = 0;
            void paintEvent(QPaintEvent*) override { ++paints; }
        } page;
        constexpr int kPage = kDlg + 1;
        registry.AddDialog(kPage, &page);
        page.resize(50, 50);
        page.show();
        // Showing a window paints it as well. The test waits until those first paints are over and
        // then zeroes the counter, so that a later count comes from the Repaint call.
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QTest::qWait(50);
        page.paints = 0;
        OnWorker([this] {
            ui->Repaint(kPage, IControls::kWholeDialog);
            return 0;
        });
        // The paint event may arrive after the worker's call has returned, so the check is retried
        // while events are served.
        QTRY_VERIFY(page.paints > 0);
    }

    void workerCallsRunOnTheGuiThread() {
        QThread* ranOn = nullptr;
        // SetText must let textChanged through, or ranOn stays null and the comparison below
        // fails. The line edit is therefore not among the controls that
        // programmaticChangesReachNoHandler connects.
        connect(W<QLineEdit>(Edit), &QLineEdit::textChanged, this,
                [&] { ranOn = QThread::currentThread(); });
        const QString read = OnWorker([this] {
            ui->SetText(kDlg, Edit, "from worker");
            ui->SetCheck(kDlg, Check, true);
            ui->Select(kDlg, Combo, 2);
            ui->Enable(kDlg, Label, false);
            ui->Show(kDlg, Slider, false);
            // Reading back on the same worker, straight after the setters, shows that each change
            // was complete when its call returned. The parts are the new text, the untouched
            // label, combo row 2 and 1 for the ticked box.
            return ui->Text(kDlg, Edit) + "|" + ui->Text(kDlg, Label) + "|" +
                   QString::number(ui->Selection(kDlg, Combo)) + "|" +
                   QString::number(ui->IsChecked(kDlg, Check));
        });
        QCOMPARE(read, QString("from worker|label|2|1"));
        QCOMPARE(ranOn, QThread::currentThread());
        QCOMPARE(W<QLineEdit>(Edit)->text(), QString("from worker"));
        QVERIFY(W<QCheckBox>(Check)->isChecked());
        QVERIFY(!W<QWidget>(Label)->isEnabled());
        // isHidden looks at the widget's own hidden state, so the result does not depend on
        // whether the dialog is showing.
        QVERIFY(W<QWidget>(Slider)->isHidden());
    }

    void logKeepsOrderWithOtherCalls() {
        OnWorker([this] {
            // Levels cycle through 0, 1 and 2, and a SetText is mixed in after pieces 49, 99, 149
            // and 199, so log output has to keep its order around calls of another kind.
            for (int i = 0; i < 200; ++i) {
                ui->Log(i % 3, QString("%1 ").arg(i));
                if (i % 50 == 49) ui->SetText(kDlg, Edit, QString::number(i));
            }
            return 0;
        });
        // Log output may still be on its way when the worker has finished, so this waits for the
        // last piece, "199 ". The exact comparison that follows catches lost, repeated or swapped
        // pieces.
        QTRY_VERIFY(W<QPlainTextEdit>(Log)->toPlainText().endsWith("199 "));
        QString expected;
        for (int i = 0; i < 200; ++i) expected += QString("%1 ").arg(i);
        QCOMPARE(W<QPlainTextEdit>(Log)->toPlainText(), expected);
    }

    // No events are served between a call and its check, so a call that was merely posted to the
    // GUI thread would fail here.
    void guiThreadCallsRunDirectly() {
        ui->SetText(kDlg, Edit, "direct");
        QCOMPARE(W<QLineEdit>(Edit)->text(), QString("direct"));
        ui->Log(1, "now");
        QCOMPARE(W<QPlainTextEdit>(Log)->toPlainText(), QString("now"));
    }

    void afterClosingEveryCallReturnsAtOnce() {
        ui->SetClosing(true);
        // This thread serves no events now: a call that waited for it would never return.
        auto result = std::async(std::launch::async, [this] {
            // The three setters and the error box are tried first, then the calls with results.
            // Their answers after closing are an empty text, -1 for a selection or a port, an
            // empty file name and 0 for unchecked, which joined with bars give "|-1|-1||0".
            ui->SetText(kDlg, Edit, "late");
            ui->Enable(kDlg, Edit, false);
            ui->StartTimer(0, 10);
            ui->LinkErrorBox("Serial Port Link Error - Timeout");
            return ui->Text(kDlg, Label) + "|" + QString::number(ui->Selection(kDlg, Combo)) + "|" +
                   QString::number(ui->AskPort({"a", "b"})) + "|" + ui->AskSaveFile("x.csv") + "|" +
                   QString::number(ui->IsChecked(kDlg, A1));
        });
        // wait_for blocks this thread without an event loop, which is the situation under test.
        const bool returned =
            result.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
        // The future of std::async waits in its destructor for the task to end. Serving events
        // here lets a stuck worker finish, so the test can report the failure instead of hanging
        // on return.
        if (!returned)  // let the worker go before failing
            while (result.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
                QTest::qWait(10);
        QVERIFY2(returned, "a call after SetClosing(true) waited for the GUI thread");
        QCOMPARE(result.get(), QString("|-1|-1||0"));
        // Gives a call that was posted in spite of closing the chance to run and show itself in
        // the checks below.
        QTest::qWait(20);
        QCOMPARE(W<QLineEdit>(Edit)->text(), QString("start"));
        QVERIFY(W<QLineEdit>(Edit)->isEnabled());
        QVERIFY(!ui->TimerActive(0));
        // From the GUI thread too.
        ui->SetText(kDlg, Edit, "late");
        QCOMPARE(W<QLineEdit>(Edit)->text(), QString("start"));
    }

    // The worker already waits for a call the GUI thread has not served when closing begins.
    void closingReleasesAWaitingCall() {
        // SetText is the call that gets stuck; Text then runs after closing has begun and gives an
        // empty string instead of "label".
        auto result = std::async(std::launch::async, [this] {
            ui->SetText(kDlg, Edit, "never");
            return ui->Text(kDlg, Label);
        });
        // Closing has to come from a third thread, since this one stays blocked in wait_for. The
        // 100 ms give the worker time to get into its wait.
        std::thread closer([this] {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            ui->SetClosing(true);
        });
        const bool returned =
            result.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
        // Join before a check can return from the function: destroying a thread that is still
        // joinable ends the program.
        closer.join();
        if (!returned)
            while (result.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
                QTest::qWait(10);
        QVERIFY2(returned, "a waiting call outlived SetClosing(true)");
        QCOMPARE(result.get(), QString());
        QTest::qWait(20);  // the abandoned call is dropped, not run late
        QCOMPARE(W<QLineEdit>(Edit)->text(), QString("start"));
    }

    void closingReleasesAWaitingModalBox() {
        bool seen = false;
        // The hook runs on the GUI thread while the box is open and the worker is waiting inside
        // AskPort. The flag is set first and the box cancelled after it; the worker then gets -1,
        // the same answer as for Cancel.
        OnNextModal([&](QDialog*) {
            seen = ui->ModalActive();
            ui->SetClosing(true);
            ui->CancelModal();
        });
        QCOMPARE(OnWorker([this] { return ui->AskPort({"a", "b"}); }), -1);
        QVERIFY(seen);
        QVERIFY(!ui->ModalActive());
    }

    void radioGroups() {
        // Setting A2 after A1 must clear A1 but leave B2 alone, so the two groups are independent
        // for programmatic changes too.
        ui->SetCheck(kDlg, A1, true);
        ui->SetCheck(kDlg, B2, true);
        ui->SetCheck(kDlg, A2, true);
        QVERIFY(!W<QRadioButton>(A1)->isChecked());
        QVERIFY(W<QRadioButton>(A2)->isChecked());
        QVERIFY(W<QRadioButton>(B2)->isChecked());  // another group
        // Qt itself refuses to uncheck the checked button of an exclusive group, so SetCheck must
        // get round that rule for this to work. Clearing A2 must not switch A1 on in its place.
        ui->SetCheck(kDlg, A2, false);              // a message may clear every button
        QVERIFY(!W<QRadioButton>(A2)->isChecked());
        QVERIFY(!ui->IsChecked(kDlg, A1));
        // The operator's click still switches within the group only.
        QTest::mouseClick(W<QRadioButton>(B1), Qt::LeftButton);
        QVERIFY(W<QRadioButton>(B1)->isChecked());
        QVERIFY(!W<QRadioButton>(B2)->isChecked());
        QVERIFY(!W<QRadioButton>(A2)->isChecked());
        // Assistive technology reads them as radio buttons, and its toggle keeps to the group.
        for (int id : {A1, A2, B1, B2})
            QCOMPARE(QAccessible::queryAccessibleInterface(W<QRadioButton>(id))->role(),
                     QAccessible::RadioButton);
        // The plain check box is the counterpart: its role must stay different from that of the
        // radio buttons.
        QCOMPARE(QAccessible::queryAccessibleInterface(W<QCheckBox>(Check))->role(),
                 QAccessible::CheckBox);
        // A1 is set so that the toggle of B2 has a button in the other group that it could wrongly
        // clear; B1 is still checked from the click and has to give way.
        ui->SetCheck(kDlg, A1, true);
        QAccessible::queryAccessibleInterface(W<QRadioButton>(B2))
            ->actionInterface()
            ->doAction(QAccessibleActionInterface::toggleAction());
        QVERIFY(W<QRadioButton>(B2)->isChecked());
        QVERIFY(!W<QRadioButton>(B1)->isChecked());
        QVERIFY(W<QRadioButton>(A1)->isChecked());
    }

    void programmaticChangesReachNoHandler() {
        int emitted = 0;
        // One lambda without parameters fits all five signals, because Qt drops the arguments a
        // slot does not take.
        auto count = [&] { ++emitted; };
        connect(W<QComboBox>(Combo), &QComboBox::currentIndexChanged, this, count);
        connect(W<QListWidget>(List), &QListWidget::currentRowChanged, this, count);
        connect(W<QCheckBox>(Check), &QCheckBox::toggled, this, count);
        connect(W<QRadioButton>(A1), &QRadioButton::toggled, this, count);
        connect(W<res::TabControl>(Tabs)->Bar(), &QTabBar::currentChanged, this, count);
        // Each call really changes something, such as combo row 0 to 1 or tab 0 to 1. A count of
        // zero therefore means that the signals were held back, and the selections read afterwards
        // show that the changes took effect.
        ui->Select(kDlg, Combo, 1);
        ui->SelectText(kDlg, List, "COM3");
        ui->SetCheck(kDlg, Check, true);
        ui->SetCheck(kDlg, A1, true);
        ui->Select(kDlg, Tabs, 1);
        QCOMPARE(emitted, 0);
        QCOMPARE(ui->Selection(kDlg, Combo), 1);
        QCOMPARE(ui->Selection(kDlg, List), 2);
        QCOMPARE(ui->Selection(kDlg, Tabs), 1);
    }

    void selection_data() {
        QTest::addColumn<int>("id");
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("expected");
        // The casts are needed because the column is declared int and Qt Test insists on the exact
        // type; an enum value would not match.
        QTest::newRow("combo row") << int(Combo) << 2 << 2;
        // An index outside the rows clears the selection of the combo box and the list, which then
        // report -1.
        QTest::newRow("combo out of range") << int(Combo) << 3 << -1;
        QTest::newRow("combo negative") << int(Combo) << -1 << -1;
        QTest::newRow("list row") << int(List) << 0 << 0;
        QTest::newRow("list out of range") << int(List) << 9 << -1;
        QTest::newRow("slider position") << int(Slider) << 40 << 40;
        QTest::newRow("tab") << int(Tabs) << 1 << 1;
        // Unlike the lists, the tab control keeps its current tab on a bad index, so the starting
        // tab 0 is expected.
        QTest::newRow("tab out of range") << int(Tabs) << 5 << 0;
        QTest::newRow("missing control") << 999 << 1 << -1;
    }
    void selection() {
        QFETCH(int, id);
        QFETCH(int, index);
        QFETCH(int, expected);
        // Known starting rows make the result telling: -1 for the list then means that row 1 was
        // cleared, not that nothing had ever been selected.
        ui->Select(kDlg, Combo, 0);
        ui->Select(kDlg, List, 1);
        ui->Select(kDlg, id, index);
        QCOMPARE(ui->Selection(kDlg, id), expected);
    }

    void selectTextIsExact() {
        // Starting from row 2, a match that ignored case or accepted a prefix would move the
        // selection to "User 1" and be noticed.
        ui->SelectText(kDlg, Combo, "User 2");
        QCOMPARE(ui->Selection(kDlg, Combo), 2);
        ui->SelectText(kDlg, Combo, "user 1");  // no such row: nothing changes
        ui->SelectText(kDlg, Combo, "User");
        QCOMPARE(ui->Selection(kDlg, Combo), 2);
        QCOMPARE(ui->Text(kDlg, Combo), QString("User 2"));
    }

    void missingAndMaskedControls() {
        // Calls for an unknown id must do nothing, and queries must give an empty text and false.
        ui->SetText(kDlg, 999, "x");
        ui->Enable(kDlg, 999, false);
        QCOMPARE(ui->Text(kDlg, 999), QString());
        QVERIFY(!ui->IsChecked(kDlg, 999));
        // The text is put straight into the widget, as typing would do; Text then answers with an
        // empty string for a password field although it has content.
        W<QLineEdit>(Secret)->setText("typed code");
        QCOMPARE(ui->Text(kDlg, Secret), QString());
    }

    void timersCallTheirHooksOnTheGuiThread() {
        int ticks[2] = {0, 0};
        bool offThread = false;
        // The timer number is captured by value because the loop variable is gone when the hook
        // runs; the counters are captured by reference.
        for (int t = 0; t < 2; ++t)
            ui->SetTimerHook(t, [&, t] {
                ++ticks[t];
                offThread |= QThread::currentThread() != qApp->thread();
            });
        OnWorker([this] {
            ui->StartTimer(0, 5);
            ui->StartTimer(1, 5);
            return 0;
        });
        // Three ticks each show that the timers repeat and that both run side by side.
        QTRY_VERIFY(ticks[0] >= 3 && ticks[1] >= 3);
        OnWorker([this] {
            ui->StopTimer(0);
            return 0;
        });
        QVERIFY(!ui->TimerActive(0));
        QVERIFY(ui->TimerActive(1));
        const int stopped = ticks[0];
        // The wait serves events for about ten periods of 5 ms, so a timer that was still running
        // would have raised the count.
        QTest::qWait(50);
        QCOMPARE(ticks[0], stopped);
        QVERIFY(!offThread);
    }

    void quitClosesTheWindowLater() {
        ui->Quit();
        QVERIFY(dialog->isVisible());  // posted, never synchronous
        QTRY_VERIFY(!dialog->isVisible());
    }

    void portChooser_data() {
        // The expected value is the index into the candidate list, or -1 when the operator backs
        // out. OK with no row selected counts as row 0.
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("expected");
        QTest::newRow("OK without a click") << "ok" << 0;
        QTest::newRow("third row, OK") << "row2" << 2;
        QTest::newRow("second row, Cancel") << "row1 cancel" << -1;
        QTest::newRow("closed") << "reject" << -1;
    }
    void portChooser() {
        QFETCH(QString, action);
        QFETCH(int, expected);
        QStringList rows;
        // Runs while the chooser is open and the worker waits in AskPort. For "row2" the digit
        // after "row" gives index 2, the third entry; an action ending in "cancel" then presses
        // Cancel, and others press OK. Widgets are found by object name, which is the control id
        // in decimal.
        OnNextModal([&](QDialog* d) {
            auto* list = d->findChild<QListWidget*>(QString::number(idc::selectcom::List));
            for (int i = 0; i < list->count(); ++i) rows << list->item(i)->text();
            QCOMPARE(list->selectedItems().size(), 0);
            if (action.startsWith("row")) {
                const int row = action.mid(3, 1).toInt();
                // Item rectangles are in viewport coordinates, so the click has to go to the
                // viewport and not to the list widget.
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                                  list->visualItemRect(list->item(row)).center());
            }
            if (action == "reject")
                d->reject();
            else
                d->findChild<QPushButton*>(
                     QString::number(action.endsWith("cancel") ? idc::Cancel : idc::Ok))
                    ->click();
        });
        const int chosen = OnWorker([this] {
            return ui->AskPort({"/dev/pts/3", "COM10", "COM3"});
        });
        QCOMPARE(chosen, expected);
        QCOMPARE(rows, QStringList({"/dev/pts/3", "COM10", "COM3"}));  // candidate order, unsorted
    }
};

QTEST_MAIN(TestQtControls)
#include "tst_qt_controls.moc"
