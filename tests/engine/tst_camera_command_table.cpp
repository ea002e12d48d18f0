// The camera's command table: each example's reply is what the simulated camera answers, each
// command word is listed once, and the manual page's CAMERA PROTOCOL tables list the same rows
// in the same order.
#include <QFile>
#include <QRegularExpression>
#include <QtTest>

#include "engine/camera_command_table.h"
#include "sim/camera_model.h"

using namespace tarnel;
using sim::CameraModel;

namespace {

QString Word(const CameraCommandRow& row) {
    const std::string_view word = CommandWord(row);
    return QString::fromLatin1(word.data(), static_cast<qsizetype>(word.size()));
}

// `reply` as the table writes it matches `lines`: "..." alone stands for any lines, a line
// ending in "..." for any line that begins with the rest.
bool Matches(QStringList expected, QStringList lines) {
    while (!expected.isEmpty()) {
        const QString e = expected.takeFirst();
        if (e == QLatin1String("...")) {
            while (!lines.isEmpty() && (expected.isEmpty() || lines.first() != expected.first()))
                lines.removeFirst();
            continue;
        }
        if (lines.isEmpty()) return false;
        const QString line = lines.takeFirst();
        const bool ok = e.endsWith(QLatin1String("..."))
                            ? line.startsWith(e.chopped(3)) && line.size() > e.size() - 3
                            : line == e;
        if (!ok) return false;
    }
    return lines.isEmpty();
}

QString Plain(QString roff) {
    static const QRegularExpression font(QStringLiteral(R"(\\f[BIPR])"));
    roff.remove(font).remove(QStringLiteral("\\&"));
    return roff.replace(QStringLiteral("\\-"), QStringLiteral("-"))
        .replace(QStringLiteral("\\e"), QStringLiteral("\\"));
}

// The rows of the tbl tables in the manual page's CAMERA PROTOCOL section, each as
// "syntax | description | reply" with the reply's lines separated by "\n".
QStringList ManualPageRows() {
    QFile file(QStringLiteral(TARNEL_MANUAL_PAGE));
    if (!file.open(QIODevice::ReadOnly)) return {QStringLiteral("cannot read " TARNEL_MANUAL_PAGE)};
    const QString page = QString::fromUtf8(file.readAll());
    const qsizetype start = page.indexOf(QLatin1String("\n.SH \"CAMERA PROTOCOL\"\n"));
    const qsizetype end = page.indexOf(QLatin1String("\n.SH "), start + 1);
    if (start < 0 || end < 0) return {QStringLiteral("no CAMERA PROTOCOL section")};
    const QString section = page.mid(start, end - start);

    // A table: options, format lines up to the one ending in ".", the header row, the rule, rows.
    static const QRegularExpression table(
        QStringLiteral(R"(\n\.TS\n.*?\.\n[^\n]*\n_\n(.*?)\n\.TE\n)"),
        QRegularExpression::DotMatchesEverythingOption);
    // A text block may hold line ends; a cell's text is one line however the page wraps it.
    static const QRegularExpression block(QStringLiteral(R"(T\{\n(.*?)\nT\})"),
                                          QRegularExpression::DotMatchesEverythingOption);
    QStringList rows;
    for (const QRegularExpressionMatch& m : table.globalMatch(section)) {
        QString body = m.captured(1);
        for (QRegularExpressionMatch b = block.match(body); b.hasMatch(); b = block.match(body))
            body.replace(b.capturedStart(), b.capturedLength(),
                         b.captured(1).replace(QLatin1Char('\n'), QLatin1Char(' ')));
        for (const QString& line : body.split(QLatin1Char('\n'))) {
            const QStringList cells = line.split(QLatin1Char('#'));
            if (cells.size() != 3) return {QStringLiteral("not a row of three cells: ") + line};
            if (cells[0] == QLatin1String("\\^"))  // a further line of the row above's reply
                rows.last() += QLatin1Char('\n') + Plain(cells[2]);
            else
                rows << Plain(cells.join(QStringLiteral(" | ")));
        }
    }
    return rows;
}

}  // namespace

class TestCameraCommandTable : public QObject {
    Q_OBJECT

private slots:
    void examplesGetTheirRepliesFromTheSimulatedCamera_data() {
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("example");
        QTest::addColumn<QStringList>("reply");
        for (const CameraCommandRow& row : CameraCommandTable())
            QTest::newRow(row.syntax) << Word(row) << QString::fromLatin1(row.example)
                                      << QString::fromLatin1(row.reply).split(QLatin1Char('\n'));
    }
    void examplesGetTheirRepliesFromTheSimulatedCamera() {
        QFETCH(QString, word);
        QFETCH(QString, example);
        QFETCH(QStringList, reply);
        QVERIFY(example == word || example.startsWith(word + QLatin1Char(' ')));
        CameraModel camera;  // as it starts up
        const sim::Knobs knobs;
        // Applying a map needs one downloaded first.
        if (word == QLatin1String("adt")) {
            camera.Handle("rdt", knobs);
            const auto entries = CameraModel::GenerateEntries(3, 7);
            for (const std::string& record :
                 CameraModel::EncodeMap(entries, "VZ-700 CMOS Camera Defective Pixels 3"))
                camera.Handle(record, knobs);
        }
        QStringList lines;
        for (const std::string& line : camera.Handle(example.toStdString(), knobs).lines)
            lines << QString::fromStdString(line);
        QVERIFY2(Matches(reply, lines), qPrintable(lines.join(QLatin1String(" / "))));
    }

    void eachWordOnce() {
        QStringList words;
        for (const CameraCommandRow& row : CameraCommandTable()) {
            QVERIFY2(!words.contains(Word(row)), row.syntax);
            words << Word(row);
        }
    }

    void manualPageListsTheSameRows() {
        QStringList rows;
        for (const CameraCommandRow& row : CameraCommandTable())
            rows << QStringLiteral("%1 | %2 | %3").arg(row.syntax, row.description, row.reply);
        QCOMPARE(ManualPageRows(), rows);
    }
};

QTEST_GUILESS_MAIN(TestCameraCommandTable)
#include "tst_camera_command_table.moc"
