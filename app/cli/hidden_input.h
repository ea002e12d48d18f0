// One line typed at the terminal without echo, for what must not show on the screen, and whether
// standard input is that terminal.
#pragma once

#include <QString>
#include <optional>

namespace tarnel::cli {

// Shows `prompt` on the terminal, reads one line with echo off and puts the terminal back as it
// was; nullopt when there is no terminal to ask.
std::optional<QString> ReadHiddenLine(const char* prompt);

// True when standard input is a terminal (a console on Windows), false when it is a pipe or file.
bool StdinIsTerminal();

}  // namespace tarnel::cli
