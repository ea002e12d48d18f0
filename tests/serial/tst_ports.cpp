// The port list: order of the sorted selector and the natural one, duplicates, whole names, the
// limit, and the ports listed but not probed.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "serial/ports.h"

using namespace tarnel;

// The port lists are passed in, so the results do not depend on the ports of the machine running
// the test. The two tests that need links build them in a temporary folder of their own.
class TestPorts : public QObject {
    Q_OBJECT

private slots:
    void ports_data() {
        QTest::addColumn<QStringList>("system");
        QTest::addColumn<QStringList>("extra");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("none") << QStringList() << QStringList() << QStringList();
        // Compared character by character, "COM10" comes before "COM3" because "1" is less than
        // "3".
        QTest::newRow("alphabetical, not numeric")
            << QStringList{"COM3", "COM10", "COM1"} << QStringList()
            << QStringList{"COM1", "COM10", "COM3"};
        // Case is ignored for the order only; the names come out as they were given. "/" sorts
        // before the letters, so the path is first.
        QTest::newRow("case-insensitive")
            << QStringList{"ttyUSB0", "TTYS1"} << QStringList{"/dev/pts/4", "Com2"}
            << QStringList{"/dev/pts/4", "Com2", "TTYS1", "ttyUSB0"};
        QTest::newRow("by kind: ttys, grabbers, network, simulated")
            << QStringList{"ttyS0", "Maker#port0"}
            << QStringList{"sim:b", "sim:", "tcp://h:1", "/dev/pts/2", "rfc2217://a:2"}
            << QStringList{"/dev/pts/2", "ttyS0", "Maker#port0", "rfc2217://a:2",
                           "tcp://h:1",  "sim:",  "sim:b"};
        // A name is dropped whether it repeats one from the system list or another one in the
        // extra list.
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
        // No order is passed, so this covers the default, sorted one; naturalOrder asks for
        // PortOrder::Natural.
        QCOMPARE(ArrangePorts(system, extra), expected);
    }

    // The command line's order: digits as numbers, case ignored; the same through ArrangePorts.
    void naturalOrder_data() {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::newRow("COM2, COM10") << "COM2"
                                     << "COM10";
        QTest::newRow("COM3, COM10") << "COM3"
                                     << "COM10";
        QTest::newRow("ttyUSB9, ttyUSB10") << "ttyUSB9"
                                           << "ttyUSB10";
        QTest::newRow("case ignored") << "com2"
                                      << "COM10";
        // With the numbers equal, "a" goes before "B". By character code it would be the reverse,
        // 97 against 66.
        QTest::newRow("letters by letter") << "COM10a"
                                           << "com10B";
        QTest::newRow("shorter name first") << "COM"
                                            << "COM1";
        // 7 and 007 are the same number, so what follows decides: nothing comes before "a".
        QTest::newRow("equal numbers, then the rest") << "COM7"
                                                      << "COM007a";
        // Both numbers are beyond what a 64-bit integer holds, so converting them would overflow,
        // and comparing them as text would put "9" after "1".
        QTest::newRow("a number past 64 bits") << "COM99999999999999999999"
                                               << "COM100000000000000000000";
    }
    void naturalOrder() {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QVERIFY(NaturallyBefore(first, second));
        // Sorting needs a strict order, so the reverse must be false as well.
        QVERIFY(!NaturallyBefore(second, first));
        // The names are passed in the wrong order, so merely joining the lists would fail.
        QCOMPARE(ArrangePorts({second}, {first}, PortOrder::Natural), QStringList({first, second}));
    }

    // Bluetooth links' ports are listed but probed only when named; told by the device instance
    // ID's enumerator or Windows' name for such ports.
    void bluetoothPorts_data() {
        QTest::addColumn<QString>("instanceId");
        QTest::addColumn<QString>("friendlyName");
        QTest::addColumn<bool>("bluetooth");
        const QString link = "Standard Serial over Bluetooth link (COM7)";
        // The enumerator is the part of the ID before the first backslash. It is enough by itself,
        // in either case, as is the friendly name with an empty ID.
        QTest::newRow("Bluetooth enumerator")
            << R"(BTHENUM\{00001101-0000-1000-8000-00805F9B34FB}_LOCALMFG&0002\7&1A2B&0&0)"
            << "Serial port (COM7)" << true;
        QTest::newRow("enumerator in lower case") << R"(bthenum\{00001101}\1)"
                                                  << "" << true;
        QTest::newRow("Windows' name for the port") << "" << link << true;
        QTest::newRow("USB adapter") << R"(FTDIBUS\VID_0403+PID_6001+A1B2C3\0000)"
                                     << "USB Serial Port (COM5)" << false;
        // BTHENUM counts only at the start; a search through the whole ID would take this USB
        // adapter for a Bluetooth port.
        QTest::newRow("enumerator later in the ID") << R"(USB\VID_1A86&PID_7523\BTHENUM\1)"
                                                    << "USB-SERIAL CH340 (COM8)" << false;
    }
    void bluetoothPorts() {
        QFETCH(QString, instanceId);
        QFETCH(QString, friendlyName);
        QFETCH(bool, bluetooth);
        QCOMPARE(IsBluetoothPort(instanceId, friendlyName), bluetooth);
    }

    void unprobedPorts_data() {
        QTest::addColumn<QStringList>("named");
        QTest::addColumn<QStringList>("unprobed");
        QTest::newRow("none named") << QStringList() << QStringList{"COM7", "COM9"};
        QTest::newRow("one named") << QStringList{"COM7"} << QStringList{"COM9"};
        // "com9" takes COM9 off the list, while naming COM3 changes nothing because it is not a
        // Bluetooth port.
        QTest::newRow("named in another case")
            << QStringList{"com9", "COM3"} << QStringList{"COM7"};
    }
    void unprobedPorts() {
        QFETCH(QStringList, named);
        QFETCH(QStringList, unprobed);
        // COM9 has no friendly name, so only its flag can keep it from being probed.
        const QList<SystemPort> system{{"COM3", "USB Serial Port (COM3)", false},
                                       {"COM7", "Standard Serial over Bluetooth link (COM7)", true},
                                       {"COM9", "", true}};
        QCOMPARE(UnprobedPorts(system, named), unprobed);
    }

    void atMost256Ports() {
        QStringList many;
        // Padding to three digits makes alphabetical order the numeric one, so the 256th name is
        // ttyX255.
        for (int i = 0; i < 300; ++i) many << QString("ttyX%1").arg(i, 3, 10, QChar('0'));
        const QStringList ports = ArrangePorts(many, {"/dev/pts/1"});
        QCOMPARE(ports.size(), 256);
        // "/dev/pts/1" would sort first, yet it is missing: the system's ports fill the limit
        // before the extra ones get a place.
        QCOMPARE(ports.first(), QString("ttyX000"));
        QCOMPARE(ports.last(), QString("ttyX255"));
    }

    // The stable names of a fixture by-id folder: each device by its canonical path, the first
    // link by name when two name one device, dangling links and plain files left out; a port
    // finds its name through whatever path the port list gives it.
    void stableNames() {
        QTemporaryDir tmp;
        QVERIFY(tmp.isValid());
        // The temporary path may itself lead through a link, while the names are keyed by
        // canonical path.
        const QString dev = QDir(tmp.path()).canonicalPath();
        // ttyACM0 gets no link, for the lookup below that must find nothing.
        for (const char* name : {"ttyUSB0", "ttyUSB1", "ttyACM0"}) {
            QFile f(dev + "/" + name);
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        QVERIFY(QDir(dev).mkpath("by-id"));
        const QString byId = dev + "/by-id";
        // Created out of the order of their names, so the folder's own order does not decide.
        for (const char* id : {"D", "H", "A", "F", "B", "G", "E", "C"})
            QVERIFY(QFile::link(dev + "/ttyUSB0", byId + "/usb-FTDI_FT232R_USB_UART_A5028" +
                                                      QLatin1String(id) + "BI-if00-port0"));
        // A relative target counts from the folder of the link, so this is ttyUSB1 beside by-id.
        QVERIFY(QFile::link("../ttyUSB1", byId + "/usb-Prolific_PL2303-if00-port0"));  // relative
        QVERIFY(QFile::link(dev + "/ttyUSB7", byId + "/usb-gone-if00-port0"));
        QFile plain(byId + "/README");
        QVERIFY(plain.open(QIODevice::WriteOnly));

        const QHash<QString, QString> names = StableNames(byId);
        // Eight links to ttyUSB0 make one entry and ttyUSB1 makes the other; the dangling link and
        // README add none.
        QCOMPARE(names.size(), 2);
        QCOMPARE(names.value(dev + "/ttyUSB0"),
                 byId + "/usb-FTDI_FT232R_USB_UART_A5028ABI-if00-port0");
        QCOMPARE(names.value(dev + "/ttyUSB1"), byId + "/usb-Prolific_PL2303-if00-port0");

        QCOMPARE(StableName(dev + "/ttyUSB1", byId), byId + "/usb-Prolific_PL2303-if00-port0");
        // The "/./" is resolved before the lookup, so another spelling of the path finds the same
        // name.
        QCOMPARE(StableName(dev + "/./ttyUSB0", byId),
                 byId + "/usb-FTDI_FT232R_USB_UART_A5028ABI-if00-port0");
        QCOMPARE(StableName(dev + "/ttyACM0", byId), QString());
        // A link does name ttyUSB7, but the device does not exist, so there is no stable name.
        QCOMPARE(StableName(dev + "/ttyUSB7", byId), QString());
        QVERIFY(StableNames(dev + "/no-such-folder").isEmpty());
        // A name without "/" is a device under /dev.
        QVERIFY(QFile::link("/dev/null", byId + "/null-link"));
        QCOMPARE(StableName("null", byId), byId + "/null-link");
    }

    // --port arguments: a link under the stable-names root becomes the device it names, as the
    // port list names devices directly in /dev; everything else stays as given.
    void resolvePortArgument_data() {
        // The table is filled before the fixture exists, so its path can only be put in by the
        // test itself.
        QTest::addColumn<QString>("argument");  // "@" stands for the fixture folder
        QTest::addColumn<QString>("resolved");
        // A device directly in /dev loses the folder, "/dev/null" becoming "null"; one further
        // down keeps its full path.
        QTest::newRow("by-id link to a device in /dev") << "@/serial/by-id/usb-null"
                                                        << "null";
        QTest::newRow("by-path link") << "@/serial/by-path/pci-null"
                                      << "null";
        QTest::newRow("link to a device further down") << "@/serial/by-id/usb-pts"
                                                       << "/dev/pts/ptmx";
        QTest::newRow("link to a file elsewhere") << "@/serial/by-id/usb-file"
                                                  << "@/file";
        // With no device to name, the argument comes back as given, not as the missing target.
        QTest::newRow("dangling link kept") << "@/serial/by-id/usb-gone"
                                            << "@/serial/by-id/usb-gone";
        QTest::newRow("link outside the root kept") << "@/elsewhere"
                                                    << "@/elsewhere";
        // "serial2" begins with the text "serial", so a plain prefix comparison without the
        // separator would take it for part of the root.
        QTest::newRow("root's sibling kept") << "@/serial2/usb-null"
                                             << "@/serial2/usb-null";
        QTest::newRow("a name") << "ttyUSB0"
                                << "ttyUSB0";
        QTest::newRow("a pts path") << "/dev/pts/4"
                                    << "/dev/pts/4";
    }
    void resolvePortArgument() {
        QFETCH(QString, argument);
        QFETCH(QString, resolved);
        // The test function runs once for each row, so each row has a fresh fixture.
        QTemporaryDir tmp;
        QVERIFY(tmp.isValid());
        const QString root = QDir(tmp.path()).canonicalPath();
        QDir dir(root);
        for (const char* sub : {"serial/by-id", "serial/by-path", "serial2"})
            QVERIFY(dir.mkpath(sub));
        QFile file(root + "/file");
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(QFile::link("/dev/null", root + "/serial/by-id/usb-null"));
        // More ".." than there are folders stay at "/", so the link reaches /dev/null as long as
        // its folder is at most eight levels deep.
        QVERIFY(QFile::link("../../../../../../../../dev/null", root + "/serial/by-path/pci-null"));
        QVERIFY(QFile::link("/dev/pts/ptmx", root + "/serial/by-id/usb-pts"));
        QVERIFY(QFile::link(root + "/file", root + "/serial/by-id/usb-file"));
        QVERIFY(QFile::link(root + "/absent", root + "/serial/by-id/usb-gone"));
        QVERIFY(QFile::link("/dev/null", root + "/elsewhere"));
        QVERIFY(QFile::link("/dev/null", root + "/serial2/usb-null"));
        argument.replace("@", root);
        resolved.replace("@", root);
        // The root is the serial folder, not the whole fixture, which leaves "elsewhere" and
        // "serial2" outside it.
        QCOMPARE(ResolvePortArgument(argument, root + "/serial"), resolved);
    }
};

QTEST_GUILESS_MAIN(TestPorts)
#include "tst_ports.moc"
