// The log console: the colour of each message type as the document stores it, text that
// continues the last line, clearing, the stdout mirror and the scroll to the bottom; the time
// of each line and "Save Log…" with the context menu's Copy and Select All; the colours on light
// and dark palettes, their contrast, and re-colouring when the palette changes.
#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStyleFactory>
#include <QTemporaryFile>
#include <QTextBlock>
#include <QtTest>
#include <cstdio>

#include "app/log_colours.h"
#include "app/log_console.h"
#include "app/log_file.h"
#include "app/tarnel_dlg.h"

using namespace tarnel;

namespace {

// A piece of document text as Runs() reports it. explicitColour is kept beside colour because an
// unset foreground brush also reads back as black, so the colour alone cannot tell black that was
// set from black by default.
struct Run {
    QString text;
    QColor colour;
    bool explicitColour;
};

// Every fragment of the document with its foreground colour, line breaks as "\n".
QList<Run> Runs(QTextDocument* doc) {
    QList<Run> runs;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        // Qt hands out neighbouring characters with the same format as one fragment, so two
        // appends of one type on the same line come back as a single Run.
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            const QTextCharFormat fmt = f.charFormat();
            runs.append({f.text(), fmt.foreground().color(),
                         fmt.hasProperty(QTextFormat::ForegroundBrush)});
        }
        // The break stands between blocks and not after the last one. Text "a\n" has two blocks,
        // the second empty, and gives the runs "a" and "\n". The break's colour is invalid, so
        // callers that compare colours skip it.
        if (b.next().isValid()) runs.append({"\n", QColor(), false});
    }
    return runs;
}

// 2024-05-01 12:00:00 at UTC+02:00, plus `ms`.
QDateTime At(qint64 ms) {
    // A fixed offset, not local time, keeps the stamps the same whatever time zone the machine
    // runs in: At(1234) is 12:00:01.234+02:00 everywhere.
    return QDateTime(QDate(2024, 5, 1), QTime(12, 0), Qt::OffsetFromUTC, 7200).addMSecs(ms);
}

// Starts from the application's current palette, so the roles not set here keep their values. The
// text colour follows IsDarkBackground: a base of (42, 42, 42) gets white text, a white base gets
// black.
QPalette PaletteWithBase(const QColor& base) {
    QPalette p = QApplication::palette();
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::Window, base);
    p.setColor(QPalette::Text, IsDarkBackground(base) ? Qt::white : Qt::black);
    return p;
}

// The colour of the last piece of text.
QColor LastColour(QTextDocument* doc) {
    const QList<Run> runs = Runs(doc);
    // Searches from the end and passes over line breaks: after "new\n" the last run is the break,
    // whose colour is invalid. A document without text gives an invalid colour.
    for (auto it = runs.rbegin(); it != runs.rend(); ++it)
        if (it->text != "\n") return it->colour;
    return QColor();
}

QAction* ActionNamed(QMenu* menu, const QString& text) {
    // Matches only the beginning because Qt may add a tab and the shortcut to a menu text, as in
    // "&Copy\tCtrl+C". The first match in menu order wins, and nullptr means there is none.
    for (QAction* a : menu->actions())
        if (a->text().startsWith(text)) return a;
    return nullptr;
}

}  // namespace

// Qt Test runs init() and cleanup() around each test and each data row, so the view, the console
// and the clock are new every time. A test moves time on by assigning `now` before it appends.
class TestLogConsole : public QObject {
    Q_OBJECT

    QPlainTextEdit* view = nullptr;
    LogConsole* console = nullptr;
    QDateTime now;

private slots:
    void init() {
        view = new QPlainTextEdit;
        // Small on purpose: the 500 lines of scrollsToTheBottom must be far taller than the view,
        // or the scroll bar has no range to test.
        view->resize(491, 159);
        console = new LogConsole(view);
        now = At(0);
        // The lambda reads the member when it is called, not when it is set, so a later assignment
        // to `now` takes effect at the next append.
        console->SetClock([this] { return now; });
        view->show();
    }
    // The palette belongs to the whole application and outlives the view. Unless it is reset, a
    // dark one set by one row would change the colours expected by the next.
    void cleanup() {
        delete view;
        QApplication::setPalette(QPalette());
    }

    // Types 0 to 2 have colours of their own. The rows 3, -1 and 99 check that a value just past
    // them, below them or far above them falls back to black.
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
        // The differing type of the first piece also keeps this at two runs; with equal formats Qt
        // would join both pieces into one fragment.
        QCOMPARE(runs.size(), 2);
        QCOMPARE(runs[1].text, QString("text"));
        QCOMPARE(runs[1].colour, colour);
        QVERIFY(runs[1].explicitColour);  // black is set, not the automatic colour
        QVERIFY(view->isReadOnly());
    }

    // A trailing "\n" opens an empty block, which the next piece fills without adding another
    // break. Two breaks therefore make three blocks, the last being the unfinished "gct".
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

    // The first piece after Clear() must land in the first block, with no empty line before it,
    // and take its own colour instead of one left over from the deleted text.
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

    // The list form must give the same result as single appends, including continuing the open
    // line "a ". The five runs are "a ", "b ", "c", the break and "d", so "d" is at index 4; its
    // type 7 has no colour of its own and is black.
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
        // Without the test for a maximum above 0, a view that has no scroll range would pass with
        // 0 == 0. The check retries because layout and scrolling may need the event loop.
        QTRY_VERIFY(bar->maximum() > 0 && bar->value() == bar->maximum());
        // Puts the view at the top, as a user reading old lines would; the next append must bring
        // it back to the end.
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
        // Detached before fclose, so the console no longer holds a FILE pointer that has become
        // invalid.
        console->SetMirror(nullptr);
        std::fclose(out);
    }

    // Pieces logged at clock times (ms); the saved text, read after the clock moved on.
    void linesKeepTheTimeTheyWereLogged_data() {
        QTest::addColumn<QList<int>>("times");
        QTest::addColumn<QStringList>("pieces");
        QTest::addColumn<QStringList>("lines");  // "<ms> <text>"
        // The first piece opens the line at 0 and the second, at 900, only continues and ends it,
        // so the line keeps 0. "Done" begins a new line and takes 1800.
        QTest::newRow("continued line keeps its first time")
            << QList<int>{0, 900, 1800} << QStringList{"\"COM3\" - ", "VZ-701R-HB\n", "Done\n"}
            << QStringList{"0 \"COM3\" - VZ-701R-HB", "1800 Done"};
        // "a\n" ends its line without starting the next. The lone "\n" at 900 is then an empty
        // line stamped with its own time, written here as "900 " with nothing after the blank.
        QTest::newRow("line break first, text later")
            << QList<int>{0, 900, 1800} << QStringList{"a\n", "\n", "c"}
            << QStringList{"0 a", "900 ", "1800 c"};
        // All lines begun by one piece share its time. "c" is still open when "d\n" arrives at
        // 900, so the joined "cd" keeps 5.
        QTest::newRow("one piece, several lines")
            << QList<int>{5, 900} << QStringList{"a\nb\nc", "d\n"}
            << QStringList{"5 a", "5 b", "5 cd"};
        // The empty piece at 0 must not open a line, otherwise "x" would be stamped 0 instead of
        // 900.
        QTest::newRow("empty pieces take no time")
            << QList<int>{0, 900, 1800} << QStringList{"", "x", ""} << QStringList{"900 x"};
        QTest::newRow("nothing") << QList<int>{} << QStringList{} << QStringList{};
    }
    void linesKeepTheTimeTheyWereLogged() {
        QFETCH(QList<int>, times);
        QFETCH(QStringList, pieces);
        QFETCH(QStringList, lines);
        for (int i = 0; i < pieces.size(); ++i) {
            now = At(times[i]);
            // The type changes from piece to piece, also within one line, so a change of colour
            // must not start a new line or stamp.
            console->Append(i % 4, pieces[i]);
        }
        // An hour later than any piece: a stamp taken on reading, not on logging, would show up
        // here.
        now = At(3600000);
        QString expected;
        // Splits at the first blank only: the number before it becomes the stamp and the rest,
        // blanks included, is the text. Each line gets a "\n", so StampedText() must also end an
        // unfinished last line such as "c" with one.
        for (const QString& line : lines)
            expected +=
                LogStamp(At(line.section(' ', 0, 0).toInt())) + ' ' + line.section(' ', 1) + '\n';
        QCOMPARE(console->StampedText(), expected);
    }

    // Lines that make room keep the times of the lines that stay; a cleared console starts anew.
    void timesSurviveTrimmingAndClearing() {
        console->SetMaxLines(3);
        for (int i = 0; i < 5; ++i) {
            now = At(i * 1000);
            console->Append(0, QString("line %1\n").arg(i));
        }
        QCOMPARE(console->StampedText(),
                 LogStamp(At(3000)) + " line 3\n" + LogStamp(At(4000)) + " line 4\n");
        console->Clear();
        QCOMPARE(console->StampedText(), QString());
        now = At(7000);
        console->Append(1, "after");
        QCOMPARE(console->StampedText(), LogStamp(At(7000)) + " after\n");
    }

    // "Save Log…" from the context menu: the proposed name, the file's bytes, replacing an older
    // file whole, a cancel, and a failure reported in the console.
    void saveLog_data() {
        QTest::addColumn<QString>("answer");  // "" cancels; "dir/" a folder that does not exist
        QTest::addColumn<bool>("saved");
        QTest::newRow("new file") << "new.log" << true;
        QTest::newRow("over a longer file") << "old.log" << true;
        QTest::newRow("cancel") << "" << false;
        QTest::newRow("missing folder") << "missing/x.log" << false;
    }
    void saveLog() {
        QFETCH(QString, answer);
        QFETCH(bool, saved);
        QTemporaryDir dir;
        QFile old(dir.filePath("old.log"));
        QVERIFY(old.open(QIODevice::WriteOnly));
        // Far longer than the log saved over it, so a file written in place without being cut
        // would still end in a tail of "x".
        old.write(QByteArray(10000, 'x'));
        old.close();
        console->Append(0, "Camera Scan\n");
        now = At(1234);
        console->Append(2, "H\u00e9 25.00\u2103\n");
        console->Append(1, "partial");
        // Taken before the save, because the console then logs the outcome as a line of its own,
        // which is not part of the saved text.
        const QString expected = console->StampedText();
        QString proposed;
        const QString path = answer.isEmpty() ? QString() : dir.filePath(answer);
        // Answers in place of the user and records the name the console proposes. An empty path
        // means the question was cancelled.
        console->askSavePath = [&](const QString& p) {
            proposed = p;
            return path;
        };
        // The caller owns the menu that CreateContextMenu returns, hence the unique_ptr.
        std::unique_ptr<QMenu> menu(console->CreateContextMenu());
        QAction* save = ActionNamed(menu.get(), QString("Save Log\u2026"));
        QVERIFY(save);
        save->trigger();
        QVERIFY2(proposed.endsWith(".log"), qPrintable(proposed));
        // Checks the expected text itself, so the file is not merely compared with an equally
        // wrong StampedText(). "partial" was logged without a break but gets one here.
        QCOMPARE(expected, LogStamp(At(0)) + " Camera Scan\n" + LogStamp(At(1234)) +
                               " H\u00e9 25.00\u2103\n" + LogStamp(At(1234)) + " partial\n");
        if (saved) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), expected.toUtf8());
            QVERIFY(view->toPlainText().endsWith(QString("Log saved to \"%1\"\n").arg(path)));
        } else if (!answer.isEmpty()) {
            QVERIFY(!QFileInfo::exists(path));
            QVERIFY2(view->toPlainText().contains(QString("Log not saved to \"%1\": ").arg(path)),
                     qPrintable(view->toPlainText()));
            // The failure is logged as type 0, violet on a light background.
            QCOMPARE(LastColour(view->document()), QColor(128, 0, 255));
        } else {
            QVERIFY(view->toPlainText().endsWith("partial"));  // nothing logged
        }
        // The whole folder is listed, so a temporary file left behind by a save would be noticed,
        // and old.log must still be there after a cancel or a failure.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), saved && answer == "new.log"
                                                              ? QStringList({"new.log", "old.log"})
                                                              : QStringList({"old.log"}));
    }

    // The text view's own Copy and Select All are in the menu and work on the read-only text.
    void copyAndSelectAll() {
        console->Append(0, "Camera Scan\n");
        console->Append(2, "VZ-701R-HB\n");
        std::unique_ptr<QMenu> menu(console->CreateContextMenu());
        QAction* copy = ActionNamed(menu.get(), "&Copy");
        QAction* all = ActionNamed(menu.get(), "Select All");
        QVERIFY(copy && all);
        QVERIFY(all->isEnabled());
        all->trigger();
        // Qt separates lines in a selection with U+2029, while the copied text further down has
        // ordinary "\n".
        QCOMPARE(view->textCursor().selectedText(), QString("Camera Scan\u2029VZ-701R-HB\u2029"));
        // The menu is built again because Qt decides whether Copy is enabled when it makes the
        // menu, and the first one was made before anything was selected.
        menu.reset(console->CreateContextMenu());
        copy = ActionNamed(menu.get(), "&Copy");
        QVERIFY(copy->isEnabled());
        // Emptied first, so the text found afterwards can only come from this Copy.
        QApplication::clipboard()->clear();
        copy->trigger();
        QCOMPARE(QApplication::clipboard()->text(), QString("Camera Scan\nVZ-701R-HB\n"));
        QVERIFY(view->isReadOnly());
        QCOMPARE(view->toPlainText(), QString("Camera Scan\nVZ-701R-HB\n"));
    }

    // The ratio is (lighter + 0.05) / (darker + 0.05) of the two luminances. Black on white gives
    // 1.05 / 0.05 = 21; red on black gives (0.2126 + 0.05) / 0.05 = 5.25. The order of the
    // arguments does not matter.
    void contrastRatio_data() {
        QTest::addColumn<QColor>("a");
        QTest::addColumn<QColor>("b");
        QTest::addColumn<double>("ratio");
        QTest::newRow("black on white") << QColor(0, 0, 0) << QColor(255, 255, 255) << 21.0;
        QTest::newRow("either order") << QColor(255, 255, 255) << QColor(0, 0, 0) << 21.0;
        QTest::newRow("same") << QColor(90, 20, 200) << QColor(90, 20, 200) << 1.0;
        QTest::newRow("blue on white") << QColor(0, 0, 255) << QColor(255, 255, 255) << 8.59;
        QTest::newRow("grey 119 on white")
            << QColor(119, 119, 119) << QColor(255, 255, 255) << 4.48;
        QTest::newRow("red on black") << QColor(255, 0, 0) << QColor(0, 0, 0) << 5.25;
    }
    void contrastRatio() {
        QFETCH(QColor, a);
        QFETCH(QColor, b);
        QFETCH(double, ratio);
        // Rounding to hundredths and dividing by 100.0 gives the same double as the literal in the
        // table, so an exact comparison works.
        QCOMPARE(qRound(ContrastRatio(a, b) * 100) / 100.0, ratio);
    }

    // Each type's colour over light and dark backgrounds. Light: the product's colours, whose
    // ratios are only reported here. Dark: the same hue, lighter, at least 4.5:1.
    void coloursOnEachBackground_data() {
        QTest::addColumn<QColor>("background");
        QTest::addColumn<int>("type");
        QTest::addColumn<double>("lightRatio");  // expected ratio on a light background
        const struct {
            const char* name;
            QColor colour;
        } backgrounds[] = {
            {"white", QColor(255, 255, 255)},
            {"off-white", QColor(252, 252, 252)},
            {"light grey", QColor(239, 239, 239)},
            {"Fusion dark", QColor(42, 42, 42)},
            {"Breeze dark", QColor(35, 38, 41)},
            {"black", QColor(0, 0, 0)},
            {"dark blue", QColor(25, 25, 50)},
            {"grey 60", QColor(60, 60, 60)},
            {"grey 110, barely dark", QColor(110, 110, 110)},
        };
        // Ratios on white, 252 and 239 grey for violet, blue, green, black.
        const double light[3][4] = {
            {6.25, 8.59, 5.14, 21.0}, {6.09, 8.38, 5.01, 20.47}, {5.43, 7.47, 4.47, 18.26}};
        // Counts the backgrounds, as the first three use the rows of `light` in the same order. A
        // further light background must go before the dark ones and needs its own row there; the
        // others get 0.0.
        int row = 0;
        for (const auto& b : backgrounds) {
            for (int type = 0; type < 4; ++type)
                QTest::addRow("%s, type %d", b.name, type)
                    << b.colour << type << (row < 3 ? light[row][type] : 0.0);
            ++row;
        }
    }
    void coloursOnEachBackground() {
        QFETCH(QColor, background);
        QFETCH(int, type);
        QFETCH(double, lightRatio);
        const QColor light = LogConsole::Colour(type);
        const QColor colour = LogColour(type, background);
        const double ratio = ContrastRatio(colour, background);
        qInfo("%s on %s: %.2f:1", qPrintable(colour.name()), qPrintable(background.name()), ratio);
        // On a light background the colour must stay exactly as it is, even below 4.5:1: green on
        // grey 239 has only 4.47.
        if (!IsDarkBackground(background)) {
            QCOMPARE(colour, light);
            QCOMPARE(qRound(ratio * 100) / 100.0, lightRatio);
            return;
        }
        // Catches a listed light background that is taken for dark. The reverse fails above, where
        // no real ratio equals 0.0.
        QVERIFY(lightRatio == 0.0);  // the table's dark rows
        QVERIFY2(ratio >= 4.5, qPrintable(QString::number(ratio)));
        QVERIFY(RelativeLuminance(colour) > RelativeLuminance(light));
        if (light.hslHue() >= 0) {  // black has none
            // The few degrees allow for rounding to whole colour values. A plain difference is
            // enough, since violet, blue and green lie far from where the hue wraps at 360.
            QVERIFY2(qAbs(colour.hslHue() - light.hslHue()) <= 3, qPrintable(colour.name()));
            QVERIFY2(colour.hslSaturation() >= 240, qPrintable(colour.name()));
        } else {
            // Black has no hue to keep, so its lighter form must be a pure grey or white.
            QCOMPARE(colour.hslSaturation(), 0);
        }
    }

    // The greys 117 and 119 enclose the limit closely. Blue and yellow show that luminance decides
    // and not the largest channel: both reach 255, but blue's luminance is only about 0.07 and
    // yellow's about 0.93.
    void darkIsDecidedByLuminance_data() {
        QTest::addColumn<QColor>("background");
        QTest::addColumn<bool>("dark");
        QTest::newRow("white") << QColor(255, 255, 255) << false;
        QTest::newRow("grey 119") << QColor(119, 119, 119) << false;
        QTest::newRow("grey 117") << QColor(117, 117, 117) << true;
        QTest::newRow("black") << QColor(0, 0, 0) << true;
        QTest::newRow("saturated blue") << QColor(0, 0, 255) << true;
        QTest::newRow("yellow") << QColor(255, 255, 0) << false;
    }
    void darkIsDecidedByLuminance() {
        QFETCH(QColor, background);
        QFETCH(bool, dark);
        QCOMPARE(IsDarkBackground(background), dark);
    }

    // Text already shown takes the colours of a new palette, set on the view or on the whole
    // application, and gets the product's colours back on a light one.
    void followsThePalette_data() {
        QTest::addColumn<bool>("application");
        QTest::newRow("view palette") << false;
        QTest::newRow("application palette") << true;
    }
    void followsThePalette() {
        QFETCH(bool, application);
        const auto setPalette = [&](const QColor& base) {
            if (application)
                QApplication::setPalette(PaletteWithBase(base));
            else
                view->setPalette(PaletteWithBase(base));
        };
        // Each type is logged on a line of its own, so this gives one colour per line in logging
        // order.
        const auto colours = [&] {
            QList<QColor> out;
            for (const Run& r : Runs(view->document()))
                if (r.text != "\n") out << r.colour;
            return out;
        };
        // Set explicitly, so the start does not depend on the theme of the machine.
        setPalette(QColor(255, 255, 255));
        for (int type : {0, 1, 2, 3}) console->Append(type, QString("t%1\n").arg(type));
        const QList<QColor> light{QColor(128, 0, 255), QColor(0, 0, 255), QColor(0, 128, 0),
                                  QColor(0, 0, 0)};
        QCOMPARE(colours(), light);

        const QColor dark(42, 42, 42);
        setPalette(dark);
        QList<QColor> expected;
        for (int type : {0, 1, 2, 3}) expected << LogColour(type, dark);
        // Retried, because the re-colouring may happen only once the event loop has run.
        QTRY_COMPARE(colours(), expected);
        console->Append(2, "new\n");
        QCOMPARE(LastColour(view->document()), LogColour(2, dark));
        QCOMPARE(console->CurrentColour(1), LogColour(1, dark));
        QCOMPARE(view->toPlainText(), QString("t0\nt1\nt2\nt3\nnew\n"));  // text untouched

        setPalette(QColor(255, 255, 255));
        // The original colours must come back exactly, not as a darkened version of the light
        // ones. The extra green belongs to "new", which was logged as type 2 while the palette was
        // dark.
        QTRY_COMPARE(colours(), light + QList<QColor>{QColor(0, 128, 0)});
    }

    // A look by eye at the window with a dark palette: TARNEL_SCREENSHOTS=<dir>.
    void darkScreenshot() {
        const QString dir = qEnvironmentVariable("TARNEL_SCREENSHOTS");
        if (dir.isEmpty()) QSKIP("TARNEL_SCREENSHOTS not set");
        res::UseDialogFont();  // as the application object does
        QApplication::setStyle(QStyleFactory::create("Fusion"));
        QPalette dark;
        dark.setColor(QPalette::Window, QColor(53, 53, 53));
        dark.setColor(QPalette::WindowText, Qt::white);
        dark.setColor(QPalette::Base, QColor(42, 42, 42));
        dark.setColor(QPalette::AlternateBase, QColor(66, 66, 66));
        dark.setColor(QPalette::Text, Qt::white);
        dark.setColor(QPalette::Button, QColor(53, 53, 53));
        dark.setColor(QPalette::ButtonText, Qt::white);
        dark.setColor(QPalette::Highlight, QColor(42, 130, 218));
        dark.setColor(QPalette::HighlightedText, Qt::black);
        // Must follow the calls above: setColor without a group sets the role for all groups, so
        // an earlier disabled colour would be overwritten.
        for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
            dark.setColor(QPalette::Disabled, role, QColor(127, 127, 127));
        DlgOptions options;
        options.startWorker = false;
        options.systemPorts = false;
        CtarnelDlg w(options);
        w.show();
        // Logged once before and once after the palette changes, so the dark picture shows
        // re-coloured and newly written text together.
        const auto log = [&] {
            w.Console().Append(0, "Camera Scan\n\"/dev/pts/3\" - ");
            w.Console().Append(2, "VZ-701R-HB\n");
            w.Console().Append(1, "gct\n");
            w.Console().Append(2, "25.00C\n");
            w.Console().Append(3, "type 3\n");
        };
        log();
        QVERIFY(w.grab().save(dir + "/console-light.png"));
        QApplication::setPalette(dark);  // at run time: the text above is re-coloured
        // Lets the event loop deliver the palette change and repaint before the window is grabbed.
        QTest::qWait(50);
        log();
        QVERIFY(w.grab().save(dir + "/console-dark.png"));
        w.SetFactoryMode(true);
        QVERIFY(w.grab().save(dir + "/console-dark-factory.png"));
    }
};

// Makes the QApplication that the views, the clipboard and the palette need. The tests run in the
// order they are declared, so in a full run the style set by darkScreenshot comes after the
// others.
QTEST_MAIN(TestLogConsole)
#include "tst_log_console.moc"
