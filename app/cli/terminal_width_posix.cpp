/*
 * Asks the system about the stream's descriptor, so a stream redirected to a file or pipe has 0
 * columns.
 */
#include <sys/ioctl.h>
#include <unistd.h>

#include "app/cli/terminal_width.h"

namespace tarnel::cli {

bool IsTerminal(std::FILE* stream) {
    return ::isatty(::fileno(stream)) == 1;
}

int TerminalColumns(std::FILE* stream) {
    winsize size{};
    if (::ioctl(::fileno(stream), TIOCGWINSZ, &size) != 0) return 0;
    return size.ws_col;
}

}  // namespace tarnel::cli
