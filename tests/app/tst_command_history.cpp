// The command history: recall with Up and Down as in a shell, repeats kept once, the limit, and
// persistence in the per-user profile.
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include "app/command_history.h"

using namespace tarnel;

namespace {

// Runs a script of keys on a history of `entries`, starting with `typed` on the line.
// "U" Up, "D" Down; the line after each key, "-" where the key changes nothing.
QStringList Run(const QStringList& entries, const QString& typed, const QString& keys) {
    // Entries go in oldest first, so the last one is what the first Up should bring.
    CommandHistory h;
    for (const QString& e : entries) h.Add(e);
    QString line = typed;
    QStringList shown;
    for (QChar k : keys) {
        // Older is given the line as it stands: the rows below expect it back as the draft past
        // the newest entry, and expect Up to skip a newest entry that the line already shows.
        const std::optional<QString> text = k == 'U' ? h.Older(line) : h.Newer();
        if (text) line = *text;
        // The dash stands for an empty optional only. A recall that returns the text already on
        // the line is listed as that text, which tells stopping at the oldest entry from doing
        // nothing.
        shown << (text ? line : QStringLiteral("-"));
    }
    return shown;
}

}  // namespace

// Qt Test feeds each test slot the rows of the slot named like it plus _data, so such a pair must
// be renamed together, and the column names must match those in QFETCH.
class TestCommandHistory : public QObject {
    Q_OBJECT

private slots:
    void recall_data() {
        QTest::addColumn<QStringList>("entries");  // added oldest first
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QStringList>("shown");
        const QStringList three{"gmn", "gct", "stm 1"};
        QTest::newRow("first Up is the newest") << three << ""
                                                << "U" << QStringList{"stm 1"};
        QTest::newRow("Up walks back and stops at the oldest")
            << three << ""
            << "UUUU" << QStringList{"stm 1", "gct", "gmn", "gmn"};
        // Three Ups reach gmn, two Downs return to stm 1, and the third Down passes the newest
        // entry and restores the typed sg.
        QTest::newRow("Down walks forward, past the newest the draft")
            << three << "sg"
            << "UUUDDD" << QStringList{"stm 1", "gct", "gmn", "gct", "stm 1", "sg"};
        QTest::newRow("Down without a recall changes nothing") << three << "sg"
                                                               << "DD" << QStringList{"-", "-"};
        QTest::newRow("Down after the draft came back changes nothing")
            << three << "sg"
            << "UDD" << QStringList{"stm 1", "sg", "-"};
        // The second Down restores the empty draft, listed as an empty string and not as a dash
        // because a text was returned. The last Up then begins at stm 1 again.
        QTest::newRow("a recall starts again from the newest")
            << three << ""
            << "UUDDU" << QStringList{"stm 1", "gct", "stm 1", "", "stm 1"};
        QTest::newRow("line showing the newest: Up brings the one before")
            << three << "stm 1"
            << "UD" << QStringList{"gct", "stm 1"};
        // With nothing older to go to, Up still returns the entry itself, so neither key gives a
        // dash.
        QTest::newRow("one entry, already shown") << QStringList{"gct"} << "gct"
                                                  << "UD" << QStringList{"gct", "gct"};
        QTest::newRow("empty history") << QStringList{} << "x"
                                       << "UD" << QStringList{"-", "-"};
        // Only neighbours are merged: the five entries become gct, gmn, gct, and the fourth Up
        // stays on the oldest gct.
        QTest::newRow("repeats in a row kept once")
            << QStringList{"gct", "gct", "gmn", "gmn", "gct"} << ""
            << "UUUU" << QStringList{"gct", "gmn", "gct", "gct"};
        QTest::newRow("empty commands not kept") << QStringList{"gct", "", "gmn"} << ""
                                                 << "UUU" << QStringList{"gmn", "gct", "gct"};
        QTest::newRow("case and blanks matter") << QStringList{"gct", "GCT", "gct "} << ""
                                                << "UUU" << QStringList{"gct ", "GCT", "gct"};
    }
    void recall() {
        QFETCH(QStringList, entries);
        QFETCH(QString, typed);
        QFETCH(QString, keys);
        QFETCH(QStringList, shown);
        QCOMPARE(Run(entries, typed, keys), shown);
    }

    // Adding during a recall drops the draft as well: Newer then has nothing to return, and the
    // next Older starts from the entry just added.
    void addingEndsARecall() {
        CommandHistory h;
        h.Add("a");
        h.Add("b");
        QCOMPARE(*h.Older("draft"), QString("b"));
        QVERIFY(h.Recalling());
        h.Add("c");
        QVERIFY(!h.Recalling());
        QVERIFY(!h.Newer());
        QCOMPARE(*h.Older(""), QString("c"));
    }

    void limit_data() {
        QTest::addColumn<int>("added");
        QTest::addColumn<int>("kept");
        QTest::newRow("below") << 199 << 199;
        QTest::newRow("at") << 200 << 200;
        QTest::newRow("above") << 201 << 200;
        QTest::newRow("far above") << 450 << 200;
    }
    void limit() {
        QFETCH(int, added);
        QFETCH(int, kept);
        CommandHistory h;
        // The numbered names differ from each other, since equal neighbours would be merged and
        // the count would fall short.
        for (int i = 0; i < added; ++i) h.Add(QString("c%1").arg(i));
        QCOMPARE(h.Entries().size(), kept);
        QCOMPARE(h.Entries().last(), QString("c%1").arg(added - 1));  // the newest are kept
        // The oldest entries are the ones dropped: with 450 added and 200 kept, the first one left
        // is c250.
        QCOMPARE(h.Entries().first(), QString("c%1").arg(added - kept));
    }

    // Commands survive a save and a load exactly, whatever characters they hold.
    void persistence_data() {
        QTest::addColumn<QStringList>("entries");
        QTest::newRow("empty") << QStringList{};
        QTest::newRow("plain") << QStringList{"gmn", "gct", "stm 1"};
        // A comma separates list items in an INI value, so this lone entry must not come back as
        // two.
        QTest::newRow("one with a comma") << QStringList{"srr 1, 2"};
        QTest::newRow("commas and quotes")
            << QStringList{"a, b", "\"q\"", "x=y", "[Setting]", "; not a comment"};
        // QSettings gives a leading @ and the backslash a meaning of their own in INI files, so
        // these entries must come through its escaping unchanged.
        QTest::newRow("format and escapes")
            << QStringList{"%s %d %n", "x\\y", "@Variant(\\0)", "@at"};
        QTest::newRow("blanks kept") << QStringList{" gct", "gct ", "a  b"};
        QTest::newRow("not ASCII") << QStringList{"µs", "Größe"};
    }
    void persistence() {
        QFETCH(QStringList, entries);
        QTemporaryDir tmp;
        const QString file = tmp.filePath("tarnel.conf");
        CommandHistory out;
        for (const QString& e : entries) out.Add(e);
        {
            // The block ends this QSettings object, whose destructor writes pending changes out
            // before the file is opened again for loading.
            QSettings settings(file, QSettings::IniFormat);
            out.Save(settings);
        }
        QSettings settings(file, QSettings::IniFormat);
        CommandHistory in;
        in.Load(settings);
        QCOMPARE(in.Entries(), entries);
    }

    // A shorter history saved over a longer one leaves none of the old entries behind; a file
    // that holds more than the limit loads its newest entries.
    void savingOverAndLoadingTooMany() {
        QTemporaryDir tmp;
        const QString file = tmp.filePath("tarnel.conf");
        // The limit is raised to 300 so that the file holds more than a default history keeps;
        // loading then has to drop c0 to c99.
        CommandHistory big(300);
        for (int i = 0; i < 300; ++i) big.Add(QString("c%1").arg(i));
        {
            QSettings settings(file, QSettings::IniFormat);
            big.Save(settings);
        }
        {
            QSettings settings(file, QSettings::IniFormat);
            CommandHistory limited;
            limited.Load(settings);
            QCOMPARE(limited.Entries().size(), 200);
            QCOMPARE(limited.Entries().first(), QString("c100"));
            QCOMPARE(limited.Entries().last(), QString("c299"));

            CommandHistory small;
            small.Add("only");
            // This goes over the 300 entries still stored, so the load below would show any that
            // were left behind.
            small.Save(settings);
        }
        QSettings settings(file, QSettings::IniFormat);
        CommandHistory in;
        in.Load(settings);
        QCOMPARE(in.Entries(), QStringList{"only"});
    }

    // The per-user profile, as the command line uses it.
    void profileRoundTrip() {
        // The temporary is destroyed at the end of the statement, so the profile is emptied before
        // the new history is saved.
        QSettings(QStringLiteral("Brenlow Corporation"), QStringLiteral("tarnel")).clear();
        CommandHistory out;
        out.Add("gct");
        out.Add("srr 1, 2");
        out.Save();
        CommandHistory in;
        in.Load();
        // The extra parentheses keep the comma between the braces from splitting the macro's
        // arguments.
        QCOMPARE(in.Entries(), (QStringList{"gct", "srr 1, 2"}));
    }
};

// The guiless main creates a QCoreApplication, so the test needs no display. The moc output is
// included below because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestCommandHistory)
#include "tst_command_history.moc"
