// The factory-mode access code at the command line: the current one for `tarnel camera
// --factory`, from TARNEL_ACCESS_CODE or typed at the terminal without echo; a new one for
// `tarnel access-code set`, typed twice without echo or read from standard input.
#pragma once

#include <QString>
#include <optional>

namespace tarnel::cli {

// nullopt with `error` when there is neither the variable nor a terminal to ask, or with
// `cancelled` set when Ctrl-C ended the prompt.
std::optional<QString> ReadAccessCode(QString& error, bool& cancelled);

// Typed twice at the terminal when standard input is one, else the first two lines of standard
// input. nullopt with `error` when the input ends first, the code is empty or begins or ends
// with white space (invisible in the window's masked field), or the two differ; nullopt with
// `cancelled` set (and `error` beside the point) when Ctrl-C ended a prompt.
std::optional<QString> ReadNewAccessCode(QString& error, bool& cancelled);

}  // namespace tarnel::cli
