// Transfer progress as `tarnel camera` prints it: in place on a terminal, a line per 5 % in a log.
#include <QTest>

#include "app/cli/progress_printer.h"

using tarnel::cli::ProgressPrinter;

using Updates = QList<QPair<int, int>>;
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
        for (int p = 5; p <= 100; p += 5)
            fivePercent +=
                QStringLiteral("Transfer %1 % (%2/40 records)\n").arg(p).arg(p * 40 / 100);
        QTest::newRow("log: a line per 5 %, none in between") << false << every << fivePercent;

        QTest::newRow("log: a jump prints its step once")
            << false << Updates{{1, 1000}, {49, 1000}, {50, 1000}, {51, 1000}, {120, 1000}}
            << QStringLiteral(
                   "Transfer 0 % (1/1000 records)\nTransfer 5 % (50/1000 records)\n"
                   "Transfer 10 % (120/1000 records)\n");
        QTest::newRow("log: start at 0 %") << false << Updates{{0, 6250}, {1, 6250}}
                                           << QStringLiteral("Transfer 0 % (0/6250 records)\n");
        QTest::newRow("log: unknown total, every 1000 records")
            << false << Updates{{999, 0}, {1000, 0}, {1500, 0}, {2000, 0}}
            << QStringLiteral("Transfer 1000 records\nTransfer 2000 records\n");
        QTest::newRow("log: a second transfer starts again")
            << false << Updates{{10, 10}, {1, 10}}
            << QStringLiteral("Transfer 100 % (10/10 records)\nTransfer 10 % (1/10 records)\n");

        QTest::newRow("terminal: one line updated in place, ended when complete")
            << true << Updates{{1, 4}, {2, 4}, {4, 4}}
            << QStringLiteral(
                   "\rTransfer 1/4 records (25 %)\rTransfer 2/4 records (50 %)"
                   "\rTransfer 4/4 records (100 %)\n");
        QTest::newRow("terminal: unknown total")
            << true << Updates{{7, 0}, {8, 0}}
            << QStringLiteral("\rTransfer 7 records\rTransfer 8 records");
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
        for (const auto& [done, total] : updates) printer.Update(done, total);
        QCOMPARE(out, expected);
    }

    void finishEndsAnOpenLineOnce() {
        QString out;
        ProgressPrinter printer(true, [&out](const QString& t) { out += t; });
        printer.Finish();
        QCOMPARE(out, QString());
        printer.Update(1, 3);
        printer.Finish();
        printer.Finish();
        QCOMPARE(out, QStringLiteral("\rTransfer 1/3 records (33 %)\n"));
    }
};

QTEST_APPLESS_MAIN(TstProgressPrinter)
#include "tst_progress_printer.moc"
