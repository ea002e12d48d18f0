// The log console: the colour of each message type as the document stores it, text that
// continues the last line, clearing, the stdout mirror and the scroll to the bottom.
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTemporaryFile>
#include <QTextBlock>
#include <QtTest>
#include <cstdio>

#include "app/log_console.h"

using namespace tarnel;

namespace {

struct Run {
    QString text;
    QColor colour;
    bool explicitColour;
};

// Every fragment of the document with its foreground colour, line breaks as "\n".
QList<Run> Runs(QTextDocument* doc) {
    QList<Run> runs;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            const QTextCharFormat fmt = f.charFormat();
            runs.append({f.text(), fmt.foreground().color(),
                         fmt.hasProperty(QTextFormat::ForegroundBrush)});
        }
        if (b.next().isValid()) runs.append({"\n", QColor(), false});
    }
    return runs;
}

}  // namespace

class TestLogConsole : public QObject {
    Q_OBJECT

    QPlainTextEdit* view = nullptr;
    LogConsole* console = nullptr;

private slots:
    void init() {
        view = new QPlainTextEdit;
        view->resize(491, 159);
        console = new LogConsole(view);
        view->show();
    }
    void cleanup() { delete view; }

    void colourOfEachType_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("0 tool") << 0 << QColor(128, 0, 255);
        QTest::newRow("1 command") << 1 << QColor(0, 0, 255);
        QTest::newRow("2 reply") << 2 << QColor(0, 128, 0);
        QTest::newRow("3 other") << 3 << QColor(0, 0, 0);
        QTest::newRow("-1 other") << -1 << QColor(0, 0, 0);
        QTest::newRow("99 other") << 99 << QColor(0, 0, 0);
    }
    void colourOfEachType() {
        QFETCH(int, type);
        QFETCH(QColor, colour);
        // After text of another colour, so no colour is inherited from what came before.
        console->Append(type == 2 ? 1 : 2, "before ");
        console->Append(type, "text");
        const QList<Run> runs = Runs(view->document());
        QCOMPARE(runs.size(), 2);
        QCOMPARE(runs[1].text, QString("text"));
        QCOMPARE(runs[1].colour, colour);
        QVERIFY(runs[1].explicitColour);  // black is set, not the automatic colour
        QVERIFY(view->isReadOnly());
    }

    void textContinuesTheLastLine() {
        console->Append(0, "\"COM3\" - ");
        console->Append(2, "VZ-701R-HB\n");
        console->Append(0, "\"COM4\" - ");
        console->Append(0, "not Found\n");
        console->Append(1, "gct");
        QCOMPARE(view->toPlainText(), QString("\"COM3\" - VZ-701R-HB\n\"COM4\" - not Found\ngct"));
        QCOMPARE(view->document()->blockCount(), 3);
        const QList<Run> runs = Runs(view->document());
        QCOMPARE(runs[0].text, QString("\"COM3\" - "));
        QCOMPARE(runs[0].colour, QColor(128, 0, 255));
        QCOMPARE(runs[1].text, QString("VZ-701R-HB"));
        QCOMPARE(runs[1].colour, QColor(0, 128, 0));
        QCOMPARE(runs.last().text, QString("gct"));
        QCOMPARE(runs.last().colour, QColor(0, 0, 255));
    }

    void clearKeepsOnlyLaterText() {
        for (int i = 0; i < 1000; ++i) console->Append(i % 3, QString("line %1\n").arg(i));
        console->Clear();
        QCOMPARE(view->toPlainText(), QString());
        console->Append(2, "after");
        QCOMPARE(view->toPlainText(), QString("after"));
        QCOMPARE(Runs(view->document()).first().colour, QColor(0, 128, 0));
    }

    void oldestLinesMakeRoom() {
        console->SetMaxLines(4);
        for (int i = 0; i < 6; ++i) console->Append(i % 3, QString("line %1\n").arg(i));
        console->Append(1, "partial");
        QCOMPARE(view->toPlainText(), QString("line 3\nline 4\nline 5\npartial"));
        const QList<Run> runs = Runs(view->document());
        QCOMPARE(runs.first().text, QString("line 3"));
        QCOMPARE(runs.first().colour, QColor(128, 0, 255));
        QCOMPARE(runs.last().colour, QColor(0, 0, 255));
        QCOMPARE(LogConsole::kMaxLines, 250000);
    }

    void batchKeepsOrderAndColours() {
        console->Append(0, "a ");
        console->Append({{1, "b "}, {2, "c\n"}, {7, "d"}});
        QCOMPARE(view->toPlainText(), QString("a b c\nd"));
        const QList<Run> runs = Runs(view->document());
        QCOMPARE(runs.size(), 5);
        QCOMPARE(runs[1].colour, QColor(0, 0, 255));
        QCOMPARE(runs[2].colour, QColor(0, 128, 0));
        QCOMPARE(runs[4].colour, QColor(0, 0, 0));
    }

    void scrollsToTheBottom() {
        for (int i = 0; i < 500; ++i) console->Append(0, QString("line %1\n").arg(i));
        QScrollBar* bar = view->verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 0 && bar->value() == bar->maximum());
        bar->setValue(0);
        console->Append(0, "one more\n");
        QTRY_COMPARE(bar->value(), bar->maximum());
    }

    void mirrorsToAFile() {
        QTemporaryFile file;
        QVERIFY(file.open());
        std::FILE* out = std::fopen(file.fileName().toLocal8Bit().constData(), "w");
        QVERIFY(out);
        console->SetMirror(out);
        console->Append(0, "Camera Scan\n");
        console->Append(2, "VZ-701R-H\u00e9\n");
        // Written and flushed at once, while the file is still open.
        QFile check(file.fileName());
        QVERIFY(check.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(check.readAll()), QString("Camera Scan\nVZ-701R-H\u00e9\n"));
        console->SetMirror(nullptr);
        std::fclose(out);
    }
};

QTEST_MAIN(TestLogConsole)
#include "tst_log_console.moc"
