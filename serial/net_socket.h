// The few socket calls the network port makes: connect within a time-out, send and receive
// without blocking, wait for the socket or the port's wake-up, close cleanly. POSIX sockets in
// net_socket_posix.cpp, Winsock in net_socket_win32.cpp, so nothing else here touches a socket.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

namespace tarnel {

class WakePipe;

// Why a connection could not be made, as far as the operator can act on it.
enum class NetFailure { None, NameNotFound, Refused, Unreachable, TimedOut, Other };

class NetSocket {
public:
    NetSocket() = default;
    ~NetSocket() { Close(); }
    NetSocket(const NetSocket&) = delete;
    NetSocket& operator=(const NetSocket&) = delete;

    // Connects to `host` (a name or an address) at `port`, trying each address the name stands
    // for, all within `timeoutMs`. The connection sends small writes at once (no Nagle delay)
    // and is kept alive, so a server that vanishes is noticed while the line is idle. Raises
    // CSerialCancelled when *cancel turns true meanwhile.
    NetFailure Connect(const std::string& host, int port, int timeoutMs,
                       const std::atomic<bool>* cancel);
    // The errno of the last failed Connect (ENOENT for a name not found).
    int ConnectError() const { return m_connectError; }
    bool IsOpen() const;

    // Sends what the system takes now: the bytes sent, 0 when it takes none. Raises
    // CSerialException (EIO when the connection is gone).
    std::size_t Send(const std::uint8_t* data, std::size_t count);
    // Receives what is waiting: the bytes read, 0 when nothing waits. Raises CSerialException
    // (EIO when the server closed the connection or it broke).
    std::size_t Receive(std::uint8_t* buf, std::size_t size);

    // Acknowledges what was received at once rather than after the usual delay: a server that
    // holds a small write until its last one is acknowledged (Nagle's algorithm) sends it now.
    void AcknowledgeNow();

    enum class Ready { Socket, Woken, Timeout };
    // Waits up to `ms` until the socket can be read (or, `forWrite`, written), or `wake` is woken
    // (not drained). A closed or broken connection counts as readable: the next Receive says so.
    Ready Wait(bool forWrite, const WakePipe* wake, int ms) const;

    // Ends the connection the orderly way (the server sees a close, not a reset, and accepts its
    // next client), then frees the socket. Nothing when closed.
    void Close();

private:
#ifdef _WIN32
    std::uintptr_t m_socket = ~std::uintptr_t{0};  // a SOCKET; INVALID_SOCKET while closed
    void* m_event = nullptr;                       // the socket's network events (WSAEventSelect)
#else
    int m_fd = -1;
#endif
    int m_connectError = 0;
};

}  // namespace tarnel
