// The network port: the exact bytes both ways and the server's answers against a small server of
// our own (answers split into 1-byte segments, one never acknowledging PURGE-DATA, one answering
// another baud rate, one refusing, one without Telnet), connections that fail with their hint
// lines, wake-up and cancel, a server flooding us, a server gone mid-session, purges; discovery
// keeping its connections (a relay of our own in front of the simulated camera's pty); and end
// to end through ser2net and pyserial's server in front of the camera's pty: discovery,
// read-back, a server stopped mid-session, the next client after a close.
#include <linux/sockios.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QtTest>
#include <atomic>
#include <cerrno>
#include <mutex>
#include <thread>

#include "base/version.h"
#include "later.h"
#include "relay_server.h"
#include "res/ids.h"
#include "rig.h"
#include "ser2net.h"
#include "serial/net_port.h"
#include "serial/telnet_codec.h"
#include "wake_and_cancel.h"

using namespace tarnel;
using namespace tarnel::test;
using namespace tarnel::telnet;
using Bytes = QByteArray;

namespace {

using tarnel::test::Later;

Bytes B(std::initializer_list<int> bytes) {
    Bytes out;
    for (int b : bytes) out.append(static_cast<char>(b));
    return out;
}

// What the port sends on connecting: our options, then the line settings and a purge.
const Bytes kOpening = B({kIac, kWill, kComPort, kIac, kWill, kBinary, kIac, kWill,
                          kSuppressGoAhead, kIac, kDo, kBinary, kIac, kDo, kSuppressGoAhead});
const Bytes kSettings = B({kIac, kSb, kComPort, 1,  0, 0,    0x4b, 0, kIac, kSe,  // 19200 baud
                           kIac, kSb, kComPort, 2,  8, kIac, kSe,                 // 8 data bits
                           kIac, kSb, kComPort, 3,  1, kIac, kSe,                 // no parity
                           kIac, kSb, kComPort, 4,  1, kIac, kSe,                 // 1 stop bit
                           kIac, kSb, kComPort, 12, 1, kIac, kSe});               // purge receive
const Bytes kPurge = B({kIac, kSb, kComPort, 12, 1, kIac, kSe});

// How the server of our own answers.
struct ServerKnobs {
    enum { Agree, Refuse, Silent, Offer } comPort = Agree;  // Offer: WILL in place of DO
    bool ackPurge = true;
    std::uint32_t baud = 0;  // answered for SET-BAUDRATE; 0: what was asked
    bool bytewise = false;   // every byte its own TCP segment
    bool binary = true;      // agrees to 8-bit data both ways
    QByteArray greeting;     // sent on accepting, before any answer (a banner)
};

// A device server of our own on loopback, run by a thread: it answers the client's Telnet as
// its knobs say, sends what the test gives it, and keeps every byte it received.
class FakeServer {
public:
    explicit FakeServer(ServerKnobs knobs = {}) : m_knobs(knobs) {
        m_listen = ListenOnLoopback(1, m_port);
        m_thread = std::thread([this] { Serve(); });
    }
    ~FakeServer() {
        m_stop = true;
        m_thread.join();
        if (m_client >= 0) ::close(m_client);
        ::close(m_listen);
    }

    std::string Url(const char* scheme = "rfc2217") const {
        return std::string(scheme) + "://127.0.0.1:" + std::to_string(m_port);
    }
    Bytes Received() const {
        std::lock_guard lock(m_mutex);
        return m_in;
    }
    bool WaitReceived(qsizetype size) const {
        return WaitFor([&] { return Received().size() >= size; }, 5000);
    }
    void Send(const Bytes& bytes) {
        std::lock_guard lock(m_mutex);
        m_toSend += bytes;
    }
    // Whether all that was sent has reached the client's socket (nothing left unacknowledged).
    bool WaitDelivered() const {
        return WaitFor(
            [&] {
                int unsent = -1;
                std::lock_guard lock(m_mutex);
                return m_toSend.isEmpty() && m_client >= 0 &&
                       ::ioctl(m_client, SIOCOUTQ, &unsent) == 0 && unsent == 0;
            },
            5000);
    }
    // Closes the client's connection, as a server switched off.
    void Drop() { m_drop = true; }
    // From now on sends `prefix` once, then `body` over and over as fast as the client takes it.
    void Flood(const Bytes& prefix, const Bytes& body) {
        std::lock_guard lock(m_mutex);
        m_toSend += prefix;
        while (m_flood.size() < 1024 * 1024) m_flood += body;
        m_flooding = true;
    }

private:
    void Serve() {
        while (!m_stop && m_client < 0) {
            pollfd p{m_listen, POLLIN, 0};
            if (::poll(&p, 1, 20) == 1)
                m_client = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
        }
        const int on = 1;
        ::setsockopt(m_client, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        const int sendBuffer = 4 * 1024 * 1024;  // a flood never waits for the thread
        ::setsockopt(m_client, SOL_SOCKET, SO_SNDBUF, &sendBuffer, sizeof sendBuffer);
        Write(m_knobs.greeting);
        while (!m_stop) {
            if (m_drop) {
                ::shutdown(m_client, SHUT_RDWR);
                return;
            }
            pollfd p{m_client, short(POLLIN | (m_flooding ? POLLOUT : 0)), 0};
            if (::poll(&p, 1, 5) == 1 && (p.revents & (POLLIN | POLLHUP | POLLERR))) {
                char buf[512];
                const ssize_t n = ::recv(m_client, buf, sizeof buf, 0);
                if (n <= 0) return;
                std::lock_guard lock(m_mutex);
                m_in.append(buf, n);
                Parse();
            }
            Bytes out;
            {
                std::lock_guard lock(m_mutex);
                out.swap(m_toSend);
            }
            Write(out);
            if (m_flooding && (p.revents & POLLOUT))
                (void)!::send(m_client, m_flood.data(), m_flood.size(),
                              MSG_NOSIGNAL | MSG_DONTWAIT);
        }
    }
    void Write(const Bytes& out) {
        if (!m_knobs.bytewise) {
            if (!out.isEmpty()) (void)!::send(m_client, out.data(), out.size(), MSG_NOSIGNAL);
            return;
        }
        for (char c : out) {
            (void)!::send(m_client, &c, 1, MSG_NOSIGNAL);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    // Takes the complete commands received since the last look; answers go to m_toSend.
    void Parse() {
        const auto at = [&](qsizetype i) { return static_cast<std::uint8_t>(m_in[i]); };
        while (m_pos < m_in.size()) {
            if (at(m_pos) != kIac) {
                ++m_pos;
                continue;
            }
            if (m_pos + 2 >= m_in.size()) return;
            const std::uint8_t verb = at(m_pos + 1);
            if (verb == kIac) {
                m_pos += 2;
            } else if (verb == kWill && at(m_pos + 2) == kComPort) {
                if (m_knobs.comPort == ServerKnobs::Agree) m_toSend += B({kIac, kDo, kComPort});
                if (m_knobs.comPort == ServerKnobs::Refuse) m_toSend += B({kIac, kDont, kComPort});
                if (m_knobs.comPort == ServerKnobs::Offer) m_toSend += B({kIac, kWill, kComPort});
                m_pos += 3;
            } else if ((verb == kWill || verb == kDo) && at(m_pos + 2) == kBinary) {
                if (m_knobs.binary) m_toSend += B({kIac, verb == kWill ? kDo : kWill, kBinary});
                m_pos += 3;
            } else if (verb >= kWill && verb <= kDont) {
                m_pos += 3;
            } else if (verb == kSb) {
                Bytes payload;
                qsizetype i = m_pos + 2;
                for (; i + 1 < m_in.size(); ++i) {
                    if (at(i) == kIac && at(i + 1) == kSe) break;
                    if (at(i) == kIac) ++i;
                    payload += m_in[i];
                }
                if (i + 1 >= m_in.size()) return;  // not all here yet
                m_pos = i + 2;
                Answer(payload);
            } else {
                m_pos += 2;
            }
        }
    }
    void Answer(const Bytes& payload) {
        if (payload.size() < 2 || static_cast<std::uint8_t>(payload[0]) != kComPort) return;
        const int command = static_cast<std::uint8_t>(payload[1]);
        Bytes value = payload.mid(2);
        if (command == int(ComPort::PurgeData) && !m_knobs.ackPurge) return;
        if (command == int(ComPort::SetBaudRate) && m_knobs.baud != 0)
            value = B({int(m_knobs.baud >> 24), int(m_knobs.baud >> 16 & 0xff),
                       int(m_knobs.baud >> 8 & 0xff), int(m_knobs.baud & 0xff)});
        m_toSend += B({kIac, kSb, kComPort, command + kServerOffset});
        for (char c : value) {
            m_toSend += c;
            if (static_cast<std::uint8_t>(c) == kIac) m_toSend += c;
        }
        m_toSend += B({kIac, kSe});
    }

    ServerKnobs m_knobs;
    int m_listen = -1;
    int m_client = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_drop{false};
    std::atomic<bool> m_flooding{false};
    Bytes m_flood;  // set before m_flooding, then only read by the thread
    mutable std::mutex m_mutex;
    Bytes m_in;
    Bytes m_toSend;
    qsizetype m_pos = 0;
    std::thread m_thread;
};

Bytes ReadAll(CSerialPort& port) {
    Bytes out;
    std::uint8_t b = 0;
    while (port.ReadByte(b) == 1) out += static_cast<char>(b);
    return out;
}

// The lines a discovery and read-back sent, up to the last version query.
QStringList ReadBack(const sim::PtyCamera& camera) {
    if (!WaitFor([&] { return ReceivedLines(camera).contains("gbd"); })) return {"<no gbd>"};
    const QStringList lines = ReceivedLines(camera);
    return lines.mid(0, lines.indexOf("gbd") + 1);
}

// The same on a tty, straight at the pty.
QStringList ReadBackOnTty() {
    sim::PtyCamera camera;
    Rig rig;
    rig.session.SetPorts({QString::fromStdString(camera.DevicePath())});
    rig.session.runFlag = true;
    if (!rig.session.StartWorker()) return {"<no worker>"};
    return ReadBack(camera);
}

QString Text(const std::string& s) {
    return QString::fromStdString(s);
}

}  // namespace

Q_DECLARE_METATYPE(ServerKnobs)

class TestNetPort : public QObject {
    Q_OBJECT

private slots:
    // Everything the port sends, exactly (no DTR, RTS or flow control), and what it makes of what
    // the server sends: data only, IAC unescaped, commands between data bytes taken out even
    // when every byte comes in a segment of its own.
    void bytesBothWays_data() {
        QTest::addColumn<QString>("scheme");
        QTest::addColumn<bool>("bytewise");
        QTest::addColumn<bool>("binary");  // the server takes 8-bit data
        QTest::addColumn<Bytes>("opening");
        QTest::addColumn<Bytes>("written");  // what the port's Write("A\xffB\r") puts on the wire
        QTest::addColumn<Bytes>("serverSends");
        QTest::addColumn<Bytes>("purge");
        const Bytes telnetIn = Bytes("x") + B({kIac, kIac}) + "y" +
                               B({kIac, kSb, kComPort, 107, 0x30, kIac, kSe}) + "\r";
        for (bool bytewise : {false, true}) {
            QTest::addRow("rfc2217%s", bytewise ? ", 1-byte segments" : "")
                << "rfc2217" << bytewise << true << kOpening + kSettings
                << Bytes(
                       "A\xff\xff"
                       "B\r")
                << telnetIn << kPurge;
        }
        QTest::newRow("rfc2217, text only") << "rfc2217" << false << false << kOpening + kSettings
                                            << Bytes(
                                                   "A\xff\xff"
                                                   "B\r\0",
                                                   6)
                                            << telnetIn << kPurge;
        QTest::newRow("tcp") << "tcp" << false << false << Bytes()
                             << Bytes(
                                    "A\xff"
                                    "B\r")
                             << Bytes("x\xffy\r") << Bytes();
    }
    void bytesBothWays() {
        QFETCH(QString, scheme);
        QFETCH(bool, bytewise);
        QFETCH(bool, binary);
        QFETCH(Bytes, opening);
        QFETCH(Bytes, written);
        QFETCH(Bytes, serverSends);
        QFETCH(Bytes, purge);
        ServerKnobs knobs;
        knobs.bytewise = bytewise;
        knobs.binary = binary;
        FakeServer server(knobs);
        CNetPort port;
        port.Open(server.Url(qPrintable(scheme)));
        QVERIFY2(port.IsOpen(), port.OpenHint().c_str());
        QCOMPARE(Text(port.OpenNotes()), QString());
        port.SetTimeouts(300);
        port.Write(
            "A\xff"
            "B\r",
            4);
        QVERIFY(server.WaitReceived(opening.size() + written.size()));
        QCOMPARE(server.Received().toHex(' '), (opening + written).toHex(' '));

        server.Send(serverSends);
        // Bytes waiting counts data only: four, whatever Telnet came with them.
        QVERIFY(WaitFor([&] { return port.GetStatus() >= 4; }, 5000));
        QTest::qWait(50);
        QCOMPARE(port.GetStatus(), 4);
        std::uint8_t first = 0;
        QCOMPARE(port.ReadByte(first), 1);
        QCOMPARE(port.GetStatus(), 3);
        QCOMPARE((char(first) + ReadAll(port)).toHex(' '), Bytes("x\xffy\r").toHex(' '));

        // Purging drops what came and asks the server to drop its own.
        server.Send("stale");
        QVERIFY(WaitFor([&] { return port.GetStatus() > 0; }, 5000));
        port.PurgeReceive();
        QCOMPARE(port.GetStatus(), 0);
        QTest::qWait(50);
        QCOMPARE(server.Received().toHex(' '), (opening + written + purge).toHex(' '));
    }

    // A purge drops all the socket holds, more than one look at it takes in (as a server's
    // backlog from an earlier client can be), on both kinds.
    void purgeDrainsWhatTheSocketHolds_data() {
        QTest::addColumn<QString>("scheme");
        QTest::newRow("raw") << "tcp";
        QTest::newRow("RFC 2217") << "rfc2217";
    }
    void purgeDrainsWhatTheSocketHolds() {
        QFETCH(QString, scheme);
        FakeServer server;
        CNetPort port;
        port.Open(server.Url(qPrintable(scheme)));
        QVERIFY2(port.IsOpen(), port.OpenHint().c_str());
        server.Send(Bytes(100 * 1024, 's'));
        QVERIFY(server.WaitDelivered());
        port.PurgeReceive();
        QCOMPARE(port.GetStatus(), 0);
        server.Send("fresh\n");
        port.SetTimeouts(300);
        QCOMPARE(ReadAll(port), Bytes("fresh\n"));
    }

    // The server is asked to purge its buffer too only when stale bytes reached us: a command
    // after a purge with nothing waiting goes alone, without a PURGE-DATA whose answer would
    // cost every exchange a wake-up more.
    void purgeAsksTheServerAfterStaleBytesOnly() {
        FakeServer server;
        CNetPort port;
        port.Open(server.Url());
        QVERIFY2(port.IsOpen(), port.OpenHint().c_str());
        port.SetTimeouts(300);
        const qsizetype opened = server.Received().size();
        port.PurgeReceive();
        port.Write("a", 1);
        QVERIFY(server.WaitReceived(opened + 1));
        server.Send("taken in");
        QVERIFY(WaitFor([&] { return port.GetStatus() > 0; }, 5000));
        port.PurgeReceive();
        port.Write("b", 1);
        server.Send("still in the socket");
        QVERIFY(server.WaitDelivered());
        port.PurgeReceive();
        port.Write("c", 1);
        QVERIFY(server.WaitReceived(opened + 3 + 2 * kPurge.size()));
        QTest::qWait(50);
        QCOMPARE(server.Received().mid(opened).toHex(' '),
                 ("a" + kPurge + "b" + kPurge + "c").toHex(' '));
    }

    // A server asking who we are (SIGNATURE without text) is told our name and version.
    void signatureAnswered() {
        ServerKnobs knobs;
        knobs.greeting = B({kIac, kSb, kComPort, kSignature + kServerOffset, kIac, kSe});
        FakeServer server(knobs);
        CNetPort port;
        port.Open(server.Url());
        QVERIFY2(port.IsOpen(), port.OpenHint().c_str());
        const Bytes signature = B({kIac, kSb, kComPort, kSignature}) + "tarnel " +
                                ToolVersion().toUtf8() + B({kIac, kSe});
        QVERIFY(WaitFor([&] { return server.Received().contains(signature); }, 5000));
        QCOMPARE(server.Received().count(signature), 1);
    }

    // What the server answers decides: missing acknowledgements are noted, a wrong line or no
    // RFC 2217 at all is refused with the reason.
    void serverAnswers_data() {
        QTest::addColumn<ServerKnobs>("knobs");
        QTest::addColumn<int>("error");     // 0: opens
        QTest::addColumn<QString>("text");  // the hint, or the notes when it opens; %1 the url
        ServerKnobs k;
        QTest::newRow("all acknowledged") << k << 0 << "";
        k.bytewise = true;
        QTest::newRow("all acknowledged in 1-byte segments") << k << 0 << "";
        k = {};
        k.greeting = "ser2net port 7000\r\n";
        QTest::newRow("a banner first, not taken as the camera's") << k << 0 << "";
        k = {};
        k.ackPurge = false;
        QTest::newRow("PURGE-DATA never acknowledged")
            << k << 0 << "  %1: the server did not acknowledge PURGE-DATA (carrying on)\n";
        k = {};
        k.baud = 9600;
        QTest::newRow("another baud rate")
            << k << EINVAL
            << "  %1: the server set 9600 baud where 19200 was asked for: its serial port "
               "cannot run the camera's line (19200 8N1)\n";
        k.baud = 0x1c2ff;  // an IAC in the answered value
        QTest::newRow("another baud rate with an IAC byte")
            << k << EINVAL
            << "  %1: the server set 115455 baud where 19200 was asked for: its serial port "
               "cannot run the camera's line (19200 8N1)\n";
        k = {};
        k.comPort = ServerKnobs::Refuse;
        QTest::newRow("RFC 2217 refused")
            << k << EPROTONOSUPPORT
            << "  %1: the server refuses serial settings (RFC 2217); if its port is set to 19200 "
               "8N1, name it tcp://%2\n";
        k.comPort = ServerKnobs::Silent;
        QTest::newRow("Telnet without COM-PORT")
            << k << EPROTO
            << "  %1: the server answers in Telnet but not to COM-PORT-OPTION (RFC 2217); if its "
               "port is set to 19200 8N1, name it tcp://%2\n";
        k.comPort = ServerKnobs::Offer;
        QTest::newRow("COM-PORT offered, not accepted")
            << k << EPROTO
            << "  %1: the server offers COM-PORT-OPTION (WILL) where it should accept ours (DO), "
               "so it takes no serial settings (RFC 2217); if its port is set to 19200 8N1, name "
               "it tcp://%2\n";
        k.comPort = ServerKnobs::Silent;
        k.binary = false;
        QTest::newRow("no Telnet") << k << EPROTO
                                   << "  %1: the server does not answer in Telnet; if it passes "
                                      "bytes as they are, name it tcp://%2\n";
    }
    void serverAnswers() {
        QFETCH(ServerKnobs, knobs);
        QFETCH(int, error);
        QFETCH(QString, text);
        FakeServer server(knobs);
        const QString url = Text(server.Url());
        text = text.replace("%1", url).replace("%2", url.mid(int(std::strlen("rfc2217://"))));
        CNetPort port;
        port.Open(server.Url());
        QCOMPARE(port.IsOpen(), error == 0);
        QCOMPARE(port.OpenError(), error);
        QCOMPARE(Text(error == 0 ? port.OpenNotes() : port.OpenHint()), text);
        if (port.IsOpen()) QCOMPARE(port.GetStatus(), 0);
    }

    // A server that cannot be reached: the port stays closed with the hint discovery logs.
    void connectFailures_data() {
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::addColumn<int>("error");
        QTest::addColumn<QString>("hint");
        const int free = Ser2Net::FreePort();
        QTest::newRow("refused")
            << "127.0.0.1" << free << ECONNREFUSED
            << QString(
                   "  rfc2217://127.0.0.1:%1: connection refused: nothing listens on "
                   "127.0.0.1 port %1 (is the device server, ser2net for example, running?)\n")
                   .arg(free);
        QTest::newRow("no answer")  // a listener whose queue is full drops new connections
            << "127.0.0.1" << 0 << ETIMEDOUT
            << "  rfc2217://127.0.0.1:%1: 127.0.0.1 port %1 did not answer within 2 s (switched "
               "off, or a firewall drops the connection?)\n";
        QTest::newRow("name not found")
            << "no-such-host.invalid" << 7000 << ENOENT
            << "  rfc2217://no-such-host.invalid:7000: the host name \"no-such-host.invalid\" is "
               "not found (mistyped, or no name service?)\n";
    }
    void connectFailures() {
        QFETCH(QString, host);
        QFETCH(int, port);
        QFETCH(int, error);
        QFETCH(QString, hint);
        std::vector<int> held;  // a full listener and what fills its queue
        const auto release = qScopeGuard([&] {
            for (int fd : held) ::close(fd);
        });
        if (port == 0) {
            const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            held.push_back(listener);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            socklen_t size = sizeof a;
            QVERIFY(::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0);
            QVERIFY(::listen(listener, 0) == 0);
            QVERIFY(::getsockname(listener, reinterpret_cast<sockaddr*>(&a), &size) == 0);
            port = ntohs(a.sin_port);
            for (int i = 0; i < 2; ++i) {
                held.push_back(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
                ::connect(held.back(), reinterpret_cast<sockaddr*>(&a), sizeof a);
            }
            QTest::qWait(100);
            hint = hint.arg(port);
        }
        CNetPort net;
        net.Open(QString("rfc2217://%1:%2").arg(host).arg(port).toStdString());
        QVERIFY(!net.IsOpen());
        QCOMPARE(net.OpenError(), error);
        QCOMPARE(Text(net.OpenHint()), hint);
    }

    // A wake-up from another thread ends a wait without limit; the cancel flag ends a long read.
    void wakeAndCancel() {
        FakeServer server;
        std::atomic<bool> cancel{false};
        CNetPort port;
        port.SetCancelFlag(&cancel);
        port.Open(server.Url());
        QVERIFY(port.IsOpen());
        CheckWakeAndCancel(port, cancel);
    }

    // A server that keeps sending Telnet without data (modem states): no wait ends early as if
    // a byte had come, and none is kept from its end.
    void telnetChatterEndsNoWait() {
        FakeServer server;
        CNetPort port;
        port.Open(server.Url());
        QVERIFY(port.IsOpen());
        port.SetTimeouts(300);
        std::atomic<bool> stop{false};
        std::thread chatter([&] {
            for (int i = 0; i < 2500 && !stop; ++i) {
                server.Send(B({kIac, kSb, kComPort, 107, 0x30, kIac, kSe}));
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });
        QElapsedTimer clock;
        clock.start();
        std::uint8_t byte = 0;
        const int got = port.ReadByte(byte);
        const auto wait = port.WaitReadable(300);
        const qint64 elapsed = clock.elapsed();
        stop = true;
        chatter.join();
        QCOMPARE(got, 0);
        QCOMPARE(int(wait), int(CSerialPort::Wait::Timeout));
        QCOMPARE(port.GetStatus(), 0);
        QVERIFY(elapsed >= 600);
        QVERIFY(elapsed < 3000);  // a hang guard, not a timing: the chatter lasts 5 s
    }

    // A server that sends without end, as fast as it can, holds no port: a read still ends (on
    // its time-out when no data comes), a cancel is seen, and what the port holds stays bounded
    // (the server is held back instead).
    void floodingServer_data() {
        QTest::addColumn<QString>("scheme");
        QTest::addColumn<Bytes>("prefix");
        QTest::addColumn<Bytes>("body");
        QTest::addColumn<bool>("data");  // the flood carries data
        QTest::newRow("data") << "tcp" << Bytes() << Bytes("x") << true;
        QTest::newRow("escaped IAC") << "rfc2217" << Bytes() << B({kIac, kIac}) << true;
        QTest::newRow("NOP") << "rfc2217" << Bytes() << B({kIac, 241}) << false;
        QTest::newRow("subnegotiation without end")
            << "rfc2217" << B({kIac, kSb, kComPort, 107}) << Bytes("x") << false;
    }
    void floodingServer() {
        QFETCH(QString, scheme);
        QFETCH(Bytes, prefix);
        QFETCH(Bytes, body);
        QFETCH(bool, data);
        FakeServer server;
        std::atomic<bool> cancel{false};
        CNetPort port;
        port.SetCancelFlag(&cancel);
        port.Open(server.Url(qPrintable(scheme)));
        QVERIFY2(port.IsOpen(), port.OpenHint().c_str());
        port.SetTimeouts(300);
        server.Flood(prefix, body);
        std::size_t most = 0;
        std::uint8_t byte = 0;
        qint64 slowest = 0;  // a read that has no data ends on its time-out, give or take
        for (int i = 0; i < 3; ++i) {
            QElapsedTimer read;
            read.start();
            QCOMPARE(port.ReadByte(byte), data ? 1 : 0);
            slowest = std::max(slowest, read.elapsed());
            most = std::max(most, port.Buffered());
        }
        QVERIFY2(slowest < 300 + 1000, qPrintable(QString::number(slowest)));  // generous
        port.PurgeReceive();  // returns however much keeps coming
        most = std::max(most, port.Buffered());

        // A reader that looks at the bytes waiting between reads, as the session does.
        QElapsedTimer clock;
        clock.start();
        std::atomic<qint64> cancelledAt{-1};
        bool cancelled = false;
        {
            Later stop(300, [&] {
                cancelledAt = clock.elapsed();
                cancel = true;
            });
            try {
                while (clock.elapsed() < 5000) {  // a hang guard
                    port.GetStatus();
                    most = std::max(most, port.Buffered());
                    port.ReadByte(byte);
                }
            } catch (const CSerialCancelled&) {
                cancelled = true;
            }
        }
        const qint64 seenAfter = clock.elapsed() - cancelledAt;
        QVERIFY(cancelled);
        QVERIFY2(seenAfter < 1000, qPrintable(QString::number(seenAfter)));  // generous
        QVERIFY2(most <= 2 * CNetPort::kReceiveCap, qPrintable(QString::number(most)));
        QVERIFY(port.IsOpen());
    }

    // The server's flow control: while it has suspended us nothing is sent; a write goes on
    // when it resumes within the write's time-out, and fails with a time-out when it does not.
    void serverSuspends_data() {
        QTest::addColumn<bool>("resumes");
        QTest::newRow("resumed within the time-out") << true;
        QTest::newRow("never resumed") << false;
    }
    void serverSuspends() {
        QFETCH(bool, resumes);
        FakeServer server;
        CNetPort port;
        port.Open(server.Url());
        QVERIFY(port.IsOpen());
        port.SetTimeouts(1000);
        QVERIFY(server.WaitReceived(kOpening.size() + kSettings.size()));
        const qsizetype before = server.Received().size();
        // The data behind the suspension shows that the port has taken it.
        server.Send(B({kIac, kSb, kComPort, kServerOffset + kFlowControlSuspend, kIac, kSe}) + "s");
        QVERIFY(WaitFor([&] { return port.GetStatus() > 0; }, 5000));

        std::atomic<qsizetype> whileSuspended{-1};
        int error = 0;
        {
            Later resume(300, [&] {
                whileSuspended = server.Received().size();
                if (resumes)
                    server.Send(
                        B({kIac, kSb, kComPort, kServerOffset + kFlowControlResume, kIac, kSe}));
            });
            try {
                port.Write("gmn\r", 4);
            } catch (const CSerialException& e) {
                error = e.ErrorCode();
            }
        }
        QCOMPARE(whileSuspended.load(), before);
        QCOMPARE(error, resumes ? 0 : ETIMEDOUT);
        if (resumes) QVERIFY(server.WaitReceived(before + 4));
        QTest::qWait(50);
        QCOMPARE(server.Received().mid(before), resumes ? Bytes("gmn\r") : Bytes());
    }

    // The server goes away: the next wait raises, as an unplugged adapter's does.
    void serverGoneRaises() {
        FakeServer server;
        CNetPort port;
        port.Open(server.Url());
        QVERIFY(port.IsOpen());
        server.Drop();
        int error = 0;
        try {
            for (int i = 0; i < 100; ++i) port.WaitReadable(100);
        } catch (const CSerialException& e) {
            error = e.ErrorCode();
        }
        QCOMPARE(error, EIO);
    }

    // Discovery logs a missing acknowledgement once, after the port's result line.
    void discoveryLogsTheNotes() {
        ServerKnobs knobs;
        knobs.ackPurge = false;
        FakeServer server(knobs);
        const QString url = Text(server.Url());
        Rig rig;
        rig.session.SetPorts({url});
        rig.session.runFlag = true;
        QVERIFY(rig.session.StartWorker());
        QVERIFY(WaitFor([&] { return !rig.session.WorkerRunning(); }));
        QVERIFY2(
            rig.ui.LogText().contains(
                "\"" + url + "\" - not Found\n  " + url +
                ": the server did not acknowledge PURGE-DATA (carrying on)\nCamera not found\n"),
            qPrintable(rig.ui.LogText()));
    }

    // The real device servers the tests run.
    static void ServerPrograms() {
        QTest::addColumn<int>("program");  // ServerProgram
        QTest::newRow("ser2net") << int(ServerProgram::Ser2net);
        QTest::newRow("pyserial") << int(ServerProgram::Pyserial);
    }

    // Through a real device server in front of the camera's pty: discovery finds the camera at
    // the network name, the read-back runs with the same lines on the wire as on a tty, and a
    // server stopped mid-session ends the connection as an unplugged adapter does.
    void discoveryAndServerStopped_data() { ServerPrograms(); }
    void discoveryAndServerStopped() {
        QFETCH(int, program);
        const auto kind = ServerProgram(program);
        if (!Ser2Net::Available(kind)) QSKIP(Ser2Net::Missing(kind));
        sim::PtyCamera camera;
        Ser2Net server(camera.DevicePath(), true, kind);
        QVERIFY(server.Port() != 0);
        const QString url = QString::fromStdString(server.Url());
        Rig rig;
        rig.session.SetPorts({url});
        rig.session.runFlag = true;
        QVERIFY(rig.session.StartWorker());
        QVERIFY(WaitFor([&] { return rig.ui.LogText().contains("\nDone\n"); }));
        QVERIFY(rig.ui.LogText().contains("\"" + url + "\" - VZ-701R-HB\n"));
        QCOMPARE(ReadBack(camera), ReadBackOnTty());

        server.Stop();
        QVERIFY(WaitFor([&] { return !rig.session.WorkerRunning(); }, 5000));
        QVERIFY(rig.ui.LogText().contains("Serial Port Error - Input/output error\n"));
        QVERIFY(!rig.session.Port().IsOpen());
        QVERIFY(rig.ui.Get(dlg::Main, idc::main::Scan).enabled);
    }

    // Discovery keeps each camera's connection from its probe rather than connecting anew (a
    // server may lose the first lines after a reconnect): the one chosen is the session's, the
    // other is closed when the scan ends, and each server saw one connection.
    void discoveryKeepsTheChosenConnection() {
        sim::PtyCamera first, second;
        RelayServer a(first.DevicePath(), {{}, false, 3});
        RelayServer b(second.DevicePath(), {{}, false, 3});
        Rig rig;
        rig.ui.onAskPort = [](const QStringList&) { return 0; };
        rig.session.SetPorts({a.Url(), b.Url()});
        QVERIFY(rig.session.FindCamera());
        QCOMPARE(ReceivedLines(second), QStringList{"gmn"});
        QCOMPARE(rig.Ask("gct"), QString("Temperature 43.5C"));
        QVERIFY(WaitFor([&] { return ReceivedLines(first).endsWith("gct"); }));
        QCOMPARE(a.Connections(), 1);
        QCOMPARE(b.Connections(), 1);
        QVERIFY(WaitFor([&] { return !b.Serving(); }, 5000));
        QVERIFY(a.Serving());
    }

    // A server serving one client at a time: after a close the next open is served at once.
    void nextClientAfterClose_data() { ServerPrograms(); }
    void nextClientAfterClose() {
        QFETCH(int, program);
        const auto kind = ServerProgram(program);
        if (!Ser2Net::Available(kind)) QSKIP(Ser2Net::Missing(kind));
        sim::PtyCamera camera;
        Ser2Net server(camera.DevicePath(), true, kind);
        QVERIFY(server.Port() != 0);
        Rig rig;
        for (int run = 0; run < 3; ++run) {
            rig.session.Port().Open(server.Url());
            QVERIFY2(rig.session.Port().IsOpen(), rig.session.Port().OpenHint().c_str());
            QCOMPARE(Text(rig.session.Port().OpenNotes()), QString());
            QCOMPARE(rig.Ask("gmn"), QString("VZ-701R-HB"));
            rig.session.Port().Close();
        }
        QCOMPARE(ReceivedLines(camera), (QStringList{"gmn", "gmn", "gmn"}));
    }
};

QTEST_GUILESS_MAIN(TestNetPort)
#include "tst_net_port.moc"
