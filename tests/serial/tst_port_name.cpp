// A port's name says its kind and where it leads; names that say nothing usable are refused.
#include <QtTest>

#include "serial/port_name.h"

using namespace tarnel;

// Lets PortName travel through a test table: addColumn and QFETCH look a column's type up in Qt's
// metatype system.
Q_DECLARE_METATYPE(PortName)

namespace {

// The builders set only the fields of their kind and leave the others at their defaults. As
// parse() compares those too, a row for a tty also fails if the parser leaves, say, a host behind.
PortName Tty(const char* device) {
    PortName n;
    n.kind = PortKind::Tty;
    n.device = device;
    return n;
}
PortName ClSerial(const char* manufacturer, const char* portId) {
    PortName n;
    n.kind = PortKind::ClSerial;
    n.manufacturer = manufacturer;
    n.portId = portId;
    return n;
}
PortName Network(PortKind kind, const char* host, int port) {
    PortName n;
    n.kind = kind;
    n.host = host;
    n.tcpPort = port;
    return n;
}
PortName Sim(const char* camera) {
    PortName n;
    n.kind = PortKind::Sim;
    n.camera = camera;
    return n;
}
const PortName kInvalid{};

}  // namespace

class TestPortName : public QObject {
    Q_OBJECT

private slots:
    void parse_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<PortName>("expected");
#ifdef _WIN32
        QTest::newRow("COM port") << "COM5" << Tty("\\\\.\\COM5");
        QTest::newRow("COM port, lower case") << "com5" << Tty("\\\\.\\COM5");
        QTest::newRow("COM port, device namespace") << "\\\\.\\COM5" << Tty("\\\\.\\COM5");
        QTest::newRow("COM port above 9") << "COM10" << Tty("\\\\.\\COM10");
        QTest::newRow("a driver's own name") << "CNCA0" << Tty("\\\\.\\CNCA0");
        QTest::newRow("device namespace holding #")
            << "\\\\.\\a#b" << Tty("\\\\.\\A#B");  // a device is a device
        QTest::newRow("device namespace, no device") << "\\\\.\\" << kInvalid;
        QTest::newRow("a drive") << "\\\\.\\C:" << kInvalid;
        QTest::newRow("a file path") << "C:\\ports\\COM5" << kInvalid;
        QTest::newRow("a POSIX path") << "/dev/ttyUSB0" << kInvalid;
#else
        // A leading "/" makes the name a path, taken as it stands before "#" or "://" is looked
        // at; a bare name is put under /dev.
        QTest::newRow("device path") << "/dev/ttyUSB0" << Tty("/dev/ttyUSB0");
        QTest::newRow("name under /dev") << "ttyUSB0" << Tty("/dev/ttyUSB0");
        QTest::newRow("pty under /dev") << "pts/3" << Tty("/dev/pts/3");
        QTest::newRow("path holding # and ://")
            << "/tmp/a#b://c" << Tty("/tmp/a#b://c");  // a path is a path
        QTest::newRow("path starting sim:") << "/dev/sim:x" << Tty("/dev/sim:x");
#endif
        QTest::newRow("Camera Link") << "Manufacturer#Port" << ClSerial("Manufacturer", "Port");
        // The split is at the first "#", so the port id may hold more of them.
        QTest::newRow("Camera Link, spaces and second #")
            << "Brand X#Board 0#Port 1" << ClSerial("Brand X", "Board 0#Port 1");
        QTest::newRow("rfc2217") << "rfc2217://host:4000"
                                 << Network(PortKind::Rfc2217, "host", 4000);
        QTest::newRow("tcp") << "tcp://10.0.0.5:4001" << Network(PortKind::Tcp, "10.0.0.5", 4001);
        // The brackets mark where the address ends and are not part of the host; without them, as
        // in the bare row below, the colon before the port could not be told from the address's
        // own.
        QTest::newRow("tcp, IPv6") << "tcp://[::1]:7000" << Network(PortKind::Tcp, "::1", 7000);
        // The accepted range is 1 to 65535; the rows below refuse 0 and 65536.
        QTest::newRow("highest TCP port") << "tcp://h:65535" << Network(PortKind::Tcp, "h", 65535);
        QTest::newRow("simulated") << "sim:" << Sim("");
        QTest::newRow("simulated, named") << "sim:second-1.b_" << Sim("second-1.b_");
        QTest::newRow("empty") << "" << kInvalid;
        QTest::newRow("no manufacturer") << "#Port" << kInvalid;
        QTest::newRow("no port id") << "Manufacturer#" << kInvalid;
        QTest::newRow("no TCP port") << "tcp://host" << kInvalid;
        QTest::newRow("empty TCP port") << "tcp://host:" << kInvalid;
        QTest::newRow("TCP port 0") << "rfc2217://host:0" << kInvalid;
        QTest::newRow("TCP port too high") << "tcp://host:65536" << kInvalid;
        // The whole text after the colon has to be a number; "40x" is not read as 40.
        QTest::newRow("TCP port not a number") << "tcp://host:40x" << kInvalid;
        QTest::newRow("no host") << "rfc2217://:4000" << kInvalid;
        QTest::newRow("bare IPv6") << "tcp://::1:7000" << kInvalid;
        QTest::newRow("path after the port") << "tcp://host:4000/x" << kInvalid;
        QTest::newRow("scheme not spoken") << "telnet://host:23" << kInvalid;
        QTest::newRow("simulated, odd name") << "sim://host:23" << kInvalid;
        QTest::newRow("simulated, name with #") << "sim:a#b" << kInvalid;
    }
    void parse() {
        QFETCH(QString, name);
        QFETCH(PortName, expected);
        const PortName got = ParsePortName(name.toStdString());
        // Compared as int so that a mismatch prints the two values.
        QCOMPARE(int(got.kind), int(expected.kind));
        QCOMPARE(got.device, expected.device);
        QCOMPARE(got.manufacturer, expected.manufacturer);
        QCOMPARE(got.portId, expected.portId);
        QCOMPARE(got.host, expected.host);
        QCOMPARE(got.tcpPort, expected.tcpPort);
        QCOMPARE(got.camera, expected.camera);
    }
};

QTEST_GUILESS_MAIN(TestPortName)
#include "tst_port_name.moc"
