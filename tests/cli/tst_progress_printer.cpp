// Transfer progress as `tarnel camera` prints it: in place on a terminal, a line per 5 % in a log;
// for several cameras a line each, below their messages.
#include <QTest>
#include <cstdio>

#include "app/cli/fleet_output.h"
#include "app/cli/progress_printer.h"
#include "app/cli/terminal_width.h"

using tarnel::cli::FleetOutput;
using tarnel::cli::FleetSink;
using tarnel::cli::ProgressPrinter;
using tarnel::cli::TerminalRows;

namespace {

// What was written to a temporary file, from its start.
QString Written(std::FILE* f) {
    // The output may still sit in the stream's buffer, and C asks for a flush or a reposition
    // between writing and reading one stream.
    std::fflush(f);
    std::rewind(f);
    QByteArray bytes;
    char buf[4096];
    // Reading on until nothing comes leaves the stream at its end. A test may therefore write more
    // after a call and read everything again, as fleetSinkHoldsAndCutsLines does.
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;)
        bytes.append(buf, qsizetype(n));
    return QString::fromLocal8Bit(bytes);
}

}  // namespace

using Updates = QList<QPair<int, int>>;
// The alias is needed here: the comma in the pair's type would split it into two macro arguments.
// The declaration lets the list be a column of test data.
Q_DECLARE_METATYPE(Updates)

class TstProgressPrinter : public QObject {
    Q_OBJECT

private slots:
    void prints_data() {
        QTest::addColumn<bool>("terminal");
        QTest::addColumn<Updates>("updates");
        QTest::addColumn<QString>("expected");

        Updates every;  // one call per record of 40
        for (int i = 1; i <= 40; ++i) every.append({i, 40});
        QString fivePercent = QStringLiteral("Transfer 0 % (1/40 records)\n");
        // One record of 40 is 2.5 %, so a step of 5 % is two records: p = 5 gives 2/40, p = 100
        // gives 40/40. With the line for the first record that makes 21 lines.
        for (int p = 5; p <= 100; p += 5)
            fivePercent +=
                QStringLiteral("Transfer %1 % (%2/40 records)\n").arg(p).arg(p * 40 / 100);
        QTest::newRow("log: a line per 5 %, none in between") << false << every << fivePercent;

        // 49 of 1000 is still below 5 %, 50 reaches it and 51 adds nothing. 120 is 12 %, printed
        // as the step it lies in, 10 %, but with its true count.
        QTest::newRow("log: a jump prints its step once")
            << false << Updates{{1, 1000}, {49, 1000}, {50, 1000}, {51, 1000}, {120, 1000}}
            << QStringLiteral(
                   "Transfer 0 % (1/1000 records)\nTransfer 5 % (50/1000 records)\n"
                   "Transfer 10 % (120/1000 records)\n");
        QTest::newRow("log: start at 0 %") << false << Updates{{0, 6250}, {1, 6250}}
                                           << QStringLiteral("Transfer 0 % (0/6250 records)\n");
        // Without a total there is no percentage, so whole thousands are the steps: 999 has
        // reached none, and 1500 is in the same one as 1000.
        QTest::newRow("log: unknown total, every 1000 records")
            << false << Updates{{999, 0}, {1000, 0}, {1500, 0}, {2000, 0}}
            << QStringLiteral("Transfer 1000 records\nTransfer 2000 records\n");
        // A count that falls, here from 10 to 1, marks a new transfer even though the total is the
        // same, and the steps begin anew.
        QTest::newRow("log: a second transfer starts again")
            << false << Updates{{10, 10}, {1, 10}}
            << QStringLiteral("Transfer 100 % (10/10 records)\nTransfer 10 % (1/10 records)\n");

        // The carriage return goes in front of each text, so the next one overwrites it. The line
        // break comes only when the count reaches the total.
        QTest::newRow("terminal: one line updated in place, ended when complete")
            << true << Updates{{1, 4}, {2, 4}, {4, 4}}
            << QStringLiteral(
                   "\rTransfer 1/4 records (25 %)\rTransfer 2/4 records (50 %)"
                   "\rTransfer 4/4 records (100 %)\n");
        // With no total the end cannot be told from the count, so the line stays open.
        QTest::newRow("terminal: unknown total")
            << true << Updates{{7, 0}, {8, 0}}
            << QStringLiteral("\rTransfer 7 records\rTransfer 8 records");
        // The count falls while the line is still open at 3/9, so a line break comes first and
        // keeps that line on the screen.
        QTest::newRow("terminal: a new transfer gets a line of its own")
            << true << Updates{{3, 9}, {1, 9}}
            << QStringLiteral("\rTransfer 3/9 records (33 %)\n\rTransfer 1/9 records (11 %)");
    }
    void prints() {
        QFETCH(bool, terminal);
        QFETCH(Updates, updates);
        QFETCH(QString, expected);
        QString out;
        ProgressPrinter printer(terminal, [&out](const QString& t) { out += t; });
        // One printer gets the whole list, as what it prints depends on the updates before.
        for (const auto& [done, total] : updates) printer.Update(done, total);
        QCOMPARE(out, expected);
    }

    void finishEndsAnOpenLineOnce() {
        QString out;
        ProgressPrinter printer(true, [&out](const QString& t) { out += t; });
        // No line is open yet, so this must write nothing; the second of the two calls further
        // down must not add another line break either.
        printer.Finish();
        QCOMPARE(out, QString());
        printer.Update(1, 3);
        printer.Finish();
        printer.Finish();
        QCOMPARE(out, QStringLiteral("\rTransfer 1/3 records (33 %)\n"));
    }

    // Each step: "p CAMERA DONE TOTAL" (progress), "m CAMERA TEXT" (a message), "f" (finish).
    // Only steps that always draw are used: a camera's first progress, a message, a transfer's
    // last record, the finish.
    // `columns`: the terminal's width (0: not known).
    void fleetOutput_data() {
        QTest::addColumn<bool>("inPlace");
        QTest::addColumn<int>("columns");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("expected");
        // Back to the first column, up by `rows`, then clear from there to the end of the screen:
        // this wipes the block of progress lines before it is drawn again.
        const auto up = [](int rows) { return QStringLiteral("\r\x1b[%1A\x1b[J").arg(rows); };
        // 33 and 31 columns.
        const QString a10 = QStringLiteral("A: Transfer 10/100 records (10 %)\n");
        const QString b5 = QStringLiteral("B: Transfer 5/5 records (100 %)\n");
        // The message wipes A's line, prints itself and draws A again below. B's progress then
        // goes up one row and draws both lines, so the finish has two rows to go up.
        QTest::newRow("terminal: a line per camera, messages above them")
            << true << 0 << QStringList{"p 0 10 100", "m 1 hello", "p 1 5 5", "f"}
            << a10 + up(1) + "B: hello\n" + a10 + up(1) + a10 + b5 + up(2) + a10 + b5;
        // With no progress line on the screen there is nothing to wipe, so no cursor codes may
        // appear.
        QTest::newRow("terminal: no progress, no redrawing")
            << true << 0 << QStringList{"m 0 one", "m 1 two", "f"}
            << QStringLiteral("A: one\nB: two\n");
        // A narrow terminal wraps each line: the redraw goes up by the rows they fill.
        QTest::newRow("terminal 20 wide: two rows a line")
            << true << 20 << QStringList{"p 0 10 100", "m 1 hello", "p 1 5 5", "f"}
            << a10 + up(2) + "B: hello\n" + a10 + up(2) + a10 + b5 + up(4) + a10 + b5;
        // 33 and 31 columns both need four rows of ten, so the last redraw goes up eight.
        QTest::newRow("terminal 10 wide: four rows a line")
            << true << 10 << QStringList{"p 0 10 100", "p 1 5 5", "f"}
            << a10 + up(4) + a10 + b5 + up(8) + a10 + b5;
        QTest::newRow("terminal as wide as the longest line: one row each")
            << true << 33 << QStringList{"p 0 10 100", "p 1 5 5", "f"}
            << a10 + up(1) + a10 + b5 + up(2) + a10 + b5;
        // At 32 columns A's 33 wrap to a second row while B's 31 fit in one: two rows up for A
        // alone, three for both.
        QTest::newRow("terminal a column narrower than it: that line two rows")
            << true << 32 << QStringList{"p 0 10 100", "p 1 5 5", "f"}
            << a10 + up(2) + a10 + b5 + up(3) + a10 + b5;
        // The width of 20 must make no difference in a log: lines are appended with no cursor
        // codes, and the finish adds nothing.
        QTest::newRow("log: prefixed lines at every 5 %")
            << false << 20 << QStringList{"p 0 1 40", "m 1 hello", "p 0 2 40", "p 0 40 40", "f"}
            << QStringLiteral(
                   "A: Transfer 0 % (1/40 records)\nB: hello\nA: Transfer 5 % (2/40 records)\n"
                   "A: Transfer 100 % (40/40 records)\n");
    }
    void fleetOutput() {
        QFETCH(bool, inPlace);
        QFETCH(int, columns);
        QFETCH(QStringList, steps);
        QFETCH(QString, expected);
        std::FILE* f = std::tmpfile();
        QVERIFY(f);
        {
            // Without a width of its own, the width of the file it writes to: none.
            FleetOutput::Columns width;
            if (columns > 0) width = [columns] { return columns; };
            // The camera number in a step is an index into these names: 0 is A, 1 is B.
            FleetOutput output({QStringLiteral("A"), QStringLiteral("B")}, inPlace, f, width);
            for (const QString& step : steps) {
                // The split also cuts a message's text at its spaces, so the words from the third
                // on are joined again.
                const QStringList w = step.split(QLatin1Char(' '));
                if (w[0] == QLatin1String("p"))
                    output.Progress(w[1].toInt(), w[2].toInt(), w[3].toInt());
                else if (w[0] == QLatin1String("m"))
                    output.Message(w[1].toInt(), w.mid(2).join(QLatin1Char(' ')));
                else
                    output.Finish();
            }
        }
        // The inner block has ended, so `output` is already destroyed and anything it wrote on the
        // way out would be compared too.
        QCOMPARE(Written(f), expected);
        std::fclose(f);
    }

    // The rows a line fills, its characters counted as the terminal shows them.
    void terminalRows_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("rows");
        QTest::newRow("width unknown") << QString(200, 'x') << 0 << 1;
        // An empty line still takes the row it stands on, so the result is one and not zero.
        QTest::newRow("empty") << QString() << 10 << 1;
        QTest::newRow("as wide as the terminal") << QString(10, 'x') << 10 << 1;
        QTest::newRow("one more") << QString(11, 'x') << 10 << 2;
        // The division rounds up, but 30 characters at 10 columns must not give a fourth row.
        QTest::newRow("three rows exactly") << QString(30, 'x') << 10 << 3;
        // "/dev/ttyé" with the accent as a mark of its own: 9 columns, 10 code points.
        QTest::newRow("a combining mark takes none") << QStringLiteral("/dev/ttye\u0301") << 9 << 1;
        QTest::newRow("a precomposed letter takes one")
            << QStringLiteral("/dev/tty\u00e9") << 9 << 1;
        // Three wide characters: six columns.
        QTest::newRow("wide characters take two") << QStringLiteral("\u30ab\u30e1\u30e9") << 5 << 2;
        QTest::newRow("wide characters that fit") << QStringLiteral("\u30ab\u30e1\u30e9") << 6 << 1;
        // Outside the first plane: one character of two UTF-16 units, two columns.
        QTest::newRow("an emoji takes two") << QStringLiteral("ab\U0001F4F7") << 3 << 2;
        // It also takes two UTF-16 units, but only one column: 2 + 1 fits in 3, whereas counting
        // units would give 4 and a second row.
        QTest::newRow("a letter outside the first plane takes one")
            << QStringLiteral("ab\U00010400") << 3 << 1;
    }
    void terminalRows() {
        QFETCH(QString, line);
        QFETCH(int, columns);
        QFETCH(int, rows);
        QCOMPARE(TerminalRows(line, columns), rows);
    }

    // A camera's log comes in pieces of lines; under --all nothing shows until a camera answers.
    void fleetSinkHoldsAndCutsLines() {
        std::FILE* f = std::tmpfile();
        QVERIFY(f);
        FleetOutput output({QStringLiteral("A")}, false, f);
        // The last argument makes the sink hold back what it gets until Found() is called.
        FleetSink sink(output, 0, true);
        sink.Log(QStringLiteral("Searching port A "));
        // This completes the line begun by the piece before and starts another, "Open", which has
        // no line break yet.
        sink.Log(QStringLiteral("... VZ\nOpen"));
        // The message arrives in the middle of a line. The expected text ends "Open" as a line of
        // its own before it, so the later "ed" stands alone.
        sink.Message(QStringLiteral("a message"));
        QCOMPARE(Written(f), QString());
        sink.Found();
        sink.Log(QStringLiteral("ed\n"));
        sink.Log(QStringLiteral("last"));
        // "last" came without a line break; the flush writes it out as a finished line.
        sink.Flush();
        QCOMPARE(Written(f), QStringLiteral("A: Searching port A ... VZ\nA: Open\nA: a message\n"
                                            "A: ed\nA: last\n"));
        // Only texts given to Message() are kept here, without the camera's prefix; log lines are
        // not among them.
        QCOMPARE(sink.Messages(), QStringList{QStringLiteral("a message")});
        std::fclose(f);
    }
};

// No application object is created, as none of these tests needs an event loop or a window.
QTEST_APPLESS_MAIN(TstProgressPrinter)
#include "tst_progress_printer.moc"
