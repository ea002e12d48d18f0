// The Telnet codec on its own: what it answers to a server's requests, what it takes out of the
// received stream (data, escaped IAC, COM-PORT answers), whole and one byte at a time, and the
// exact bytes it sends.
#include <QtTest>
#include <string_view>
#include <vector>

#include "serial/telnet_codec.h"

using namespace tarnel::telnet;
using Bytes = std::vector<std::uint8_t>;

Q_DECLARE_METATYPE(Bytes)

namespace {

constexpr std::uint8_t kEcho = 1;
constexpr std::uint8_t kTerminalType = 24;

QByteArray Hex(const Bytes& b) {
    return QByteArray(reinterpret_cast<const char*>(b.data()), static_cast<qsizetype>(b.size()))
        .toHex(' ');
}

constexpr char kSignatureText[] = "tarnel 1.2.3";

struct Decoded {
    Bytes data;
    Bytes answers;  // what the codec sends back
    QStringList replies;
    Answer comPort;
};

// Feeds `in` to a started codec whole or in 1-byte pieces; what came out.
Decoded Run(const Bytes& in, bool bytewise) {
    Codec codec(kSignatureText);
    codec.Start();
    codec.Outgoing().clear();
    Decoded out;
    if (bytewise) {
        for (std::uint8_t b : in) codec.Feed(&b, 1, out.data);
    } else {
        codec.Feed(in.data(), in.size(), out.data);
    }
    out.answers = codec.Outgoing();
    for (const Codec::Reply& r : codec.Replies())
        out.replies << QString("%1=%2").arg(int(r.command)).arg(r.value);
    out.comPort = codec.ComPortAnswer();
    return out;
}

}  // namespace

class TestTelnetCodec : public QObject {
    Q_OBJECT

private slots:
    void opening() {
        Codec codec;
        codec.Start();
        QCOMPARE(Hex(codec.Outgoing()),
                 Hex({kIac, kWill, kComPort, kIac, kWill, kBinary, kIac, kWill, kSuppressGoAhead,
                      kIac, kDo, kBinary, kIac, kDo, kSuppressGoAhead}));
    }

    // Received streams, each fed whole and byte by byte: the same result either way.
    void decode_data() {
        QTest::addColumn<Bytes>("in");
        QTest::addColumn<Bytes>("data");
        QTest::addColumn<Bytes>("answers");
        QTest::addColumn<QStringList>("replies");
        QTest::addColumn<int>("comPort");
        const int agreed = int(Answer::Agreed);
        const int pending = int(Answer::Pending);
        // What ser2net sends on a new connection: our requests are taken without a reply, ECHO
        // is refused once, its modem state is an answer nobody asked for.
        QTest::newRow("ser2net's opening")
            << Bytes{kIac,
                     kWill,
                     kSuppressGoAhead,
                     kIac,
                     kDo,
                     kSuppressGoAhead,
                     kIac,
                     kWill,
                     kEcho,
                     kIac,
                     kDont,
                     kEcho,
                     kIac,
                     kDo,
                     kBinary,
                     kIac,
                     kWill,
                     kBinary,
                     kIac,
                     kDo,
                     kComPort,
                     kIac,
                     kSb,
                     kComPort,
                     107,
                     0,
                     kIac,
                     kSe,
                     kIac,
                     kDo,
                     kSuppressGoAhead}
            << Bytes{} << Bytes{kIac, kDont, kEcho} << QStringList{"7=0"} << agreed;
        QTest::newRow("options we do not use are refused")
            << Bytes{kIac, kDo, kTerminalType, kIac, kWill, kTerminalType} << Bytes{}
            << Bytes{kIac, kWont, kTerminalType, kIac, kDont, kTerminalType} << QStringList{}
            << pending;
        QTest::newRow("COM-PORT refused") << Bytes{kIac, kDont, kComPort} << Bytes{} << Bytes{}
                                          << QStringList{} << int(Answer::Refused);
        QTest::newRow("binary switched off after agreeing")
            << Bytes{kIac, kWill, kBinary, kIac, kWont, kBinary} << Bytes{}
            << Bytes{kIac, kDont, kBinary} << QStringList{} << pending;
        QTest::newRow("escaped IAC in data, commands between bytes")
            << Bytes{'a', kIac,     kIac, 'b',  kIac, 241, 'c', kIac,
                     kSb, kComPort, 107,  0xb0, kIac, kSe, '\r'}
            << Bytes{'a', 0xff, 'b', 'c', '\r'} << Bytes{} << QStringList{"7=176"} << pending;
        QTest::newRow("answers to the line settings")
            << Bytes{kIac, kSb, kComPort, 101, 0, 0,    0x4b, 0,    kIac, kSe,  // 19200
                     kIac, kSb, kComPort, 102, 8, kIac, kSe,  kIac, kSb,  kComPort,
                     112,  1,   kIac,     kSe}
            << Bytes{} << Bytes{} << QStringList{"1=19200", "2=8", "12=1"} << pending;
        QTest::newRow("escaped IAC inside a value")
            << Bytes{kIac, kSb, kComPort, 101, 0, 0, kIac, kIac, 0, kIac, kSe, 'x'} << Bytes{'x'}
            << Bytes{} << QStringList{"1=65280"} << pending;
        QTest::newRow("a client command echoed back is no answer")
            << Bytes{kIac, kSb, kComPort, 1, 0, 0, 0x4b, 0, kIac, kSe} << Bytes{} << Bytes{}
            << QStringList{} << pending;
        // Longer than any answer we read: dropped, however long, and nothing of it is data.
        QTest::newRow("a subnegotiation just short enough is taken")
            << Bytes{kIac, kSb, kComPort, 102, 8, 1, 2, 3, 4, 5, 6, kIac, kSe, 'y'} << Bytes{'y'}
            << Bytes{} << QStringList{"2=134283779"} << pending;
        QTest::newRow("a too long subnegotiation is dropped")
            << Bytes{kIac, kSb, kComPort, 102, 8, 1, 2, 3, 4, 5, 6, 7, kIac, kSe, 'y'} << Bytes{'y'}
            << Bytes{} << QStringList{} << pending;
        // A command inside a subnegotiation breaks it off: the subnegotiation is dropped, the
        // command taken, nothing of either is data.
        QTest::newRow("an option command inside a subnegotiation")
            << Bytes{kIac, kSb, kComPort, 102, 8, kIac, kWill, kTerminalType, 'z'} << Bytes{'z'}
            << Bytes{kIac, kDont, kTerminalType} << QStringList{} << pending;
        QTest::newRow("a subnegotiation inside a subnegotiation")
            << Bytes{kIac, kSb, kComPort, 107, 1, kIac, kSb, kComPort, 102, 8, kIac, kSe, 'z'}
            << Bytes{'z'} << Bytes{} << QStringList{"2=8"} << pending;
        QTest::newRow("CR NUL on a text connection is CR")
            << Bytes{'a', '\r', 0, 'b', 0} << Bytes{'a', '\r', 'b', 0} << Bytes{} << QStringList{}
            << pending;
        QTest::newRow("CR NUL on a binary connection stays")
            << Bytes{kIac, kWill, kBinary, '\r', 0} << Bytes{'\r', 0} << Bytes{} << QStringList{}
            << pending;
        // SIGNATURE: a request without text is answered with ours; the server's own, with text,
        // is neither answered nor taken for a reply.
        Bytes signature{kIac, kSb, kComPort, kSignature};
        for (const char c : std::string_view(kSignatureText))
            signature.push_back(static_cast<std::uint8_t>(c));
        signature.push_back(kIac);
        signature.push_back(kSe);
        QTest::newRow("the server asks for our signature")
            << Bytes{kIac, kSb, kComPort, 100, kIac, kSe, 'q'} << Bytes{'q'} << signature
            << QStringList{} << pending;
        QTest::newRow("the server's own signature")
            << Bytes{kIac, kSb, kComPort, 100, 's', 'e', 'r', kIac, kSe} << Bytes{} << Bytes{}
            << QStringList{} << pending;
        QTest::newRow("COM-PORT offered, not accepted")
            << Bytes{kIac, kWill, kComPort} << Bytes{} << Bytes{kIac, kDont, kComPort}
            << QStringList{} << pending;
    }
    void decode() {
        QFETCH(Bytes, in);
        QFETCH(Bytes, data);
        QFETCH(Bytes, answers);
        QFETCH(QStringList, replies);
        QFETCH(int, comPort);
        for (bool bytewise : {false, true}) {
            const Decoded got = Run(in, bytewise);
            QCOMPARE(Hex(got.data), Hex(data));
            QCOMPARE(Hex(got.answers), Hex(answers));
            QCOMPARE(got.replies, replies);
            QCOMPARE(int(got.comPort), comPort);
        }
    }

    // What the server did, for the hint when COM-PORT-OPTION is not accepted.
    void whatTheServerDid_data() {
        QTest::addColumn<Bytes>("in");
        QTest::addColumn<bool>("offered");  // the server said WILL COM-PORT-OPTION
        QTest::addColumn<bool>("telnet");   // the server sent any Telnet command
        QTest::newRow("COM-PORT offered") << Bytes{kIac, kWill, kComPort} << true << true;
        QTest::newRow("COM-PORT accepted") << Bytes{kIac, kDo, kComPort} << false << true;
        QTest::newRow("other options only") << Bytes{kIac, kWill, kBinary} << false << true;
        QTest::newRow("a no-operation") << Bytes{'a', kIac, 241} << false << true;
        QTest::newRow("data with an escaped IAC") << Bytes{'a', kIac, kIac} << false << false;
    }
    void whatTheServerDid() {
        QFETCH(Bytes, in);
        QFETCH(bool, offered);
        QFETCH(bool, telnet);
        Codec codec;
        codec.Start();
        Bytes data;
        codec.Feed(in.data(), in.size(), data);
        QCOMPARE(codec.ComPortOffered(), offered);
        QCOMPARE(codec.SawTelnet(), telnet);
    }

    // The server's flow control: suspended from FLOWCONTROL-SUSPEND to FLOWCONTROL-RESUME, and
    // neither is an answer to a command.
    void flowControl() {
        Codec codec;
        Bytes data;
        const auto feed = [&](std::uint8_t command) {
            const Bytes in{kIac, kSb, kComPort, command, kIac, kSe};
            codec.Feed(in.data(), in.size(), data);
        };
        QVERIFY(!codec.Suspended());
        feed(kServerOffset + kFlowControlSuspend);
        QVERIFY(codec.Suspended());
        feed(kServerOffset + kFlowControlSuspend);
        QVERIFY(codec.Suspended());
        feed(kServerOffset + kFlowControlResume);
        QVERIFY(!codec.Suspended());
        feed(kFlowControlSuspend);  // the client's own command, echoed back
        QVERIFY(!codec.Suspended());
        QVERIFY(codec.Replies().empty());
        QVERIFY(data.empty());
    }

    // Data and commands on the wire: IAC doubled everywhere, a CR not followed by LF followed by
    // NUL only while the server has not agreed to take binary data.
    void encode() {
        Codec codec;
        codec.Start();
        codec.Outgoing().clear();
        const Bytes text{'A', 0xff, '\r', '\n', '\r', 'x', '\r'};
        codec.Encode(text.data(), text.size());
        QCOMPARE(Hex(codec.Outgoing()), Hex({'A', 0xff, 0xff, '\r', '\n', '\r', 0, 'x', '\r', 0}));
        codec.Outgoing().clear();
        Bytes ignored;
        const Bytes agree{kIac, kDo, kBinary};
        codec.Feed(agree.data(), agree.size(), ignored);
        codec.Encode(text.data(), text.size());
        QCOMPARE(Hex(codec.Outgoing()), Hex({'A', 0xff, 0xff, '\r', '\n', '\r', 'x', '\r'}));
        codec.Outgoing().clear();
        codec.Command(ComPort::SetBaudRate, 19200, 4);
        codec.Command(ComPort::SetBaudRate, 0x0000ff00, 4);
        codec.Command(ComPort::PurgeData, kPurgeReceive, 1);
        QCOMPARE(Hex(codec.Outgoing()),
                 Hex({kIac, kSb, kComPort, 1,  0, 0,    0x4b, 0,    kIac, kSe,        //
                      kIac, kSb, kComPort, 1,  0, 0,    0xff, 0xff, 0,    kIac, kSe,  //
                      kIac, kSb, kComPort, 12, 1, kIac, kSe}));
    }
};

QTEST_APPLESS_MAIN(TestTelnetCodec)
#include "tst_telnet_codec.moc"
