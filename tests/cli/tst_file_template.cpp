// Output file names per camera: what a camera's answer can make of a name, and which two names
// are one file.
#include <QTest>

#include "app/cli/file_template.h"

using tarnel::cli::CameraNames;
using tarnel::cli::ExpandTemplate;
using tarnel::cli::SameFileKey;

// Checks how a file name is built from a pattern and a camera's answer, and which paths count as
// one file. Both checks are driven by tables: Qt Test calls the `_data` slot first, then runs the
// slot of the same name once per row, fetching the columns by name. A row holds its input and the
// expected result, so a new case needs a new row and no new code. The rows share no state, and a
// failing one does not stop those after it.
class TstFileTemplate : public QObject {
    Q_OBJECT

private slots:
    void expand_data() {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("serial");
        QTest::addColumn<QString>("expanded");
        QTest::newRow("a serial number") << "DPM_{serial}.csv"
                                         << "VZ16050911"
                                         << "DPM_VZ16050911.csv";
        // The two dots and both slashes of the answer become underscores, so "../x/y" gives
        // "___x_y" and cannot lead to another folder. The dot of ".csv" belongs to the pattern and
        // stays.
        QTest::newRow("a path in the answer") << "{serial}.csv"
                                              << "../x/y"
                                              << "___x_y.csv";
        QTest::newRow("a device") << "{serial}"
                                  << "CON"
                                  << "_CON";
        QTest::newRow("a device with an extension") << "{serial}.csv"
                                                    << "nul"
                                                    << "_nul.csv";
        // What counts is the part before the first dot: "Aux.csv.bak" gets its underscore despite
        // two extensions, and the answer keeps its capitals.
        QTest::newRow("a device with two") << "{serial}.csv.bak"
                                           << "Aux"
                                           << "_Aux.csv.bak";
        QTest::newRow("a numbered device") << "d/{serial}.csv"
                                           << "com9"
                                           << "d/_com9.csv";
        QTest::newRow("the printer port") << "{serial}.txt"
                                          << "LPT1"
                                          << "_LPT1.txt";
        QTest::newRow("the printer") << "{serial}.txt"
                                     << "prn"
                                     << "_prn.txt";
        QTest::newRow("a device, then spaces") << "{serial} .csv"
                                               << "CON"
                                               << "_CON .csv";
        QTest::newRow("a device's name in a longer one") << "{serial}.csv"
                                                         << "CONSOLE"
                                                         << "CONSOLE.csv";
        // The finished name decides, not the answer alone: "DPM_CON" is no device, so CON goes in
        // unchanged.
        QTest::newRow("a device's name after a prefix") << "DPM_{serial}.csv"
                                                        << "CON"
                                                        << "DPM_CON.csv";
        QTest::newRow("no tenth port") << "{serial}.csv"
                                       << "COM10"
                                       << "COM10.csv";
        QTest::newRow("no port 0") << "{serial}.csv"
                                   << "LPT0"
                                   << "LPT0.csv";
        // The folder "con" is the pattern's own text and is left as written; in "d/{serial}.csv"
        // above, only the last part was changed.
        QTest::newRow("a folder of the pattern's") << "con/{serial}.csv"
                                                   << "A1"
                                                   << "con/A1.csv";
    }
    void expand() {
        QFETCH(QString, pattern);
        QFETCH(QString, serial);
        QFETCH(QString, expanded);
        QCOMPARE(ExpandTemplate(pattern, CameraNames{serial, QStringLiteral("/dev/ttyUSB0"),
                                                     QStringLiteral("VZ-701R-HB")}),
                 expanded);
    }

    void sameFile_data() {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<bool>("ignoresCase");
        QTest::addColumn<bool>("same");
        const struct {
            const char* name;
            const char* a;
            const char* b;
            bool sameIgnoringCase;  // where the file system ignores case
            bool sameKeepingCase;
        } rows[] = {
            {"one name", "DPM_A1.csv", "DPM_A1.csv", true, true},
            {"one file by two paths", "x/../DPM_A1.csv", "./DPM_A1.csv", true, true},
            {"case", "DPM_a1.csv", "DPM_A1.CSV", true, false},
            {"a trailing dot", "DPM_A1.csv.", "DPM_A1.csv", true, false},
            {"trailing spaces", "DPM_A1.csv  ", "DPM_A1.csv", true, false},
            {"a folder's case", "Maps/DPM_A1.csv", "maps/DPM_A1.csv", true, false},
            {"two names", "DPM_A1.csv", "DPM_A2.csv", false, false},
            {"a leading space", " DPM_A1.csv", "DPM_A1.csv", false, false},
        };
        // A row becomes two tests, so the eight rows give sixteen. The paths are streamed as plain
        // C strings, which Qt Test turns into the QString the columns are declared with.
        for (const auto& r : rows) {
            QTest::addRow("%s, case ignored", r.name) << r.a << r.b << true << r.sameIgnoringCase;
            QTest::addRow("%s, case kept", r.name) << r.a << r.b << false << r.sameKeepingCase;
        }
    }
    void sameFile() {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(bool, ignoresCase);
        QFETCH(bool, same);
        // The keys are compared with each other and not with a fixed text, so their form may
        // change as long as equal files give equal keys. Both need the same `ignoresCase`.
        QCOMPARE(SameFileKey(a, ignoresCase) == SameFileKey(b, ignoresCase), same);
    }
};

QTEST_GUILESS_MAIN(TstFileTemplate)
#include "tst_file_template.moc"
