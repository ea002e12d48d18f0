// The FPN page on the whole window against the simulated camera: "Check Frame Rate" fills the
// frame-rate boxes at every tick with the four counters read in order and stops when cleared or
// when the window closes; a poll never mixes its lines with a request's; a silent camera leaves
// the window responsive; the page's requests reach the camera as exact lines.
#include <QAbstractButton>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#include <QtTest>
#include <functional>

#include "app/tarnel_dlg.h"
#include "connected_window.h"
#include "res/ids.h"
#include "sim/pty_camera.h"

using namespace tarnel;
namespace f = idc::fpn;

namespace {

const QStringList kPollLines = {"rr c1", "rr c9", "rr d1", "rr d3"};

// Connected in factory mode with the FPN tab showing, the polling period shortened.
struct Connected : test::ConnectedWindow {
    explicit Connected(int pollMs = 100, const sim::Knobs& knobs = sim::Knobs())
        : ConnectedWindow(Controls{{dlg::Main, idc::main::CommandLine}}, knobs,
                          [pollMs](CSession& s) { s.frameRatePollMs = pollMs; }) {}
    using ConnectedWindow::W;

    // Connected, the read-back done, and the worker in its loop.
    bool WaitServing() {
        if (!ConnectedWindow::WaitServing()) return false;
        window->SetFactoryMode(true);
        window->Tabs()->Bar()->setCurrentIndex(5);
        return W(f::CheckFrameRate)->isVisible();
    }
    QWidget* W(int id) const { return W(dlg::Fpn, id); }
    QString Box(int id) const { return qobject_cast<QLineEdit*>(W(id))->text(); }
    void Click(int id) { test::ClickLeftEdge(W(id)); }
    QStringList Polls() const { return Received().filter(QRegularExpression("^rr ")); }
    void SetCounters(const std::map<std::string, std::string>& counters) {
        camera.WithModel([&](sim::CameraModel& m) { m.counterReplies = counters; });
    }
};

// The whole text of a box is in view, not scrolled partly out of it.
bool ShowsWhole(QLineEdit* edit) {
    QStyleOptionFrame opt;
    opt.initFrom(edit);
    const int room = edit->style()->subElementRect(QStyle::SE_LineEditContents, &opt, edit).width();
    return edit->fontMetrics().horizontalAdvance(edit->text()) <= room;
}

// Each poll's four lines stand together and in order; nothing else comes between them.
QString CheckPollsWhole(const QStringList& received) {
    for (int i = 0; i < received.size(); ++i) {
        if (received[i] != kPollLines[0]) continue;
        if (received.mid(i, 4) != kPollLines && received.mid(i).size() >= 4)
            return QString("poll at %1: %2").arg(i).arg(received.mid(i, 4).join(", "));
    }
    return {};
}

using Action = std::function<void(Connected&)>;

}  // namespace

Q_DECLARE_METATYPE(Action)

class TestFpnOnCamera : public QObject {
    Q_OBJECT

private slots:
    void init() {
        QSettings(QStringLiteral("Brenlow Corporation"), QStringLiteral("tarnel")).clear();
    }

    // Each tick logs "Timer 1" and reads c1, c9, d1, d3 in this order; the boxes show the counts
    // and rates, the first rate also on the Trigger page. Clearing the box stops it all.
    void pollsWhileChecked() {
        Connected c;
        QVERIFY(c.WaitServing());
        c.SetCounters({{"c1", "9F60"}, {"c9", "28873"}, {"d1", "F4240"}, {"d3", "7A120"}});
        c.camera.ClearReceived();
        c.Click(f::CheckFrameRate);
        QVERIFY(qobject_cast<QAbstractButton*>(c.W(f::CheckFrameRate))->isChecked());
        QVERIFY(QTest::qWaitFor([&] { return c.Polls().size() >= 12; }, 10000));
        QVERIFY(QTest::qWaitFor([&] { return c.Box(f::RatioD3) == " 50.00%"; }, 5000));
        QCOMPARE(c.Box(f::CountC1), QString("40800"));
        QCOMPARE(c.Box(f::RateC1), QString("1000.00fps"));
        QCOMPARE(c.Box(f::CountC9), QString("166003"));
        QCOMPARE(c.Box(f::RateC9), QString("999.98fps"));
        QCOMPARE(c.Box(f::CountD1), QString("1000000"));
        QCOMPARE(c.Box(f::RateD1), QString(" 85.00fps"));
        QCOMPARE(c.Box(f::CountD3), QString("500000"));
        auto* trigger = qobject_cast<QLineEdit*>(
            c.window->Registry().Find(dlg::Trigger, idc::trigger::FrameRate));
        QCOMPARE(trigger->text(), QString("1000.00fps"));
        QVERIFY(ShowsWhole(trigger));
        QVERIFY(ShowsWhole(qobject_cast<QLineEdit*>(c.W(f::RateC1))));

        c.Click(f::CheckFrameRate);
        QTest::qWait(200);  // a poll under way ends
        const int polls = c.Polls().size();
        const int ticks = c.Log().count("Timer 1\n");
        QVERIFY(ticks >= 3);
        QTest::qWait(500);  // five periods
        QCOMPARE(c.Polls().size(), polls);
        QCOMPARE(c.Log().count("Timer 1\n"), ticks);
        QStringList received = c.Received();
        received.removeAll(QStringLiteral("gct"));  // a temperature request of the start
        QCOMPARE(received.mid(0, 4), kPollLines);
        QCOMPARE(received.count("rr c1"), ticks);
        QCOMPARE(received.count("rr d3"), ticks);
        const QString broken = CheckPollsWhole(received);
        QVERIFY2(broken.isEmpty(), qPrintable(broken));
    }

    // The poll's lines go to the log only: what the operator is typing stays in the command line,
    // and the next keys go on from it.
    void pollLeavesTheCommandLineAlone() {
        Connected c;
        QVERIFY(c.WaitServing());
        auto* line = c.W<QLineEdit>(dlg::Main, idc::main::CommandLine);
        line->clear();
        QTest::keyClicks(line, "gm");
        c.Click(f::CheckFrameRate);
        QVERIFY(QTest::qWaitFor([&] { return c.Polls().size() >= 8; }, 10000));
        QCOMPARE(line->text(), QString("gm"));
        QTest::keyClicks(line, "n");
        QCOMPARE(line->text(), QString("gmn"));
        QVERIFY(c.Log().contains("\nrr c1\n"));
        QVERIFY(c.Log().contains("\nrr d3\n"));
        c.Click(f::CheckFrameRate);
    }

    // Leaving factory mode, where the box that stops it is, stops the polling and clears the box.
    void leavingFactoryModeStopsThePolling() {
        Connected c;
        QVERIFY(c.WaitServing());
        auto* box = qobject_cast<QAbstractButton*>(c.W(f::CheckFrameRate));
        c.Click(f::CheckFrameRate);
        QVERIFY(QTest::qWaitFor([&] { return c.Polls().size() >= 4; }, 5000));
        c.window->SetFactoryMode(false);
        QVERIFY(!box->isChecked());
        QVERIFY(!c.window->Controls().TimerActive(1));
        QTest::qWait(200);  // a poll under way ends
        const int polls = c.Polls().size();
        QTest::qWait(500);  // five periods
        QCOMPARE(c.Polls().size(), polls);
        // Back in factory mode, the box starts it again.
        c.window->SetFactoryMode(true);
        c.window->Tabs()->Bar()->setCurrentIndex(5);
        c.Click(f::CheckFrameRate);
        QVERIFY(box->isChecked());
        QVERIFY(QTest::qWaitFor([&] { return c.Polls().size() >= polls + 4; }, 5000));
        c.Click(f::CheckFrameRate);
    }

    // The clock typed on the page feeds the next rate.
    void typedClockFeedsTheRate() {
        Connected c;
        QVERIFY(c.WaitServing());
        c.SetCounters({{"c1", "9F60"}, {"c9", "1"}, {"d1", "1"}, {"d3", "1"}});
        auto* clock = qobject_cast<QLineEdit*>(c.W(f::LvdsClock));
        clock->setFocus();
        clock->selectAll();
        QTest::keyClicks(clock, "100");
        QTest::keyClick(clock, Qt::Key_Return);
        QCOMPARE(clock->text(), QString("100.00"));
        QVERIFY(c.Log().contains("clock_freq. : 100.000000\n"));
        c.Click(f::CheckFrameRate);
        QVERIFY(QTest::qWaitFor([&] { return c.Box(f::RateC1) == "490.20fps"; }, 5000));
        c.Click(f::CheckFrameRate);
    }

    // Requests posted while the polling runs: every request's lines and every poll's lines
    // stand together on the wire.
    void pollsNeverInterleaveWithRequests() {
        sim::Knobs knobs;
        knobs.latencyMs = 15;  // each exchange takes a while, so the two would overlap
        Connected c(30, knobs);
        QVERIFY(c.WaitServing());
        c.camera.ClearReceived();
        c.Click(f::CheckFrameRate);
        QElapsedTimer t;
        t.start();
        int clicks = 0;
        while (t.elapsed() < 2000) {
            if (c.Idle()) {
                c.Click(clicks % 2 ? f::LvdsDataAlign : f::LvdsCtrlAlign);
                ++clicks;
            }
            QTest::qWait(7);
        }
        c.Click(f::CheckFrameRate);
        QVERIFY(QTest::qWaitFor([&] { return c.Idle(); }, 5000));
        QTest::qWait(300);
        const QStringList received = c.Received();
        QVERIFY2(received.count("rr c1") >= 5, qPrintable(received.join(", ")));
        QVERIFY2(received.count("wr 20 ffffffff") + received.count("wr 21 1") >= 5,
                 qPrintable(received.join(", ")));
        const QString broken = CheckPollsWhole(received);
        QVERIFY2(broken.isEmpty(), qPrintable(broken));
        for (int i = 0; i < received.size(); ++i) {
            if (received[i] == "wr 20 ffffffff")
                QCOMPARE(received.value(i + 1), QString("wr 20 0"));
            if (received[i] == "wr 21 1") QCOMPARE(received.value(i + 1), QString("wr 21 0"));
        }
    }

    // A camera that stops answering costs the worker its time-outs, never the window: the event
    // loop keeps turning while the poll waits, and the page still takes input.
    void silentCameraLeavesTheWindowResponsive() {
        Connected c;
        QVERIFY(c.WaitServing());
        c.SetCounters({{"c1", ""}, {"c9", ""}, {"d1", ""}, {"d3", ""}});
        c.camera.ClearReceived();
        c.Click(f::CheckFrameRate);
        QVERIFY(QTest::qWaitFor([&] { return c.Polls().size() >= 1; }, 5000));
        // Each poll now waits 4 x 500 ms. Measure the longest stall of the event loop meanwhile.
        QElapsedTimer sinceLast;
        sinceLast.start();
        qint64 longest = 0;
        QTimer beat;
        QObject::connect(&beat, &QTimer::timeout,
                         [&] { longest = std::max(longest, sinceLast.restart()); });
        beat.start(10);
        QTest::qWait(2500);
        beat.stop();
        // Typing still works while the worker waits.
        auto* pixel = qobject_cast<QLineEdit*>(c.W(f::TrigPixel));
        pixel->setFocus();
        pixel->selectAll();
        QTest::keyClicks(pixel, "12");
        QCOMPARE(pixel->text(), QString("12"));
        c.Click(f::CheckFrameRate);
        // One 500 ms time-out on this thread would show as a stall of that length.
        QVERIFY2(longest < 400, qPrintable(QString::number(longest)));
        QVERIFY(c.Polls().size() >= 4);
        QCOMPARE(c.Box(f::RateC1), QString("---"));
    }

    // Closing the window stops the polling: no line goes out after it.
    void closingStopsThePolling() {
        Connected c;
        QVERIFY(c.WaitServing());
        c.Click(f::CheckFrameRate);
        QVERIFY(QTest::qWaitFor([&] { return c.Polls().size() >= 4; }, 5000));
        c.window->close();
        QVERIFY(!c.window->Controls().TimerActive(1));
        const int lines = c.Received().size();
        QTest::qWait(400);
        QCOMPARE(c.Received().size(), lines);
    }

    // The page's requests reach the camera as exact lines.
    void pageRequests_data() {
        QTest::addColumn<Action>("action");
        QTest::addColumn<QStringList>("lines");
        auto type = [](int id, const char* text) {
            return Action([id, text](Connected& c) {
                auto* edit = qobject_cast<QLineEdit*>(c.W(id));
                edit->setFocus();
                edit->selectAll();
                QTest::keyClicks(edit, text);
                QTest::keyClick(edit, Qt::Key_Return);
            });
        };
        auto click = [](int id) { return Action([id](Connected& c) { c.Click(id); }); };
        QTest::newRow("pixel 639") << type(f::TrigPixel, "639") << QStringList{"SetTrigPos 639 0"};
        QTest::newRow("line 5119") << type(f::TrigLine, "5119") << QStringList{"SetTrigPos 0 5119"};
        QTest::newRow("line spin up") << Action([](Connected& c) {
            QTest::mouseClick(qobject_cast<res::SpinButtons*>(c.W(f::TrigLineSpin))->UpButton(),
                              Qt::LeftButton);
        }) << QStringList{"SetTrigPos 0 1"};
        QTest::newRow("Make FPN LUTs") << Action([type](Connected& c) {
            type(f::LowExposure, "30")(c);
            type(f::HighExposure, "300")(c);
            c.Click(f::MakeLuts);
        }) << QStringList{"mfl 30 300"};
        QTest::newRow("Save FPN LUTs") << click(f::SaveLuts) << QStringList{"sfl"};
        QTest::newRow("FPN Correction Enable") << click(f::FpnEnable) << QStringList{"sfe 1"};
        QTest::newRow("lvds data align")
            << click(f::LvdsDataAlign) << QStringList{"wr 20 ffffffff", "wr 20 0"};
        QTest::newRow("lvds ctrl align")
            << click(f::LvdsCtrlAlign) << QStringList{"wr 21 1", "wr 21 0"};
        QTest::newRow("vertical defect line") << Action([](Connected& c) {
            QTest::keyClick(c.W(f::VerticalDefectLine), Qt::Key_Return);
        }) << QStringList{"mflvdl -1"};
    }
    void pageRequests() {
        QFETCH(Action, action);
        QFETCH(QStringList, lines);
        Connected c;
        QVERIFY(c.WaitServing());
        c.camera.ClearReceived();
        action(c);
        QVERIFY(
            QTest::qWaitFor([&] { return c.Received().size() >= lines.size() && c.Idle(); }, 5000));
        QTest::qWait(100);
        QStringList received = c.Received();
        received.removeAll(QStringLiteral("gct"));
        QCOMPARE(received, lines);
    }
};

QTEST_MAIN(TestFpnOnCamera)
#include "tst_fpn_on_camera.moc"
