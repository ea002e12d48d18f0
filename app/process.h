// What the program gets from the system it starts on, the same way on each: its arguments as
// the user typed them, and the console it prints into.
#pragma once

#include <QStringList>
#include <cstdio>

namespace tarnel {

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
