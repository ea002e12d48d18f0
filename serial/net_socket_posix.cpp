// NetSocket over POSIX sockets. The socket is non-blocking from the start; every wait is a poll().
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "serial/net_failure.h"
#include "serial/net_socket.h"
#include "serial/serial_port.h"
#include "serial/wake_pipe.h"

namespace tarnel {

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kSliceMs = 100;  // the cancel flag is looked at this often while connecting

// Keep-alive probes: a server gone for good is noticed after about 20 s of silence.
constexpr int kKeepIdleS = 10;
constexpr int kKeepIntervalS = 5;
constexpr int kKeepCount = 3;

void SetOptions(int fd) {
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    ::setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &kKeepIdleS, sizeof kKeepIdleS);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &kKeepIntervalS, sizeof kKeepIntervalS);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &kKeepCount, sizeof kKeepCount);
}

// One address: 0 and the connected descriptor in `out`, or the errno.
int ConnectOne(const addrinfo& a, Clock::time_point deadline, const std::atomic<bool>* cancel,
               int& out) {
    const int fd =
        ::socket(a.ai_family, a.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a.ai_protocol);
    if (fd < 0) return errno;
    SetOptions(fd);
    if (::connect(fd, a.ai_addr, a.ai_addrlen) == 0) {
        out = fd;
        return 0;
    }
    if (errno != EINPROGRESS) {
        const int error = errno;
        ::close(fd);
        return error;
    }
    for (;;) {
        if (cancel != nullptr && cancel->load(std::memory_order_acquire)) {
            ::close(fd);
            throw CSerialCancelled();
        }
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            ::close(fd);
            return ETIMEDOUT;
        }
        pollfd p{fd, POLLOUT, 0};
        const int r = ::poll(&p, 1, static_cast<int>(std::min<long long>(left.count(), kSliceMs)));
        if (r < 0 && errno != EINTR) {
            const int error = errno;
            ::close(fd);
            return error;
        }
        if (r <= 0) continue;
        int error = 0;
        socklen_t size = sizeof error;
        if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0) error = errno;
        if (error != 0) {
            ::close(fd);
            return error;
        }
        out = fd;
        return 0;
    }
}

}  // namespace

NetFailure NetSocket::Connect(const std::string& host, int port, int timeoutMs,
                              const std::atomic<bool>* cancel) {
    Close();
    m_connectError = 0;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_ADDRCONFIG;
    addrinfo* list = nullptr;
    const std::string service = std::to_string(port);
    const int gai = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &list);
    if (gai != 0) {
        m_connectError = gai == EAI_SYSTEM ? errno : ENOENT;
        return gai == EAI_SYSTEM ? FailureOf(m_connectError) : NetFailure::NameNotFound;
    }
    FailureTally failures;
    for (const addrinfo* a = list; a != nullptr; a = a->ai_next) {
        int fd = -1;
        int error = 0;
        try {
            error = ConnectOne(*a, deadline, cancel, fd);
        } catch (...) {
            ::freeaddrinfo(list);
            throw;
        }
        if (error == 0) {
            m_fd = fd;
            ::freeaddrinfo(list);
            return NetFailure::None;
        }
        failures.Add(error);
    }
    ::freeaddrinfo(list);
    m_connectError = failures.error;
    return failures.worst;
}

bool NetSocket::IsOpen() const {
    return m_fd >= 0;
}

std::size_t NetSocket::Send(const std::uint8_t* data, std::size_t count) {
    if (m_fd < 0) ThrowSerialException(EBADF);
    for (;;) {
        const ssize_t n = ::send(m_fd, data, count, MSG_NOSIGNAL);
        if (n >= 0) return static_cast<std::size_t>(n);
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
        ThrowSerialException(EIO);  // reset, broken pipe, keep-alive gave up: the server is gone
    }
}

std::size_t NetSocket::Receive(std::uint8_t* buf, std::size_t size) {
    if (m_fd < 0) ThrowSerialException(EBADF);
    for (;;) {
        const ssize_t n = ::recv(m_fd, buf, size, 0);
        if (n > 0) return static_cast<std::size_t>(n);
        if (n == 0) ThrowSerialException(EIO);  // the server closed the connection
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
        ThrowSerialException(EIO);
    }
}

void NetSocket::AcknowledgeNow() {
    // Linux turns quick acknowledgements off again by itself; this asks for the next one.
    const int on = 1;
    if (m_fd >= 0) ::setsockopt(m_fd, IPPROTO_TCP, TCP_QUICKACK, &on, sizeof on);
}

NetSocket::Ready NetSocket::Wait(bool forWrite, const WakePipe* wake, int ms) const {
    if (m_fd < 0) ThrowSerialException(EBADF);
    pollfd fds[2] = {{m_fd, static_cast<short>(forWrite ? POLLOUT : POLLIN), 0},
                     {wake ? wake->ReadFd() : -1, POLLIN, 0}};
    const int r = ::poll(fds, wake ? 2 : 1, std::max(ms, 0));
    if (r < 0) {
        if (errno == EINTR) return Ready::Timeout;  // the caller waits again with the time left
        ThrowSerialException();
    }
    if (r == 0) return Ready::Timeout;
    if (fds[0].revents != 0) return Ready::Socket;
    return Ready::Woken;
}

void NetSocket::Close() {
    if (m_fd < 0) return;
    // Say we are done, take what is still in flight (unread bytes would turn the close into a
    // reset), then let go.
    ::shutdown(m_fd, SHUT_WR);
    std::uint8_t buf[512];
    for (int i = 0; i < 16 && ::recv(m_fd, buf, sizeof buf, MSG_DONTWAIT) > 0; ++i) {
    }
    ::close(m_fd);
    m_fd = -1;
}

}  // namespace tarnel
