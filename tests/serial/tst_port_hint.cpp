// Why a port could not be opened: errno to the kind of trouble, the hint line for each, the scan
// for the processes that hold a device, and a real pty held by another process.
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <cerrno>
#include <cstring>

#include "serial/holding_process.h"
#include "serial/port_hint.h"
#include "serial/raw_pty.h"
#include "serial/tty_port.h"
#include "serial/windows_errors.h"

using namespace tarnel;

Q_DECLARE_METATYPE(tarnel::PortTrouble)
Q_DECLARE_METATYPE(tarnel::PortFacts)

namespace {

PortFacts Facts(int error, const std::string& group = {}, bool groupMayUse = false,
                std::vector<PortHolder> holders = {}) {
    PortFacts f;
    f.error = error;
    f.device = "/dev/ttyUSB0";
    f.group = group;
    f.groupMayUse = groupMayUse;
    f.holders = std::move(holders);
    return f;
}

// A fake /proc entry: comm and descriptors linked to the given files.
void AddProcess(const QString& proc, int pid, const QString& comm, const QStringList& fds) {
    QDir dir(proc);
    const QString base = QString::number(pid);
    QVERIFY(dir.mkpath(base + "/fd"));
    QFile c(proc + "/" + base + "/comm");
    QVERIFY(c.open(QIODevice::WriteOnly));
    c.write(comm.toUtf8() + "\n");
    for (int i = 0; i < fds.size(); ++i)
        QVERIFY(QFile::link(fds[i], proc + "/" + base + "/fd/" + QString::number(i + 3)));
}

QString Touch(const QString& path) {
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    return path;
}

}  // namespace

class TestPortHint : public QObject {
    Q_OBJECT

private slots:
    void troubleOfError_data() {
        QTest::addColumn<int>("error");
        QTest::addColumn<PortTrouble>("trouble");
        QTest::newRow("none") << 0 << PortTrouble::None;
        QTest::newRow("EACCES") << EACCES << PortTrouble::Permission;
        QTest::newRow("EPERM") << EPERM << PortTrouble::Permission;
        QTest::newRow("EBUSY") << EBUSY << PortTrouble::Busy;
        QTest::newRow("ENOENT") << ENOENT << PortTrouble::Gone;
        QTest::newRow("ENODEV") << ENODEV << PortTrouble::Gone;
        QTest::newRow("ENXIO") << ENXIO << PortTrouble::Gone;
        QTest::newRow("EIO") << EIO << PortTrouble::Other;
        QTest::newRow("EAGAIN") << EAGAIN << PortTrouble::Other;
        QTest::newRow("ENOTTY") << ENOTTY << PortTrouble::NotATty;
    }
    void troubleOfError() {
        QFETCH(int, error);
        QFETCH(PortTrouble, trouble);
        QCOMPARE(TroubleOf(error), trouble);
    }

    void hintText_data() {
        QTest::addColumn<PortFacts>("facts");
        QTest::addColumn<QString>("line");
        const QString join =
            "  no permission to open /dev/ttyUSB0: join its group \"dialout\" with: "
            "sudo usermod -aG dialout $USER, then log out and in\n";
        const QString noGroup = "  no permission to open /dev/ttyUSB0, and no group grants it\n";
        QTest::newRow("EACCES, group may use it") << Facts(EACCES, "dialout", true) << join;
        QTest::newRow("EPERM, group may use it") << Facts(EPERM, "dialout", true) << join;
        QTest::newRow("group by number")
            << Facts(EACCES, "20", true)
            << "  no permission to open /dev/ttyUSB0: join its group \"20\" with: sudo usermod "
               "-aG 20 $USER, then log out and in\n";
        QTest::newRow("group may not use it") << Facts(EACCES, "dialout", false) << noGroup;
        QTest::newRow("group root") << Facts(EACCES, "root", true) << noGroup;
        QTest::newRow("group unknown") << Facts(EACCES, "", true) << noGroup;
        QTest::newRow("busy, holder unseen")
            << Facts(EBUSY)
            << "  /dev/ttyUSB0 is in use by another program (ModemManager, for example, probes a "
               "newly plugged USB adapter for a while)\n";
        QTest::newRow("busy, one holder") << Facts(EBUSY, {}, false, {{812, "ModemManager"}})
                                          << "  /dev/ttyUSB0 is in use by ModemManager (pid 812)\n";
        QTest::newRow("busy, two holders")
            << Facts(EBUSY, {}, false, {{812, "ModemManager"}, {4000, "screen"}})
            << "  /dev/ttyUSB0 is in use by ModemManager (pid 812), screen (pid 4000)\n";
        // A device missing now: gone when it was open earlier in the run, else never there.
        const auto missing = [](int error, bool wasOpen, PortKind kind = PortKind::Tty,
                                std::vector<std::string> folders = {}) {
            PortFacts f = Facts(error);
            f.wasOpen = wasOpen;
            f.kind = kind;
            if (kind == PortKind::ClSerial) f.device = "tarnelsim#port0";
            f.libraryFolders = std::move(folders);
            return f;
        };
        for (int e : {ENOENT, ENODEV, ENXIO}) {
            QTest::addRow("gone %d", e)
                << missing(e, true)
                << "  /dev/ttyUSB0 is gone: the device disappeared (unplugged?)\n";
            QTest::addRow("never there %d", e) << missing(e, false)
                                               << "  /dev/ttyUSB0: no such device (tarnel camera "
                                                  "list shows the ports there are)\n";
        }
        QTest::newRow("a grabber's port gone")
            << missing(ENOENT, true, PortKind::ClSerial, {"/opt/grabber/lib"})
            << "  tarnelsim#port0 is gone: no Camera Link serial library offers it\n";
        QTest::newRow("a grabber's port never there")
            << missing(ENOENT, false, PortKind::ClSerial, {"/opt/grabber/lib", "/usr/lib/cl"})
            << "  tarnelsim#port0: no such device: no Camera Link serial library in "
               "/opt/grabber/lib, /usr/lib/cl offers it (tarnel camera list shows the ports "
               "there are)\n";
        QTest::newRow("a grabber's port, no folder searched")
            << missing(ENOENT, false, PortKind::ClSerial)
            << "  tarnelsim#port0: no such device: no folder is searched for Camera Link serial "
               "libraries (name one with CLSERIALPATH, the setting clserial_path or "
               "--clserial-path DIR)\n";
        QTest::newRow("not a tty") << Facts(ENOTTY) << "  /dev/ttyUSB0 is not a serial device\n";
        QTest::newRow("other") << Facts(EIO)
                               << QString("  /dev/ttyUSB0: ") + std::strerror(EIO) + "\n";
        // The system's own words for a failure (Windows gives them with its codes) replace
        // errno's text, and only where the hint would show that text.
        auto worded = [](int error) {
            PortFacts f = Facts(error);
            f.reason = "The semaphore timeout period has expired";
            return f;
        };
        QTest::newRow("other, in the system's words")
            << worded(EIO) << "  /dev/ttyUSB0: The semaphore timeout period has expired\n";
        QTest::newRow("no such device, in the system's words")
            << worded(ENOENT)
            << "  /dev/ttyUSB0: no such device (tarnel camera list shows the ports there are)\n";
        QTest::newRow("no error") << Facts(0, "dialout", true, {{812, "ModemManager"}}) << "";
    }
    void hintText() {
        QFETCH(PortFacts, facts);
        QFETCH(QString, line);
        QCOMPARE(QString::fromStdString(PortHintText(facts)), line);
    }

    // Windows' codes for a COM port's failure: at the open, "access denied" is another program
    // holding the port; once open, it and the codes an unplugged adapter answers with are the
    // device gone, whatever the system's words. Exceptions say the phrase without the indent.
    void comPortFailure_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("open");     // at the open, else in use
        QTest::addColumn<bool>("wasOpen");  // open earlier in this run
        QTest::addColumn<QString>("line");
        const QString busy =
            "  COM5 is in use by another program (a terminal, another camera program or a frame "
            "grabber's own software, for example)\n";
        const QString gone = "  COM5 is gone: the device disappeared (unplugged?)\n";
        const QString never =
            "  COM5: no such device (tarnel camera list shows the ports there are)\n";
        QTest::newRow("access denied at the open") << 5 << true << false << busy;
        QTest::newRow("sharing violation at the open") << 32 << true << false << busy;
        QTest::newRow("no such file at the open") << 2 << true << false << never;
        QTest::newRow("no such file, open before") << 2 << true << true << gone;
        QTest::newRow("not connected at the open") << 1167 << true << false << never;
        QTest::newRow("time-out at the open")
            << 121 << true << false << "  COM5: The system's words\n";
        for (int code : {5, 22, 31, 109, 995, 1167, 1617})
            QTest::addRow("%d in use", code) << code << false << true << gone;
        QTest::newRow("sharing violation in use") << 32 << false << true << busy;
        QTest::newRow("time-out in use") << 121 << false << true << "  COM5: The system's words\n";
        QTest::newRow("unknown code in use")
            << 1784 << false << true << "  COM5: The system's words\n";
    }
    void comPortFailure() {
        QFETCH(int, code);
        QFETCH(bool, open);
        QFETCH(bool, wasOpen);
        QFETCH(QString, line);
        const std::string reason = "The system's words";
        QCOMPARE(QString::fromStdString(ComPortHint(code, open ? ComStep::Open : ComStep::InUse,
                                                    "COM5", reason, wasOpen)),
                 line);
        if (!open)
            QCOMPARE(QString::fromStdString(ComFailureText(code, "COM5", reason)),
                     line.mid(2).chopped(1));
    }

    // The scan of a fixture /proc: the device is found through any descriptor, this process and
    // entries that are no process are passed over, holders come by pid.
    void holdersInFixtureProc() {
        QTemporaryDir tmp;
        QVERIFY(tmp.isValid());
        const QString device = Touch(tmp.filePath("ttyUSB0"));
        const QString other = Touch(tmp.filePath("other"));
        QVERIFY(QFile::link(device, tmp.filePath("by-id-link")));
        const QString proc = tmp.filePath("proc");
        AddProcess(proc, 4000, "screen", {other, tmp.filePath("by-id-link")});
        AddProcess(proc, 812, "ModemManager", {"/dev/null", device});
        AddProcess(proc, 900, "bash", {other, "/dev/null"});
        AddProcess(proc, 77, "tarnel", {device});  // this process
        QVERIFY(QDir(proc).mkpath("self/fd"));
        QVERIFY(QFile::link(device, proc + "/self/fd/3"));
        QVERIFY(QDir(proc).mkpath("1234"));  // no fd folder: another user's process

        const std::vector<PortHolder> expected{{812, "ModemManager"}, {4000, "screen"}};
        QCOMPARE(PortHolders(device.toStdString(), proc.toStdString(), 77), expected);
        // A character device is the same device through any node of its number.
        const std::vector<PortHolder> null{{812, "ModemManager"}, {900, "bash"}};
        QCOMPARE(PortHolders("/dev/null", proc.toStdString(), 77), null);
        QVERIFY(PortHolders(tmp.filePath("absent").toStdString(), proc.toStdString(), 77).empty());
    }

    // A device node of the same number elsewhere (another /dev, as in a container) is the same
    // device.
    void otherNodeOfTheSameDevice() {
        QTemporaryDir tmp;
        QVERIFY(tmp.isValid());
        struct stat null {};
        QCOMPARE(::stat("/dev/null", &null), 0);
        const QString node = tmp.filePath("null");
        if (::mknod(qPrintable(node), S_IFCHR | 0666, null.st_rdev) != 0)
            QSKIP("no permission to make a device node here");
        const QString proc = tmp.filePath("proc");
        AddProcess(proc, 812, "ModemManager", {node});
        const std::vector<PortHolder> expected{{812, "ModemManager"}};
        QCOMPARE(PortHolders("/dev/null", proc.toStdString(), 77), expected);
    }

    // A real pty held and locked by another process: the port refuses it as busy and the hint
    // names the holder, not this process, which holds the same pty too.
    void ptyHeldByAnotherProcess() {
        RawPty pty;
        QVERIFY(pty.Ok());
        HoldingProcess holder(pty.Path(), "ModemManager");
        QVERIFY(holder.Holding());

        const std::vector<PortHolder> expected{{holder.Pid(), "ModemManager"}};
        QCOMPARE(PortHolders(pty.Path()), expected);

        CTtyPort port;
        port.Open(pty.Path());
        QVERIFY(!port.IsOpen());
        QCOMPARE(port.OpenError(), EBUSY);
        QCOMPARE(QString::fromStdString(port.OpenHint()),
                 QString("  %1 is in use by ModemManager (pid %2)\n")
                     .arg(QString::fromStdString(pty.Path()))
                     .arg(holder.Pid()));
    }

    // Through the port itself: a name never opened is no such device; a device opened before
    // that is missing now is gone; a file that is no terminal does not open as a port.
    void hintOfTheOpenThatFailed() {
        QTemporaryDir tmp;
        QVERIFY(tmp.isValid());
        RawPty pty;
        QVERIFY(pty.Ok());
        const QString link = tmp.filePath("ttyUSB7");
        CTtyPort port;
        port.Open(link.toStdString());
        QCOMPARE(port.OpenError(), ENOENT);
        QCOMPARE(QString::fromStdString(port.OpenHint()),
                 "  " + link + ": no such device (tarnel camera list shows the ports there are)\n");

        QVERIFY(QFile::link(QString::fromStdString(pty.Path()), link));
        port.Open(link.toStdString());
        QVERIFY(port.IsOpen());
        port.Close();
        QVERIFY(QFile::remove(link));  // unplugged
        port.Open(link.toStdString());
        QCOMPARE(port.OpenError(), ENOENT);
        QCOMPARE(QString::fromStdString(port.OpenHint()),
                 "  " + link + " is gone: the device disappeared (unplugged?)\n");

        const QString file = Touch(tmp.filePath("notes.txt"));
        port.Open(file.toStdString());
        QVERIFY(!port.IsOpen());
        QCOMPARE(port.OpenError(), ENOTTY);
        QCOMPARE(QString::fromStdString(port.OpenHint()),
                 "  " + file + " is not a serial device\n");
        // The file stays free: nothing holds it locked or open.
        QVERIFY(PortHolders(file.toStdString()).empty());
    }

    void openErrorOfEachOutcome() {
        CTtyPort port;
        port.Open("/dev/tarnel-no-such-port");
        QCOMPARE(port.OpenError(), ENOENT);
        RawPty pty;
        QVERIFY(pty.Ok());
        port.Open(pty.Path());
        QVERIFY(port.IsOpen());
        QCOMPARE(port.OpenError(), 0);
    }

    // The group is read from the device itself, and advice to join it is given only when the
    // group may read and write it.
    void permissionHintNamesTheDevicesGroup_data() {
        QTest::addColumn<bool>("groupMayUse");
        QTest::newRow("group may use it") << true;
        QTest::newRow("owner only") << false;
    }
    void permissionHintNamesTheDevicesGroup() {
        QFETCH(bool, groupMayUse);
        QTemporaryDir tmp;
        const QString device = Touch(tmp.filePath("ttyS9"));
        if (::geteuid() == 0) {  // root's own group would never be advised: take another
            const group* g = ::getgrnam("dialout");
            QCOMPARE(::chown(qPrintable(device), -1, g ? g->gr_gid : 65534), 0);
        }
        QFile::Permissions mode = QFile::ReadOwner | QFile::WriteOwner;
        if (groupMayUse) mode |= QFile::ReadGroup | QFile::WriteGroup;
        QVERIFY(QFile::setPermissions(device, mode));
        const QFileInfo info(device);
        const QString group =
            info.group().isEmpty() ? QString::number(info.groupId()) : info.group();
        QVERIFY(group != "root");

        const QString hint = QString::fromStdString(PortHint(EACCES, device.toStdString()));
        if (groupMayUse)
            QCOMPARE(hint, "  no permission to open " + device + ": join its group \"" + group +
                               "\" with: sudo usermod -aG " + group +
                               " $USER, then log out and in\n");
        else
            QCOMPARE(hint, "  no permission to open " + device + ", and no group grants it\n");
    }
};

QTEST_GUILESS_MAIN(TestPortHint)
#include "tst_port_hint.moc"
