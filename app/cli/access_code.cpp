/*
 * Gets an access code from outside the program and hands it back as text; comparing it with the
 * stored one and storing a new one are left to the callers. An existing code comes from the
 * environment or one hidden prompt and is passed on unjudged, while a new one must pass Unsuitable
 * and be given twice alike. `cancelled` is written only after a prompt, so callers set it to false
 * beforehand and test it before `error`.
 */
#include "app/cli/access_code.h"

#include <cstdlib>
#include <iostream>
#include <string>

#include "app/cli/hidden_input.h"

namespace tarnel::cli {

namespace {

// One line of standard input without its line end; nullopt at its end.
std::optional<QString> ReadInputLine() {
    std::string line;
    // A last line without a line end still counts, since getline fails only when it could read
    // nothing. A blank line comes back as an empty string, not nullopt, so it is refused as empty
    // rather than as missing.
    if (!std::getline(std::cin, line) && line.empty()) return std::nullopt;
    // Input with CRLF line ends leaves the CR behind: "abc\r\n" is read as "abc\r" and becomes
    // "abc".
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return QString::fromLocal8Bit(line.data(), static_cast<qsizetype>(line.size()));
}

// Why `code` cannot be the access code; empty when it can.
QString Unsuitable(const QString& code) {
    // Must come first: front() and back() below need at least one character.
    if (code.isEmpty()) return QStringLiteral("the access code must not be empty");
    if (code.front().isSpace() || code.back().isSpace())
        return QStringLiteral(
            "the access code must not begin or end with white space, which the masked field "
            "does not show");
    return {};
}

}  // namespace

// A variable that is set wins over the prompt even when its value is empty.
std::optional<QString> ReadAccessCode(QString& error, bool& cancelled) {
    // Through the system's UTF-16 environment on Windows, so any letter survives.
    if (qEnvironmentVariableIsSet("TARNEL_ACCESS_CODE"))
        return qEnvironmentVariable("TARNEL_ACCESS_CODE");
    const HiddenLine typed = ReadHiddenLine("Access code: ");
    cancelled = typed.kind == HiddenLine::Cancelled;
    if (typed.kind == HiddenLine::Typed) return typed.text;
    error = QStringLiteral(
        "--factory needs the access code: no terminal to ask for it, and "
        "TARNEL_ACCESS_CODE is not set");
    return std::nullopt;
}

std::optional<QString> ReadNewAccessCode(QString& error, bool& cancelled) {
    // Asked once, so that both entries come from the same source.
    const bool terminal = StdinIsTerminal();
    const auto read = [terminal, &cancelled](const char* prompt) -> std::optional<QString> {
        if (!terminal) return ReadInputLine();
        const HiddenLine typed = ReadHiddenLine(prompt);
        cancelled = typed.kind == HiddenLine::Cancelled;
        if (typed.kind != HiddenLine::Typed) return std::nullopt;
        return typed.text;
    };
    const std::optional<QString> first = read("New access code: ");
    if (!first) {
        error = QStringLiteral("no access code given");
        return std::nullopt;
    }
    // `error` doubles as the verdict and is empty again when the code passes. Checking here spares
    // the user repeating a code that would be refused anyway.
    error = Unsuitable(*first);
    if (!error.isEmpty()) return std::nullopt;
    const std::optional<QString> second = read("Repeat the new access code: ");
    // Ctrl-C at the second prompt lands here too, with `cancelled` set as well as this message.
    if (!second) {
        error = QStringLiteral(
            "the access code was given once: standard input must hold it twice, one line each");
        return std::nullopt;
    }
    if (*second != *first) {
        error = QStringLiteral("the two codes differ");
        return std::nullopt;
    }
    return first;
}

}  // namespace tarnel::cli
