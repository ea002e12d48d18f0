#include "app/cli/access_code.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <QByteArray>
#include <cstdlib>
#include <string>

namespace tarnel::cli {

namespace {

// Reads one line from the controlling terminal with echo off; the terminal's settings come back
// whatever happens.
std::optional<QString> AskTerminal() {
    const int fd = ::open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return std::nullopt;
    const char prompt[] = "Access code: ";
    (void)!::write(fd, prompt, sizeof prompt - 1);
    termios saved{};
    const bool haveTermios = ::tcgetattr(fd, &saved) == 0;
    if (haveTermios) {
        termios quiet = saved;
        quiet.c_lflag &= static_cast<tcflag_t>(~ECHO);
        quiet.c_lflag |= ECHONL;
        ::tcsetattr(fd, TCSAFLUSH, &quiet);
    }
    std::string line;
    char c = 0;
    while (::read(fd, &c, 1) == 1 && c != '\n' && c != '\r') line.push_back(c);
    if (haveTermios) ::tcsetattr(fd, TCSAFLUSH, &saved);
    ::close(fd);
    return QString::fromLocal8Bit(line.data(), static_cast<qsizetype>(line.size()));
}

}  // namespace

std::optional<QString> ReadAccessCode(QString& error) {
    if (const char* env = std::getenv("TARNEL_ACCESS_CODE")) return QString::fromLocal8Bit(env);
    if (auto typed = AskTerminal()) return typed;
    error = QStringLiteral(
        "--factory needs the access code: no terminal to ask for it, and "
        "TARNEL_ACCESS_CODE is not set");
    return std::nullopt;
}

}  // namespace tarnel::cli
