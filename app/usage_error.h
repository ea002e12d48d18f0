// Wrong usage in one line, the same for `tarnel`, `tarnel camera` and `tarnel dpm`: what was
// wrong, the word the user most likely meant, and where the whole usage is told.
#pragma once

#include <QCommandLineParser>
#include <QString>
#include <QStringList>

namespace tarnel {

// The word of `known` that `typed` most likely is after a slip of the keyboard: the fewest
// letters added, dropped, changed or swapped with a neighbour (case aside), at most one for a
// word of up to five letters and a third of its length for a longer one. Empty when none is that
// near; of two as near, the first.
QString NearestWord(const QString& typed, const QStringList& known);

// "PROGRAM: ERROR; did you mean NEAREST? (see PROGRAM --help)\n"; without the question when
// `nearest` is empty. `helpOf` names the program whose --help to see when it is not `program`
// ("tarnel dpm" for "tarnel dpm stats").
QString UsageLine(const QString& program, const QString& error, const QString& nearest = {},
                  const QString& helpOf = {});

// The line for arguments `parser` refused: its own words, and for an unknown option the nearest of
// `options` (named with their dashes: "--json").
QString ParserUsageLine(const QString& program, const QCommandLineParser& parser,
                        const QStringList& options, const QString& helpOf = {});

}  // namespace tarnel
