// A raw TCP device server of our own in front of a device (the simulated camera's pty) on
// loopback, run by a thread: one client at a time, bytes passed as they are. It can misbehave
// as servers met in the field do: send a line kept from an earlier client as a client connects
// (or as its first bytes come, after any purge of ours), or lose the device's first lines to a
// client that connects after another (as a server still holding its line for the connection just
// closed). It counts the connections it accepted.
#pragma once

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <QByteArray>
#include <atomic>
#include <string>
#include <thread>
#include <utility>

namespace tarnel::test {

// A socket listening on a free port of loopback, for the test servers; `port` gets its number.
inline int ListenOnLoopback(int backlog, int& port) {
    const int listening = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof a;
    ::bind(listening, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(listening, backlog);
    ::getsockname(listening, reinterpret_cast<sockaddr*>(&a), &size);
    port = ntohs(a.sin_port);
    return listening;
}

class RelayServer {
public:
    struct Knobs {
        QByteArray staleLine;          // sent to every client as it connects
        bool staleLineLate = false;    // sent instead as the client's first bytes come
        int linesLostOnReconnect = 0;  // from the device, at the start of a later connection
    };

    RelayServer(const std::string& device, Knobs knobs) : m_knobs(std::move(knobs)) {
        m_device = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (m_device >= 0) {
            termios t{};
            ::tcgetattr(m_device, &t);
            ::cfmakeraw(&t);
            ::tcsetattr(m_device, TCSANOW, &t);
        }
        m_listen = ListenOnLoopback(4, m_port);
        m_thread = std::thread([this] { Serve(); });
    }
    ~RelayServer() {
        m_stop = true;
        m_thread.join();
        ::close(m_listen);
        if (m_device >= 0) ::close(m_device);
    }
    RelayServer(const RelayServer&) = delete;
    RelayServer& operator=(const RelayServer&) = delete;

    QString Url() const { return QStringLiteral("tcp://127.0.0.1:%1").arg(m_port); }
    int Connections() const { return m_connections.load(); }
    // A client is connected now.
    bool Serving() const { return m_serving.load(); }

private:
    void Serve() {
        int client = -1;
        int toLose = 0;    // lines from the device still to be lost
        QByteArray stale;  // the stale line still to be sent
        while (!m_stop) {
            pollfd p[2] = {{client >= 0 ? client : m_listen, POLLIN, 0}, {m_device, POLLIN, 0}};
            if (::poll(p, 2, 10) <= 0) continue;
            if (client < 0 && (p[0].revents & POLLIN)) {
                client = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
                m_serving = client >= 0;
                const int on = 1;
                ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
                if (m_connections.fetch_add(1) > 0) toLose = m_knobs.linesLostOnReconnect;
                stale = m_knobs.staleLine;
                if (!m_knobs.staleLineLate) Send(client, std::exchange(stale, {}));
            } else if (client >= 0 && (p[0].revents & (POLLIN | POLLHUP | POLLERR))) {
                char buf[4096];
                const ssize_t n = ::recv(client, buf, sizeof buf, 0);
                if (n <= 0) {
                    ::close(client);
                    client = -1;
                    m_serving = false;
                } else {
                    Send(client, std::exchange(stale, {}));
                    (void)!::write(m_device, buf, static_cast<std::size_t>(n));
                }
            }
            if (p[1].revents & POLLIN) {
                char buf[4096];
                const ssize_t n = ::read(m_device, buf, sizeof buf);
                QByteArray out;
                for (ssize_t i = 0; i < n; ++i) {
                    if (toLose == 0) out += buf[i];
                    if (toLose > 0 && buf[i] == '\n') --toLose;
                }
                if (client >= 0) Send(client, out);  // without a client it is dropped
            }
        }
        if (client >= 0) ::close(client);
    }
    static void Send(int fd, const QByteArray& bytes) {
        if (!bytes.isEmpty()) (void)!::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    }

    Knobs m_knobs;
    int m_device = -1;
    int m_listen = -1;
    int m_port = 0;
    std::atomic<int> m_connections{0};
    std::atomic<bool> m_serving{false};
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

}  // namespace tarnel::test
