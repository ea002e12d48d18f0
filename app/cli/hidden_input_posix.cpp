#include <fcntl.h>
#include <sys/select.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>

#include "app/cli/hidden_input.h"

namespace tarnel::cli {

namespace {

volatile std::sig_atomic_t g_interrupted = 0;

void OnInterrupt(int) {
    g_interrupted = 1;
}

// Ctrl-C, caught while the prompt waits so that the terminal gets its echo back; it arrives only
// inside the wait (pselect), so none slips in between a check and a read. A signal that was
// ignored when the program started stays ignored.
class InterruptCaught {
public:
    InterruptCaught() {
        g_interrupted = 0;
        sigset_t interrupt;
        sigemptyset(&interrupt);
        sigaddset(&interrupt, SIGINT);
        ::sigprocmask(SIG_BLOCK, &interrupt, &m_mask);
        m_waitMask = m_mask;
        sigdelset(&m_waitMask, SIGINT);
        struct sigaction sa {};
        sa.sa_handler = OnInterrupt;
        sigemptyset(&sa.sa_mask);
        ::sigaction(SIGINT, &sa, &m_action);
        if (m_action.sa_handler == SIG_IGN) ::sigaction(SIGINT, &m_action, nullptr);
    }
    ~InterruptCaught() {
        ::sigaction(SIGINT, &m_action, nullptr);
        ::sigprocmask(SIG_SETMASK, &m_mask, nullptr);
    }
    InterruptCaught(const InterruptCaught&) = delete;
    InterruptCaught& operator=(const InterruptCaught&) = delete;

    // Waits until `fd` has input: false at Ctrl-C.
    bool WaitForInput(int fd) const {
        for (;;) {
            if (g_interrupted) return false;
            fd_set readable;
            FD_ZERO(&readable);
            FD_SET(fd, &readable);
            if (::pselect(fd + 1, &readable, nullptr, nullptr, nullptr, &m_waitMask) > 0)
                return true;
            if (errno != EINTR) return true;  // the read that follows tells what is wrong
        }
    }

private:
    sigset_t m_mask{};
    sigset_t m_waitMask{};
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
