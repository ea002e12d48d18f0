// The trend windows on the whole main window against the simulated camera: the temperature
// button still reads the temperature on every kind of press, and a double click opens the
// temperature trend as well; the link watchdog's readings fill it; the context menu opens the
// frame-rate trend, which fills while "Check Frame Rate" polls.
#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QTabBar>
#include <QTimer>
#include <QtTest>
#include <functional>

#include "app/trends/trend_panel.h"
#include "app/trends/trend_plot.h"
#include "app/trends/trend_windows.h"
#include "connected_window.h"
#include "res/ids.h"

using namespace tarnel;
namespace f = idc::fpn;
namespace m = idc::main;

namespace {

// The main window connected to a simulated camera, with shortcuts to what these tests use. The
// function passed in can change the session before it starts, which is how the tests shorten its
// polling intervals.
struct Connected : test::ConnectedWindow {
    explicit Connected(const std::function<void(CSession&)>& beforeStart = {})
        : ConnectedWindow(Controls{{dlg::Main, m::CommandLine}}, sim::Knobs(), beforeStart) {}
    TrendWindows& Trends() { return window->Trends(); }
    QAbstractButton* TemperatureButton() const {
        return W<QAbstractButton>(dlg::Main, m::Temperature);
    }
    bool Sent(const QString& line) const { return Received().contains(line); }
};

// Opens the window's context menu as a right click does, and chooses `entry` with the keyboard.
// Returns the menu's entries.
QStringList ChooseFromContextMenu(QWidget* window, const QString& entry) {
    // The menu is handled while sendEvent() is still running, so the timer that finds it has to be
    // started beforehand. An empty list returned means that no menu was seen.
    QStringList entries;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) return;
        // The timer stops before any key is sent, as handling the key may run events and would
        // otherwise enter this handler again.
        poll.stop();
        QAction* chosen = nullptr;
        for (QAction* a : menu->actions()) {
            entries << a->text();
            if (a->text() == entry) chosen = a;
        }
        if (chosen) {
            menu->setActiveAction(chosen);
            QTest::keyClick(menu, Qt::Key_Return);
        } else {
            // Without a matching entry the menu has to be closed here, or it would stay open and
            // hold up the caller. The test then fails on the returned entries.
            menu->close();
        }
    });
    poll.start();
    const QPoint at(200, 300);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, window->mapToGlobal(at));
    QApplication::sendEvent(window, &event);
    return entries;
}

using Press = std::function<void(QAbstractButton*)>;

}  // namespace

// Lets a data column hold the press itself as a function, so that one test body serves all the
// ways of pressing.
Q_DECLARE_METATYPE(Press)

class TestTrendsOnCamera : public QObject {
    Q_OBJECT

private slots:
    void init() {
        // Clears the stored settings before each test and data row, so the window starts the same
        // whatever an earlier run saved.
        QSettings(QStringLiteral("Brenlow Corporation"), QStringLiteral("tarnel")).clear();
    }

    // Every way of pressing the temperature button reads the temperature; a double click opens
    // the temperature trend as well.
    void temperatureButton_data() {
        QTest::addColumn<Press>("press");
        QTest::addColumn<bool>("opens");
        QTest::newRow("click") << Press([](QAbstractButton* b) { test::ClickLeftEdge(b); })
                               << false;
        // The events all land on one point, 6 pixels from the left edge at mid-height, and the
        // final release leaves the button up, as a real double click does.
        QTest::newRow("double click") << Press([](QAbstractButton* b) {
            const QPoint at(6, b->height() / 2);
            QTest::mouseClick(b, Qt::LeftButton, {}, at);
            QTest::mouseDClick(b, Qt::LeftButton, {}, at);
            QTest::mouseRelease(b, Qt::LeftButton, {}, at);
        }) << true;
        // A double click with the right button must not open the trend. The left click after it
        // causes the temperature read that the test body waits for in every row.
        QTest::newRow("right double click") << Press([](QAbstractButton* b) {
            QTest::mouseDClick(b, Qt::RightButton);
            QTest::mouseRelease(b, Qt::RightButton);
            test::ClickLeftEdge(b);
        }) << false;
        QTest::newRow("space") << Press([](QAbstractButton* b) {
            b->setFocus();
            QTest::keyClick(b, Qt::Key_Space);
        }) << false;
        // Presses the button through its accessibility interface, as a screen reader does, with no
        // mouse or key event involved.
        QTest::newRow("accessible press") << Press([](QAbstractButton* b) {
            QAccessible::queryAccessibleInterface(b)->actionInterface()->doAction(
                QAccessibleActionInterface::pressAction());
        }) << false;
    }
    void temperatureButton() {
        QFETCH(Press, press);
        QFETCH(bool, opens);
        Connected c;
        QVERIFY(c.WaitServing());
        QVERIFY(QTest::qWaitFor([&] { return c.TemperatureButton()->isEnabled(); }, 5000));
        // Clearing what the camera received, once the window is up, makes sure the "gct" found
        // below was sent because of this press. Waiting for idle as well lets the reply arrive
        // before the text is compared.
        c.camera.ClearReceived();
        press(c.TemperatureButton());
        QVERIFY(QTest::qWaitFor([&] { return c.Sent("gct") && c.Idle(); }, 5000));
        TrendWindow* w = c.Trends().TemperatureWindow();
        // The window pointer is null until the trend is first opened, so it is tested before
        // isVisible(), and null counts as not open.
        QCOMPARE(w && w->isVisible(), opens);
        QCOMPARE(c.TemperatureButton()->text(), QString("43.5C"));
    }

    // The watchdog's readings fill the open window as they come; the button keeps its text.
    void watchdogFillsTheTemperatureWindow() {
        // A watchdog interval of 50 ms brings the three readings awaited below well within the 10
        // s limit.
        Connected c([](CSession& s) { s.linkWatchdogMs = 50; });
        QVERIFY(c.WaitServing());
        c.Trends().ShowTemperature();
        TrendPanel* panel = c.Trends().TemperatureWindow()->PanelOf(TrendTemperature);
        QVERIFY(QTest::qWaitFor(
            [&] { return c.Trends().Readings().History(TrendTemperature).Size() >= 3; }, 10000));
        // These readings are stamped with the real time, so only the text up to " at " can be
        // compared.
        QVERIFY(panel->Latest()->text().startsWith("Latest: 43.50 \u00B0C at "));
        c.camera.WithModel([](sim::CameraModel& m) { m.temperature = "47.25C"; });
        QVERIFY(QTest::qWaitFor(
            [&] { return panel->Latest()->text().startsWith("Latest: 47.25 \u00B0C"); }, 10000));
        // The earlier 43.5 stays in the history, so the minimum holds while the latest and the
        // maximum move to 47.25. The button shows the camera's own text, "47.25C", without the
        // panel's formatting.
        QCOMPARE(panel->Min()->text(), QString("Min: 43.50 \u00B0C"));
        QCOMPARE(panel->Max()->text(), QString("Max: 47.25 \u00B0C"));
        QCOMPARE(c.TemperatureButton()->text(), QString("47.25C"));
        QVERIFY(c.TemperatureButton()->toolTip().contains("Latest: 47.25 \u00B0C"));
    }

    // The context menu's entries open the trend windows, once each.
    void contextMenuOpensTheWindows_data() {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("title");
        QTest::newRow("temperature") << "Temperature Trend\u2026"
                                     << "Temperature Trend";
        QTest::newRow("frame rate") << "Frame Rate Trend\u2026"
                                    << "Frame Rate Trend";
    }
    void contextMenuOpensTheWindows() {
        QFETCH(QString, entry);
        QFETCH(QString, title);
        Connected c;
        QVERIFY(c.WaitServing());
        const QStringList entries = ChooseFromContextMenu(c.window.get(), entry);
        QVERIFY2(entries.contains(entry), qPrintable(entries.join(", ")));
        QVERIFY2(entries.contains("&About tarnel..."), qPrintable(entries.join(", ")));
        // Counts only visible windows, so the check shows that the chosen trend opened and the
        // other did not.
        auto windows = [&] {
            QList<TrendWindow*> shown;
            for (TrendWindow* w : c.window->findChildren<TrendWindow*>())
                if (w->isVisible()) shown << w;
            return shown;
        };
        QCOMPARE(windows().size(), 1);
        QCOMPARE(windows().first()->windowTitle(), title);
        ChooseFromContextMenu(c.window.get(), entry);
        // This count includes hidden windows too: choosing the entry again must reuse the window,
        // and the other trend's must not have been created at all.
        QCOMPARE(c.window->findChildren<TrendWindow*>().size(), 1);
    }

    // "Check Frame Rate" on the FPN page fills the frame-rate trend, each rate in its panel.
    void pollingFillsTheFrameRateWindow() {
        Connected c([](CSession& s) { s.frameRatePollMs = 100; });
        QVERIFY(c.WaitServing());
        c.window->SetFactoryMode(true);
        // The page is chosen by its position, so a tab inserted before it means changing this
        // index.
        c.window->Tabs()->Bar()->setCurrentIndex(5);
        c.camera.WithModel([](sim::CameraModel& m) {
            // The counters answer in hexadecimal. F4240 is 1000000 and 7A120 is 500000, half of
            // it, in keeping with the 50.00 % expected below.
            m.counterReplies = {{"c1", "9F60"}, {"c9", "28873"}, {"d1", "F4240"}, {"d3", "7A120"}};
        });
        ChooseFromContextMenu(c.window.get(), "Frame Rate Trend\u2026");
        TrendWindow* w = c.Trends().FrameRateWindow();
        QVERIFY(w && w->isVisible());
        test::ClickLeftEdge(c.W(dlg::Fpn, f::CheckFrameRate));
        // Waiting for three readings shows that the polling repeats. The second click on the same
        // control then ends it, so the texts no longer change while they are compared.
        QVERIFY(QTest::qWaitFor(
            [&] { return c.Trends().Readings().History(TrendRatioD3).Size() >= 3; }, 10000));
        test::ClickLeftEdge(c.W(dlg::Fpn, f::CheckFrameRate));
        auto latest = [&](int series) {
            // Cuts off the real time of the reading: "Latest: 85.00 fps at 14:02:07" becomes
            // "Latest: 85.00 fps".
            return w->PanelOf(series)->Latest()->text().section(" at ", 0, 0);
        };
        QCOMPARE(latest(TrendRateC1), QString("Latest: 1000.00 fps"));
        QCOMPARE(latest(TrendRateC9), QString("Latest: 999.98 fps"));
        QCOMPARE(latest(TrendRateD1), QString("Latest: 85.00 fps"));
        QCOMPARE(latest(TrendRatioD3), QString("Latest: 50.00 %"));
        QVERIFY(w->PanelOf(TrendRateD1)->Plot()->accessibleDescription().contains("85.00 fps"));
        // The page's boxes are as they were.
        QCOMPARE(c.TextOf(dlg::Fpn, f::RateD1), QString(" 85.00fps"));
    }
};

QTEST_MAIN(TestTrendsOnCamera)
#include "tst_trends_on_camera.moc"
