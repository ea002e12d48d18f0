// One line typed at the terminal without echo, for what must not show on the screen, and whether
// standard input is that terminal.
#pragma once

#include <QString>

namespace tarnel::cli {

struct HiddenLine {
    enum Kind {
        Typed,       // `text` holds the line, without its line end
        NoTerminal,  // nothing to ask at
        Cancelled,   // Ctrl-C at the prompt
    };
    Kind kind = NoTerminal;
    QString text;
};

// Shows `prompt` on the terminal, reads one line with echo off and puts the terminal back as it
// was, whether the line ends with Enter or Ctrl-C.
HiddenLine ReadHiddenLine(const char* prompt);

// True when standard input is a terminal (a console on Windows), false when it is a pipe or file.
bool StdinIsTerminal();

}  // namespace tarnel::cli
