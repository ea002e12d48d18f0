// Discovery against simulated cameras on real ptys: the exact log lines, in order.
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>
#include <cerrno>
#include <memory>

#include "clsim.h"
#include "res/ids.h"
#include "rig.h"
#include "serial/holding_process.h"
#include "serial/ports.h"
#include "sim/pty_camera.h"

using namespace tarnel;
using namespace tarnel::test;

namespace {

QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

int Count(const std::vector<std::string>& lines, const std::string& what) {
    return static_cast<int>(std::count(lines.begin(), lines.end(), what));
}

}  // namespace

class TestDiscovery : public QObject {
    Q_OBJECT

private slots:
    void noPort() {
        Rig rig;
        QVERIFY(!rig.session.FindCamera());
        QCOMPARE(rig.ui.LogText(),
                 QString("No serial port found (tarnel --simulate adds a simulated camera)\n"
                         "Camera not found\n"));
        for (const auto& e : rig.ui.LogEntries()) QCOMPARE(e.type, int(LogTool));
        QVERIFY(!rig.session.runFlag);
        QVERIFY(!rig.session.Port().IsOpen());
        QVERIFY(rig.ui.Get(dlg::Main, idc::main::Scan).enabled);
        QVERIFY(rig.ui.Calls().contains("SelectText 102 1003 NA"));
    }

    // Ports that do not lead to a camera, one line each, then "Camera not found".
    void noCamera_data() {
        QTest::addColumn<QString>("model");  // "" for a silent camera, "-" for no device
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<int>("probes");
        QTest::newRow("silent") << ""
                                << "not Found\n"
                                << 5;
        QTest::newRow("other model") << "VZ-999"
                                     << "not Found(VZ-999)\n"
                                     << 1;
        QTest::newRow("letter case") << "vz-701r-hb"
                                     << "not Found(vz-701r-hb)\n"
                                     << 1;
        QTest::newRow("empty answers") << "<empty>"
                                       << "not Found\n"
                                       << 5;
        QTest::newRow("cannot open") << "-"
                                     << "cannot Access\n  /dev/tarnel-no-such-port: no such "
                                        "device (tarnel camera list shows the ports there are)\n"
                                     << 0;
    }
    void noCamera() {
        QFETCH(QString, model);
        QFETCH(QString, outcome);
        QFETCH(int, probes);
        sim::Knobs knobs;
        knobs.silent = model.isEmpty();
        knobs.model = model == "<empty>" ? "" : model.toStdString();
        sim::PtyCamera cam(knobs);
        Rig rig;
        const QString port = model == "-" ? "/dev/tarnel-no-such-port" : Q(cam.DevicePath());
        rig.session.SetPorts({port});

        QVERIFY(!rig.session.FindCamera());
        QCOMPARE(rig.ui.LogText(), "\"" + port + "\" - " + outcome + "Camera not found\n");
        // The camera's thread may take the last line a moment after discovery has given up.
        QTRY_COMPARE(Count(cam.Received(), "gmn"), probes);
        QVERIFY(!rig.session.Port().IsOpen());
    }

    // A Bluetooth link's port in the system's list is passed over, said in its line, unless it
    // is named; named, it is probed as any other.
    void bluetoothPortProbedOnlyWhenNamed_data() {
        QTest::addColumn<bool>("named");
        QTest::newRow("listed") << false;
        QTest::newRow("named") << true;
    }
    void bluetoothPortProbedOnlyWhenNamed() {
        QFETCH(bool, named);
        sim::PtyCamera cam;
        Rig rig;
        const QString port = Q(cam.DevicePath());
        RememberSystemPorts({{port, "Standard Serial over Bluetooth link (COM9)", true}},
                            named ? QStringList{port} : QStringList{});
        const auto forget = qScopeGuard([] { RememberSystemPorts({}, {}); });
        rig.session.SetPorts({port});

        QCOMPARE(rig.session.FindCamera(), named);
        if (named) {
            QVERIFY(rig.ui.LogText().startsWith("\"" + port + "\" - VZ-701R-HB\n"));
        } else {
            QCOMPARE(rig.ui.LogText(), "\"" + port +
                                           "\" - Bluetooth: probed only when named\nCamera not "
                                           "found\n");
            QCOMPARE(Count(cam.Received(), "gmn"), 0);
        }
    }

    // A device that is no terminal (it does not open), or one that raises on its line (its
    // system message), and the search goes on to the camera behind it.
    void failingDeviceBeforeTheCamera_data() {
        QTest::addColumn<bool>("notATerminal");  // else a device that hangs up when asked
        QTest::addColumn<QString>("outcome");
        QTest::newRow("not a terminal")
            << true << "cannot Access\n  /dev/null is not a serial device\n";
        QTest::newRow("hangs up") << false << QString(CSerialException(EIO).what()) + "\n";
    }
    void failingDeviceBeforeTheCamera() {
        QFETCH(bool, notATerminal);
        QFETCH(QString, outcome);
        sim::Knobs hangUp;
        hangUp.hangUpAfterLines = 0;
        sim::PtyCamera failing(hangUp);
        sim::PtyCamera cam;
        Rig rig;
        const QString bad = notATerminal ? QString("/dev/null") : Q(failing.DevicePath());
        rig.session.SetPorts({bad, Q(cam.DevicePath())});

        QVERIFY(rig.session.FindCamera());
        const int keys = static_cast<int>(sim::CameraModel::ParameterKeys().size());
        QCOMPARE(rig.ui.LogText(), "\"" + bad + "\" - " + outcome + "\"" + Q(cam.DevicePath()) +
                                       "\" - VZ-701R-HB\n" + "\nCamera Configurations Update\n" +
                                       QString(keys, '.') + "\nDone\n");
        QCOMPARE(Count(failing.Received(), "gmn"), notATerminal ? 0 : 1);
        QVERIFY(rig.session.Port().IsOpen());
        QCOMPARE(rig.ui.Calls().filter("SelectText 102 1003").last(),
                 "SelectText 102 1003 " + Q(cam.DevicePath()));
    }

    // A port held by another program: "cannot Access", then in the tool's colour why, naming the
    // holder when this user may see it; the search goes on to the camera behind it.
    void busyPortCannotBeAccessed_data() {
        QTest::addColumn<bool>("otherProcess");  // else this process holds it
        QTest::newRow("held here") << false;
        QTest::newRow("held by another process") << true;
    }
    void busyPortCannotBeAccessed() {
        QFETCH(bool, otherProcess);
        sim::PtyCamera busy;
        sim::PtyCamera cam;
        CTtyPort other;
        std::unique_ptr<HoldingProcess> holder;
        if (otherProcess) {
            holder = std::make_unique<HoldingProcess>(busy.DevicePath(), "ModemManager");
            QVERIFY(holder->Holding());
        } else {
            other.Open(busy.DevicePath());
            QVERIFY(other.IsOpen());
        }
        Rig rig;
        const QString path = Q(busy.DevicePath());
        rig.session.SetPorts({path, Q(cam.DevicePath())});
        QVERIFY(rig.session.FindCamera());
        const QString why =
            otherProcess
                ? QString("  %1 is in use by ModemManager (pid %2)\n").arg(path).arg(holder->Pid())
                : "  " + path +
                      " is in use by another program (ModemManager, for example, probes a newly "
                      "plugged USB adapter for a while)\n";
        QVERIFY2(rig.ui.LogText().startsWith("\"" + path + "\" - cannot Access\n" + why + "\"" +
                                             Q(cam.DevicePath()) + "\" - VZ-701R-HB\n"),
                 qPrintable(rig.ui.LogText()));
        const auto entries = rig.ui.LogEntries();
        QVERIFY(entries.size() >= 3);
        QCOMPARE(entries[2].text, why);
        QCOMPARE(entries[2].type, int(LogTool));
        QVERIFY(busy.Received().empty());
    }

    void oneCamera() {
        sim::Knobs quiet;
        quiet.silent = true;
        sim::PtyCamera silent(quiet);
        sim::PtyCamera cam;
        Rig rig;
        rig.session.SetPorts({Q(silent.DevicePath()), Q(cam.DevicePath())});
        QVERIFY(rig.session.FindCamera());

        const QString log = rig.ui.LogText();
        QVERIFY2(log.startsWith("\"" + Q(silent.DevicePath()) + "\" - not Found\n\"" +
                                Q(cam.DevicePath()) + "\" - VZ-701R-HB\n\nCamera Configurations"),
                 qPrintable(log));
        QVERIFY(!log.contains("Selected Port"));
        QVERIFY(!rig.ui.Calls().join('\n').contains("AskPort"));
        QVERIFY(rig.session.runFlag);
        QVERIFY(rig.session.Port().IsOpen());
        QCOMPARE(rig.ui.Calls().filter("SelectText 102 1003").last(),
                 "SelectText 102 1003 " + Q(cam.DevicePath()));
        // Connected: "gci" and the read-back follow the probe on the camera's port.
        const auto rx = cam.Received();
        QVERIFY(rx.size() >= 3);
        QCOMPARE(rx[0], std::string("gmn"));
        QCOMPARE(rx[1], std::string("gci"));
        QCOMPARE(rx[2], std::string("GetParameter"));
        QVERIFY(rig.ui.Get(dlg::Main, idc::main::ConfigSelector).enabled);
    }

    void twoCameras_data() {
        QTest::addColumn<int>("answer");  // AskPort's answer: index or -1 for Cancel
        QTest::newRow("OK without a click") << 0;
        QTest::newRow("OK on the second") << 1;
        QTest::newRow("Cancel") << -1;
    }
    void twoCameras() {
        QFETCH(int, answer);
        sim::PtyCamera a, b;
        Rig rig;
        const QStringList ports{Q(a.DevicePath()), Q(b.DevicePath())};
        rig.session.SetPorts(ports);
        QStringList asked;
        rig.ui.onAskPort = [&](const QStringList& c) {
            asked = c;
            return answer;
        };
        const bool found = rig.session.FindCamera();
        QCOMPARE(asked, ports);
        QCOMPARE(found, answer >= 0);
        const QString probes =
            "\"" + ports[0] + "\" - VZ-701R-HB\n\"" + ports[1] + "\" - VZ-701R-HB\n";
        if (answer < 0) {
            QCOMPARE(rig.ui.LogText(), probes + "canceled Serial Port Selections.\n");
            QVERIFY(!rig.session.Port().IsOpen());
            return;
        }
        QVERIFY(rig.ui.LogText().startsWith(probes + "Selected Port : \"" + ports[answer] +
                                            "\"\n\nCamera Configurations Update\n"));
        const sim::PtyCamera& chosen = answer == 0 ? a : b;
        const sim::PtyCamera& other = answer == 0 ? b : a;
        QCOMPARE(chosen.Received().at(1), std::string("gci"));
        QCOMPARE(other.Received().size(), std::size_t(1));
    }

    // A grabber's ports are probed as ttys are: the camera's port answers, a port with no camera
    // is "not Found" after five probes, a library that cannot be used gets its line first.
    void clSerialPortsAlone() {
        QTemporaryDir dir;
        QFile broken(dir.filePath("libclserbroken.so"));
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.close();
        ClSim sim(ClSimFolder(), "ports=2,nocam=1");
        SetClSerialFolders({dir.path().toStdString(), ClSimFolder().toStdString()});
        Rig rig;
        rig.session.SetPorts({ClSimPort(0), ClSimPort(1)});
        QVERIFY(rig.session.FindCamera());
        const QString log = rig.ui.LogText();
        QVERIFY2(log.startsWith("\"" + dir.filePath("libclserbroken.so") + "\" - cannot load: "),
                 qPrintable(log));
        QVERIFY2(log.contains("\n\"tarnelsim#port0\" - VZ-701R-HB\n\"tarnelsim#port1\" - not "
                              "Found\n\nCamera Configurations Update\n"),
                 qPrintable(log));
        QCOMPARE(sim.Received(1), QStringList(5, "gmn"));
        QCOMPARE(sim.Received(0).mid(0, 3), (QStringList{"gmn", "gci", "GetParameter"}));
        QVERIFY(rig.session.Port().IsOpen());
    }

    // What keeps a grabber's library from serving is in the log where discovery meets it: a port
    // count it cannot give, before the ports; a rate it cannot set, after its port's result.
    void clSerialLibraryNotes_data() {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("knobs");
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("log");  // {lib}: the library's path
        QTest::newRow("no clSetBaudRate")
            << "clsim-v10"
            << "nocam=0"
            << "libclsertarnelsim.so#0"
            << "\"libclsertarnelsim.so#0\" - not Found\n  libclsertarnelsim.so has no "
               "clSetBaudRate: the port stays at the library's default, 9600 baud, and the camera "
               "talks at 19200\n";
        QTest::newRow("no port count")
            << ""
            << "numportsfail"
            << "tarnelsim#port0"
            << "\"{lib}\" - cannot list its ports: clGetNumSerialPorts: tarnelsim: simulated "
               "grabber error -20002\n\"tarnelsim#port0\" - cannot Access\n";
    }
    void clSerialLibraryNotes() {
        QFETCH(QString, folder);
        QFETCH(QString, knobs);
        QFETCH(QString, port);
        QFETCH(QString, log);
        ClSim sim(ClSimFolder(folder), knobs.toStdString());
        Rig rig;
        rig.session.SetPorts({port});
        QVERIFY(!rig.session.FindCamera());
        log.replace("{lib}", ClSimFolder(folder) + "/libclsertarnelsim.so");
        QVERIFY2(rig.ui.LogText().contains(log), qPrintable(rig.ui.LogText()));
    }

    // Beside a tty camera the chooser offers both, the tty first; the grabber's camera is
    // connected when chosen.
    void clSerialBesideTty() {
        ClSim sim(ClSimFolder(), "ports=1");
        sim::PtyCamera cam;
        Rig rig;
        rig.session.SetPorts(ArrangePorts({ClSimPort(0)}, {Q(cam.DevicePath())}));
        QStringList asked;
        rig.ui.onAskPort = [&](const QStringList& c) {
            asked = c;
            return 1;
        };
        QVERIFY(rig.session.FindCamera());
        QCOMPARE(asked, (QStringList{Q(cam.DevicePath()), ClSimPort(0)}));
        QVERIFY(rig.ui.LogText().contains("Selected Port : \"tarnelsim#port0\"\n"));
        QCOMPARE(sim.Received().mid(0, 3), (QStringList{"gmn", "gci", "GetParameter"}));
        QCOMPARE(cam.Received().size(), std::size_t(1));
    }

    // The whole start-up on the worker, with the product's own pauses.
    void workerFindsCameraAndLoops() {
        sim::PtyCamera cam;
        RecordingControls ui;
        CSession session(ui);
        session.SetPorts({Q(cam.DevicePath())});
        session.runFlag = true;
        QVERIFY(session.StartWorker());
        QVERIFY(!session.StartWorker());  // one worker at a time
        QVERIFY(WaitFor([&] { return ui.LogText().contains("\nDone\n"); }));
        QVERIFY(
            ui.LogText().startsWith("Camera Scan\n\"" + Q(cam.DevicePath()) + "\" - VZ-701R-HB\n"));
        QVERIFY(session.WorkerRunning());
        session.RequestStop();
        QVERIFY(WaitFor([&] { return !session.WorkerRunning(); }, 1500));
        session.JoinWorker();
    }
};

QTEST_GUILESS_MAIN(TestDiscovery)
#include "tst_discovery.moc"
