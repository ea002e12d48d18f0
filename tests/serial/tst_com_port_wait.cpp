// A COM port's waits for input that does not come take next to no processor time. Run under
// Wine by tests/windows/windows_e2e.sh (case quiet) on the COM port it maps to a silent camera,
// named in TARNEL_TEST_COM_PORT; skipped without one.
#include <windows.h>

#include <QElapsedTimer>
#include <QtTest>
#include <cstdint>

#include "serial/com_port.h"

using namespace tarnel;

namespace {

// The processor time the calling thread has used so far, in milliseconds.
qint64 ThreadCpuMs() {
    FILETIME created{}, exited{}, kernel{}, user{};
    ::GetThreadTimes(::GetCurrentThread(), &created, &exited, &kernel, &user);
    const auto ms = [](FILETIME t) {
        return ((qint64(t.dwHighDateTime) << 32) | t.dwLowDateTime) / 10000;
    };
    return ms(kernel) + ms(user);
}

}  // namespace

class TestComPortWait : public QObject {
    Q_OBJECT

private slots:
    void waitsWithoutSpinning_data() {
        QTest::addColumn<bool>("wakeable");
        QTest::newRow("wait for input") << true;
        QTest::newRow("read of a byte") << false;
    }
    void waitsWithoutSpinning() {
        QFETCH(bool, wakeable);
        const QByteArray name = qgetenv("TARNEL_TEST_COM_PORT");
        if (name.isEmpty()) QSKIP("no COM port named in TARNEL_TEST_COM_PORT");
        CComPort port;
        port.Open(name.toStdString());
        QVERIFY2(port.IsOpen(), port.OpenHint().c_str());
        port.SetTimeouts(1000);
        QElapsedTimer wall;
        wall.start();
        const qint64 before = ThreadCpuMs();
        if (wakeable) {
            QCOMPARE(port.WaitReadable(1000), CComPort::Wait::Timeout);
        } else {
            std::uint8_t byte = 0;
            QCOMPARE(port.ReadByte(byte), 0);
        }
        const qint64 used = ThreadCpuMs() - before;
        const qint64 waited = wall.elapsed();
        // A loop that spins burns a good part of its wait; one that waits burns next to none.
        QVERIFY2(used * 10 < waited,
                 qPrintable(QString("%1 ms of processor time in %2 ms").arg(used).arg(waited)));
    }
};

QTEST_GUILESS_MAIN(TestComPortWait)
#include "tst_com_port_wait.moc"
