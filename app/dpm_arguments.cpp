/*
 * Turns the words after a `tarnel dpm` command word into checked arguments, with Qt's parser set
 * up from the command's form. Options given before the word are merged in, then JSON, the number
 * of files and the picture size are checked in that order. The first fault is printed as one line
 * and ends the work, so a caller that gets nothing has only the exit status left to give.
 */
#include "app/dpm_arguments.h"

#include <QCommandLineParser>
#include <algorithm>

#include "app/dpm_command.h"
#include "app/dpm_messages.h"
#include "app/usage_error.h"
#include "base/numbers.h"

namespace tarnel {

std::optional<DpmArguments> ParseDpmArguments(const DpmCommandForm& form, const QStringList& args,
                                              const DpmArguments& before) {
    const QString program = QStringLiteral("tarnel dpm %1").arg(QLatin1String(form.name));
    const QString helpOf = QStringLiteral("tarnel dpm");
    const auto usage = [&](const QString& error) {
        dpm::Print(UsageLine(program, error, {}, helpOf));
        return std::nullopt;
    };
    QCommandLineParser parser;
    const QCommandLineOption verbose(QStringList{QStringLiteral("verbose"), QStringLiteral("v")});
    const QCommandLineOption json(QStringLiteral("json"));
    const QCommandLineOption size(QStringLiteral("size"), QString(), QStringLiteral("N"));
    const QCommandLineOption compare(QStringLiteral("compare"), QString(), QStringLiteral("FILE"));
    parser.addOptions({verbose, json});
    QStringList names{QStringLiteral("--verbose"), QStringLiteral("--json")};
    if (form.picture) {
        parser.addOptions({size, compare});
        names << QStringLiteral("--size") << QStringLiteral("--compare");
    }
    // parse() takes the first element for the program's name and skips it; without one put in
    // front, the first file or option would be lost.
    if (!parser.parse(QStringList{QStringLiteral("tarnel")} + args)) {
        dpm::Print(ParserUsageLine(program, parser, names, helpOf));
        return std::nullopt;
    }
    DpmArguments a = before;
    a.files = parser.positionalArguments();
    a.verbose = a.verbose || parser.isSet(verbose);
    a.json = a.json || parser.isSet(json);
    // Checked after the merge, so `tarnel dpm --json import FILE.csv` is refused just as with the
    // option at the end.
    if (a.json && !form.json)
        return usage(QStringLiteral("--json: only stats and diff write JSON"));
    if (a.files.size() != form.files)
        return usage(QStringLiteral("wrong number of files (%1 wanted)").arg(form.files));
    if (form.picture && parser.isSet(size)) {
        const QString text = parser.value(size);
        const QByteArray digits = text.toLatin1();
        const bool allDigits =
            !digits.isEmpty() &&
            std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
        // 0 stands for text that is no number: "12a" and "-5" fail the digits test, become 0 and
        // fall to the range check.
        const int n = allDigits ? ReadDecimal(digits.constData()).value_or(0) : 0;
        if (n < kMinPictureSize || n > kMaxPictureSize)
            return usage(QStringLiteral("--size \"%1\": a number of pixels from %2 to %3")
                             .arg(text)
                             .arg(kMinPictureSize)
                             .arg(kMaxPictureSize));
        a.size = n;
    }
    if (form.picture) a.compare = parser.value(compare);
    return a;
}

}  // namespace tarnel
