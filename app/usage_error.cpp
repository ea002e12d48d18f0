/*
 * Turns wrong arguments into one line of text, with a guess at the word that was meant.
 * ParserUsageLine takes the parser's error and, for an unknown option, looks for a similar name
 * with NearestWord, which ranks the candidates by Distance; UsageLine joins the parts. The line is
 * returned with its newline, not printed.
 */
#include "app/usage_error.h"

#include <algorithm>
#include <vector>

namespace tarnel {

namespace {

// Edits from one word to the other, a swap of two neighbours counted as one (optimal string
// alignment), letter case ignored.
qsizetype Distance(const QString& a, const QString& b) {
    const QString s = a.toCaseFolded();
    const QString t = b.toCaseFolded();
    const qsizetype n = s.size();
    const qsizetype m = t.size();
    std::vector<std::vector<qsizetype>> d(static_cast<std::size_t>(n + 1),
                                          std::vector<qsizetype>(static_cast<std::size_t>(m + 1)));
    const auto at = [&d](qsizetype i, qsizetype j) -> qsizetype& {
        return d[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)];
    };
    for (qsizetype i = 0; i <= n; ++i) at(i, 0) = i;
    for (qsizetype j = 0; j <= m; ++j) at(0, j) = j;
    for (qsizetype i = 1; i <= n; ++i) {
        for (qsizetype j = 1; j <= m; ++j) {
            const qsizetype change = s[i - 1] == t[j - 1] ? 0 : 1;
            // Cell (i, j) holds the edits between the first i letters of s and the first j of t:
            // the least of dropping a letter, adding one, and changing or keeping one.
            at(i, j) = std::min({at(i - 1, j) + 1, at(i, j - 1) + 1, at(i - 1, j - 1) + change});
            // Two letters crossed over: "jsno" against "json" costs 1 here, where two changes
            // would cost 2.
            if (i > 1 && j > 1 && s[i - 1] == t[j - 2] && s[i - 2] == t[j - 1])
                at(i, j) = std::min(at(i, j), at(i - 2, j - 2) + 1);
        }
    }
    return at(n, m);
}

// An option's name without its dashes, as QCommandLineParser names it.
QString Bare(const QString& option) {
    qsizetype dashes = 0;
    while (dashes < option.size() && option[dashes] == QLatin1Char('-')) ++dashes;
    return option.mid(dashes);
}

}  // namespace

QString NearestWord(const QString& typed, const QStringList& known) {
    QString nearest;
    qsizetype best = -1;
    for (const QString& word : known) {
        // The division rounds down: a word of 8 letters allows 2 edits, one of 9 allows 3.
        const qsizetype allowed = word.size() <= 5 ? 1 : word.size() / 3;
        const qsizetype d = Distance(typed, word);
        if (d <= allowed && (best < 0 || d < best)) {
            nearest = word;
            best = d;
        }
    }
    return nearest;
}

QString UsageLine(const QString& program, const QString& error, const QString& nearest,
                  const QString& helpOf) {
    const QString question =
        nearest.isEmpty() ? QString() : QStringLiteral("; did you mean %1?").arg(nearest);
    return QStringLiteral("%1: %2%3 (see %4 --help)\n")
        .arg(program, error, question, helpOf.isEmpty() ? program : helpOf);
}

QString ParserUsageLine(const QString& program, const QCommandLineParser& parser,
                        const QStringList& options, const QString& helpOf) {
    QString error = parser.errorText();
    // The full stop goes because UsageLine continues the sentence after the error.
    if (error.endsWith(QLatin1Char('.'))) error.chop(1);
    QString nearest;
    if (const QStringList unknown = parser.unknownOptionNames(); !unknown.isEmpty()) {
        QStringList bare;
        for (const QString& option : options) bare << Bare(option);
        const QString word = NearestWord(unknown.first(), bare);
        // The names in `bare` stand in the order of `options`, so the place of the word found
        // leads back to its spelling with dashes.
        if (!word.isEmpty()) nearest = options[bare.indexOf(word)];
    }
    return UsageLine(program, error, nearest, helpOf);
}

}  // namespace tarnel
