// CTtyPort. The descriptor is non-blocking; every wait is a poll() against a steady-clock deadline,
// cut into slices of at most 100 ms so that a shutdown can end it.
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "serial/port_hint.h"
#include "serial/port_name.h"
#include "serial/tty_port.h"

namespace tarnel {

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kSliceMs = 100;
constexpr short kGone = POLLHUP | POLLERR | POLLNVAL;

// poll() until something is ready or the deadline passes; restarts on EINTR with the time left.
// Returns poll's count (0 on time-out). `deadline` absent: no limit.
int PollUntil(pollfd* fds, nfds_t count, const Clock::time_point* deadline,
              const std::atomic<bool>* cancel) {
    for (;;) {
        if (cancel != nullptr && cancel->load(std::memory_order_acquire)) throw CSerialCancelled();
        int slice = kSliceMs;
        if (deadline != nullptr) {
            const auto left = *deadline - Clock::now();
            if (left <= Clock::duration::zero()) {
                slice = 0;
            } else {
                // Round up so a wait never ends before its deadline.
                const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
                slice = static_cast<int>(std::min<long long>(ms, kSliceMs));
            }
        }
        for (nfds_t i = 0; i < count; ++i) fds[i].revents = 0;
        const int r = ::poll(fds, count, slice);
        if (r > 0) return r;
        if (r < 0) {
            if (errno == EINTR) continue;
            ThrowSerialException();
        }
        if (deadline != nullptr && Clock::now() >= *deadline) return 0;
    }
}

int OpenFdOrThrow(const std::atomic<int>& fd) {
    const int f = fd.load();
    if (f < 0) ThrowSerialException(EBADF);
    return f;
}

}  // namespace

CTtyPort::CTtyPort(const WakePipe* wake) : CWakeablePort(wake) {}

CTtyPort::~CTtyPort() {
    Close();
}

std::string CTtyPort::OpenHint() const {
    return PortHint(m_openError.load(), m_device);
}

void CTtyPort::Open(const std::string& name) {
    Close();
    m_openError.store(0);
    const std::string path = DevicePath(name);
    m_device = path;
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        m_openError.store(errno);  // absent or not accessible: the caller sees IsOpen() false
        return;
    }

    // Exclusive use: the lock refuses a second tarnel (also as root, which TIOCEXCL lets
    // through); TIOCEXCL refuses other programs that do not lock.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        m_openError.store(errno == EWOULDBLOCK ? EBUSY : errno);
        ::close(fd);
        return;
    }
    auto fail = [fd](int code) {
        ::ioctl(fd, TIOCNXCL);
        ::close(fd);
        ThrowSerialException(code);
    };
    if (::ioctl(fd, TIOCEXCL) != 0) {
        // A file or device that is no terminal is no serial port: it does not open.
        if (errno != ENOTTY) fail(errno);
        m_openError.store(ENOTTY);
        ::close(fd);
        return;
    }

    termios tio{};
    if (::tcgetattr(fd, &tio) != 0) fail(errno);
    // Raw: no echo, no canonical input, no CR/LF translation, no output processing.
    ::cfmakeraw(&tio);
    ::cfsetispeed(&tio, B19200);
    ::cfsetospeed(&tio, B19200);
    tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CRTSCTS);
    tio.c_cflag |= CS8 | CLOCAL | CREAD;
    tio.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    // With O_NONBLOCK a read of an empty queue returns EAGAIN; the waits are done by poll().
    tio.c_cc[VMIN] = 1;
    tio.c_cc[VTIME] = 0;
    if (::tcsetattr(fd, TCSANOW, &tio) != 0) fail(errno);

    m_fd.store(fd);
    NoteDeviceOpened(path);
}

void CTtyPort::Close() {
    const int fd = m_fd.exchange(-1);
    if (fd < 0) return;
    // The exclusive flag outlives this descriptor while any other one is open (a pty's other
    // users): clear it so the next open is not refused.
    ::ioctl(fd, TIOCNXCL);
    ::close(fd);  // also releases the flock
}

void CTtyPort::SetTimeouts(int ms) {
    if (!IsOpen()) return;
    m_timeoutMs.store(std::max(ms, 0));
}

int CTtyPort::ReadByte(std::uint8_t& byte) {
    const int fd = OpenFdOrThrow(m_fd);
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(m_timeoutMs.load());
    bool hangUpSeen = false;
    for (;;) {
        std::uint8_t b = 0;
        const ssize_t n = ::read(fd, &b, 1);
        if (n == 1) {
            byte = b;
            return 1;
        }
        if (n == 0) ThrowSerialException(EIO);  // readable but empty: the device is gone
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) ThrowSerialException();
        if (hangUpSeen) ThrowSerialException(EIO);

        pollfd p{fd, POLLIN, 0};
        if (PollUntil(&p, 1, &deadline, m_cancel) == 0) return 0;
        if (p.revents & kGone) {
            if (!(p.revents & POLLIN)) ThrowSerialException(EIO);
            hangUpSeen = true;  // read what is left, then report the loss
        }
    }
}

void CTtyPort::Write(const void* data, std::size_t count) {
    const int fd = OpenFdOrThrow(m_fd);
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(m_timeoutMs.load());
    const auto* p = static_cast<const std::uint8_t*>(data);
    while (count > 0) {
        const ssize_t n = ::write(fd, p, count);
        if (n > 0) {
            p += n;
            count -= static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) ThrowSerialException();

        pollfd pf{fd, POLLOUT, 0};
        if (PollUntil(&pf, 1, &deadline, m_cancel) == 0) ThrowSerialException(ETIMEDOUT);
        if ((pf.revents & kGone) && !(pf.revents & POLLOUT)) ThrowSerialException(EIO);
    }
}

void CTtyPort::PurgeReceive() {
    const int fd = OpenFdOrThrow(m_fd);
    if (::tcflush(fd, TCIFLUSH) != 0) ThrowSerialException();
}

void CTtyPort::Flush() {
    const int fd = OpenFdOrThrow(m_fd);
    while (::tcdrain(fd) != 0) {
        if (errno != EINTR) ThrowSerialException();
    }
}

int CTtyPort::GetStatus() {
    const int fd = OpenFdOrThrow(m_fd);
    int waiting = 0;
    if (::ioctl(fd, FIONREAD, &waiting) != 0) ThrowSerialException();
    return waiting;
}

CTtyPort::Wait CTtyPort::WaitReadable(int timeoutMs) {
    const int fd = OpenFdOrThrow(m_fd);
    pollfd fds[2] = {{fd, POLLIN, 0}, {m_wake->ReadFd(), POLLIN, 0}};
    const nfds_t count = 2;
    const Clock::time_point deadline =
        Clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
    if (PollUntil(fds, count, timeoutMs < 0 ? nullptr : &deadline, m_cancel) == 0) {
        return Wait::Timeout;
    }
    const short r = fds[0].revents;
    if (r & kGone) {
        // A hung-up device may still hold its last bytes; deliver them first.
        int waiting = 0;
        if ((r & POLLIN) && ::ioctl(fd, FIONREAD, &waiting) == 0 && waiting > 0) {
            return Wait::Readable;
        }
        ThrowSerialException(EIO);
    }
    if (r & POLLIN) return Wait::Readable;
    m_wake->Drain();
    return Wait::Woken;
}

}  // namespace tarnel
