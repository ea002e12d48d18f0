// What the program gets from the system it starts on, the same way on each: its arguments as
// the user typed them, the console a window does not need, and where its libraries come from.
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

// The window runs without the console it was given when nobody else uses that console (started
// from the Start menu or Explorer on Windows, where a console program gets one of its own). A
// console it shares with a shell stays: Ctrl-C there closes the window the ordinary way. The
// caller keeps it for --log-stdout, which writes to it.
void LeaveOwnConsole();

// True when `stream` is a terminal that moves its cursor on VT escapes, so several lines can be
// redrawn in place (Windows consoles are switched to VT processing for it).
bool RedrawsInPlace(std::FILE* stream);

}  // namespace tarnel
