#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>

#include "app/cli/hidden_input.h"

namespace tarnel::cli {

namespace {

int g_interruptWrite = -1;

void OnInterrupt(int) {
    const int saved = errno;
    const char press = 0;
    (void)!::write(g_interruptWrite, &press, 1);
    errno = saved;
}

// Ctrl-C, caught while the prompt waits so that the terminal gets its echo back. The handler
// writes into a pipe that the wait watches beside the terminal: whichever thread takes the
// signal, and however late, the wait sees it. A signal that was ignored when the program started
// stays ignored.
class InterruptCaught {
public:
    InterruptCaught() {
        if (::pipe(m_pipe) != 0) {
            m_pipe[0] = m_pipe[1] = -1;
            return;
        }
        for (const int fd : m_pipe) {
            ::fcntl(fd, F_SETFD, FD_CLOEXEC);
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        }
        g_interruptWrite = m_pipe[1];
        struct sigaction sa {};
        sa.sa_handler = OnInterrupt;
        sigemptyset(&sa.sa_mask);
        ::sigaction(SIGINT, &sa, &m_action);
        if (m_action.sa_handler == SIG_IGN) ::sigaction(SIGINT, &m_action, nullptr);
    }
    ~InterruptCaught() {
        if (m_pipe[0] < 0) return;
        ::sigaction(SIGINT, &m_action, nullptr);
        g_interruptWrite = -1;
        ::close(m_pipe[0]);
        ::close(m_pipe[1]);
    }
    InterruptCaught(const InterruptCaught&) = delete;
    InterruptCaught& operator=(const InterruptCaught&) = delete;

    // Waits until `fd` has input: false at Ctrl-C.
    bool WaitForInput(int fd) const {
        pollfd watched[2] = {{fd, POLLIN, 0}, {m_pipe[0], POLLIN, 0}};
        for (;;) {
            const int n = ::poll(watched, m_pipe[0] < 0 ? 1 : 2, -1);
            if (n < 0 && errno == EINTR) continue;
            // An error is left to the read that follows to tell.
            return n <= 0 || watched[1].revents == 0;
        }
    }

private:
    int m_pipe[2] = {-1, -1};
    struct sigaction m_action {};
};

}  // namespace

HiddenLine ReadHiddenLine(const char* prompt) {
    const int fd = ::open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return {};
    (void)!::write(fd, prompt, std::strlen(prompt));
    termios saved{};
    const bool haveTermios = ::tcgetattr(fd, &saved) == 0;
    if (haveTermios) {
        termios quiet = saved;
        quiet.c_lflag &= static_cast<tcflag_t>(~ECHO);
        quiet.c_lflag |= ECHONL;
        ::tcsetattr(fd, TCSAFLUSH, &quiet);
    }
    HiddenLine result{HiddenLine::Typed, {}};
    {
        const InterruptCaught interrupt;
        std::string line;
        char c = 0;
        for (;;) {
            if (!interrupt.WaitForInput(fd)) {
                result.kind = HiddenLine::Cancelled;
                (void)!::write(fd, "\n", 1);  // the Enter that never came
                break;
            }
            if (::read(fd, &c, 1) != 1 || c == '\n' || c == '\r') break;
            line.push_back(c);
        }
        if (result.kind == HiddenLine::Typed)
            result.text = QString::fromLocal8Bit(line.data(), static_cast<qsizetype>(line.size()));
        if (haveTermios) ::tcsetattr(fd, TCSAFLUSH, &saved);
    }
    ::close(fd);
    return result;
}

bool StdinIsTerminal() {
    return ::isatty(STDIN_FILENO) == 1;
}

}  // namespace tarnel::cli
