// The tty port on real pseudo-terminals: opening and exclusivity, line settings, time-outs,
// a device that goes away, and cancellation of waits.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <thread>

#include "later.h"
#include "serial/raw_pty.h"
#include "serial/tty_port.h"
#include "sim/pty_camera.h"

using tarnel::CSerialCancelled;
using tarnel::CSerialException;
using tarnel::CSerialPort;
using tarnel::CTtyPort;
using tarnel::sim::PtyCamera;

namespace {

using tarnel::test::Later;

// TIOCEXCL state of a terminal (readable also by root, whom the flag does not stop).
bool ExclusiveFlag(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    int excl = -1;
    if (fd >= 0) {
        ::ioctl(fd, TIOCGEXCL, &excl);
        ::close(fd);
    }
    return excl == 1;
}

// CPU time this thread has used, in milliseconds.
double ThreadCpuMs() {
    // RUSAGE_THREAD counts only the calling thread, so work done meanwhile by helper threads does
    // not distort the figure.
    rusage ru{};
    ::getrusage(RUSAGE_THREAD, &ru);
    // User and system time are added because a busy loop around system calls burns both. Seconds
    // are scaled up and microseconds down to milliseconds: 1 s and 250000 us give 1250.
    return (ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) * 1e3 +
           (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e3;
}

}  // namespace

// Qt Test runs each private slot as a test, except those ending in _data, which fill a table; the
// test of the same name then runs once per row. The tests that need a terminal make their own, so
// no state passes from one to the next.
class TestSerialPort : public QObject {
    Q_OBJECT

private slots:
    void openMissingDeviceLeavesPortClosed();
    void deviceNames_data();
    void deviceNames();
    void openWhileOpenClosesTheFirst_data();
    void openWhileOpenClosesTheFirst();
    void secondOpenIsRefused_data();
    void secondOpenIsRefused();
    void lineSettingsAreRaw19200_8N1();
    void readTimesOutAfterT_data();
    void readTimesOutAfterT();
    void purgeDiscardsWaitingBytes();
    void waitReadable_data();
    void waitReadable();
    void hangUpRaisesInsteadOfTimingOut_data();
    void hangUpRaisesInsteadOfTimingOut();
    void cancelFlagEndsLongWaits_data();
    void cancelFlagEndsLongWaits();
    void writeNobodyReadsTimesOut();
    void closedPortOperations();
    void exceptionCarriesSystemMessage();
};

void TestSerialPort::openMissingDeviceLeavesPortClosed() {
    CTtyPort port;
    // Open reports failure through IsOpen and not by raising: an exception escaping here would
    // fail the test.
    port.Open("tarnel-no-such-port");
    QVERIFY(!port.IsOpen());
    port.Open("/nonexistent/dir/ttyX");
    QVERIFY(!port.IsOpen());
    port.SetTimeouts(500);  // closed: nothing happens, nothing raised
    // The 500 asked for above was dropped, not kept for a later Open, so callers have to set
    // time-outs after opening.
    QCOMPARE(port.Timeout(), 0);
    port.Close();  // closing a closed port is harmless
    QVERIFY(!port.IsOpen());
}

void TestSerialPort::deviceNames_data() {
    QTest::addColumn<bool>("underDev");
    QTest::newRow("absolute path") << false;
    QTest::newRow("name under /dev") << true;
}

void TestSerialPort::deviceNames() {
    QFETCH(bool, underDev);
    PtyCamera cam;
    const std::string path = cam.DevicePath();  // "/dev/pts/N"
    QVERIFY(path.starts_with("/dev/"));
    // From a folder where the name as a relative path leads nowhere.
    QTemporaryDir dir;
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir.path()));
    CTtyPort port;
    // Dropping the five characters of "/dev/" turns "/dev/pts/3" into "pts/3", which Open has to
    // look up under /dev.
    port.Open(underDev ? path.substr(5) : path);
    // The folder is restored before the check, because a failing QVERIFY returns at once and would
    // leave later tests in a temporary folder that is being deleted.
    QDir::setCurrent(before);
    QVERIFY(port.IsOpen());
}

void TestSerialPort::openWhileOpenClosesTheFirst_data() {
    QTest::addColumn<bool>("secondExists");
    QTest::newRow("another device") << true;
    QTest::newRow("device that cannot be opened") << false;
}

void TestSerialPort::openWhileOpenClosesTheFirst() {
    QFETCH(bool, secondExists);
    PtyCamera first, second;
    CTtyPort port;
    port.Open(first.DevicePath());
    QVERIFY(port.IsOpen());
    // The first device is given up even when the second cannot be opened: Open does not fall back
    // to the old connection, so IsOpen afterwards tells only about the new name.
    port.Open(secondExists ? second.DevicePath() : std::string("tarnel-no-such-port"));
    QCOMPARE(port.IsOpen(), secondExists);

    // The first device was released: another opener gets it.
    CTtyPort other;
    other.Open(first.DevicePath());
    QVERIFY(other.IsOpen());
}

void TestSerialPort::secondOpenIsRefused_data() {
    QTest::addColumn<bool>("viaSymlink");
    QTest::newRow("same path") << false;
    QTest::newRow("through a symlink") << true;
}

void TestSerialPort::secondOpenIsRefused() {
    QFETCH(bool, viaSymlink);
    PtyCamera cam;
    QTemporaryDir dir;
    std::string secondName = cam.DevicePath();
    if (viaSymlink) {
        // The link gives the same terminal a second name, so a lock based on the path text alone
        // would let the second opener in.
        secondName = dir.filePath("camera-link").toStdString();
        QCOMPARE(::symlink(cam.DevicePath().c_str(), secondName.c_str()), 0);
    }

    CTtyPort a, b;
    a.Open(cam.DevicePath());
    QVERIFY(a.IsOpen());
    QVERIFY(ExclusiveFlag(cam.DevicePath()));
    b.Open(secondName);  // must hold also when the tests run as root
    QVERIFY(!b.IsOpen());

    if (::geteuid() != 0) {
        // Programs that take no lock are kept out by TIOCEXCL (root is exempt from it).
        const int fd = ::open(cam.DevicePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        // errno is saved at once, since later calls such as close may overwrite it before it is
        // compared.
        const int err = errno;
        if (fd >= 0) ::close(fd);
        QCOMPARE(fd, -1);
        QCOMPARE(err, EBUSY);
    }

    // Released on close, and the exclusive flag does not outlive it (the pty stays open at
    // the camera's side, so the flag would otherwise refuse the next opener).
    a.Close();
    QVERIFY(!ExclusiveFlag(cam.DevicePath()));
    b.Open(secondName);
    QVERIFY(b.IsOpen());
    b.Close();
    // A plain open, with no CTtyPort involved, shows that the second port left nothing behind
    // either.
    const int fd = ::open(cam.DevicePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    QVERIFY(fd >= 0);
    ::close(fd);
}

void TestSerialPort::lineSettingsAreRaw19200_8N1() {
    PtyCamera cam;
    // Start from a cooked line so every setting has to be made by Open.
    {
        // The settings belong to the terminal and not to this descriptor, so they are still in
        // force after the close below, while the camera holds the other side open.
        const int fd = ::open(cam.DevicePath().c_str(), O_RDWR | O_NOCTTY);
        QVERIFY(fd >= 0);
        termios t{};
        QCOMPARE(::tcgetattr(fd, &t), 0);
        t.c_lflag |= ICANON | ECHO | ISIG;
        t.c_iflag |= ICRNL | IXON | IXOFF;
        t.c_oflag |= OPOST | ONLCR;
        t.c_cflag |= PARENB | CSTOPB | CRTSCTS;
        t.c_cflag &= ~static_cast<tcflag_t>(CLOCAL);
        ::cfsetispeed(&t, B9600);
        ::cfsetospeed(&t, B9600);
        QCOMPARE(::tcsetattr(fd, TCSANOW, &t), 0);
        ::close(fd);
    }
    CTtyPort port;
    port.Open(cam.DevicePath());
    QVERIFY(port.IsOpen());
    termios t{};
    QCOMPARE(::tcgetattr(port.FdForTest(), &t), 0);
    QCOMPARE(::cfgetispeed(&t), speed_t(B19200));
    QCOMPARE(::cfgetospeed(&t), speed_t(B19200));
    QCOMPARE(t.c_cflag & CSIZE, tcflag_t(CS8));
    QCOMPARE(t.c_cflag & (PARENB | CSTOPB | CRTSCTS), tcflag_t(0));
    QCOMPARE(t.c_cflag & (CLOCAL | CREAD), tcflag_t(CLOCAL | CREAD));
    QCOMPARE(t.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), tcflag_t(0));
    QCOMPARE(t.c_iflag & (ICRNL | INLCR | IGNCR | IXON | IXOFF | ISTRIP), tcflag_t(0));
    QCOMPARE(t.c_oflag & OPOST, tcflag_t(0));
    // With VMIN 1 a non-blocking read of an empty line fails with EAGAIN instead of returning 0,
    // so "nothing yet" cannot be mistaken for end of file. VTIME 0 leaves the timing of waits to
    // the port's own code.
    QCOMPARE(int(t.c_cc[VMIN]), 1);
    QCOMPARE(int(t.c_cc[VTIME]), 0);
    QVERIFY(::fcntl(port.FdForTest(), F_GETFL) & O_NONBLOCK);
}

void TestSerialPort::readTimesOutAfterT_data() {
    QTest::addColumn<int>("timeoutMs");
    QTest::newRow("0 ms") << 0;
    QTest::newRow("100 ms") << 100;
    // Longer than one 100 ms slice, so the wait has to add up its slices (100 + 100 + 100 + 50)
    // and neither stop after the first nor round up to a full one beyond the limit.
    QTest::newRow("350 ms (several slices)") << 350;
}

void TestSerialPort::readTimesOutAfterT() {
    QFETCH(int, timeoutMs);
    PtyCamera cam;
    CTtyPort port;
    port.Open(cam.DevicePath());
    port.SetTimeouts(timeoutMs);
    QCOMPARE(port.Timeout(), timeoutMs);
    std::uint8_t byte = 0;
    QElapsedTimer clock;
    clock.start();
    const double cpuBefore = ThreadCpuMs();
    // A time-out is an ordinary result here: ReadByte returns 0 and raises nothing, and 1 means
    // that a byte was stored.
    QCOMPARE(port.ReadByte(byte), 0);
    const double cpu = ThreadCpuMs() - cpuBefore;
    const qint64 elapsed = clock.elapsed();
    QVERIFY2(elapsed >= timeoutMs, qPrintable(QString::number(elapsed)));
    QVERIFY2(elapsed < timeoutMs + 1000, qPrintable(QString::number(elapsed)));
    // The wait sleeps in poll(); a busy loop would burn the whole time-out.
    if (timeoutMs >= 100) QVERIFY2(cpu < timeoutMs / 5.0, qPrintable(QString::number(cpu)));

    // A waiting byte comes back at once, whatever T is.
    port.SetTimeouts(5000);
    // No wait for delivery is needed before reading: if the byte is still on its way, the 5 s
    // time-out covers it.
    cam.SendRaw("Z");
    clock.restart();
    QCOMPARE(port.ReadByte(byte), 1);
    QCOMPARE(byte, std::uint8_t('Z'));
    QVERIFY(clock.elapsed() < 1000);
}

void TestSerialPort::purgeDiscardsWaitingBytes() {
    PtyCamera cam;
    CTtyPort port;
    port.Open(cam.DevicePath());
    cam.SendRaw("stale reply\n");
    // The text is 12 bytes with its newline. Purging before all of them have arrived would let the
    // rest turn up afterwards and spoil the checks below.
    QTRY_COMPARE_WITH_TIMEOUT(port.GetStatus(), 12, 2000);
    port.PurgeReceive();
    QCOMPARE(port.GetStatus(), 0);
    port.SetTimeouts(50);
    std::uint8_t byte = 0;
    // The purge is checked a second way: a read finds nothing either and runs into its 50 ms
    // time-out.
    QCOMPARE(port.ReadByte(byte), 0);
    port.Flush();  // nothing pending: returns
}

void TestSerialPort::waitReadable_data() {
    QTest::addColumn<bool>("byteWaiting");
    QTest::addColumn<bool>("woken");
    QTest::addColumn<int>("expected");
    QTest::newRow("byte waiting") << true << false << int(CSerialPort::Wait::Readable);
    QTest::newRow("woken") << false << true << int(CSerialPort::Wait::Woken);
    QTest::newRow("nothing") << false << false << int(CSerialPort::Wait::Timeout);
}

void TestSerialPort::waitReadable() {
    QFETCH(bool, byteWaiting);
    QFETCH(bool, woken);
    QFETCH(int, expected);
    PtyCamera cam;
    CTtyPort port;
    port.Open(cam.DevicePath());
    if (byteWaiting) {
        cam.SendRaw("x");
        QTRY_COMPARE_WITH_TIMEOUT(port.GetStatus(), 1, 2000);
    }
    // The wake-up comes before the wait starts, so it has to be remembered; if it were lost,
    // WaitReadable would run its full 250 ms and report Timeout.
    if (woken) port.Wake();

    QElapsedTimer clock;
    clock.start();
    // The limit is the argument alone; SetTimeouts is not called in this test.
    const auto result = port.WaitReadable(250);
    const qint64 elapsed = clock.elapsed();
    QCOMPARE(int(result), expected);
    if (expected == int(CSerialPort::Wait::Timeout)) {
        QVERIFY(elapsed >= 250);
        QVERIFY(elapsed < 1250);
    } else {
        QVERIFY(elapsed < 1000);
    }
}

void TestSerialPort::hangUpRaisesInsteadOfTimingOut_data() {
    QTest::addColumn<bool>("useWaitReadable");
    QTest::addColumn<int>("hangUpAfterMs");  // -1: before the call
    QTest::newRow("ReadByte, already gone") << false << -1;
    QTest::newRow("ReadByte, gone while waiting") << false << 150;
    QTest::newRow("WaitReadable, already gone") << true << -1;
    QTest::newRow("WaitReadable, gone while waiting") << true << 150;
}

void TestSerialPort::hangUpRaisesInsteadOfTimingOut() {
    QFETCH(bool, useWaitReadable);
    QFETCH(int, hangUpAfterMs);
    PtyCamera cam;
    CTtyPort port;
    port.Open(cam.DevicePath());
    // Far above the 3 s allowed below, so a call that merely timed out would fail the test on its
    // duration as well as on its code.
    port.SetTimeouts(10000);
    if (hangUpAfterMs < 0) cam.HangUp();

    int code = 0;
    QElapsedTimer clock;
    clock.start();
    {
        // In the "already gone" rows -1 becomes 0 and HangUp runs a second time, so it has to
        // tolerate being called on a camera that has already hung up.
        Later hangUp(std::max(hangUpAfterMs, 0), [&cam] { cam.HangUp(); });
        try {
            std::uint8_t byte = 0;
            if (useWaitReadable) {
                port.WaitReadable(10000);
            } else {
                port.ReadByte(byte);
            }
        } catch (const CSerialException& e) {
            code = e.ErrorCode();
        }
    }
    // The code is still 0 if the call returned normally, so this also catches a hang-up reported
    // as a plain time-out.
    QCOMPARE(code, EIO);
    QVERIFY2(clock.elapsed() < 3000, qPrintable(QString::number(clock.elapsed())));
}

void TestSerialPort::cancelFlagEndsLongWaits_data() {
    QTest::addColumn<bool>("useWaitReadable");
    QTest::newRow("ReadByte") << false;
    QTest::newRow("WaitReadable without limit") << true;
}

void TestSerialPort::cancelFlagEndsLongWaits() {
    QFETCH(bool, useWaitReadable);
    PtyCamera cam;
    // Declared before the port, which is given its address, so that the flag is destroyed after
    // the port.
    std::atomic<bool> cancel{false};
    CTtyPort port;
    port.SetCancelFlag(&cancel);
    port.Open(cam.DevicePath());
    port.SetTimeouts(20000);

    bool cancelled = false;
    QElapsedTimer clock;
    clock.start();
    std::atomic<qint64> setAt{0};
    qint64 endedAt = 0;
    {
        Later stop(200, [&] {
            // The time is stored before the flag is raised, so once the wait has seen the flag,
            // setAt already holds its value. It is atomic because it is written by the helper and
            // read by the test.
            setAt = clock.elapsed();
            cancel = true;
        });
        try {
            std::uint8_t byte = 0;
            if (useWaitReadable) {
                // With -1 there is no time limit, and no byte is sent, so the flag is what has to
                // end this wait.
                port.WaitReadable(-1);
            } else {
                port.ReadByte(byte);
            }
        } catch (const CSerialCancelled&) {
            cancelled = true;
        }
        // Taken inside the block, so that the clean-up of the helper is not counted as part of the
        // wait.
        endedAt = clock.elapsed();
    }
    QVERIFY(cancelled);
    // One slice (100 ms) after the flag, with room for a loaded machine.
    QVERIFY2(endedAt - setAt < 600, qPrintable(QString::number(endedAt - setAt)));
    QVERIFY(port.IsOpen());  // cancelling ends the wait, not the connection
}

void TestSerialPort::writeNobodyReadsTimesOut() {
    RawPty pty;  // its far end is never read
    QVERIFY(pty.Ok());
    CTtyPort port;
    port.Open(pty.Path());
    QVERIFY(port.IsOpen());
    port.SetTimeouts(200);
    // 1 MiB is far more than a terminal buffers, so Write fills the buffer and then has to wait
    // for room that never comes.
    const std::string block(1 << 20, 'x');
    int code = 0;
    QElapsedTimer clock;
    clock.start();
    try {
        port.Write(block.data(), block.size());
    } catch (const CSerialException& e) {
        code = e.ErrorCode();
    }
    // Unlike ReadByte, which returns 0, a write that runs out of time raises, with ETIMEDOUT as
    // its code. The limit is the same one, set by SetTimeouts.
    QCOMPARE(code, ETIMEDOUT);
    QVERIFY(clock.elapsed() >= 200);
    QVERIFY(clock.elapsed() < 2000);
}

void TestSerialPort::closedPortOperations() {
    CTtyPort port;
    std::uint8_t byte = 0;
    // Calls that need the device raise on a closed port, whereas SetTimeouts and Close do nothing
    // there.
    QVERIFY_THROWS_EXCEPTION(CSerialException, port.ReadByte(byte));
    QVERIFY_THROWS_EXCEPTION(CSerialException, port.Write("x", 1));
    QVERIFY_THROWS_EXCEPTION(CSerialException, port.PurgeReceive());
    QVERIFY_THROWS_EXCEPTION(CSerialException, port.GetStatus());
}

void TestSerialPort::exceptionCarriesSystemMessage() {
    const CSerialException e(EIO);
    QCOMPARE(e.ErrorCode(), EIO);
    QCOMPARE(QString::fromStdString(e.Message()), QString::fromUtf8(std::strerror(EIO)));
    QCOMPARE(QString::fromUtf8(e.what()), QString::fromUtf8(std::strerror(EIO)));

    char small[4];
    QVERIFY(e.GetErrorMessage(small, sizeof small));
    // Four bytes hold three characters and the terminator: "Input/output error" becomes "Inp". A
    // shortened message still counts as success.
    QCOMPARE(QByteArray(small), QByteArray(std::strerror(EIO), 3));

    const CSerialException unknown(99999);
    // Filled beforehand, so the check below proves that a failed lookup empties the buffer instead
    // of leaving old text in it.
    char buf[64] = "x";
    QVERIFY(!unknown.GetErrorMessage(buf, sizeof buf));
    QCOMPARE(buf[0], '\0');

    // No errno at the moment of the failure still gives a code that means something.
    errno = 0;
    try {
        tarnel::ThrowSerialException();
    } catch (const CSerialException& ex) {
        QCOMPARE(ex.ErrorCode(), EIO);
    }
}

QTEST_GUILESS_MAIN(TestSerialPort)
#include "tst_serial_port.moc"
