// NetSocket over Winsock. The socket is non-blocking from the start; its network events set one
// event (WSAEventSelect), which the waits watch beside the port's wake-up.
// winsock2.h must come before windows.h, and mstcpip.h after both.
#include <winsock2.h>
//
#include <windows.h>
#include <ws2tcpip.h>
//
#include <mstcpip.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <mutex>

#include "serial/net_failure.h"
#include "serial/net_socket.h"
#include "serial/serial_port.h"
#include "serial/wake_pipe.h"

namespace tarnel {

namespace {

using Clock = std::chrono::steady_clock;
constexpr DWORD kSliceMs = 100;  // the cancel flag is looked at this often while connecting

// Keep-alive probes: a server gone for good is noticed after about 20 s of silence. Windows
// before 10 (1703) always sends 10 probes, so there it takes about a minute.
constexpr ULONG kKeepIdleMs = 10000;
constexpr ULONG kKeepIntervalMs = 5000;
constexpr DWORD kKeepCount = 3;
constexpr int kTcpKeepCount = 16;  // TCP_KEEPCNT of newer SDKs than this one
constexpr long kNetworkEvents = FD_CONNECT | FD_READ | FD_WRITE | FD_CLOSE;

// Winsock is started once for the process and left running.
void StartWinsock() {
    static std::once_flag once;
    std::call_once(once, [] {
        WSADATA data{};
        if (::WSAStartup(MAKEWORD(2, 2), &data) != 0) ThrowSerialException(EIO);
    });
}

int ErrnoOf(int wsaError) {
    switch (wsaError) {
        case WSAECONNREFUSED:
            return ECONNREFUSED;
        case WSAENETUNREACH:
            return ENETUNREACH;
        case WSAEHOSTUNREACH:
        case WSAEHOSTDOWN:
            return EHOSTUNREACH;
        case WSAENETDOWN:
            return ENETDOWN;
        case WSAETIMEDOUT:
            return ETIMEDOUT;
        default:
            return EIO;
    }
}

void SetOptions(SOCKET s) {
    const BOOL on = TRUE;
    ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on);
    tcp_keepalive keep{1, kKeepIdleMs, kKeepIntervalMs};
    DWORD returned = 0;
    ::WSAIoctl(s, SIO_KEEPALIVE_VALS, &keep, sizeof keep, nullptr, 0, &returned, nullptr, nullptr);
    ::setsockopt(s, IPPROTO_TCP, kTcpKeepCount, reinterpret_cast<const char*>(&kKeepCount),
                 sizeof kKeepCount);  // refused before Windows 10 (1703): 10 probes there
    // Windows has no quick-acknowledgement switch; acknowledging every segment at once has the
    // same effect for a server that uses Nagle's algorithm (see AcknowledgeNow).
    DWORD every = 1;
    ::WSAIoctl(s, SIO_TCP_SET_ACK_FREQUENCY, &every, sizeof every, nullptr, 0, &returned, nullptr,
               nullptr);
}

bool Cancelled(const std::atomic<bool>* cancel) {
    return cancel != nullptr && cancel->load(std::memory_order_acquire);
}

// One address: 0 with the connected socket and its event, or the errno.
int ConnectOne(const addrinfo& a, Clock::time_point deadline, const std::atomic<bool>* cancel,
               SOCKET& out, WSAEVENT& outEvent) {
    const SOCKET s = ::WSASocketW(a.ai_family, a.ai_socktype, a.ai_protocol, nullptr, 0,
                                  WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
    if (s == INVALID_SOCKET) return ErrnoOf(::WSAGetLastError());
    const WSAEVENT event = ::WSACreateEvent();
    auto give_up = [&](int error) {
        ::closesocket(s);
        if (event != WSA_INVALID_EVENT) ::WSACloseEvent(event);
        return error;
    };
    if (event == WSA_INVALID_EVENT) return give_up(EIO);
    // Also makes the socket non-blocking.
    if (::WSAEventSelect(s, event, kNetworkEvents) != 0)
        return give_up(ErrnoOf(::WSAGetLastError()));
    SetOptions(s);
    if (::connect(s, a.ai_addr, static_cast<int>(a.ai_addrlen)) != 0 &&
        ::WSAGetLastError() != WSAEWOULDBLOCK)
        return give_up(ErrnoOf(::WSAGetLastError()));
    for (;;) {
        if (Cancelled(cancel)) {
            give_up(0);
            throw CSerialCancelled();
        }
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) return give_up(ETIMEDOUT);
        const DWORD slice = static_cast<DWORD>(std::min<long long>(left.count(), kSliceMs));
        if (::WSAWaitForMultipleEvents(1, &event, FALSE, slice, FALSE) != WSA_WAIT_EVENT_0)
            continue;
        WSANETWORKEVENTS happened{};
        if (::WSAEnumNetworkEvents(s, event, &happened) != 0)
            return give_up(ErrnoOf(::WSAGetLastError()));
        if (!(happened.lNetworkEvents & FD_CONNECT)) continue;
        if (const int error = happened.iErrorCode[FD_CONNECT_BIT]; error != 0)
            return give_up(ErrnoOf(error));
        out = s;
        outEvent = event;
        return 0;
    }
}

SOCKET Socket(std::uintptr_t s) {
    return static_cast<SOCKET>(s);
}

}  // namespace

bool NetSocket::IsOpen() const {
    return Socket(m_socket) != INVALID_SOCKET;
}

NetFailure NetSocket::Connect(const std::string& host, int port, int timeoutMs,
                              const std::atomic<bool>* cancel) {
    Close();
    StartWinsock();
    m_connectError = 0;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    hints.ai_flags = AI_ADDRCONFIG;
    addrinfo* list = nullptr;
    const std::string service = std::to_string(port);
    if (::getaddrinfo(host.c_str(), service.c_str(), &hints, &list) != 0) {
        m_connectError = ENOENT;
        return NetFailure::NameNotFound;
    }
    FailureTally failures;
    for (const addrinfo* a = list; a != nullptr; a = a->ai_next) {
        SOCKET s = INVALID_SOCKET;
        WSAEVENT event = WSA_INVALID_EVENT;
        int error = 0;
        try {
            error = ConnectOne(*a, deadline, cancel, s, event);
        } catch (...) {
            ::freeaddrinfo(list);
            throw;
        }
        if (error == 0) {
            m_socket = static_cast<std::uintptr_t>(s);
            m_event = event;
            ::freeaddrinfo(list);
            return NetFailure::None;
        }
        failures.Add(error);
    }
    ::freeaddrinfo(list);
    m_connectError = failures.error;
    return failures.worst;
}

std::size_t NetSocket::Send(const std::uint8_t* data, std::size_t count) {
    if (!IsOpen()) ThrowSerialException(EBADF);
    const int size = static_cast<int>(std::min<std::size_t>(count, 1 << 20));
    const int n = ::send(Socket(m_socket), reinterpret_cast<const char*>(data), size, 0);
    if (n >= 0) return static_cast<std::size_t>(n);
    if (::WSAGetLastError() == WSAEWOULDBLOCK) return 0;
    ThrowSerialException(EIO);  // reset, aborted, keep-alive gave up: the server is gone
}

std::size_t NetSocket::Receive(std::uint8_t* buf, std::size_t size) {
    if (!IsOpen()) ThrowSerialException(EBADF);
    const int want = static_cast<int>(std::min<std::size_t>(size, 1 << 20));
    const int n = ::recv(Socket(m_socket), reinterpret_cast<char*>(buf), want, 0);
    if (n > 0) return static_cast<std::size_t>(n);
    if (n == 0) ThrowSerialException(EIO);  // the server closed the connection
    if (::WSAGetLastError() == WSAEWOULDBLOCK) return 0;
    ThrowSerialException(EIO);
}

void NetSocket::AcknowledgeNow() {
    // Every segment is acknowledged at once already (SIO_TCP_SET_ACK_FREQUENCY at connect).
}

NetSocket::Ready NetSocket::Wait(bool forWrite, const WakePipe* wake, int ms) const {
    if (!IsOpen()) ThrowSerialException(EBADF);
    const SOCKET s = Socket(m_socket);
    // Network events are edges: ask the socket's state first, so nothing that is already there
    // is waited for. A closed or broken connection shows as readable.
    fd_set ready;
    FD_ZERO(&ready);
    FD_SET(s, &ready);
    timeval now{0, 0};
    if (::select(0, forWrite ? nullptr : &ready, forWrite ? &ready : nullptr, nullptr, &now) > 0)
        return Ready::Socket;
    const HANDLE handles[2] = {m_event, wake ? wake->Event() : nullptr};
    const DWORD r =
        ::WaitForMultipleObjects(wake ? 2 : 1, handles, FALSE, static_cast<DWORD>(std::max(ms, 0)));
    if (r == WAIT_OBJECT_0) {
        WSANETWORKEVENTS happened{};
        ::WSAEnumNetworkEvents(s, m_event, &happened);  // takes them, and resets the event
        return Ready::Socket;  // the caller finds out what (a Receive of 0 is no harm)
    }
    if (r == WAIT_OBJECT_0 + 1) return Ready::Woken;
    if (r == WAIT_FAILED) ThrowSerialException(EIO);
    return Ready::Timeout;
}

void NetSocket::Close() {
    if (!IsOpen()) return;
    const SOCKET s = Socket(m_socket);
    // Say we are done, take what is still in flight (unread bytes would turn the close into a
    // reset), then let go.
    ::shutdown(s, SD_SEND);
    char buf[512];
    for (int i = 0; i < 16 && ::recv(s, buf, sizeof buf, 0) > 0; ++i) {
    }
    ::closesocket(s);
    ::WSACloseEvent(m_event);
    m_socket = static_cast<std::uintptr_t>(INVALID_SOCKET);
    m_event = nullptr;
}

}  // namespace tarnel
