// The frame-rate poll against the simulated camera on a pty: the four "rr" exchanges in order,
// the counts and rates in their boxes (the first rate also on the Trigger page), a count of 0,
// counters that do not answer; and how the request loop serves a due poll: after a request,
// never inside it, one poll for any number of ticks, none once the polling has stopped.
#include <QtTest>
#include <map>

#include "decimal_comma.h"
#include "res/ids.h"
#include "rig.h"

using namespace tarnel;
using namespace tarnel::test;
namespace f = idc::fpn;

namespace {

using Counters = std::map<std::string, std::string>;
using Boxes = QMap<int, QString>;  // FPN page box -> text

const QStringList kPollLines = {"rr c1", "rr c9", "rr d1", "rr d3"};

void SetCounters(Rig& rig, const Counters& counters) {
    rig.camera->WithModel([&](sim::CameraModel& m) { m.counterReplies = counters; });
}

// Factory mode: the link watchdog stays quiet, so the loop's lines are the poll's alone.
std::unique_ptr<Rig> MakeRig() {
    auto rig = std::make_unique<Rig>(sim::Knobs());
    rig->session.factoryMode = true;
    rig->session.params.lvdsClockMHz = 204.0;
    return rig;
}

}  // namespace

Q_DECLARE_METATYPE(Counters)
Q_DECLARE_METATYPE(Boxes)

class TestFrameRate : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { VerifyDecimalCommaLocale(); }

    // One poll: the lines on the wire, then what each box shows.
    void poll_data() {
        QTest::addColumn<double>("clockMHz");
        QTest::addColumn<Counters>("counters");
        QTest::addColumn<Boxes>("boxes");
        QTest::addColumn<QString>("triggerBox");
        const Counters typical = {
            {"c1", "9F60"}, {"c9", "28873"}, {"d1", "F4240"}, {"d3", "7A120"}};
        QTest::newRow("typical") << 204.0 << typical
                                 << Boxes{{f::CountC1, "40800"},   {f::RateC1, "1000.00fps"},
                                          {f::CountC9, "166003"},  {f::RateC9, "999.98fps"},
                                          {f::CountD1, "1000000"}, {f::RateD1, " 85.00fps"},
                                          {f::CountD3, "500000"},  {f::RatioD3, " 50.00%"}}
                                 << "1000.00fps";
        // The clock typed on the page feeds the first rate only.
        QTest::newRow("clock 100 MHz")
            << 100.0 << typical
            << Boxes{{f::RateC1, "490.20fps"}, {f::RateC9, "999.98fps"}, {f::RateD1, " 85.00fps"}}
            << "490.20fps";
        QTest::newRow("slow frames")
            << 204.0
            << Counters{{"c1", "2625A00"}, {"c9", "9E4F580"}, {"d1", "510FF40"}, {"d3", "0"}}
            << Boxes{{f::CountC1, "40000000"}, {f::RateC1, "  1.02fps"}, {f::CountC9, "166000000"},
                     {f::RateC9, "  1.00fps"}, {f::RateD1, "  1.00fps"}, {f::CountD3, "0"},
                     {f::RatioD3, "  0.00%"}}
            << "  1.02fps";
        // A count of 0 has no rate: no "inf", no division.
        QTest::newRow("all counts 0")
            << 204.0 << Counters{{"c1", "0"}, {"c9", "0"}, {"d1", "0"}, {"d3", "0"}}
            << Boxes{{f::CountC1, "0"},
                     {f::RateC1, "---"},
                     {f::RateC9, "---"},
                     {f::RateD1, "---"},
                     {f::RatioD3, "---"}}
            << "---";
        QTest::newRow("d1 0, d3 counting")
            << 204.0 << Counters{{"c1", "9F60"}, {"c9", "9F60"}, {"d1", "0"}, {"d3", "64"}}
            << Boxes{{f::CountD1, "0"},
                     {f::RateD1, "---"},
                     {f::CountD3, "100"},
                     {f::RatioD3, "---"}}
            << "1000.00fps";
        QTest::newRow("d3 above d1")
            << 204.0 << Counters{{"c1", "1"}, {"c9", "1"}, {"d1", "64"}, {"d3", "96"}}
            << Boxes{{f::RateC1, "40800000.00fps"}, {f::RatioD3, "150.00%"}} << "40800000.00fps";
        // Hexadecimal, whatever the case and with or without its prefix.
        QTest::newRow("hex forms")
            << 204.0 << Counters{{"c1", "0x9f60"}, {"c9", "00009F60"}, {"d1", "a"}, {"d3", "A"}}
            << Boxes{{f::CountC1, "40800"},
                     {f::CountC9, "40800"},
                     {f::CountD1, "10"},
                     {f::RatioD3, "100.00%"}}
            << "1000.00fps";
    }
    void poll() {
        QFETCH(double, clockMHz);
        QFETCH(Counters, counters);
        QFETCH(Boxes, boxes);
        QFETCH(QString, triggerBox);
        auto rig = MakeRig();
        SetCounters(*rig, counters);
        rig->session.params.lvdsClockMHz = clockMHz;
        rig->session.PollFrameRates();
        QCOMPARE(rig->Received(), kPollLines);
        QCOMPARE(rig->sentTimeouts, (QList<int>{500, 500, 500, 500}));
        for (auto it = boxes.cbegin(); it != boxes.cend(); ++it)
            QVERIFY2(rig->ui.Text(dlg::Fpn, it.key()) == it.value(),
                     qPrintable(QString("%1 shows \"%2\", expected \"%3\"")
                                    .arg(it.key())
                                    .arg(rig->ui.Text(dlg::Fpn, it.key()), it.value())));
        QCOMPARE(rig->ui.Text(dlg::Trigger, idc::trigger::FrameRate), triggerBox);
    }

    // "Timer 1" first, then each exchange in the log's colours. The command line keeps what the
    // operator is typing there.
    void pollLog() {
        auto rig = MakeRig();
        SetCounters(*rig, {{"c1", "9F60"}, {"c9", "1"}, {"d1", "2"}, {"d3", "3"}});
        rig->ui.SetText(dlg::Main, idc::main::CommandLine, QStringLiteral("gm"));
        rig->session.PollFrameRates();
        const auto entries = rig->ui.LogEntries();
        QStringList log;
        for (const auto& e : entries) log << QString("%1 %2").arg(e.type).arg(e.text);
        QCOMPARE(log, (QStringList{"0 Timer 1\n", "1 rr c1\n", "2 9F60\n", "1 rr c9\n", "2 1\n",
                                   "1 rr d1\n", "2 2\n", "1 rr d3\n", "2 3\n"}));
        QCOMPARE(rig->ui.Text(dlg::Main, idc::main::CommandLine), QString("gm"));
        QCOMPARE(rig->session.params.lastRegisterRead.load(), 3);
    }

    // A counter that does not answer, or answers no number, keeps its own count of the last
    // tick; it never takes the count of the counter read before it.
    void silentCounterKeepsItsCount_data() {
        QTest::addColumn<std::string>("reply");
        QTest::newRow("no answer") << std::string();
        QTest::newRow("no number") << std::string("Invalid parameter");
    }
    void silentCounterKeepsItsCount() {
        QFETCH(std::string, reply);
        auto rig = MakeRig();
        SetCounters(*rig, {{"c1", "9F60"}, {"c9", "28873"}, {"d1", "F4240"}, {"d3", "7A120"}});
        rig->session.PollFrameRates();
        SetCounters(*rig, {{"c1", "14C08"}, {"c9", "28873"}, {"d1", reply}, {"d3", "3D090"}});
        rig->session.PollFrameRates();
        QCOMPARE(rig->ui.Text(dlg::Fpn, f::CountC1), QString("85000"));
        QCOMPARE(rig->ui.Text(dlg::Fpn, f::CountD1), QString("1000000"));
        QCOMPARE(rig->ui.Text(dlg::Fpn, f::RateD1), QString(" 85.00fps"));
        // d3 of this tick against the d1 count still in force.
        QCOMPARE(rig->ui.Text(dlg::Fpn, f::CountD3), QString("250000"));
        QCOMPARE(rig->ui.Text(dlg::Fpn, f::RatioD3), QString(" 25.00%"));
        // A silent counter costs its time-out; the next one is read as usual.
        QCOMPARE(rig->Received().mid(4), kPollLines);
    }

    // Before any answer a count is 0, which has no rate.
    void silentFromTheStart() {
        auto rig = MakeRig();
        SetCounters(*rig, {{"c1", ""}, {"c9", "1"}, {"d1", ""}, {"d3", "5"}});
        rig->session.PollFrameRates();
        QCOMPARE(rig->ui.Text(dlg::Fpn, f::CountC1), QString("0"));
        QCOMPARE(rig->ui.Text(dlg::Fpn, f::RateC1), QString("---"));
        QCOMPARE(rig->ui.Text(dlg::Fpn, f::CountC9), QString("1"));
        QCOMPARE(rig->ui.Text(dlg::Fpn, f::RatioD3), QString("---"));
    }

    // ---- the request loop ---------------------------------------------------------------------

    // Ticks that come while the worker is busy make one poll, served when the loop comes round.
    void ticksCoalesce() {
        auto rig = MakeRig();
        for (int i = 0; i < 3; ++i) rig->session.OnFrameRateTick();
        rig->session.LoopPass();
        QCOMPARE(rig->Received(), kPollLines);
        rig->camera->ClearReceived();
        rig->session.LoopPass();  // idle: waits for a wake-up, sends nothing
        QVERIFY(rig->Received().isEmpty());
        QCOMPARE(rig->ui.LogText().count("Timer 1\n"), 1);
    }

    // A request posted with a poll due runs first and whole; the poll follows.
    void requestThenPoll() {
        auto rig = MakeRig();
        rig->session.OnFrameRateTick();
        rig->session.PostRequest(Request::LvdsDataAlign);
        rig->session.LoopPass();
        QCOMPARE(rig->Received(), (QStringList{"wr 20 ffffffff", "wr 20 0"}));
        rig->session.LoopPass();
        QCOMPARE(rig->Received().mid(2), kPollLines);
    }

    // With requests posted back to back, a due poll still gets its turn after each request; and
    // a poll always due (a silent camera outlasting the period) still lets requests through.
    void requestsAndPollsTakeTurns() {
        auto rig = MakeRig();
        auto pass = [&](bool tick, bool post) {
            rig->camera->ClearReceived();
            if (tick) rig->session.OnFrameRateTick();
            if (post) rig->session.PostRequest(Request::SaveFpnTables);
            rig->session.LoopPass();
            return rig->Received();
        };
        const QStringList sfl{"sfl"};
        QCOMPARE(pass(true, true), sfl);
        QCOMPARE(pass(false, true), kPollLines);  // the tick of the pass before
        QCOMPARE(pass(true, false), sfl);         // the request of the pass before
        QCOMPARE(pass(false, true), kPollLines);
        QCOMPARE(pass(false, false), sfl);
        QCOMPARE(pass(true, false), kPollLines);
    }

    // Stopping drops a tick not yet served.
    void stopDropsADuePoll() {
        auto rig = MakeRig();
        rig->session.StartFrameRatePolling();
        rig->session.OnFrameRateTick();
        rig->session.StopFrameRatePolling();
        rig->session.Wake();
        rig->session.LoopPass();
        QVERIFY(rig->Received().isEmpty());
        QCOMPARE(rig->ui.Calls().filter("Timer"),
                 (QStringList{"StartTimer 1 1000", "StopTimer 1"}));
        QVERIFY(!rig->ui.LogText().contains("Timer 1"));
    }
};

QTEST_MAIN(TestFrameRate)
#include "tst_frame_rate.moc"
