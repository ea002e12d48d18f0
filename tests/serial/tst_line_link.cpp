// SendCommand and ReadLine end to end: the real port on a pty against the simulated camera,
// checking the lines on the wire and in the log.
#include <QElapsedTimer>
#include <QTest>
#include <functional>
#include <memory>

#include "decimal_comma.h"
#include "res/ids.h"
#include "rig.h"
#include "serial/raw_pty.h"
#include "sim/pty_camera.h"

using tarnel::CSession;
using tarnel::RecordingControls;
using tarnel::sim::Knobs;
using tarnel::sim::PtyCamera;
using tarnel::test::Rig;

using Send = std::function<int(CSession&)>;
// Makes the callable storable in a QVariant, which addColumn<Send> and QFETCH need to carry it
// from a data row to the test.
Q_DECLARE_METATYPE(Send)

namespace {

// Flattens each entry to "type:text", so type 1 with "stm 1\n" becomes "1:stm 1\n". The type is
// filled in first: the text may hold percent signs, and a later arg() would search it for place
// markers.
QStringList LogLines(const RecordingControls& ui) {
    QStringList out;
    for (const auto& e : ui.LogEntries()) out << QStringLiteral("%1:%2").arg(e.type).arg(e.text);
    return out;
}

// For tests that look only at what the camera received and read no answer.
Knobs Silent() {
    Knobs k;
    k.silent = true;
    return k;
}

QByteArray Bytes(const std::string& s) {
    return QByteArray::fromStdString(s);
}

}  // namespace

// Qt Test pairs each slot with the _data slot of the same name and runs it once per row. Every run
// builds its own session and port end, so no bytes or log entries carry over between rows.
class TestTransmit : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void readLine_data();
    void readLine();
    void readLineTimeoutIsBoundedByT();
    void sendCommandWire_data();
    void sendCommandWire();
    void sendCommandWritesExactlyTextAndOneCr();
    void sendCommandOnClosedPort_data();
    void sendCommandOnClosedPort();
    void sendCommandDiscardsStaleBytes();
    void overlongCommandIsCut();
};

// Runs once before the other slots, so the locale check comes ahead of the row that expects
// "1.250" with a point.
void TestTransmit::initTestCase() {
    tarnel::test::VerifyDecimalCommaLocale();
}

void TestTransmit::readLine_data() {
    QTest::addColumn<QByteArray>("sent");
    // Each result: "line" for a delivered line, "<timeout>" for status 1.
    QTest::addColumn<QStringList>("results");

    QTest::newRow("CR LF") << QByteArray("abc\r\n") << QStringList{"abc"};
    QTest::newRow("CR inside the line is ignored") << QByteArray("a\rb\r\n") << QStringList{"ab"};
    // The explicit length keeps the embedded NUL from ending the array early; 14 takes in the
    // literal's closing NUL, which goes out after the LF. The literal is split because a hex
    // escape swallows following hex digits: "\x80c" would be one escape.
    QTest::newRow("control and 8-bit bytes dropped") << QByteArray(
                                                            "a\x00"
                                                            "b\x80"
                                                            "c\xff"
                                                            "d\x7f"
                                                            "e\x1b\x01"
                                                            "f\n",
                                                            14)
                                                     << QStringList{"abcdef"};
    // 0x1F and 0x7F lie just outside the range, space and ~ on its two ends. Spaces at the start
    // and end of the line are kept.
    QTest::newRow("printable range is 0x20 to 0x7E")
        << QByteArray(" a\x1f~\x7f \n") << QStringList{" a~ "};
    // An empty line is a delivered line with status 0 and length 0, distinct from a time-out.
    QTest::newRow("bare LF") << QByteArray("\n") << QStringList{""};
    QTest::newRow("two lines in one burst")
        << QByteArray("gmn OK\nTemperature 43.5C\n") << QStringList{"gmn OK", "Temperature 43.5C"};
    QByteArray longLine;
    // Cycles through '!' to 'z', all printable, so the filter drops none and only the length limit
    // shapes the result.
    for (int i = 0; i < 300; ++i) longLine.append(char('!' + i % 90));
    // A line is handed over once it has 256 characters, without waiting for LF; the other 44 come
    // as the next line.
    QTest::newRow("300 bytes without LF") << longLine + "\n"
                                          << QStringList{QString::fromLatin1(longLine.left(256)),
                                                         QString::fromLatin1(longLine.mid(256))};
    // The full line is returned before its LF is read, so that LF then ends an empty line.
    QTest::newRow("256 bytes then LF") << longLine.left(256) + "\n"
                                       << QStringList{QString::fromLatin1(longLine.left(256)), ""};
    QTest::newRow("partial line then silence is lost")
        << QByteArray("abc") << QStringList{"<timeout>"};
}

void TestTransmit::readLine() {
    QFETCH(QByteArray, sent);
    QFETCH(QStringList, results);
    Rig rig{Knobs()};
    CSession& s = rig.session;
    s.Port().SetTimeouts(150);
    rig.camera->SendRaw(sent.toStdString());

    for (const QString& expected : results) {
        char buf[CSession::kReadLineBuffer];
        // The filler makes a missing terminator visible: buf[length] would still be 'Q'.
        std::memset(buf, 'Q', sizeof buf);
        int length = -7;
        const int status = s.ReadLine(buf, length);
        if (expected == "<timeout>") {
            QCOMPARE(status, 1);
            QCOMPARE(length, -7);  // not set on a time-out
            continue;
        }
        QCOMPARE(status, 0);
        QCOMPARE(length, expected.size());
        QCOMPARE(buf[length], '\0');
        QCOMPARE(QString::fromLatin1(buf), expected);
    }
    // Nothing is left over, and a lost partial line does not leak into the next one.
    rig.camera->SendRaw("next\n");
    char buf[CSession::kReadLineBuffer];
    int length = 0;
    // Had "abc" survived its time-out, this would read "abcnext".
    QCOMPARE(s.ReadLine(buf, length), 0);
    QCOMPARE(QByteArray(buf), QByteArray("next"));
}

void TestTransmit::readLineTimeoutIsBoundedByT() {
    // The time-out bounds the silence between bytes, not the line: a slow line still arrives.
    Rig rig{Knobs()};
    CSession& s = rig.session;
    s.Port().SetTimeouts(300);
    char buf[CSession::kReadLineBuffer];
    int length = 0;
    QElapsedTimer clock;
    clock.start();
    // ReadLine blocks, so the parts must come from another thread, at roughly 150, 300 and 450 ms.
    // Each gap is about half the 300 ms time-out, while the whole line takes longer than it.
    std::thread feeder([&rig] {
        for (const char* part : {"ab", "cd", "ef\n"}) {
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
            rig.camera->SendRaw(part);
        }
    });
    const int status = s.ReadLine(buf, length);
    // Join before any check: a failing QCOMPARE returns at once, and destroying a joinable
    // std::thread ends the program.
    feeder.join();
    QCOMPARE(status, 0);
    QCOMPARE(QByteArray(buf), QByteArray("abcdef"));
    QVERIFY(clock.elapsed() >= 400);

    clock.restart();
    QCOMPARE(s.ReadLine(buf, length), 1);
    QVERIFY(clock.elapsed() >= 300);
    // One second of slack above the time-out allows for a loaded machine.
    QVERIFY(clock.elapsed() < 1300);
}

void TestTransmit::sendCommandWire_data() {
    QTest::addColumn<Send>("send");
    QTest::addColumn<QByteArray>("wire");      // the line the camera received (without CR)
    QTest::addColumn<QString>("commandEdit");  // text of edit 1001 afterwards
    QTest::addColumn<QStringList>("log");      // "type:text" entries

    QTest::newRow("no echo") << Send([](CSession& s) { return s.SendCommand(false, 100, "gmn"); })
                             << QByteArray("gmn") << QString() << QStringList();
    QTest::newRow("echo: edit 1001 and a blue line")
        << Send([](CSession& s) { return s.SendCommand(true, 500, "stm %d", 1); })
        << QByteArray("stm 1") << QString("stm 1") << QStringList{"1:stm 1\n"};
    QTest::newRow("integer and hex operands") << Send([](CSession& s) {
        return s.SendCommand(false, 500, "WriteVita25k %d %x", 204, 0x29e7);
    }) << QByteArray("WriteVita25k 204 29e7") << QString()
                                              << QStringList();
    QTest::newRow("fixed-point operand")
        << Send([](CSession& s) { return s.SendCommand(false, 500, "sfg %.3f", 1.25); })
        << QByteArray("sfg 1.250") << QString() << QStringList();
    // The typed text is an argument to "%s", not the format; as the format, its %d and %s would
    // ask for arguments that do not exist.
    QTest::newRow("typed text with percent signs goes out unchanged")
        << Send([](CSession& s) { return s.SendCommand(true, 500, "%s", "set %d %s 100%"); })
        << QByteArray("set %d %s 100%") << QString("set %d %s 100%")
        << QStringList{"1:set %d %s 100%\n"};
    // Each character outside Latin-1 becomes one '?', however many UTF-8 bytes it has: three for
    // the euro sign, four for the emoji. The edit and the log keep the original text.
    QTest::newRow("Latin-1 kept, the rest becomes ?")
        << Send([](CSession& s) {
               return s.SendCommand(true, 500, "%s", "caf\xc3\xa9 \xe2\x82\xac x\xf0\x9f\x98\x80y");
           })
        << QByteArray("caf\xe9 ? x?y")
        << QString::fromUtf8("caf\xc3\xa9 \xe2\x82\xac x\xf0\x9f\x98\x80y")
        << QStringList{QString::fromUtf8("1:caf\xc3\xa9 \xe2\x82\xac x\xf0\x9f\x98\x80y\n")};
}

void TestTransmit::sendCommandWire() {
    QFETCH(Send, send);
    QFETCH(QByteArray, wire);
    QFETCH(QString, commandEdit);
    QFETCH(QStringList, log);
    Rig rig(Silent());
    CSession& s = rig.session;

    QCOMPARE(send(s), 0);
    QVERIFY(rig.camera->WaitReceived(1, 3000));
    const auto received = rig.camera->Received();
    QCOMPARE(received.size(), std::size_t(1));
    QCOMPARE(Bytes(received[0]), wire);
    QCOMPARE(rig.ui.Text(dlg::Main, idc::main::CommandLine), commandEdit);
    // Text is empty for an edit that was never set as well, so Has is needed to show that a
    // command without echo leaves it alone.
    QCOMPARE(rig.ui.Has(dlg::Main, idc::main::CommandLine), !commandEdit.isEmpty());
    QCOMPARE(LogLines(rig.ui), log);
}

// Reads the raw pty because the camera's received lines come without their CR. Also checks that
// the second argument becomes the port's time-out, and that an empty command still sends its CR.
void TestTransmit::sendCommandWritesExactlyTextAndOneCr() {
    RawPty pty;
    QVERIFY(pty.Ok());
    RecordingControls ui;
    CSession s(ui);
    s.Port().Open(pty.Path());
    QVERIFY(s.Port().IsOpen());
    QCOMPARE(s.SendCommand(false, 250, "gct"), 0);
    QCOMPARE(s.Port().Timeout(), 250);
    QCOMPARE(pty.ReadAvailable(), QByteArray("gct\r"));
    QCOMPARE(s.SendCommand(false, 700, "%s", ""), 0);
    QCOMPARE(s.Port().Timeout(), 700);
    QCOMPARE(pty.ReadAvailable(), QByteArray("\r"));
}

void TestTransmit::sendCommandOnClosedPort_data() {
    QTest::addColumn<bool>("echo");
    QTest::newRow("echo off") << false;
    QTest::newRow("echo on") << true;
}

void TestTransmit::sendCommandOnClosedPort() {
    QFETCH(bool, echo);
    PtyCamera cam;
    RecordingControls ui;
    CSession s(ui);
    QCOMPARE(s.SendCommand(echo, 500, "set %d", 100), -1);

    // The same single entry with echo on or off: the blue echo line is not logged when the port is
    // closed.
    QCOMPARE(LogLines(ui), QStringList{"0:Serial Port is not opend\n"});
    QStringList expectedCalls;
    if (echo) expectedCalls << "SetText 102 1001 set 100";  // the edit is updated first
    expectedCalls << "Log 0 Serial Port is not opend\n";
    QCOMPARE(ui.Calls(), expectedCalls);
    // The failed command leaves the port's time-out untouched; its 500 is not applied.
    QCOMPARE(s.Port().Timeout(), 0);
}

void TestTransmit::sendCommandDiscardsStaleBytes() {
    // Bytes that arrived before the command do not pass for its answer.
    Rig rig{Knobs()};
    CSession& s = rig.session;
    rig.camera->SendUnsolicited("stale line");
    // Ten characters and a line end make 11 waiting bytes. Without this wait the command could go
    // out first, and the stale line would then arrive after the discard and be read as the answer.
    QTRY_VERIFY_WITH_TIMEOUT(s.Port().GetStatus() == 11, 2000);
    QCOMPARE(s.SendCommand(false, 500, "gmn"), 0);
    char buf[CSession::kReadLineBuffer];
    int length = 0;
    QCOMPARE(s.ReadLine(buf, length), 0);
    QCOMPARE(QByteArray(buf), QByteArray("VZ-701R-HB"));
}

// Follows 600 typed characters through two limits: the format buffer keeps 510, and 254 of those
// reach the wire. The log line fits its break into the same 510, leaving 509 characters of text.
void TestTransmit::overlongCommandIsCut() {
    Rig rig(Silent());
    CSession& s = rig.session;
    const std::string typed(600, 'b');
    QCOMPARE(s.SendCommand(true, 500, "%s", typed.c_str()), 0);
    QVERIFY(rig.camera->WaitReceived(1, 3000));
    QCOMPARE(rig.camera->Received()[0], std::string(254, 'b'));
    // The echo holds what the format buffer kept; the operator is told about the cut.
    QCOMPARE(rig.ui.Text(dlg::Main, idc::main::CommandLine), QString(510, 'b'));
    // The echo line keeps its line break, so the note starts a line of its own.
    const auto log = rig.ui.LogEntries();
    QCOMPARE(log.size(), 2);
    QCOMPARE(log[0].type, 1);
    QCOMPARE(log[0].text, QString(509, 'b') + "\n");
    QCOMPARE(log[1].type, 0);
    QCOMPARE(log[1].text, QString("Command cut to 254 characters\n"));
}

// Starts a QCoreApplication, so no display is needed. The .moc include below is required because
// the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestTransmit)
#include "tst_line_link.moc"
