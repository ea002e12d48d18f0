/*
 * Carries wake-ups as bytes through a pipe that Wait() polls and Drain() empties, so several wakes
 * before a drain end just one wait.
 */
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "serial/wake_pipe.h"

namespace tarnel {

WakePipe::WakePipe() {
    if (::pipe2(m_fd, O_NONBLOCK | O_CLOEXEC) != 0)
        throw std::system_error(errno, std::generic_category(), "pipe2");
}

WakePipe::~WakePipe() {
    for (int fd : m_fd) ::close(fd);
}

void WakePipe::Wake() const noexcept {
    const char b = 1;
    // A failed write on a full pipe does no harm: the pipe is already readable.
    [[maybe_unused]] ssize_t n = ::write(m_fd[1], &b, 1);
}

void WakePipe::Drain() const noexcept {
    char buf[64];
    // Ends with EAGAIN once empty, which needs the read end non-blocking.
    while (::read(m_fd[0], buf, sizeof buf) > 0) {
    }
}

bool WakePipe::Wait(int timeoutMs) const {
    pollfd p{m_fd[0], POLLIN, 0};
    // A signal (EINTR) only shortens the wait: callers that sleep re-check their time.
    if (::poll(&p, 1, timeoutMs) <= 0) return false;
    Drain();
    return true;
}

}  // namespace tarnel
