// How wide the terminal is, and how many of its rows a line fills, so that lines redrawn in place
// are erased whole even where a narrow terminal wraps them.
#pragma once

#include <QString>
#include <cstdio>

namespace tarnel::cli {

// True when `stream` writes to a terminal (a console on Windows).
bool IsTerminal(std::FILE* stream);
// The columns of the terminal `stream` writes to; 0 when it is none or does not say.
int TerminalColumns(std::FILE* stream);
// The columns `text` takes as a terminal shows it: a wide character (CJK, emoji) two, a
// combining mark or a control none, any other one.
int DisplayColumns(const QString& text);
// The rows one line (without its line end) fills on a terminal `columns` wide, at least one; a
// line of exactly `columns` still takes one, as the terminal wraps only at the next character.
// `columns` 0 (unknown): one.
int TerminalRows(const QString& line, int columns);

}  // namespace tarnel::cli
