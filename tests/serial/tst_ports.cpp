// The port list: order of the sorted selector, duplicates, whole names and the limit.
#include <QtTest>

#include "serial/ports.h"

using namespace tarnel;

class TestPorts : public QObject {
    Q_OBJECT

private slots:
    void ports_data() {
        QTest::addColumn<QStringList>("system");
        QTest::addColumn<QStringList>("extra");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("none") << QStringList() << QStringList() << QStringList();
        QTest::newRow("alphabetical, not numeric")
            << QStringList{"COM3", "COM10", "COM1"} << QStringList()
            << QStringList{"COM1", "COM10", "COM3"};
        QTest::newRow("case-insensitive")
            << QStringList{"ttyUSB0", "TTYS1"} << QStringList{"/dev/pts/4", "Com2"}
            << QStringList{"/dev/pts/4", "Com2", "TTYS1", "ttyUSB0"};
        QTest::newRow("duplicates once")
            << QStringList{"ttyS0"} << QStringList{"ttyS0", "ttyS0"} << QStringList{"ttyS0"};
        QTest::newRow("long path kept whole")
            << QStringList() << QStringList{"/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A1-if00"}
            << QStringList{"/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A1-if00"};
    }
    void ports() {
        QFETCH(QStringList, system);
        QFETCH(QStringList, extra);
        QFETCH(QStringList, expected);
        QCOMPARE(ArrangePorts(system, extra), expected);
    }

    void atMost256Ports() {
        QStringList many;
        for (int i = 0; i < 300; ++i) many << QString("ttyX%1").arg(i, 3, 10, QChar('0'));
        const QStringList ports = ArrangePorts(many, {"/dev/pts/1"});
        QCOMPARE(ports.size(), 256);
        QCOMPARE(ports.first(), QString("ttyX000"));
        QCOMPARE(ports.last(), QString("ttyX255"));
    }
};

QTEST_GUILESS_MAIN(TestPorts)
#include "tst_ports.moc"
