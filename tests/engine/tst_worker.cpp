// The worker on a real pty against the simulated camera: start-up, the request loop, the link
// watchdog, unsolicited lines, a device that never stops talking, a vanished device, shutdown.
#include <QtTest>

#include "engine/command_io.h"
#include "res/ids.h"
#include "rig.h"
#include "sim/pty_camera.h"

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
    for (const auto& e : ui.LogEntries())
        if (e.type == LogTool) out += e.text;
    return out;
}

}  // namespace

Q_DECLARE_METATYPE(tarnel::Request)

class TestWorker : public QObject {
    Q_OBJECT

    std::unique_ptr<sim::PtyCamera> cam;
    std::unique_ptr<Rig> rig;

    // Starts the worker and waits until the camera is connected and the read-back is done.
    void Connect(const sim::Knobs& knobs = sim::Knobs()) {
        cam = std::make_unique<sim::PtyCamera>(knobs);
        rig = std::make_unique<Rig>();
        rig->session.SetPorts({QString::fromStdString(cam->DevicePath())});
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
        cam = std::make_unique<sim::PtyCamera>();
        rig = std::make_unique<Rig>();
        rig->session.SetPorts({QString::fromStdString(cam->DevicePath())});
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
        rig->session.PostRequest(Request::ReadTemperature);  // keeps the worker busy for the latency
        QVERIFY(WaitFor([&] { return Count(cam->Received(), "gct") == 1; }));
        rig->session.PostRequest(Request::SetTriggerMode);
        rig->session.PostRequest(Request::SetTriggerSource);
        QVERIFY(WaitFor([&] { return cam->Received().size() >= 2; }));
        QTest::qWait(800);
        const auto rx = cam->Received();
        QCOMPARE(rx.at(1), std::string("sts 0"));
        for (const auto& line : rx) QVERIFY(line.rfind("stm", 0) != 0);
    }

    void watchdogPollsOnlyOutsideFactoryMode() {
        Connect();
        QTest::qWait(4500);
        const int polls = Count(cam->Received(), "gct");
        QVERIFY2(polls >= 1 && polls <= 3, qPrintable(QString::number(polls)));
        // The answer refreshes the temperature button, without echo outside factory mode.
        QVERIFY(!rig->ui.Get(dlg::Main, idc::main::Temperature).text.isEmpty());
        QVERIFY(!rig->ui.LogText().contains("gct"));

        rig->session.factoryMode = true;
        rig->session.Wake();
        QTest::qWait(100);
        cam->ClearReceived();
        QTest::qWait(3000);
        QCOMPARE(Count(cam->Received(), "gct"), 0);
    }

    void silentCameraEndsWithLinkError() {
        sim::Knobs knobs;
        knobs.answerGct = false;
        Connect(knobs);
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
        QTest::newRow("read-back") << Request::ReadBack
                                   << QStringList{"gci", "GetParameter", "gfv", "gmv", "gbd"}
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
};

QTEST_GUILESS_MAIN(TestWorker)
#include "tst_worker.moc"
