// What the program gets from the system it starts on, the same way on each: its arguments as
// the user typed them, the console it prints into, and where its libraries come from.
#pragma once

#include <QStringList>
#include <cstdio>

namespace tarnel {

// Called first in main, before any library is loaded on demand. On Windows: the current folder
// leaves the DLL search (PATH stays: grabbers' runtimes are found there), and an installation
// (platforms\qwindows.dll beside the program) loads Qt plugins from its own folder only, not
// from QT_PLUGIN_PATH or the Qt build's plugin folder. Elsewhere the system's search is left as
// it is.
void HardenLibrarySearch();

// The command line, program name first. On Windows it comes from the system's UTF-16 command
// line, so paths outside the ANSI code page survive.
QStringList CommandLineArguments(int argc, char** argv);

// Gives the run the console it needs. One that prints (the command line's modes, --help,
// --version, a usage error, --log-stdout) prints into the console it was started from: on
// Windows the window program is a GUI program, which the system starts without a console, so it
// attaches to its parent's and points there each standard stream that is not already redirected
// to a file, pipe or device. A run that does not print (the window) lets go of a console the
// system made for it alone (the console program started from Explorer); one shared with a shell
// stays, so Ctrl-C there closes the window the ordinary way.
void SettleConsole(bool prints);

// True when `stream` is a terminal that moves its cursor on VT escapes, so several lines can be
// redrawn in place (Windows consoles are switched to VT processing for it).
bool RedrawsInPlace(std::FILE* stream);

}  // namespace tarnel
