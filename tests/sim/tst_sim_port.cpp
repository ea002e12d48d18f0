// The simulated camera inside the program, through the port by name as the tool opens it: the
// same bytes on the line as the pty camera gives a tty, opening by name and its refusals, the
// waits and time-outs of a port, and a camera that goes away.
#include <QElapsedTimer>
#include <QTest>
#include <atomic>
#include <cerrno>
#include <memory>
#include <string>

#include "later.h"
#include "serial/named_port.h"
#include "sim/pty_camera.h"
#include "sim/sim_camera.h"
#include "wake_and_cancel.h"

using namespace tarnel;
using tarnel::test::Later;

namespace {

// What the port reads after the camera was sent `lines` (each with its CR, in one write when
// `oneWrite`) until the line stays quiet for 300 ms; "<EIO>" where the device is gone.
std::string Exchange(sim::ServedCamera& camera, const QStringList& lines, bool oneWrite) {
    CNamedPort port;
    port.Open(camera.PortName());
    if (!port.IsOpen()) return "<cannot open: " + port.OpenHint() + ">";
    port.SetTimeouts(300);
    std::string sent;
    for (const QString& line : lines) {
        const std::string bytes = line.toStdString() + "\r";
        if (oneWrite)
            sent += bytes;
        else
            port.Write(bytes.data(), bytes.size());
    }
    if (oneWrite) port.Write(sent.data(), sent.size());
    std::string got;
    try {
        std::uint8_t byte = 0;
        while (port.ReadByte(byte) == 1) got += static_cast<char>(byte);
    } catch (const CSerialException& e) {
        got += e.ErrorCode() == EIO ? "<EIO>" : "<error>";
    }
    return got;
}

sim::Knobs Quick() {
    sim::Knobs k;
    k.mdtDelayMs = 0;
    return k;
}

}  // namespace

Q_DECLARE_METATYPE(tarnel::sim::Knobs)

class TestSimPort : public QObject {
    Q_OBJECT

private slots:
    // Runs first: before any simulated camera has started, the program serves none, and a port
    // by name says so.
    void noCameraYet() {
        CNamedPort port;
        port.Open("sim:");
        QVERIFY(!port.IsOpen());
        QCOMPARE(port.OpenError(), ENOENT);
        QCOMPARE(QString::fromStdString(port.OpenHint()),
                 QString("  sim: is gone: this program serves no simulated camera\n"));
    }

    // Whatever the knobs and however the lines come, the port reads the very bytes a tty on the
    // pty camera reads, the end of a hung-up line included.
    void sameBytesAsThePtyCamera_data() {
        QTest::addColumn<sim::Knobs>("knobs");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<bool>("oneWrite");
        sim::Knobs k = Quick();
        QTest::newRow("model") << k << QStringList{"gmn"} << false;
        QTest::newRow("parameter report") << k << QStringList{"GetParameter"} << false;
        QTest::newRow("lines in one write, CR LF")
            << k << QStringList{"gmn\n", "gct", "", "GetDefectPixelCount"} << true;
        QTest::newRow("map reception") << k << QStringList{"tdt"} << false;
        k.latencyMs = 40;
        k.garbage = std::string("\x00\x81#", 3);
        QTest::newRow("latency and garbage") << k << QStringList{"gmn", "gct"} << true;
        k = Quick();
        k.model = "VZ-701R-HC";
        k.answerGct = false;
        QTest::newRow("other model, gct unanswered") << k << QStringList{"gct", "gmn"} << false;
        k = Quick();
        k.silent = true;
        QTest::newRow("silent") << k << QStringList{"gmn"} << false;
        k = Quick();
        k.hangUpAfterLines = 1;
        QTest::newRow("hangs up after a line") << k << QStringList{"gmn", "gct"} << false;
        QTest::newRow("hangs up after a line, one write") << k << QStringList{"gmn", "gct"} << true;
    }
    void sameBytesAsThePtyCamera() {
        QFETCH(sim::Knobs, knobs);
        QFETCH(QStringList, lines);
        QFETCH(bool, oneWrite);
        sim::PtyCamera pty(knobs);
        sim::SimCamera inside(knobs);
        std::string expected = Exchange(pty, lines, oneWrite);
        QVERIFY(!expected.empty() || knobs.silent);
        // A hang-up drops what was not read, on a pty as here. Whether the pty's reader took the
        // first reply before its camera thread hung up is up to the scheduler (a slow build
        // often lets it); the line inside hangs up at the reply's own instant, so it never does.
        if (knobs.hangUpAfterLines >= 0) expected = "<EIO>";
        QCOMPARE(QByteArray::fromStdString(Exchange(inside, lines, oneWrite)),
                 QByteArray::fromStdString(expected));
        QCOMPARE(inside.Received(), pty.Received());
    }

    // At a baud rate both cameras carry each byte no faster than the line would, both ways, and
    // the bytes stay what they are. (A lower bound only: a busy machine can only add to it.)
    void pacedAtTheLinesSpeed() {
        sim::Knobs k = Quick();
        k.baud = 1200;
        const QStringList lines{"gmn", "gct"};
        // Sent and answered: "gmn\r", "VZ-701R-HB\n", "gct\r", "Temperature 43.5C\n".
        const int paced = sim::LineTimeMs(4, k.baud) + sim::LineTimeMs(11, k.baud) +
                          sim::LineTimeMs(4, k.baud) + sim::LineTimeMs(18, k.baud);
        QVERIFY(paced > 250);  // no gap reaches the exchange's 300 ms of quiet
        sim::PtyCamera pty(k);
        sim::SimCamera inside(k);
        for (sim::ServedCamera* camera : std::initializer_list<sim::ServedCamera*>{&pty, &inside}) {
            QElapsedTimer clock;
            clock.start();
            const std::string got = Exchange(*camera, lines, false);
            // The last byte, then the quiet that ends the exchange.
            QVERIFY2(clock.elapsed() >= paced + 300, camera->PortName().c_str());
            QCOMPARE(QByteArray::fromStdString(got), QByteArray("VZ-701R-HB\nTemperature 43.5C\n"));
        }
    }

    // Each camera by its name; names without a camera, a camera another port holds and one that
    // hung up are refused with the hint discovery logs.
    void openByName_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("held");
        QTest::addColumn<bool>("hungUp");
        QTest::addColumn<int>("error");
        QTest::addColumn<QString>("hint");
        QTest::newRow("sim:") << "sim:" << false << false << 0 << "";
        QTest::newRow("a second camera") << "sim:b" << false << false << 0 << "";
        QTest::newRow("no camera of that name")
            << "sim:c" << false << false << ENOENT
            << "  sim:c is gone: no simulated camera serves it\n";
        QTest::newRow("held by another port")
            << "sim:b" << true << false << EBUSY
            << "  sim:b is in use by another port of this program\n";
        QTest::newRow("hung up") << "sim:" << false << true << ENOENT
                                 << "  sim: is gone: no simulated camera serves it\n";
    }
    void openByName() {
        QFETCH(QString, name);
        QFETCH(bool, held);
        QFETCH(bool, hungUp);
        QFETCH(int, error);
        QFETCH(QString, hint);
        sim::SimCamera a(Quick());
        sim::SimCamera b(Quick(), "b");
        b.SetKnobs([] {
            sim::Knobs k = Quick();
            k.model = "second";
            return k;
        }());
        CNamedPort holder;
        if (held) holder.Open(name.toStdString());
        if (hungUp) a.HangUp();
        CNamedPort port;
        port.Open(name.toStdString());
        QCOMPARE(port.OpenError(), error);
        QCOMPARE(QString::fromStdString(port.OpenHint()), hint);
        QCOMPARE(port.IsOpen(), error == 0);
        if (error != 0) return;
        port.SetTimeouts(1000);
        port.Write("gmn\r", 4);
        std::string answer;
        std::uint8_t byte = 0;
        while (port.ReadByte(byte) == 1 && byte != '\n') answer += static_cast<char>(byte);
        QCOMPARE(answer, name == "sim:b" ? std::string("second") : std::string("VZ-701R-HB"));
        // Released on close: the next port opens it.
        port.Close();
        CNamedPort next;
        next.Open(name.toStdString());
        QVERIFY(next.IsOpen());
    }

    void cameraNamesAreUnique() {
        sim::SimCamera a;
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, sim::SimCamera());
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, sim::SimCamera(sim::Knobs(), "a/b"));
        sim::SimCamera b(sim::Knobs(), "b");
        QCOMPARE(b.PortName(), std::string("sim:b"));
    }

    void wakeAndCancel() {
        sim::Knobs k = Quick();
        k.silent = true;
        sim::SimCamera camera(k);
        std::atomic<bool> cancel{false};
        CNamedPort port;
        port.SetCancelFlag(&cancel);
        port.Open(camera.PortName());
        QVERIFY(port.IsOpen());
        test::CheckWakeAndCancel(port, cancel);
    }

    // A read waits its time-out and no longer; a reply later than that comes on the next read.
    void readTimesOutAfterT_data() {
        QTest::addColumn<int>("timeoutMs");
        QTest::newRow("0 ms") << 0;
        QTest::newRow("100 ms") << 100;
        QTest::newRow("350 ms (several slices)") << 350;
    }
    void readTimesOutAfterT() {
        QFETCH(int, timeoutMs);
        sim::Knobs k = Quick();
        k.latencyMs = timeoutMs + 300;
        sim::SimCamera camera(k);
        CNamedPort port;
        port.Open(camera.PortName());
        port.SetTimeouts(timeoutMs);
        QCOMPARE(port.Timeout(), timeoutMs);
        // Timed from before the write: the camera's latency runs from the moment it has the line,
        // which may come before a clock started after the write returned.
        QElapsedTimer clock;
        clock.start();
        port.Write("gmn\r", 4);
        std::uint8_t byte = 0;
        QCOMPARE(port.ReadByte(byte), 0);
        QVERIFY2(clock.elapsed() >= timeoutMs, qPrintable(QString::number(clock.elapsed())));
        port.SetTimeouts(5000);
        QCOMPARE(port.ReadByte(byte), 1);
        QVERIFY2(clock.elapsed() >= k.latencyMs, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(byte, std::uint8_t('V'));
    }

    // The camera answers one line after the other: with lines sent at once, each reply waits its
    // latency after the one before, as on the pty.
    void repliesComeOneAfterTheOther() {
        sim::Knobs k = Quick();
        k.latencyMs = 150;
        sim::SimCamera camera(k);
        CNamedPort port;
        port.Open(camera.PortName());
        port.SetTimeouts(2000);
        QElapsedTimer clock;
        clock.start();
        port.Write("gmn\rgct\r", 8);
        std::string line;
        std::uint8_t byte = 0;
        for (const qint64 due : {150, 300}) {
            line.clear();
            while (port.ReadByte(byte) == 1 && byte != '\n') line += static_cast<char>(byte);
            QVERIFY2(clock.elapsed() >= due, qPrintable(QString::number(clock.elapsed())));
        }
        QCOMPARE(line, std::string("Temperature 43.5C"));
    }

    void waitReadable_data() {
        QTest::addColumn<bool>("byteWaiting");
        QTest::addColumn<bool>("woken");
        QTest::addColumn<int>("expected");
        QTest::newRow("byte waiting") << true << false << int(CSerialPort::Wait::Readable);
        QTest::newRow("byte waiting and woken") << true << true << int(CSerialPort::Wait::Readable);
        QTest::newRow("woken") << false << true << int(CSerialPort::Wait::Woken);
        QTest::newRow("nothing") << false << false << int(CSerialPort::Wait::Timeout);
    }
    void waitReadable() {
        QFETCH(bool, byteWaiting);
        QFETCH(bool, woken);
        QFETCH(int, expected);
        sim::Knobs k = Quick();
        k.latencyMs = 100;
        sim::SimCamera camera(k);
        CNamedPort port;
        port.Open(camera.PortName());
        if (byteWaiting) camera.SendRaw("x");
        if (woken) port.Wake();
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(int(port.WaitReadable(250)), expected);
        if (expected == int(CSerialPort::Wait::Timeout)) QVERIFY(clock.elapsed() >= 250);
        // A reply that comes due ends a wait without limit, as a byte on a tty does; a wake-up
        // that met a waiting byte is kept for the next wait.
        port.PurgeReceive();
        port.Write("gmn\r", 4);
        QCOMPARE(
            int(port.WaitReadable(-1)),
            int(woken && byteWaiting ? CSerialPort::Wait::Woken : CSerialPort::Wait::Readable));
    }

    // What is waiting: counted, purged; what comes later is not purged before it comes.
    void statusAndPurge() {
        sim::Knobs k = Quick();
        k.latencyMs = 200;
        sim::SimCamera camera(k);
        CNamedPort port;
        port.Open(camera.PortName());
        camera.SendRaw("stale reply\n");
        QCOMPARE(port.GetStatus(), 12);
        port.Write("gmn\r", 4);
        port.PurgeReceive();
        QCOMPARE(port.GetStatus(), 0);
        port.Flush();
        port.SetTimeouts(2000);
        std::uint8_t byte = 0;
        QCOMPARE(port.ReadByte(byte), 1);
        QCOMPARE(byte, std::uint8_t('V'));
        QCOMPARE(port.GetStatus(), 10);  // "Z-701R-HB\n"
    }

    // A line that goes away raises, whether it went before or during the wait, and whether the
    // camera hung up or ended: never a time-out.
    void goneRaisesInsteadOfTimingOut_data() {
        QTest::addColumn<bool>("useWaitReadable");
        QTest::addColumn<int>("goneAfterMs");  // -1: before the call
        QTest::addColumn<bool>("ended");       // the camera ended rather than hung up
        QTest::addColumn<int>("timeoutMs");
        QTest::newRow("ReadByte, already gone") << false << -1 << false << 10000;
        QTest::newRow("ReadByte at T=0, already gone") << false << -1 << false << 0;
        QTest::newRow("ReadByte, gone while waiting") << false << 150 << false << 10000;
        QTest::newRow("WaitReadable, already gone") << true << -1 << false << 10000;
        QTest::newRow("WaitReadable, gone while waiting") << true << 150 << false << 10000;
        QTest::newRow("ReadByte, camera ended while waiting") << false << 150 << true << 10000;
    }
    void goneRaisesInsteadOfTimingOut() {
        QFETCH(bool, useWaitReadable);
        QFETCH(int, goneAfterMs);
        QFETCH(bool, ended);
        QFETCH(int, timeoutMs);
        auto camera = std::make_unique<sim::SimCamera>(Quick());
        CNamedPort port;
        port.Open(camera->PortName());
        port.SetTimeouts(timeoutMs);
        auto gone = [&camera, ended] {
            if (ended)
                camera.reset();
            else
                camera->HangUp();
        };
        if (goneAfterMs < 0) gone();
        std::uint8_t byte = 0;
        int code = 0;
        QElapsedTimer clock;
        clock.start();
        {
            Later later(std::max(goneAfterMs, 0), [&] {
                if (goneAfterMs >= 0) gone();
            });
            try {
                if (useWaitReadable)
                    port.WaitReadable(10000);
                else
                    port.ReadByte(byte);
            } catch (const CSerialException& e) {
                code = e.ErrorCode();
            }
        }
        QCOMPARE(code, EIO);
        QVERIFY2(clock.elapsed() < 3000, qPrintable(QString::number(clock.elapsed())));
        QVERIFY_THROWS_EXCEPTION(CSerialException, port.Write("gmn\r", 4));
        if (!ended) return;
        // Its name is free again while the old port is still open: a new camera takes it.
        sim::SimCamera next(Quick());
        CNamedPort other;
        other.Open(next.PortName());
        QVERIFY(other.IsOpen());
    }

    void closedPortOperations() {
        sim::SimCamera camera;
        CNamedPort port;
        port.Open(camera.PortName());
        port.Close();
        std::uint8_t byte = 0;
        QVERIFY_THROWS_EXCEPTION(CSerialException, port.ReadByte(byte));
        QVERIFY_THROWS_EXCEPTION(CSerialException, port.Write("x", 1));
        QVERIFY_THROWS_EXCEPTION(CSerialException, port.PurgeReceive());
        QVERIFY_THROWS_EXCEPTION(CSerialException, port.GetStatus());
        QVERIFY_THROWS_EXCEPTION(CSerialException, port.WaitReadable(0));
    }
};

QTEST_GUILESS_MAIN(TestSimPort)
#include "tst_sim_port.moc"
