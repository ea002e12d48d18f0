// The Camera Link serial library port against the test library (sim/clserial_sim.cpp) in its
// three builds: exchanges with the exact lines on the wire whatever a read does on a time-out,
// wake-up and cancellation, every refusal with its hint line, and libraries that cannot be used.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <thread>

#include "clsim.h"
#include "later.h"
#include "rig.h"
#include "serial/clserial_port.h"
#include "serial/holding_process.h"
#include "serial/ports.h"
#include "wake_and_cancel.h"

using namespace tarnel;
using namespace tarnel::test;

namespace {

using tarnel::test::Later;

// The lock file of the simulated grabber's port 0 as the folders searched now reach it.
std::string LockPath() {
    ClSerialPortEntry entry;
    if (!FindClSerialPort(ClSimPort().toStdString(), entry)) return {};
    return PortLock::Folder() + "/" + ClSerialLockName(entry);
}

struct Variant {
    const char* row;
    const char* folder;
    bool v10;
};
constexpr Variant kVariants[] = {
    {"32-bit counts", "", false},
    {"unsigned long counts", "clsim-long", false},
    {"1.0 only", "clsim-v10", true},
};
constexpr const char* kTimeouts[] = {"standard", "partial", "zero"};

// One command line and the reply line, on a port opened alone; "<timeout>" when none comes.
QString AskRaw(CSerialPort& port, const char* command) {
    const std::string line = std::string(command) + "\r";
    port.Write(line.data(), line.size());
    port.SetTimeouts(2000);
    QString reply;
    for (std::uint8_t byte = 0; port.ReadByte(byte) == 1;) {
        if (byte == '\n') return reply;
        reply += QChar(byte);
    }
    return "<timeout>";
}

}  // namespace

class TestClSerialPort : public QObject {
    Q_OBJECT

private slots:
    // "gmn" and the parameter report through every build and every way a read times out, with
    // slow reads: the same lines reach the camera and the same answers come back.
    void exchange_data() {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<bool>("v10");
        QTest::addColumn<QString>("knobs");
        for (const Variant& v : kVariants)
            for (const char* t : kTimeouts)
                for (const char* slow : {"", ",slow=20"})
                    QTest::addRow("%s, %s time-out%s", v.row, t, *slow ? ", slow reads" : "")
                        << QString(v.folder) << v.v10
                        << QString("timeout=%1%2,latency=30").arg(t, slow);
        // A library whose dispatcher cannot count the bytes waiting is read byte by byte.
        for (const char* t : kTimeouts)
            QTest::addRow("32-bit counts, no count of bytes waiting, %s time-out", t)
                << "" << false << QString("nocount,timeout=%1,latency=30").arg(t);
    }
    void exchange() {
        QFETCH(QString, folder);
        QFETCH(bool, v10);
        QFETCH(QString, knobs);
        ClSim sim(ClSimFolder(folder), knobs.toStdString());
        Rig rig;
        rig.session.Port().Open(ClSimPort(0, v10).toStdString());
        QVERIFY2(rig.session.Port().IsOpen(), rig.session.Port().OpenHint().c_str());
        QCOMPARE(rig.Ask("gmn"), QString("VZ-701R-HB"));
        rig.session.SendCommand(false, 1000, "GetParameter");
        QStringList report;
        for (QString line = rig.Next(); line != "debug_mode 0"; line = rig.Next()) {
            QVERIFY2(line != "<timeout>", qPrintable(report.join('|')));
            report << line;
        }
        QVERIFY(report.size() > 20);
        QVERIFY(rig.Ask("gct").startsWith("Temperature"));
        QCOMPARE(sim.Received(), (QStringList{"gmn", "GetParameter", "gct"}));
    }

    // A library may write fewer bytes than asked, on success or when its time-out ends the
    // write: every command still reaches the camera whole and once. With writes at the line's
    // pace, a time-out shorter than the command's line time must not cut it.
    void writesWhole_data() {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<bool>("v10");
        QTest::addColumn<QString>("knobs");
        QTest::addColumn<int>("timeoutMs");  // the port's write time-out
        for (const Variant& v : kVariants) {
            QTest::addRow("%s, one byte a write", v.row)
                << QString(v.folder) << v.v10 << "shortwrite=1" << 1000;
            QTest::addRow("%s, four bytes a write", v.row)
                << QString(v.folder) << v.v10 << "shortwrite=4" << 1000;
        }
        // At 19200 baud "GetParameter\r" takes 6.8 ms on the line.
        QTest::newRow("at the line's pace, 1 ms time-out") << "" << false << "linewrite" << 1;
        QTest::newRow("at the line's pace, 0 ms time-out") << "" << false << "linewrite" << 0;
        QTest::newRow("at the line's pace, five bytes a write")
            << "" << false << "linewrite,shortwrite=5" << 1000;
        QTest::newRow("unsigned long counts, at the line's pace")
            << "clsim-long" << false << "linewrite,shortwrite=3" << 1000;
    }
    void writesWhole() {
        QFETCH(QString, folder);
        QFETCH(bool, v10);
        QFETCH(QString, knobs);
        QFETCH(int, timeoutMs);
        ClSim sim(ClSimFolder(folder), knobs.toStdString());
        CClSerialPort port;
        port.Open(ClSimPort(0, v10).toStdString());
        QVERIFY2(port.IsOpen(), port.OpenHint().c_str());
        const QStringList commands{"gmn", "GetParameter", "gct"};
        for (const QString& command : commands) {
            port.SetTimeouts(timeoutMs);
            const QByteArray line = command.toLatin1() + "\r";
            try {
                port.Write(line.constData(), static_cast<std::size_t>(line.size()));
            } catch (const CSerialException& e) {
                QFAIL(qPrintable(command + ": " + e.what()));
            }
        }
        QCOMPARE(sim.Received(), commands);
        // The answers follow in order: the last command's is the last line.
        port.SetTimeouts(1000);
        QByteArray answers;
        std::uint8_t byte = 0;
        while (!answers.endsWith("Temperature 43.5C\n") && port.ReadByte(byte) == 1)
            answers += char(byte);
        QVERIFY2(answers.startsWith("VZ-701R-HB\n"), answers.constData());
        QVERIFY2(answers.endsWith("\ndebug_mode 0\nTemperature 43.5C\n"), answers.constData());
    }

    // A write that waited its turn while another port of the library was inside it still gives
    // the library its bytes' line time: the command is not cut, though little of its own time
    // is left.
    void writeAfterWaitingItsTurn() {
        ClSim sim(ClSimFolder(), "linewrite");
        CClSerialPort port;
        port.Open(ClSimPort().toStdString());
        QVERIFY2(port.IsOpen(), port.OpenHint().c_str());
        ClSerialPortEntry entry;
        QVERIFY(FindClSerialPort(ClSimPort().toStdString(), entry));
        port.SetTimeouts(1);
        std::string failure;
        {
            entry.library->gate.Enter(entry.library->file, "clSerialRead", 0);  // another port's
            std::thread writer([&port, &failure] {
                try {
                    port.Write("GetParameter\r", 13);
                } catch (const CSerialException& e) {
                    failure = e.what();
                }
            });
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            entry.library->gate.Leave();
            writer.join();
        }
        QCOMPARE(QString::fromStdString(failure), QString());
        QCOMPARE(sim.Received(), QStringList{"GetParameter"});
    }

    // A reply that comes after its command gave up waits in the library when the next command
    // goes: it is purged, not taken as that command's answer, with libraries that cannot flush
    // and reads that give all that is asked or nothing.
    void lateReplyIsPurged_data() {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<bool>("v10");
        QTest::addColumn<QString>("knobs");
        for (const char* t : kTimeouts) {
            QTest::addRow("1.0 only, %s time-out", t)
                << "clsim-v10" << true << QString("timeout=%1").arg(t);
            QTest::addRow("no flush, %s time-out", t)
                << "" << false << QString("noflush,timeout=%1").arg(t);
            QTest::addRow("no flush, no count, %s time-out", t)
                << "" << false << QString("noflush,nocount,timeout=%1").arg(t);
        }
        QTest::newRow("flush") << "" << false << "";
    }
    void lateReplyIsPurged() {
        QFETCH(QString, folder);
        QFETCH(bool, v10);
        QFETCH(QString, knobs);
        ClSim sim(ClSimFolder(folder), knobs.toStdString() + ",latency=100");
        Rig rig;
        rig.session.Port().Open(ClSimPort(0, v10).toStdString());
        QVERIFY2(rig.session.Port().IsOpen(), rig.session.Port().OpenHint().c_str());
        QCOMPARE(rig.Ask("gct", 10), QString("<timeout>"));
        QTest::qWait(250);  // its answer waits now
        QCOMPARE(rig.Ask("gmn"), QString("VZ-701R-HB"));
        QCOMPARE(rig.Ask("gct"), QString("Temperature 43.5C"));
        QCOMPARE(sim.Received(), (QStringList{"gct", "gmn", "gct"}));
    }

    // Ports of one library used from one thread each: only one thread is ever inside the library
    // (it aborts the test otherwise), and each port's camera gets its own lines and answers, even
    // when reads are slow.
    void portsOfOneLibraryInTurn_data() {
        QTest::addColumn<QString>("knobs");
        for (const char* t : kTimeouts)
            QTest::addRow("%s time-out, slow reads", t)
                << QString("ports=3,onethread,slow=3,timeout=%1").arg(t);
        QTest::newRow("short writes at the line's pace")
            << QString("ports=3,onethread,shortwrite=2,linewrite");
        for (const char* t : kTimeouts)
            QTest::addRow("no count of bytes waiting, %s time-out", t)
                << QString("ports=3,onethread,nocount,timeout=%1").arg(t);
    }
    void portsOfOneLibraryInTurn() {
        QFETCH(QString, knobs);
        // Ports of their own names: other tests expect theirs never opened.
        ClSim sim(ClSimFolder(), knobs.toStdString() + ",portid=turn");
        constexpr int kPorts = 3;
        constexpr int kRounds = 15;
        QStringList failures[kPorts];
        {
            std::vector<std::thread> threads;
            for (int i = 0; i < kPorts; ++i) {
                threads.emplace_back([i, &failures] {
                    Rig rig;
                    rig.session.Port().Open("tarnelsim#turn" + std::to_string(i));
                    if (!rig.session.Port().IsOpen()) {
                        failures[i] << QString::fromStdString(rig.session.Port().OpenHint());
                        return;
                    }
                    for (int round = 0; round < kRounds; ++round) {
                        const QString model = rig.Ask("gmn");
                        const QString temperature = rig.Ask("gct");
                        if (model != "VZ-701R-HB" || temperature != "Temperature 43.5C")
                            failures[i] << model + "|" + temperature;
                    }
                });
            }
            for (std::thread& t : threads) t.join();
        }
        QStringList expected;
        for (int round = 0; round < kRounds; ++round)
            expected << "gmn"
                     << "gct";
        for (int i = 0; i < kPorts; ++i) {
            QVERIFY2(failures[i].isEmpty(), qPrintable(failures[i].join(", ")));
            QCOMPARE(sim.Received(i), expected);
        }
    }

    // A 1.0 library cannot set the rate: an open port says it stays at 9600 baud.
    void rateLeftAtDefaultIsNoted_data() {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<bool>("v10");
        QTest::addColumn<QString>("notes");
        QTest::newRow("1.0 only")
            << "clsim-v10" << true
            << "  libclsertarnelsim.so has no clSetBaudRate: the port stays at the library's "
               "default, 9600 baud, and the camera talks at 19200\n";
        QTest::newRow("1.1") << "" << false << "";
    }
    void rateLeftAtDefaultIsNoted() {
        QFETCH(QString, folder);
        QFETCH(bool, v10);
        QFETCH(QString, notes);
        ClSim sim(ClSimFolder(folder), "");
        CClSerialPort port;
        port.Open(ClSimPort(0, v10).toStdString());
        QVERIFY2(port.IsOpen(), port.OpenHint().c_str());
        QCOMPARE(QString::fromStdString(port.OpenNotes()), notes);
        port.Close();
        // Not carried over to another library's port.
        ClSim other(ClSimFolder(v10 ? "" : "clsim-v10"), "");
        port.Open(ClSimPort(0, !v10).toStdString());
        QVERIFY2(port.IsOpen(), port.OpenHint().c_str());
        QCOMPARE(port.OpenNotes().empty(), v10);
    }

    // A port with no camera cabled: a read ends after its time-out with nothing, in every way a
    // library times out.
    void noCameraTimesOut_data() {
        QTest::addColumn<QString>("knobs");
        for (const char* t : kTimeouts)
            QTest::addRow("%s", t) << QString("nocam=0,timeout=%1").arg(t);
    }
    void noCameraTimesOut() {
        QFETCH(QString, knobs);
        ClSim sim(ClSimFolder(), knobs.toStdString());
        CClSerialPort port;
        port.Open(ClSimPort().toStdString());
        QVERIFY(port.IsOpen());
        port.SetTimeouts(150);
        QElapsedTimer clock;
        clock.start();
        std::uint8_t byte = 0;
        QCOMPARE(port.ReadByte(byte), 0);
        QVERIFY(clock.elapsed() >= 150);
        QVERIFY(clock.elapsed() < 5000);  // a hang guard, not a timing
    }

    // A wake-up from another thread ends a wait without limit, and the cancel flag ends a long
    // read, whatever the library does on its time-outs.
    void wakeAndCancel_data() {
        QTest::addColumn<QString>("knobs");
        for (const char* t : kTimeouts)
            QTest::addRow("%s", t) << QString("nocam=0,timeout=%1").arg(t);
        QTest::newRow("slow reads") << QString("nocam=0,slow=40");
        QTest::newRow("no count of bytes waiting") << QString("nocam=0,nocount");
    }
    void wakeAndCancel() {
        QFETCH(QString, knobs);
        ClSim sim(ClSimFolder(), knobs.toStdString());
        std::atomic<bool> cancel{false};
        CClSerialPort port;
        port.SetCancelFlag(&cancel);
        port.Open(ClSimPort().toStdString());
        QVERIFY(port.IsOpen());
        CheckWakeAndCancel(port, cancel);
    }

    // Every refusal leaves the port closed with an errno and the hint line discovery logs.
    void refusals_data() {
        QTest::addColumn<QString>("knobs");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("error");
        QTest::addColumn<QString>("hint");
        QTest::newRow("port in use") << "ports=2,busy=1"
                                     << "tarnelsim#port1" << EBUSY
                                     << "  tarnelsim#port1 is in use by another program (the "
                                        "frame grabber's own tools, for example)\n";
        QTest::newRow("19200 not supported")
            << "no19200"
            << "tarnelsim#port0" << EINVAL
            << "  libclsertarnelsim.so does not support 19200 baud on tarnelsim#port0; it "
               "supports 9600, 57600, 115200\n";
        // {folder}: the one folder searched.
        QTest::newRow("no such port")
            << "ports=2"
            << "tarnelsim#port2" << ENOENT
            << "  tarnelsim#port2: no such device: no Camera Link serial library in {folder} "
               "offers it (tarnel camera list shows the ports there are)\n";
        QTest::newRow("no such library")
            << ""
            << "othermaker#port0" << ENOENT
            << "  othermaker#port0: no such device: no Camera Link serial library in {folder} "
               "offers it (tarnel camera list shows the ports there are)\n";
    }
    void refusals() {
        QFETCH(QString, knobs);
        QFETCH(QString, name);
        QFETCH(int, error);
        QFETCH(QString, hint);
        ClSim sim(ClSimFolder(), knobs.toStdString());
        CClSerialPort port;
        port.Open(name.toStdString());
        QVERIFY(!port.IsOpen());
        QCOMPARE(port.OpenError(), error);
        QCOMPARE(QString::fromStdString(port.OpenHint()), hint.replace("{folder}", ClSimFolder()));
        QVERIFY(sim.Received().isEmpty());
    }

    // A port that was open and is offered no more is gone, not a port that never was.
    void portGoneAfterItWasOpen() {
        ClSim sim(ClSimFolder(), "ports=4");
        CClSerialPort port;
        port.Open(ClSimPort(3).toStdString());
        QVERIFY(port.IsOpen());
        port.Close();
        sim.Configure("ports=3");
        port.Open(ClSimPort(3).toStdString());
        QVERIFY(!port.IsOpen());
        QCOMPARE(port.OpenError(), ENOENT);
        QCOMPARE(QString::fromStdString(port.OpenHint()),
                 "  " + ClSimPort(3) + " is gone: no Camera Link serial library offers it\n");
    }

    // Another tarnel holds the port: our lock refuses it as busy and names the holder; once it
    // lets go, the port opens. Within one process the second port is refused too.
    void lockedByAnotherTarnel() {
        ClSim sim(ClSimFolder(), "");
        const std::string lock = LockPath();
        {
            QFile f(QString::fromStdString(lock));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        CClSerialPort port;
        {
            HoldingProcess other(lock, "tarnel");
            QVERIFY(other.Holding());
            port.Open(ClSimPort().toStdString());
            QVERIFY(!port.IsOpen());
            QCOMPARE(port.OpenError(), EBUSY);
            QCOMPARE(QString::fromStdString(port.OpenHint()),
                     QString("  tarnelsim#port0 is in use by tarnel (pid %1)\n").arg(other.Pid()));
        }
        port.Open(ClSimPort().toStdString());
        QVERIFY(port.IsOpen());
        CClSerialPort second;
        second.Open(ClSimPort().toStdString());
        QVERIFY(!second.IsOpen());
        QCOMPARE(second.OpenError(), EBUSY);
        port.Close();
        second.Open(ClSimPort().toStdString());
        QVERIFY(second.IsOpen());
    }

    // The lock folder is everyone's: what another user planted at the lock's name is neither
    // followed nor created through, and the port stays closed with the reason.
    void plantedLockIsRefused_data() {
        QTest::addColumn<QString>("plant");
        QTest::addColumn<int>("error");
        QTest::addColumn<QString>("why");
        QTest::newRow("link to a file") << "link" << ELOOP << "it is a symbolic link";
        QTest::newRow("dangling link") << "dangling" << ELOOP << "it is a symbolic link";
        QTest::newRow("folder") << "folder" << EINVAL << "it is no regular file";
        QTest::newRow("fifo") << "fifo" << EINVAL << "it is no regular file";
    }
    void plantedLockIsRefused() {
        QFETCH(QString, plant);
        QFETCH(int, error);
        QFETCH(QString, why);
        ClSim sim(ClSimFolder(), "");
        const QString lock = QString::fromStdString(LockPath());
        QFile::remove(lock);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString target = dir.filePath("target");
        if (plant == "link") {
            QFile f(target);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("keep\n");
        }
        if (plant == "link" || plant == "dangling") QVERIFY(QFile::link(target, lock));
        if (plant == "folder") QVERIFY(QDir().mkdir(lock));
        if (plant == "fifo") QCOMPARE(::mkfifo(lock.toLocal8Bit().constData(), 0666), 0);
        CClSerialPort port;
        port.Open(ClSimPort().toStdString());
        const bool opened = port.IsOpen();
        const QString hint = QString::fromStdString(port.OpenHint());
        const bool targetExists = QFile::exists(target);
        QFile left(target);
        const QByteArray kept = left.open(QIODevice::ReadOnly) ? left.readAll() : QByteArray();
        QFile::remove(lock);
        QDir().rmdir(lock);
        QVERIFY(!opened);
        QCOMPARE(port.OpenError(), error);
        QCOMPARE(hint, "  " + ClSimPort() + ": cannot take the lock " + lock + ": " + why + "\n");
        QCOMPARE(targetExists, plant == "link");
        QCOMPARE(kept, QByteArray(plant == "link" ? "keep\n" : ""));
        QVERIFY(sim.Received().isEmpty());
    }

    // The lock file is made for every user (0666 whatever the umask), and one already there that
    // only lets us read it is enough to lock.
    void lockFileForEveryUser() {
        ClSim sim(ClSimFolder(), "");
        const QString lock = QString::fromStdString(LockPath());
        QFile::remove(lock);
        const mode_t umask = ::umask(022);
        {
            CClSerialPort port;
            port.Open(ClSimPort().toStdString());
            QVERIFY(port.IsOpen());
        }
        ::umask(umask);
        struct stat st {};
        QCOMPARE(::stat(lock.toLocal8Bit().constData(), &st), 0);
        QCOMPARE(int(st.st_mode & 07777), 0666);
        QCOMPARE(::chmod(lock.toLocal8Bit().constData(), 0444), 0);
        CClSerialPort port;
        port.Open(ClSimPort().toStdString());
        QVERIFY2(port.IsOpen(), port.OpenHint().c_str());
        CClSerialPort second;
        second.Open(ClSimPort().toStdString());
        QCOMPARE(second.OpenError(), EBUSY);
    }

    // One port reached by two paths has one lock: through a linked folder, or through a link to
    // the library under another name, the second open is refused by our lock (not by the
    // library).
    void oneLockPerPort_data() {
        QTest::addColumn<QString>("linkedFile");
        QTest::newRow("linked folder") << "";
        QTest::newRow("linked library") << "libclsergrabber.so";
    }
    void oneLockPerPort() {
        QFETCH(QString, linkedFile);
        ClSim sim(ClSimFolder(), "");
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString linked = dir.filePath("grabber");
        if (linkedFile.isEmpty()) {
            QVERIFY(QFile::link(ClSimFolder(), linked));
        } else {
            QVERIFY(QDir().mkdir(linked));
            QVERIFY(
                QFile::link(ClSimFolder() + "/libclsertarnelsim.so", linked + "/" + linkedFile));
        }
        SetClSerialFolders({linked.toStdString()});
        ClSerialPortEntry entry;
        QVERIFY(FindClSerialPort(ClSimPort().toStdString(), entry));
        QVERIFY(QString::fromStdString(entry.library->path).startsWith(linked));
        CClSerialPort first;
        first.Open(ClSimPort().toStdString());
        QVERIFY2(first.IsOpen(), first.OpenHint().c_str());
        SetClSerialFolders({ClSimFolder().toStdString()});
        CClSerialPort second;
        second.Open(ClSimPort().toStdString());
        QVERIFY(!second.IsOpen());
        QCOMPARE(second.OpenError(), EBUSY);
        // The lock's words (its holder is this process, which it does not name), not the
        // library's.
        QCOMPARE(QString::fromStdString(second.OpenHint()),
                 "  " + ClSimPort() +
                     " is in use by another program (ModemManager, for example, probes a newly "
                     "plugged USB adapter for a while)\n");
    }

    // Texts longer than a first buffer holds: the library says the size it needs and is asked
    // once more, so a long manufacturer name, port identifier and error text arrive whole.
    void longTexts() {
        const std::string maker(300, 'm');
        const std::string id(400, 'i');
        ClSim sim(ClSimFolder(), "maker=" + maker + ",portid=" + id);
        // A path not loaded before: the library is asked its name afresh.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QVERIFY(
            QFile::link(ClSimFolder() + "/libclsertarnelsim.so", dir.filePath("libclserlong.so")));
        SetClSerialFolders({dir.path().toStdString()});
        const ClSerialScan scan = ScanClSerialLibraries();
        QCOMPARE(int(scan.ports.size()), 1);
        QCOMPARE(scan.ports[0].name, maker + "#" + id + "0");
        QCOMPARE(scan.ports[0].library->ErrorText(-20001),
                 maker + ": simulated grabber error -20001");
        CClSerialPort port;
        port.Open(scan.ports[0].name);
        QVERIFY2(port.IsOpen(), port.OpenHint().c_str());
    }

    // The standard's codes have our texts; the library's own codes its texts; others a number.
    void errorTexts_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        QTest::newRow("-10010") << -10010 << "registry key not found";
        QTest::newRow("-10011") << -10011 << "invalid pointer";
        QTest::newRow("-10012") << -10012 << "in use";
        QTest::newRow("the library's") << -20001 << "tarnelsim: simulated grabber error -20001";
        QTest::newRow("unknown") << -19999 << "error -19999";
    }
    void errorTexts() {
        QFETCH(int, code);
        QFETCH(QString, text);
        ClSim sim(ClSimFolder(), "");
        ClSerialPortEntry entry;
        QVERIFY(FindClSerialPort(ClSimPort().toStdString(), entry));
        QCOMPARE(QString::fromStdString(entry.library->ErrorText(code)), text);
    }

    // The test library says it is a 1.1 library, in the standard's numbering.
    void versionIs1_1() {
        ClSim sim(ClSimFolder(), "");
        using Info = std::int32_t (*)(char*, std::uint32_t*, std::uint32_t*);
        auto info = reinterpret_cast<Info>(::dlsym(sim.Handle(), "clGetManufacturerInfo"));
        char name[64] = {};
        std::uint32_t size = sizeof name;
        std::uint32_t version = 0;
        QCOMPARE(info(name, &size, &version), clserial::CL_ERR_NO_ERR);
        QCOMPARE(version, clserial::CL_DLL_VERSION_1_1);
        QCOMPARE(QString(name), QString("tarnelsim"));
    }

    // The rate is set as its bit: the library refuses 19200 itself, as the standard's do.
    void baudRateIsABit() {
        ClSim sim(ClSimFolder(), "");
        using Init = std::int32_t (*)(std::uint64_t, void**);
        using SetBaud = std::int32_t (*)(void*, std::uint64_t);
        using Close = void (*)(void*);
        auto init = reinterpret_cast<Init>(::dlsym(sim.Handle(), "clSerialInit"));
        auto setBaud = reinterpret_cast<SetBaud>(::dlsym(sim.Handle(), "clSetBaudRate"));
        auto close = reinterpret_cast<Close>(::dlsym(sim.Handle(), "clSerialClose"));
        void* ref = nullptr;
        QCOMPARE(init(0, &ref), 0);
        QCOMPARE(setBaud(ref, 19200), clserial::CL_ERR_BAUD_RATE_NOT_SUPPORTED);
        QCOMPARE(setBaud(ref, clserial::CL_BAUDRATE_19200), clserial::CL_ERR_NO_ERR);
        close(ref);
    }

    // Files that are no usable library get one line each and the search goes on; the port list
    // has the grabber's ports after the ttys.
    void unusableLibraries() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        {
            QFile text(dir.filePath("libclserbroken.so"));
            QVERIFY(text.open(QIODevice::WriteOnly));
            text.write("not a library\n");
        }
        // A real shared library without the Camera Link functions.
        Dl_info libm{};
        QVERIFY(::dladdr(reinterpret_cast<void*>(static_cast<double (*)(double)>(&::cos)), &libm));
        QVERIFY(QFile::copy(libm.dli_fname, dir.filePath("clsernone.so")));
        QFile(dir.filePath("libclsertarnelsim.so.bak")).open(QIODevice::WriteOnly);  // no match
        ClSim sim(ClSimFolder(), "ports=2");
        SetClSerialFolders({dir.path().toStdString(), ClSimFolder().toStdString()});
        const ClSerialScan scan = ScanClSerialLibraries();
        QCOMPARE(int(scan.notes.size()), 2);
        QVERIFY2(QString::fromStdString(scan.notes[0])
                     .startsWith("\"" + dir.filePath("clsernone.so") +
                                 "\" - cannot load: lacks clSerialInit\n"),
                 scan.notes[0].c_str());
        QVERIFY2(QString::fromStdString(scan.notes[1])
                     .startsWith("\"" + dir.filePath("libclserbroken.so") + "\" - cannot load: "),
                 scan.notes[1].c_str());
        QCOMPARE(ArrangePorts({"tarnelsim#port1", "ttyS0", "tarnelsim#port0"}, {"/dev/pts/9"}),
                 (QStringList{"/dev/pts/9", "ttyS0", "tarnelsim#port0", "tarnelsim#port1"}));
        QStringList names;
        for (const auto& p : scan.ports) names << QString::fromStdString(p.name);
        QCOMPARE(names, (QStringList{"tarnelsim#port0", "tarnelsim#port1"}));
    }

    // What the scan finds under a library's name that is no regular file is noted and never
    // opened (the loader would wait on a FIFO for a writer for ever); the search goes on.
    void onlyRegularFilesAreLoaded_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("fifo") << "fifo";
        QTest::newRow("folder") << "folder";
    }
    void onlyRegularFilesAreLoaded() {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath("libclserX.so");
        if (kind == "fifo") QCOMPARE(::mkfifo(path.toLocal8Bit().constData(), 0666), 0);
        if (kind == "folder") QVERIFY(QDir().mkdir(path));
        ClSim sim(ClSimFolder(), "");
        SetClSerialFolders({dir.path().toStdString(), ClSimFolder().toStdString()});
        // Anyone who opens the FIFO for reading lets this end in; the loader would then fail.
        std::atomic<bool> done{false};
        std::atomic<bool> opened{false};
        std::thread writer([&] {
            while (kind == "fifo" && !done) {
                const int fd = ::open(path.toLocal8Bit().constData(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0) {
                    opened = true;
                    ::close(fd);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
        const ClSerialScan scan = ScanClSerialLibraries();
        done = true;
        writer.join();
        QVERIFY(!opened);
        QCOMPARE(int(scan.notes.size()), 1);
        QCOMPARE(QString::fromStdString(scan.notes[0]),
                 "\"" + path + "\" - cannot load: not a regular file\n");
        QCOMPARE(int(scan.ports.size()), 1);
        QCOMPARE(scan.ports[0].name, ClSimPort().toStdString());
    }

    // An open cancelled while the library takes its time in clSerialInit returns at once; the
    // init that succeeds later is closed, and the port is free again.
    void openCancelledDuringASlowInit() {
        ClSim sim(ClSimFolder(), "slowinit=3000");
        ScanClSerialLibraries();
        std::atomic<bool> cancel{false};
        CClSerialPort port;
        port.SetCancelFlag(&cancel);
        bool cancelled = false;
        {
            Later stop(100, [&cancel] { cancel = true; });
            try {
                port.Open(ClSimPort().toStdString());
            } catch (const CSerialCancelled&) {
                cancelled = true;
            }
            QCOMPARE(sim.Returned("clSerialInit"), 0);  // returned before the init did
        }
        QVERIFY(cancelled);
        QVERIFY(!port.IsOpen());
        QTRY_COMPARE_WITH_TIMEOUT(sim.Returned("clSerialClose"), 1, 10000);
        QCOMPARE(sim.Returned("clSerialInit"), 1);
        sim.Configure("");
        CClSerialPort again;
        again.Open(ClSimPort().toStdString());
        QVERIFY2(again.IsOpen(), again.OpenHint().c_str());
    }

    // A call that does not return puts its library out of use, with the library and the call
    // named: a scan says so and keeps its ports, an open of another of its ports gives up with
    // that hint; meanwhile a port of another library works, and so does an open from the last
    // scan while another scan hangs.
    void hungCallPutsItsLibraryOutOfUse_data() {
        QTest::addColumn<QString>("call");
        QTest::newRow("a wait for bytes") << "clGetNumBytesAvail";
        QTest::newRow("a scan") << "clGetNumSerialPorts";
    }
    void hungCallPutsItsLibraryOutOfUse() {
        QFETCH(QString, call);
        const ClSerialCallLimit limit(300);
        LinkedClSim linked;
        ClSim other(ClSimFolder("clsim-v10"), "");
        ClSim sim(ClSimFolder(), "ports=2");
        SetClSerialFolders({linked.Folder(), ClSimFolder("clsim-v10").toStdString()});
        ScanClSerialLibraries();
        sim.Configure("ports=2,hang=" + call.toStdString());
        CClSerialPort port;
        const bool waits = call == "clGetNumBytesAvail";
        if (waits) {
            port.Open(ClSimPort(0).toStdString());
            QVERIFY2(port.IsOpen(), port.OpenHint().c_str());
            port.SetTimeouts(100);
        }
        CClSerialPort neighbour;
        neighbour.Open(ClSimPort(1).toStdString());
        QVERIFY2(neighbour.IsOpen(), neighbour.OpenHint().c_str());
        std::thread stuck([&] {
            try {
                if (waits) {
                    std::uint8_t byte = 0;
                    port.ReadByte(byte);
                } else {
                    ScanClSerialLibraries();
                }
            } catch (const CSerialException&) {
            }
        });
        struct Release {
            ClSim& sim;
            std::thread& stuck;
            ~Release() {
                sim.Configure("");  // lets the hung call return
                stuck.join();
            }
        } release{sim, stuck};
        QTRY_VERIFY_WITH_TIMEOUT(!ClSerialCallsInside().empty(), 5000);
        QCOMPARE(ClSerialCallsInside(),
                 std::vector<std::string>{linked.File().toStdString() + ": " + call.toStdString()});

        const QString outOfUse =
            linked.File() + ": " + call +
            " has not returned in 0.3 s; its ports are out of use for this run";
        // A port of the library that waits for its turn gives up once the call inside is late.
        QString failure;
        try {
            std::uint8_t byte = 0;
            neighbour.SetTimeouts(100);
            neighbour.ReadByte(byte);
        } catch (const CSerialException& e) {
            failure = QString::fromStdString(e.what());
        }
        QCOMPARE(failure, outOfUse);
        neighbour.Close();
        CClSerialPort second;
        second.Open(ClSimPort(1).toStdString());
        QVERIFY(!second.IsOpen());
        QCOMPARE(second.OpenError(), EIO);
        QCOMPARE(QString::fromStdString(second.OpenHint()),
                 "  " + ClSimPort(1) + ": " + outOfUse + "\n");
        // Said once to whoever watches.
        QCOMPARE(ClSerialLibrariesGoneOutOfUse(), std::vector<std::string>{outOfUse.toStdString()});
        QCOMPARE(ClSerialLibrariesGoneOutOfUse(), std::vector<std::string>{});
        const ClSerialScan scan = ScanClSerialLibraries();
        QCOMPARE(scan.notes, std::vector<std::string>{(outOfUse + "\n").toStdString()});
        QStringList names;
        for (const auto& p : scan.ports) names << QString::fromStdString(p.name);
        QCOMPARE(names, (QStringList{ClSimPort(0), ClSimPort(1), ClSimPort(0, true)}));

        CClSerialPort working;
        working.Open(ClSimPort(0, true).toStdString());
        QVERIFY2(working.IsOpen(), working.OpenHint().c_str());
        QCOMPARE(AskRaw(working, "gmn"), QString("VZ-701R-HB"));
        QCOMPARE(other.Received(), QStringList{"gmn"});
    }

    // An open takes its port from the last scan: two opens ask the library for its ports once;
    // a name the last scan did not find is looked for afresh.
    void opensUseTheLastScan() {
        ClSim sim(ClSimFolder(), "ports=2");
        ScanClSerialLibraries();
        QCOMPARE(sim.Returned("clGetNumSerialPorts"), 1);
        for (int i : {0, 1}) {
            CClSerialPort port;
            port.Open(ClSimPort(i).toStdString());
            QVERIFY2(port.IsOpen(), port.OpenHint().c_str());
        }
        QCOMPARE(sim.Returned("clGetNumSerialPorts"), 1);
        CClSerialPort unknown;
        unknown.Open(ClSimPort(2).toStdString());
        QCOMPARE(unknown.OpenError(), ENOENT);
        QCOMPARE(sim.Returned("clGetNumSerialPorts"), 2);
    }

    // The port list and what follows it (its notes, a port's tooltip) ask each library once.
    void portListAsksEachLibraryOnce() {
        ClSim sim(ClSimFolder(), "ports=2");
        const QStringList ports = EnumerateComPorts({});
        QVERIFY(ports.contains(ClSimPort(1)));
        QCOMPARE(PortListNotes(), QStringList());
        QVERIFY(PortKindTip(ClSimPort(1)).endsWith(", port 1"));
        QCOMPARE(int(LastClSerialScan().ports.size()), 2);
        QCOMPARE(sim.Returned("clGetNumSerialPorts"), 1);
        EnumerateComPorts({});  // the Scan button: asked afresh
        QCOMPARE(sim.Returned("clGetNumSerialPorts"), 2);
    }

    // A library that cannot say how many ports it has is noted as one that cannot be loaded is,
    // in its own error text, and offers none.
    void portCountFailureIsNoted() {
        ClSim sim(ClSimFolder(), "ports=2,numportsfail");
        const ClSerialScan scan = ScanClSerialLibraries();
        QCOMPARE(int(scan.ports.size()), 0);
        QCOMPARE(int(scan.notes.size()), 1);
        QCOMPARE(QString::fromStdString(scan.notes[0]),
                 "\"" + ClSimFolder() +
                     "/libclsertarnelsim.so\" - cannot list its ports: clGetNumSerialPorts: "
                     "tarnelsim: simulated grabber error -20002\n");
        sim.Configure("ports=2");
        QCOMPARE(int(ScanClSerialLibraries().ports.size()), 2);
        QVERIFY(ScanClSerialLibraries().notes.empty());
    }
};

QTEST_GUILESS_MAIN(TestClSerialPort)
#include "tst_clserial_port.moc"
