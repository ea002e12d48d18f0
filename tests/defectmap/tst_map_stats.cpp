// Map statistics on small maps whose tiles, clusters and line defects are known, on two full
// maps, the comparison of two maps, and reading a map file with the import's rules.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "defectmap/map_stats.h"

using namespace tarnel::defectmap;
using Entries = std::vector<std::uint32_t>;

namespace {

// The statistics as one line, so that a table row states them all and a failure shows them.
// Long lists show their first three and how many more.
QString Describe(const MapStats& s) {
    // Distinct and worstRow are left out of the text, so a test that depends on either has to read
    // the field itself.
    QStringList parts{QStringLiteral("entries %1 duplicates %2").arg(s.entries).arg(s.duplicates)};
    QStringList tiles;
    // Tiles print as index:count and the zero ones are skipped; the index is the tile's line band
    // times ten plus its column band, each band 512 pixels wide.
    for (std::size_t i = 0; i < s.tiles.size(); ++i)
        if (s.tiles[i] != 0) tiles << QStringLiteral("%1:%2").arg(i).arg(s.tiles[i]);
    parts << QStringLiteral("tiles ") + (tiles.isEmpty() ? QStringLiteral("-") : tiles.join(' '));
    // Takes the formatter as a parameter so that clusters and both kinds of line defect share the
    // same cut-off. Exactly three items print without a "+"; 2500 items print three and "+2497".
    // An empty list prints "-", so its section never disappears from the line.
    const auto list = [](const QString& name, const auto& items, auto text) {
        QStringList shown;
        for (std::size_t i = 0; i < items.size() && i < 3; ++i) shown << text(items[i]);
        if (items.size() > 3) shown << QStringLiteral("+%1").arg(items.size() - 3);
        return name + QLatin1Char(' ') + (shown.isEmpty() ? QStringLiteral("-") : shown.join(' '));
    };
    // A line defect as "index:start+length=count".
    const auto run = [](const LineDefect& l) {
        return QStringLiteral("%1:%2+%3=%4").arg(l.index).arg(l.start).arg(l.length).arg(l.count);
    };
    // A cluster reads as size@(left,top)-(right,bottom), with both corners inside the box:
    // 4@(10,20)-(11,21) is a full 2x2 block.
    parts << list(QStringLiteral("clusters"), s.clusters, [](const Cluster& c) {
        return QStringLiteral("%1@(%2,%3)-(%4,%5)")
            .arg(c.size)
            .arg(c.left)
            .arg(c.top)
            .arg(c.right)
            .arg(c.bottom);
    });
    parts << list(QStringLiteral("columns"), s.columns, run);
    parts << list(QStringLiteral("rows"), s.rows, run);
    parts << QStringLiteral("worst column %1:%2").arg(s.worstColumn.index).arg(s.worstColumn.count);
    return parts.join(QStringLiteral(" | "));
}

// Keeps the given order and any repeats, since some rows test exactly that the order does not
// matter or that repeats are counted.
Entries Points(std::initializer_list<std::pair<int, int>> points) {
    Entries entries;
    for (const auto& [x, y] : points) entries.push_back(Entry(x, y));
    return entries;
}

// `count` defects from (x, y) on, `step` apart along a column (vertical) or a row.
Entries Line(int x, int y, int count, int step, bool vertical) {
    Entries entries;
    for (int i = 0; i < count; ++i)
        entries.push_back(vertical ? Entry(x, y + i * step) : Entry(x + i * step, y));
    return entries;
}

// Plain concatenation, neither sorted nor freed of repeats. It binds tighter than <<, so a row
// written as << Line(...) + Line(...) passes one joined list to one column.
Entries operator+(Entries a, const Entries& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Goes line by line and yields width * height entries; the right and bottom edges are exclusive,
// so 200 wide from 1000 ends at 1199.
Entries Block(int left, int top, int width, int height) {
    Entries entries;
    for (int y = top; y < top + height; ++y)
        for (int x = left; x < left + width; ++x) entries.push_back(Entry(x, y));
    return entries;
}

const QByteArray kCaption = "(Horizental Pixel Number, Vertical Line Number)\n";

}  // namespace

// Qt Test runs each private slot as a test and pairs it with the slot of the same name plus _data,
// which fills the table. The body then runs once per row and fetches columns by name, so a renamed
// column or slot must be changed on both sides.
class TstMapStats : public QObject {
    Q_OBJECT

private slots:
    void stats_data() {
        QTest::addColumn<Entries>("entries");
        QTest::addColumn<QString>("expected");
        // An empty map still has a worst column: index 0 with count 0.
        QTest::newRow("no defects") << Entries{}
                                    << "entries 0 duplicates 0 | tiles - | clusters - | columns - "
                                       "| rows - | worst column 0:0";
        QTest::newRow("one") << Points({{5, 7}})
                             << "entries 1 duplicates 0 | tiles 0:1 | clusters - | columns - | "
                                "rows - | worst column 5:1";
        // The entries are deliberately out of order; the box must come from the smallest and
        // largest coordinates, not from the first and last entry.
        QTest::newRow("2x2 cluster")
            << Points({{11, 21}, {10, 20}, {11, 20}, {10, 21}})
            << "entries 4 duplicates 0 | tiles 0:4 | clusters 4@(10,20)-(11,21) | columns - | "
               "rows - | worst column 10:2";
        // Touching at a corner is enough to join two defects. In the second pair the upper defect
        // is the right one, so the box takes its left from one defect and its top from the other.
        QTest::newRow("diagonal pairs, both ways")
            << Points({{100, 100}, {101, 101}, {201, 300}, {200, 301}})
            << "entries 4 duplicates 0 | tiles 0:4 | clusters 2@(100,100)-(101,101) "
               "2@(200,300)-(201,301) | columns - | rows - | worst column 100:1";
        // With a distance of 2 in either direction there is a good pixel between the defects. Line
        // defects bridge such a gap, clusters do not.
        QTest::newRow("one pixel apart is no cluster")
            << Points({{0, 0}, {2, 0}, {0, 2}, {2, 2}})
            << "entries 4 duplicates 0 | tiles 0:4 | clusters - | columns - | rows - | "
               "worst column 0:2";
        // Pairs at the sensor's edges: the first and last line, the last column.
        QTest::newRow("edges")
            << Points({{4, 0},
                       {5, 1},
                       {8, 0},
                       {7, 1},
                       {5119, 0},
                       {5119, 1},
                       {5118, 5119},
                       {5119, 5118}})
            << "entries 8 duplicates 0 | tiles 0:4 9:2 99:2 | clusters 2@(4,0)-(5,1) 2@(7,0)-(8,1) "
               "2@(5119,0)-(5119,1) +1 | columns - | rows - | worst column 5119:3";
        // Two arms that meet only at their foot: one cluster.
        QTest::newRow("U shape")
            << Points({{20, 20}, {20, 21}, {22, 20}, {22, 21}, {21, 22}})
            << "entries 5 duplicates 0 | tiles 0:5 | clusters 5@(20,20)-(22,22) | columns - | "
               "rows - | worst column 20:2";
        QTest::newRow("clusters largest first, equal sizes by line, then column")
            << Points({{50, 60}, {51, 60}, {10, 100}, {10, 101}, {10, 102}, {5, 60}, {5, 61}})
            << "entries 7 duplicates 0 | tiles 0:7 | clusters 3@(10,100)-(10,102) "
               "2@(5,60)-(5,61) 2@(50,60)-(51,60) | columns - | rows - | worst column 10:3";
        // Line defects: runs along a column or row, one good pixel bridged.
        QTest::newRow("column run of 16, a cluster too")
            << Line(300, 1000, 16, 1, true)
            << "entries 16 duplicates 0 | tiles 10:16 | clusters 16@(300,1000)-(300,1015) | "
               "columns 300:1000+16=16 | rows - | worst column 300:16";
        // One defect short of a line defect; the cluster is reported all the same, as it needs
        // only two.
        QTest::newRow("column run of 15")
            << Line(300, 1000, 15, 1, true)
            << "entries 15 duplicates 0 | tiles 10:15 | clusters 15@(300,1000)-(300,1014) | "
               "columns - | rows - | worst column 300:15";
        QTest::newRow("column of 16, a good pixel between each")
            << Line(300, 1000, 16, 2, true)
            << "entries 16 duplicates 0 | tiles 10:12 20:4 | clusters - | columns 300:1000+31=16 | "
               "rows - | worst column 300:16";
        // The span is 29 pixels, well over 16, yet nothing is reported: the number of defects
        // decides, not the length.
        QTest::newRow("column of 15, a good pixel between each")
            << Line(300, 1000, 15, 2, true)
            << "entries 15 duplicates 0 | tiles 10:12 20:3 | clusters - | columns - | rows - | "
               "worst column 300:15";
        QTest::newRow("one good pixel bridged")
            << Line(300, 1000, 8, 1, true) + Line(300, 1009, 8, 1, true)
            << "entries 16 duplicates 0 | tiles 10:16 | clusters 8@(300,1000)-(300,1007) "
               "8@(300,1009)-(300,1016) | columns 300:1000+17=16 | rows - | worst column 300:16";
        QTest::newRow("two good pixels split a run")
            << Line(300, 1000, 8, 1, true) + Line(300, 1010, 8, 1, true)
            << "entries 16 duplicates 0 | tiles 10:16 | clusters 8@(300,1000)-(300,1007) "
               "8@(300,1010)-(300,1017) | columns - | rows - | worst column 300:16";
        QTest::newRow("16 scattered along a column")
            << Line(300, 0, 16, 300, true)
            << "entries 16 duplicates 0 | tiles 0:2 10:2 20:2 30:1 40:2 50:2 60:1 70:2 80:2 | "
               "clusters - | columns - | rows - | worst column 300:16";
        // The run of 20 comes first although it starts further down; the column's total is 16 + 20
        // = 36.
        QTest::newRow("two runs in one column, most first")
            << Line(300, 0, 16, 1, true) + Line(300, 100, 20, 1, true)
            << "entries 36 duplicates 0 | tiles 0:36 | clusters 20@(300,100)-(300,119) "
               "16@(300,0)-(300,15) | columns 300:100+20=20 300:0+16=16 | rows - | "
               "worst column 300:36";
        // Every column here holds one defect, and the tie for the worst column goes to the lowest
        // index.
        QTest::newRow("row of 16, a good pixel between each")
            << Line(1000, 300, 16, 2, false)
            << "entries 16 duplicates 0 | tiles 1:12 2:4 | clusters - | columns - | "
               "rows 300:1000+31=16 | worst column 1000:1";
        QTest::newRow("row of 15, a good pixel between each")
            << Line(1000, 300, 15, 2, false)
            << "entries 15 duplicates 0 | tiles 1:12 2:3 | clusters - | columns - | rows - | "
               "worst column 1000:1";
        // The run ends on the last column of the last line, so a run still open at the end of a
        // line must be closed and counted. Columns 5103 to 5119 are 17 pixels with 5111 good.
        QTest::newRow("row run bridged, to the sensor's last pixel")
            << Line(5103, 5119, 8, 1, false) + Line(5112, 5119, 8, 1, false)
            << "entries 16 duplicates 0 | tiles 99:16 | clusters 8@(5103,5119)-(5110,5119) "
               "8@(5112,5119)-(5119,5119) | columns - | rows 5119:5103+17=16 | "
               "worst column 5103:1";
        // The columns are added as 40, 30, 50, so the expected order cannot come from the input.
        // They are 10 apart and stepped by 2, which keeps clusters out of the row.
        Entries lines = Line(40, 0, 17, 2, true);
        for (const auto e : Line(30, 1, 16, 2, true)) lines.push_back(e);
        for (const auto e : Line(50, 2, 17, 2, true)) lines.push_back(e);
        // Columns 40 and 50 tie at 17 and go by index; column 30 has the lowest index but only 16
        // defects, so it comes last.
        QTest::newRow("line defects most first, equal counts by index")
            << lines
            << "entries 50 duplicates 0 | tiles 0:50 | clusters - | columns 40:0+33=17 50:2+33=17 "
               "30:1+31=16 | rows - | worst column 40:17";
        QTest::newRow("tile boundaries at 511/512")
            << Points({{511, 0}, {512, 2}, {0, 511}, {2, 512}, {5119, 5119}, {4607, 4608}})
            << "entries 6 duplicates 0 | tiles 0:2 1:1 10:1 98:1 99:1 | clusters - | columns - | "
               "rows - | worst column 0:1";
        // Three times (1,1) makes two duplicates. Tiles and the worst column count the pixel once,
        // so column 1 has 1, not 3.
        QTest::newRow("duplicates")
            << Points({{1, 1}, {3, 3}, {1, 1}, {1, 1}})
            << "entries 4 duplicates 2 | tiles 0:2 | clusters - | columns - | rows - | "
               "worst column 1:1";
        // 200 x 250 defects, all one cluster, across four tiles.
        QTest::newRow("full map, one block")
            << Block(1000, 2000, 200, 250)
            << "entries 50000 duplicates 0 | tiles 31:1152 32:8448 41:4848 42:35552 | clusters "
               "50000@(1000,2000)-(1199,2249) | columns 1000:2000+250=250 1001:2000+250=250 "
               "1002:2000+250=250 +197 | rows 2000:1000+200=200 2001:1000+200=200 "
               "2002:1000+200=200 +247 | worst column 1000:250";
        // Every second column and line: no neighbours at all, but every line a run with a good
        // pixel between each of its defects.
        Entries spread;
        for (int i = 0; i < kMaxEntries; ++i)
            spread.push_back(Entry(2 * (i % 2500), 2 * (i / 2500)));
        // A full tile gets 256 columns times 20 lines = 5120; tile 9 gets columns 4608 to 4998,
        // 196 * 20 = 3920. All 2500 columns and 20 lines are line defects.
        QTest::newRow("full map, spread")
            << spread
            << "entries 50000 duplicates 0 | tiles 0:5120 1:5120 2:5120 3:5120 4:5120 5:5120 "
               "6:5120 7:5120 8:5120 9:3920 | clusters - | columns 0:0+39=20 2:0+39=20 4:0+39=20 "
               "+2497 | rows 0:0+4999=2500 2:0+4999=2500 4:0+4999=2500 +17 | worst column 0:20";
    }
    void stats() {
        QFETCH(Entries, entries);
        QFETCH(QString, expected);
        const MapStats s = ComputeMapStats(entries);
        QCOMPARE(Describe(s), expected);
        // Describe does not print distinct, so it is tied to the two counts that are printed.
        QCOMPARE(s.distinct, s.entries - s.duplicates);
        // The pointer must be null exactly when there are no clusters, and otherwise give the
        // first of the sorted list.
        QCOMPARE(s.LargestCluster() != nullptr, !s.clusters.empty());
        if (s.LargestCluster()) QCOMPARE(*s.LargestCluster(), s.clusters.front());
    }

    // A full map of defects scattered at random: lines holding 16 or more of them by chance are
    // many, runs none.
    void randomMapHasNoLineDefects() {
        std::uint32_t seed = 20240611;
        const auto next = [&seed] {
            // Unsigned arithmetic wraps at 32 bits by definition, which keeps the sequence the
            // same; a signed seed would overflow.
            seed = seed * 1664525u + 1013904223u;  // the same on every platform
            // The shift drops the low bits, which repeat with short periods in such a generator,
            // and leaves 24 bits, so the int is never negative.
            return int(seed >> 8) % kSensorSize;
        };
        Entries entries;
        while (entries.size() < std::size_t(kMaxEntries)) {
            // Drawn in its own statement because C++ does not fix the order in which arguments are
            // evaluated; Entry(next(), next()) could swap x and y between compilers.
            const int x = next();
            entries.push_back(Entry(x, next()));
        }
        const MapStats s = ComputeMapStats(entries);
        // Makes sure the map really puts the case: 50000 defects over 5120 columns average just
        // under 10, and some column and some row must reach the minimum by chance.
        QVERIFY2(
            s.worstColumn.count >= kLineDefectMinimum && s.worstRow.count >= kLineDefectMinimum,
            qPrintable(Describe(s)));
        QVERIFY2(s.columns.empty() && s.rows.empty(), qPrintable(Describe(s)));
        QCOMPARE(s.LargestLineDefect(), nullptr);
    }

    // The largest line defect of a map: the run holding most defects, a column's first.
    void largestLineDefect_data() {
        QTest::addColumn<Entries>("entries");
        QTest::addColumn<int>("axis");  // LineDefect::Axis
        QTest::addColumn<int>("index");
        // The two lines do not cross, and their indexes 7 and 100 differ, so a mix-up of axis or
        // index shows. The row's defect at (7,100) is too far away to lengthen the column's run.
        QTest::newRow("a column's longer") << Line(7, 0, 17, 1, true) + Line(0, 100, 16, 1, false)
                                           << int(LineDefect::Axis::Column) << 7;
        QTest::newRow("a row's longer") << Line(7, 0, 16, 1, true) + Line(0, 100, 17, 1, false)
                                        << int(LineDefect::Axis::Row) << 100;
        QTest::newRow("as long") << Line(7, 0, 16, 1, true) + Line(0, 100, 16, 1, false)
                                 << int(LineDefect::Axis::Column) << 7;
        QTest::newRow("a row alone")
            << Line(0, 100, 16, 1, false) << int(LineDefect::Axis::Row) << 100;
    }
    void largestLineDefect() {
        QFETCH(Entries, entries);
        const MapStats s = ComputeMapStats(entries);
        // Returns from the test when there is no line defect, before the pointer is used below.
        QVERIFY(s.LargestLineDefect());
        QTEST(int(s.LargestLineDefect()->axis), "axis");
        QTEST(s.LargestLineDefect()->index, "index");
    }

    void compare_data() {
        QTest::addColumn<Entries>("older");
        QTest::addColumn<Entries>("newer");
        QTest::addColumn<Entries>("added");
        QTest::addColumn<Entries>("removed");
        QTest::addColumn<int>("unchanged");
        const Entries base = Points({{1, 1}, {9, 9}, {5000, 3}});
        QTest::newRow("equal") << base << base << Entries{} << Entries{} << 3;
        // Maps compare as sets of pixels: the repeated (1,1) makes no difference and unchanged
        // stays at 3, not 4.
        QTest::newRow("equal in another order, with a duplicate")
            << base << Points({{5000, 3}, {1, 1}, {9, 9}, {1, 1}}) << Entries{} << Entries{} << 3;
        // The lists come back sorted by column first: (0,4000) goes before (7,7) although it was
        // given after it.
        QTest::newRow("added") << base << Points({{1, 1}, {9, 9}, {5000, 3}, {7, 7}, {0, 4000}})
                               << Points({{0, 4000}, {7, 7}}) << Entries{} << 3;
        QTest::newRow("removed") << base << Points({{9, 9}}) << Entries{}
                                 << Points({{1, 1}, {5000, 3}}) << 1;
        QTest::newRow("both") << base << Points({{9, 9}, {2, 2}}) << Points({{2, 2}})
                              << Points({{1, 1}, {5000, 3}}) << 1;
        QTest::newRow("from nothing")
            << Entries{} << base << Points({{1, 1}, {9, 9}, {5000, 3}}) << Entries{} << 0;
    }
    void compare() {
        QFETCH(Entries, older);
        QFETCH(Entries, newer);
        QFETCH(Entries, added);
        QFETCH(Entries, removed);
        QFETCH(int, unchanged);
        const MapDiff d = CompareMaps(older, newer);
        QCOMPARE(d.added, added);
        QCOMPARE(d.removed, removed);
        QCOMPARE(d.unchanged, unchanged);
        QCOMPARE(d.Equal(), added.empty() && removed.empty());
        // The statistics in the diff must be those of the maps as passed in, duplicates included,
        // and not of a cleaned-up list.
        QCOMPARE(Describe(d.before), Describe(ComputeMapStats(older)));
        QCOMPARE(Describe(d.after), Describe(ComputeMapStats(newer)));
    }

    // The import's reading, without writing anything: the same entries, results and refusals.
    void readMapFile_data() {
        QTest::addColumn<QByteArray>("csv");
        QTest::addColumn<int>("result");
        QTest::addColumn<Entries>("entries");
        QTest::addColumn<int>("line");
        QTest::addColumn<QString>("reason");
        const QByteArray h2 = "VZ-700 CMOS Camera Defective Pixels 2\n" + kCaption;
        QTest::newRow("ok") << h2 + "1,2\r\n5119,0\n"
                            << int(ImportOk) << Points({{1, 2}, {5119, 0}}) << 0 << QString();
        QTest::newRow("out of range")
            << h2 + "1,2\n5120,0\n"
            << int(ImportOutOfRange) << Entries{} << 4
            << QStringLiteral("\"5120,0\": a coordinate outside 0 ~ 5119");
        QTest::newRow("count") << h2 + "1,2\n"
                               << int(ImportCountMismatch) << Entries{} << 1
                               << QStringLiteral("the header says 2, the file holds 1 entries");
        QTest::newRow("header") << QByteArray("x\n1,2\n") << int(ImportBadHeader) << Entries{} << 1
                                << QStringLiteral(
                                       "not a map header; the first line must read \"VZ-700 "
                                       "CMOS Camera Defective Pixels N\"");
    }
    void readMapFile() {
        QFETCH(QByteArray, csv);
        QFETCH(int, result);
        QFETCH(Entries, entries);
        QFETCH(int, line);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        const QString path = dir.filePath("map.csv");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(csv);
        // Closing flushes the buffered bytes to disk; ReadMapFile opens the path on its own and
        // could otherwise find a shorter file.
        f.close();
        // Starts with an entry that no row expects, so a successful read has to replace the
        // contents, not append to them.
        Entries got{Entry(9, 9)};
        ImportRefusal refusal;
        QString log;
        QCOMPARE(ReadMapFile(path, got, refusal, [&](const QString& t) { log += t; }), result);
        // Compared on success only; what a refusal leaves in the list is not pinned down here.
        if (result == ImportOk) QCOMPARE(got, entries);
        QCOMPARE(refusal.line, line);
        QCOMPARE(refusal.reason, reason);
        QVERIFY2(!log.contains("Failed to load"), qPrintable(log));  // only when verbose
        // The folder must hold the map alone afterwards: reading may not leave a copy or any other
        // file beside it.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"map.csv"});
    }

    void readMissingFile() {
        QTemporaryDir dir;
        Entries got;
        ImportRefusal refusal;
        QString log;
        const QString path = dir.filePath("none.csv");
        // The last argument asks for the verbose log, which readMapFile leaves at its default and
        // expects not to see.
        QCOMPARE(ReadMapFile(
                     path, got, refusal, [&](const QString& t) { log += t; }, true),
                 int(ImportCannotOpen));
        QCOMPARE(refusal.reason, QStringLiteral("No such file or directory"));
        // Both messages arrive through the callback with their own line ends, so appending them
        // gives exactly this text.
        QCOMPARE(log, QStringLiteral("Open failed - \"%1(2)\"\nFailed to load *.csv\n").arg(path));
    }
};

// Runs the tests under a QCoreApplication, without a GUI. The .moc include after it is needed
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TstMapStats)
#include "tst_map_stats.moc"
