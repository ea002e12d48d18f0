/*
 * Runs `set` and `reset` for the stored access code and maps each outcome to an exit status.
 * RunAccessCodeCommand sorts the arguments, lets cli::ReadNewAccessCode obtain and check a new
 * code, and passes the result of the settings write to Stored, which words success or failure.
 * Messages about faults go to stderr through Refuse; the confirmation and requested help go to
 * stdout.
 */
#include "app/cli/access_code_command.h"

#include <cstdio>

#include "app/cli/access_code.h"
#include "base/console_text.h"
#include "engine/settings.h"

namespace tarnel {

namespace {

// Hands `status` back unchanged, so a caller can print the reason and return in one statement.
int Refuse(const QString& why, int status) {
    WriteText(stderr, QStringLiteral("tarnel access-code: %1\n").arg(why));
    return status;
}

// Shared by set and reset: `written` is the result of the settings call, already made when this
// runs, and `done` is printed only if it succeeded.
int Stored(bool written, const QString& done) {
    if (!written)
        return Refuse(QStringLiteral("cannot write the settings (%1); nothing was changed")
                          .arg(SettingsLocation()),
                      AccessCodeExitNotWritable);
    WriteText(stdout, done + QLatin1Char('\n'));
    return AccessCodeExitOk;
}

}  // namespace

QString AccessCodeHelpText() {
    // The exit statuses listed at the end repeat the values of AccessCodeExit, so a change there
    // has to be made here too.
    return QStringLiteral(
        "Usage: tarnel access-code set\n"
        "       tarnel access-code reset\n"
        "Changes the access code of factory mode, which the window's masked field and\n"
        "tarnel camera's factory option ask for.\n"
        "\n"
        "  set     store a new code: at a terminal it is asked for twice and not shown;\n"
        "          otherwise standard input gives it, twice, one line each:\n"
        "            printf '%s\\n%s\\n' \"$CODE\" \"$CODE\" | tarnel access-code set\n"
        "  reset   go back to the built-in code\n"
        "  --help  show this text\n"
        "\n"
        "The code is never taken from the command line, where the process list and the\n"
        "shell's history would show it. It must not be empty, nor begin or end with white\n"
        "space. Only its SHA-256 is stored, as access_code_sha256 in the group [Setting] of\n"
        "the settings (~/.config/Brenlow Corporation/tarnel.conf; on Windows the registry).\n"
        "Whoever may write the settings may change the code: the current one is not asked.\n"
        "\n"
        "Exit status: 0 stored, 4 the settings cannot be written, 64 wrong usage (also an\n"
        "empty code, or two codes that differ), 130 Ctrl-C at a prompt. Only 0 stores.\n");
}

int RunAccessCodeCommand(const QStringList& arguments) {
    // Drops the program and "access-code"; mid() gives an empty list when nothing follows them.
    const QStringList args = arguments.mid(2);
    // Help wins wherever it stands, so `set --help` prints the text and never prompts.
    if (args.contains(QLatin1String("--help")) || args.contains(QLatin1String("-h"))) {
        WriteText(stdout, AccessCodeHelpText());
        return AccessCodeExitOk;
    }
    // value(0) yields an empty string when there is no argument, where args[0] would be out of
    // range.
    const QString command = args.value(0);
    // A code typed after the command word has been seen by `ps` already; say why it is refused.
    if (args.size() > 1 && command == QLatin1String("set") && !args[1].startsWith(QLatin1Char('-')))
        return Refuse(QStringLiteral("set takes no code on the command line, where the process "
                                     "list and the shell's history would show it; it asks "
                                     "for it (see --help)"),
                      AccessCodeExitUsage);
    // Exactly one argument: `set -x` passes the test above because of its dash, fails this one and
    // ends as wrong arguments.
    if (args.size() == 1 && command == QLatin1String("set")) {
        QString error;
        bool cancelled = false;
        const std::optional<QString> code = cli::ReadNewAccessCode(error, cancelled);
        // Tested before `code`, which is nullopt after Ctrl-C as well; otherwise an interruption
        // would be reported as wrong usage, with status 64 instead of 130.
        if (cancelled) return AccessCodeExitInterrupted;
        if (!code)
            return Refuse(error + QStringLiteral("; nothing was changed"), AccessCodeExitUsage);
        // Reached only with a code that was given twice alike, so nothing is written for any
        // refused entry.
        return Stored(SetAccessCode(*code), QStringLiteral("access code changed"));
    }
    if (args.size() == 1 && command == QLatin1String("reset"))
        return Stored(ResetAccessCode(), QStringLiteral("access code back to the built-in one"));
    // Whatever matched no form above ends here: no command, an unknown one, or extra arguments.
    // The help goes to stderr this time, because the status is a failure.
    WriteText(stderr, (args.isEmpty() ? QStringLiteral("tarnel access-code: no command given\n")
                                      : QStringLiteral("tarnel access-code: wrong arguments\n")) +
                          AccessCodeHelpText());
    return AccessCodeExitUsage;
}

}  // namespace tarnel
