// ser2net, a real serial device server, in front of a device (the simulated camera's pty) on a
// free loopback port, for as long as the object lives. RFC 2217 by default, or raw TCP; or in
// its place pyserial's RFC 2217 server.
#pragma once

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

namespace tarnel::test {

// Set by the test programs that run again with the camera behind ser2net (tests/rig.h).
inline bool OverRfc2217() {
    return qEnvironmentVariable("TARNEL_TEST_PORT") == QLatin1String("rfc2217");
}

// The device server programs the tests run: ser2net, or pyserial's RFC 2217 server
// (tests/rfc2217_server.py, RFC 2217 only).
enum class ServerProgram { Ser2net, Pyserial };

class Ser2Net {
public:
    static QString Program() {
        return QStandardPaths::findExecutable(
            QStringLiteral("ser2net"), {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin")});
    }
    // Debian's Python with its python3-serial, not another Python first on the PATH.
    static QString Python() { return QStringLiteral("/usr/bin/python3"); }
    static bool Available(ServerProgram program = ServerProgram::Ser2net) {
        if (program == ServerProgram::Ser2net) return !Program().isEmpty();
        static const bool pyserial = [] {
            QProcess check;
            check.start(Python(), {"-c", "import serial.rfc2217"});
            return check.waitForFinished() && check.exitStatus() == QProcess::NormalExit &&
                   check.exitCode() == 0;
        }();
        return pyserial;
    }
    // Why a test over `program` is skipped.
    static const char* Missing(ServerProgram program) {
        return program == ServerProgram::Ser2net
                   ? "ser2net is not installed (scripts/deps.sh installs it)"
                   : "python3-serial is not installed (scripts/deps.sh installs it)";
    }

    // Starts serving `device`; Port() is 0 when it could not.
    explicit Ser2Net(const std::string& device, bool rfc2217 = true,
                     ServerProgram program = ServerProgram::Ser2net)
        : m_rfc2217(rfc2217 || program == ServerProgram::Pyserial), m_port(FreePort()) {
        if (m_port == 0) return;
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        if (program == ServerProgram::Pyserial) {
            const QString script = QStringLiteral(TARNEL_TEST_SOURCE_DIR "/rfc2217_server.py");
            m_process.start(Python(),
                            {script, QString::number(m_port), QString::fromStdString(device)});
        } else {
            const QString config = m_dir.filePath(QStringLiteral("ser2net.yaml"));
            QFile f(config);
            if (!f.open(QIODevice::WriteOnly)) {
                m_port = 0;
                return;
            }
            f.write(QStringLiteral("connection: &camera\n"
                                   "  accepter: %1tcp,127.0.0.1,%2\n"
                                   "  connector: serialdev,%3,19200n81,local\n")
                        .arg(rfc2217 ? "telnet(rfc2217)," : "")
                        .arg(m_port)
                        .arg(QString::fromStdString(device))
                        .toUtf8());
            f.close();
            m_process.start(Program(), {"-n", "-d", "-c", config, "-P",
                                        m_dir.filePath(QStringLiteral("ser2net.pid"))});
        }
        if (!m_process.waitForStarted() || !WaitListening()) {
            Stop();
            m_port = 0;
        }
    }
    ~Ser2Net() { Stop(); }
    Ser2Net(const Ser2Net&) = delete;
    Ser2Net& operator=(const Ser2Net&) = delete;

    int Port() const { return m_port; }
    std::string Url() const {
        return (m_rfc2217 ? "rfc2217://127.0.0.1:" : "tcp://127.0.0.1:") + std::to_string(m_port);
    }
    // Ends the server, with whatever connection it has (as a device server switched off).
    void Stop() {
        if (m_process.state() == QProcess::NotRunning) return;
        m_process.kill();
        m_process.waitForFinished();
    }

    // A port nobody listens on now (taken from the system, then let go).
    static int FreePort() {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof a;
        int port = 0;
        if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size) == 0)
            port = ntohs(a.sin_port);
        ::close(fd);
        return port;
    }

private:
    // Listening shows in /proc/net/tcp (state 0A) without connecting, which would open the device.
    bool WaitListening() {
        const QString needle =
            QStringLiteral(":%1 00000000:0000 0A").arg(m_port, 4, 16, QLatin1Char('0')).toUpper();
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 5000 && m_process.state() == QProcess::Running) {
            QFile table(QStringLiteral("/proc/net/tcp"));
            if (table.open(QIODevice::ReadOnly) &&
                QString::fromLatin1(table.readAll()).contains(needle))
                return true;
            QThread::msleep(10);
        }
        return false;
    }

    bool m_rfc2217;
    int m_port;
    QTemporaryDir m_dir;
    QProcess m_process;
};

}  // namespace tarnel::test
