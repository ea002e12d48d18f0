#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "app/process.h"

namespace tarnel {

// The dynamic loader never looks in the current folder unless told to, and Qt's plugins come
// from the system's Qt.
void HardenLibrarySearch() {}

QStringList CommandLineArguments(int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments.append(QString::fromLocal8Bit(argv[i]));
    return arguments;
}

// A program has its starter's terminal here, and none of its own to let go.
void SettleConsole(bool) {}

bool RedrawsInPlace(std::FILE* stream) {
    const char* term = std::getenv("TERM");
    return ::isatty(::fileno(stream)) != 0 && term && *term && std::strcmp(term, "dumb") != 0;
}

}  // namespace tarnel
