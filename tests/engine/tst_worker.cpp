// The worker on a real pty against the simulated camera: start-up, the request loop, the link
// watchdog, unsolicited lines, a device that never stops talking, a vanished device, shutdown;
// and the progress ticker's text.
#include <QtTest>
#include <memory>
#include <mutex>

#include "engine/command_io.h"
#include "res/ids.h"
#include "rig.h"

using namespace tarnel;
using namespace tarnel::test;

namespace {

int Count(const std::vector<std::string>& lines, const std::string& what) {
    return static_cast<int>(std::count(lines.begin(), lines.end(), what));
}

QStringList Lines(const std::vector<std::string>& lines) {
    QStringList out;
    for (const auto& l : lines) out << QString::fromStdString(l);
    return out;
}

// The tool's own messages (type 0), joined: what the operator reads between the camera's lines.
QString ToolText(const RecordingControls& ui) {
    QString out;
    // A const copy: iterating a shared list without const would detach it, racing the worker.
    const auto entries = ui.LogEntries();
    for (const auto& e : entries)
        if (e.type == LogTool) out += e.text;
    return out;
}

// Milliseconds since the last reply at each "gct" the worker sends, taken as the line goes out.
struct PollRecord {
    std::mutex mutex;
    QList<int> sinceReply;
    void Watch(CSession& s) {
        s.Link().onSend = [this, &s](const QByteArray& line, int) {
            if (line != "gct") return;
            const auto since = static_cast<std::int32_t>(TickMs() - s.lastReplyTime.load());
            std::lock_guard lock(mutex);
            sinceReply << since;
        };
    }
    QList<int> Get() {
        std::lock_guard lock(mutex);
        return sinceReply;
    }
};

}  // namespace

Q_DECLARE_METATYPE(tarnel::Request)

class TestWorker : public QObject {
    Q_OBJECT

    std::unique_ptr<TestCamera> cam;
    std::unique_ptr<Rig> rig;

    // Starts the worker and waits until the camera is connected and the read-back is done.
    // `setup` runs on the session before the worker starts.
    void Connect(const sim::Knobs& knobs = sim::Knobs(),
                 const std::function<void(CSession&)>& setup = {}) {
        cam = std::make_unique<TestCamera>(knobs);
        rig = std::make_unique<Rig>();
        if (setup) setup(rig->session);
        rig->session.SetPorts({QString::fromStdString(cam->PortName())});
        rig->session.runFlag = true;
        QVERIFY(rig->session.StartWorker());
        QVERIFY(WaitFor([&] { return rig->ui.LogText().contains("\nDone\n"); }));
        // The version queries follow "Done"; wait for the last of them.
        QVERIFY(WaitFor([&] { return Count(cam->Received(), "gbd") == 1; }));
        QTest::qWait(50);
        cam->ClearReceived();
    }

private slots:
    void cleanup() {
        rig.reset();
        cam.reset();
    }

    void requestPostedDuringDiscoveryIsDropped() {
        cam = std::make_unique<TestCamera>();
        rig = std::make_unique<Rig>();
        rig->session.SetPorts({QString::fromStdString(cam->PortName())});
        rig->session.runFlag = true;
        QVERIFY(rig->session.StartWorker());
        rig->session.PostRequest(Request::SetTriggerMode);
        QVERIFY(WaitFor([&] { return Count(cam->Received(), "gbd") == 1; }));
        QTest::qWait(300);
        for (const auto& line : cam->Received()) QVERIFY(line.rfind("stm", 0) != 0);
        QCOMPARE(rig->session.PendingRequest(), 0);
    }

    void lastWriteWins() {
        Connect();
        sim::Knobs slow;
        slow.latencyMs = 300;
        cam->SetKnobs(slow);
        rig->session.PostRequest(
            Request::ReadTemperature);  // keeps the worker busy for the latency
        QVERIFY(WaitFor([&] { return Count(cam->Received(), "gct") == 1; }));
        rig->session.PostRequest(Request::SetTriggerMode);
        rig->session.PostRequest(Request::SetTriggerSource);
        QVERIFY(WaitFor([&] { return cam->Received().size() >= 2; }));
        QTest::qWait(800);
        const auto rx = cam->Received();
        QCOMPARE(rx.at(1), std::string("sts 0"));
        for (const auto& line : rx) QVERIFY(line.rfind("stm", 0) != 0);
    }

    // The threshold itself: more than the period since the last reply, not the period.
    void watchdogWait_data() {
        QTest::addColumn<uint>("lastReply");
        QTest::addColumn<int>("since");  // ms from the last reply to now
        QTest::addColumn<int>("period");
        QTest::addColumn<int>("wait");  // ms until the poll; 0: due now
        QTest::newRow("just replied") << 1000u << 0 << 200 << 201;
        QTest::newRow("before the period") << 1000u << 150 << 200 << 51;
        QTest::newRow("exactly the period: not yet") << 1000u << 200 << 200 << 1;
        QTest::newRow("one past the period: due") << 1000u << 201 << 200 << 0;
        QTest::newRow("long silence") << 1000u << 60000 << 200 << 0;
        QTest::newRow("product period, at it") << 1000u << 2000 << 2000 << 1;
        QTest::newRow("product period, past it") << 1000u << 2001 << 2000 << 0;
        QTest::newRow("tick wraps, not yet") << 0xFFFFFF00u << 200 << 200 << 1;
        QTest::newRow("tick wraps, due") << 0xFFFFFF00u << 201 << 200 << 0;
        QTest::newRow("reply stamped after now was read") << 1000u << -3 << 200 << 201;
    }
    void watchdogWait() {
        QFETCH(uint, lastReply);
        QFETCH(int, since);
        QFETCH(int, period);
        QFETCH(int, wait);
        QCOMPARE(WatchdogWaitMs(lastReply + static_cast<std::uint32_t>(since), lastReply, period),
                 wait);
    }

    // Passes on the test thread: the idle pass waits until the watchdog is due, and the next
    // pass polls.
    void watchdogPollsRightAfterThePeriod() {
        TestCamera camera;
        Rig r;
        r.session.linkWatchdogMs = 200;
        r.session.Port().Open(camera.PortName());
        QVERIFY(r.session.Port().IsOpen());
        r.session.lastReplyTime = TickMs();
        r.session.LoopPass();
        QCOMPARE(Lines(camera.Received()), QStringList{});
        r.session.LoopPass();
        QCOMPARE(Lines(camera.Received()), QStringList{"gct"});
    }

    void watchdogPollsOnlyOutsideFactoryMode() {
        auto polls = std::make_shared<PollRecord>();
        Connect(sim::Knobs(), [polls](CSession& s) {
            s.linkWatchdogMs = 200;
            polls->Watch(s);
        });
        // Several periods: the camera answers each poll, which starts the next period.
        QVERIFY(WaitFor([&] { return Count(cam->Received(), "gct") >= 5; }, 5000));
        for (int since : polls->Get()) QVERIFY2(since > 200, qPrintable(QString::number(since)));
        // The answer refreshes the temperature button, without echo outside factory mode.
        QVERIFY(!rig->ui.Get(dlg::Main, idc::main::Temperature).text.isEmpty());
        QVERIFY(!rig->ui.LogText().contains("gct"));

        rig->session.factoryMode = true;
        rig->session.Wake();
        QTest::qWait(100);
        cam->ClearReceived();
        QTest::qWait(1000);  // five periods
        QCOMPARE(Count(cam->Received(), "gct"), 0);
    }

    // Lines the camera sends on its own keep the link alive as well as answers do.
    void unsolicitedLinesPostponeThePoll() {
        Connect(sim::Knobs(), [](CSession& s) { s.linkWatchdogMs = 500; });
        sim::Knobs talking;
        talking.chatterMs = 10;
        cam->SetKnobs(talking);
        cam->ClearReceived();
        QTest::qWait(1500);  // three periods
        QCOMPARE(Count(cam->Received(), "gct"), 0);
        cam->SetKnobs(sim::Knobs());
        QVERIFY(WaitFor([&] { return Count(cam->Received(), "gct") == 1; }));
    }

    void silentCameraEndsWithLinkError() {
        sim::Knobs knobs;
        knobs.answerGct = false;
        Connect(knobs, [](CSession& s) { s.linkWatchdogMs = 200; });
        QVERIFY(WaitFor([&] { return rig->ui.quitCount() == 1; }, 5000));
        QCOMPARE(rig->ui.errorBoxes(), QStringList{"Serial Port Link Error - Timeout"});
        QVERIFY(rig->ui.LogText().endsWith("Serial Port Link Error - Timeout\n"));
        QVERIFY(WaitFor([&] { return !rig->session.WorkerRunning(); }));
    }

    void unsolicitedLineUpdatesTheRecord() {
        Connect();
        rig->ui.ClearRecord();
        cam->SendUnsolicited("ExposureTime_usec 12345");
        QVERIFY(WaitFor([&] { return rig->session.params.ExposureTime_usec == 12345; }));
        QCOMPARE(rig->ui.Get(dlg::Trigger, idc::trigger::ExposureEdit).text, QString("12345"));
        const auto log = rig->ui.LogEntries();
        QCOMPARE(log.size(), 1);
        QCOMPARE(log[0].type, 2);
        QCOMPARE(log[0].text, QString("ExposureTime_usec 12345\n"));
    }

    // A device that answers nothing and never stops talking: the read-back and the restart end
    // after a bounded number of lines as a silence would, and the worker serves requests again.
    void chatteringDeviceDoesNotHoldTheWorker_data() {
        QTest::addColumn<Request>("request");
        QTest::addColumn<QStringList>("wire");
        QTest::addColumn<QString>("log");  // the tool's own messages
        const QString dots(kMaxReportLines, '.');
        const QString readBack = "Camera Configurations Update\n" + dots + "\nTimeout\n";
        QTest::newRow("read-back")
            << Request::ReadBack << QStringList{"gci", "GetParameter", "gfv", "gmv", "gbd"}
            << readBack;
        QTest::newRow("restart") << Request::Restart
                                 << QStringList{"rst 1", "GetParameter", "gfv", "gmv", "gbd"}
                                 << "Now, Restarting\n" + dots + "\nTimeout\n" + readBack;
    }
    void chatteringDeviceDoesNotHoldTheWorker() {
        QFETCH(Request, request);
        QFETCH(QStringList, wire);
        QFETCH(QString, log);
        Connect();
        sim::Knobs chatter;
        chatter.silent = true;
        chatter.chatterMs = 2;
        cam->SetKnobs(chatter);
        rig->ui.ClearRecord();
        rig->session.PostRequest(request);
        QVERIFY(WaitFor([&] { return Count(cam->Received(), "gbd") == 1; }));
        rig->session.PostRequest(Request::SetTriggerMode);
        QVERIFY(WaitFor([&] { return Count(cam->Received(), "stm 0") == 1; }));
        QCOMPARE(Lines(cam->Received()), wire << "stm 0");
        QCOMPARE(ToolText(rig->ui), log);
    }

    // Codes through the running worker: both ends of the range run, codes outside it are
    // dropped. A request posted after the code has been taken shows where the code's lines end.
    void requestRange_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<QStringList>("wire");
        QTest::newRow("first") << Code(kFirstRequest) << QStringList{"gmn"};
        QTest::newRow("last") << Code(Request::LvdsCtrlAlign) << QStringList{"wr 21 1", "wr 21 0"};
        QTest::newRow("none") << Code(Request::None) << QStringList{};
        QTest::newRow("past the last") << Code(kLastRequest) + 1 << QStringList{};
        QTest::newRow("negative") << -1 << QStringList{};
    }
    void requestRange() {
        QFETCH(int, code);
        QFETCH(QStringList, wire);
        Connect();
        rig->session.SetCommandText("gmn");  // what request 1 sends
        rig->session.PostCode(code);
        QVERIFY(WaitFor([&] { return rig->session.PendingRequest() == 0; }));
        rig->session.PostRequest(Request::SetTriggerMode);
        QVERIFY(WaitFor([&] { return Count(cam->Received(), "stm 0") == 1; }));
        QCOMPARE(Lines(cam->Received()), wire << "stm 0");
    }

    void unpluggedDeviceReturnsToNotFound() {
        Connect();
        rig->session.PostRequest(Request::SetTriggerMode);
        QVERIFY(WaitFor([&] { return cam->Received().size() == 1; }));
        cam->HangUp();
        QVERIFY(WaitFor([&] { return !rig->session.WorkerRunning(); }, 3000));
        QVERIFY(rig->ui.LogText().contains("Serial Port Error - "));
        QVERIFY(!rig->session.Port().IsOpen());
        QVERIFY(!rig->session.runFlag);
        QVERIFY(rig->ui.Get(dlg::Main, idc::main::Scan).enabled);
        QVERIFY(!rig->ui.Get(dlg::Main, idc::main::ConfigSelector).enabled);
        QCOMPARE(rig->ui.Calls().filter("SelectText 102 1003").last(),
                 QString("SelectText 102 1003 NA"));

        // "Scan" starts a new worker, which finds no camera now.
        rig->session.runFlag = true;
        QVERIFY(rig->session.StartWorker());
        QVERIFY(WaitFor([&] { return rig->ui.LogText().endsWith("Camera not found\n"); }));
    }

    void shutdownEndsTheLongestWait() {
        sim::Knobs knobs;
        knobs.mdtDelayMs = 60000;
        Connect(knobs);
        rig->session.PostRequest(Request::BackupDefectMap);
        QVERIFY(WaitFor([&] { return Count(cam->Received(), "mdt") == 1; }));
        QTest::qWait(200);
        QElapsedTimer t;
        t.start();
        rig->session.RequestStop();
        QVERIFY(WaitFor([&] { return !rig->session.WorkerRunning(); }, 5000));
        QVERIFY2(t.elapsed() < 1000, qPrintable(QString::number(t.elapsed())));
    }

    // The progress ticker: a dot per tick, every tenth tick its count; a new ticker counts from
    // the start again.
    void progressTickerText_data() {
        QTest::addColumn<int>("ticks");
        QTest::addColumn<QString>("text");
        QTest::newRow("1") << 1 << ".";
        QTest::newRow("9") << 9 << ".........";
        QTest::newRow("10") << 10 << ".........10";
        QTest::newRow("25") << 25 << ".........10.........20.....";
    }
    void progressTickerText() {
        QFETCH(int, ticks);
        QFETCH(QString, text);
        Rig r;
        for (int run = 0; run < 2; ++run) {
            r.ui.ClearRecord();
            r.session.StartTicker(500);
            for (int i = 0; i < ticks; ++i) r.session.OnTickerTick();
            r.session.StopTicker();
            QCOMPARE(ToolText(r.ui), text);
            QCOMPARE(r.ui.LogText(), text);  // all of it the tool's own
        }
    }
};

QTEST_GUILESS_MAIN(TestWorker)
#include "tst_worker.moc"
