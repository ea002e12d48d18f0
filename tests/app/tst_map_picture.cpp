// The defect-map picture, sampled pixel by pixel on small maps: defects visible however far the
// picture is scaled down, cluster outlines, line-defect marks, the colours of a comparison, the
// legend, and writing the PNG.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include "app/map_picture.h"

using namespace tarnel;
using namespace tarnel::defectmap;
using Entries = std::vector<std::uint32_t>;

namespace {

struct Sample {
    QPoint at;
    QRgb colour;
};
using Samples = QList<Sample>;

Entries Points(std::initializer_list<std::pair<int, int>> points) {
    Entries entries;
    for (const auto& [x, y] : points) entries.push_back(Entry(x, y));
    return entries;
}

// `count` defects in a run down column x from line 1000, or along row y from column 1000.
Entries operator+(Entries a, const Entries& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Entries Column(int x, int count) {
    Entries entries;
    for (int i = 0; i < count; ++i) entries.push_back(Entry(x, 1000 + i));
    return entries;
}

Entries Row(int y, int count) {
    Entries entries;
    for (int i = 0; i < count; ++i) entries.push_back(Entry(1000 + i, y));
    return entries;
}

QString Name(QRgb colour) {
    return QColor(colour).name();
}

// The colours of the picture's legend strip, below the sensor and its strips.
QSet<QRgb> LegendColours(const QImage& image, int size) {
    QSet<QRgb> colours;
    for (int y = size + LineMarkStrip(size); y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) colours.insert(image.pixel(x, y));
    return colours;
}

}  // namespace

Q_DECLARE_METATYPE(Samples)

class TstMapPicture : public QObject {
    Q_OBJECT

private slots:
    void pixels_data() {
        using namespace map_colours;
        QTest::addColumn<Entries>("entries");
        QTest::addColumn<bool>("compared");
        QTest::addColumn<Entries>("older");
        QTest::addColumn<int>("size");
        QTest::addColumn<Samples>("samples");
        // At 256 pixels a picture pixel holds 20 x 20 sensor pixels; the strips are 6 wide.
        // Scaled down so, a lone defect is a 3 x 3 dot around its pixel, cut at the edges.
        QTest::newRow("lone defect at (0,0)")
            << Points({{0, 0}}) << false << Entries{} << 256
            << Samples{{{0, 0}, kDefect}, {{1, 1}, kDefect}, {{2, 0}, kSensor}, {{0, 2}, kSensor}};
        QTest::newRow("lone defect at (5119,5119)")
            << Points({{5119, 5119}}) << false << Entries{} << 256
            << Samples{{{255, 255}, kDefect},
                       {{254, 254}, kDefect},
                       {{253, 255}, kSensor},
                       {{255, 253}, kSensor},
                       {{256, 255}, kLegend}};
        QTest::newRow("the last sensor pixel of a picture pixel")
            << Points({{39, 19}}) << false << Entries{} << 256
            << Samples{{{1, 0}, kDefect}, {{2, 1}, kDefect}, {{3, 0}, kSensor}, {{1, 2}, kSensor}};
        // On the tile grid at the smallest sizes the dot stands out from the grid line.
        QTest::newRow("lone defect on the grid's crossing, smallest size")
            << Points({{512, 512}}) << false << Entries{} << kMinPictureSize
            << Samples{{{6, 6}, kDefect},   {{5, 5}, kDefect}, {{7, 7}, kDefect},
                       {{5, 7}, kDefect},   {{7, 5}, kDefect}, {{4, 6}, kTileGrid},
                       {{6, 8}, kTileGrid}, {{8, 8}, kSensor}};
        QTest::newRow("lone defect on a grid line, 100 pixels")
            << Points({{2560, 1000}}) << false << Entries{} << 100
            << Samples{{{50, 19}, kDefect},
                       {{49, 18}, kDefect},
                       {{51, 20}, kDefect},
                       {{52, 19}, kSensor},
                       {{50, 22}, kTileGrid}};
        QTest::newRow("nearly full size: a lone defect is its pixel")
            << Points({{1000, 1000}}) << false << Entries{} << 2048
            << Samples{{{400, 400}, kDefect}, {{399, 400}, kSensor}, {{401, 401}, kSensor}};
        QTest::newRow("one picture pixel per sensor pixel")
            << Points({{5119, 0}, {0, 5119}}) << false << Entries{} << 5120
            << Samples{{{5119, 0}, kDefect}, {{0, 5119}, kDefect}, {{5118, 0}, kSensor}};
        QTest::newRow("tile grid") << Entries{} << false << Entries{} << 256
                                   << Samples{{{25, 50}, kTileGrid},
                                              {{50, 25}, kTileGrid},
                                              {{26, 50}, kSensor},
                                              {{0, 0}, kSensor}};
        // 2x2 at picture pixel (40,40): the outline two pixels clear of it; a cluster's defects
        // have no dots.
        QTest::newRow("cluster outline")
            << Points({{800, 800}, {801, 800}, {800, 801}, {801, 801}}) << false << Entries{} << 256
            << Samples{{{40, 40}, kDefect},  {{38, 38}, kCluster}, {{42, 42}, kCluster},
                       {{40, 38}, kCluster}, {{38, 40}, kCluster}, {{39, 39}, kSensor},
                       {{41, 40}, kSensor},  {{43, 43}, kSensor}};
        QTest::newRow("diagonal pair outlined")
            << Points({{819, 819}, {820, 820}}) << false << Entries{} << 256
            << Samples{{{40, 40}, kDefect},  {{41, 41}, kDefect}, {{38, 38}, kCluster},
                       {{43, 43}, kCluster}, {{42, 42}, kSensor}, {{44, 44}, kSensor}};
        QTest::newRow("no outline around a lone defect")
            << Points({{800, 800}}) << false << Entries{} << 256
            << Samples{{{40, 40}, kDefect}, {{38, 38}, kSensor}, {{42, 42}, kSensor}};
        // A run in column 2500 (picture x 125) or row 2500: a tick across the strip level with
        // it.
        QTest::newRow("column run of 16 marked below")
            << Column(2500, 16) << false << Entries{} << 256
            << Samples{{{125, 50}, kDefect},      {{125, 256}, kLegend}, {{125, 258}, kLineDefect},
                       {{125, 261}, kLineDefect}, {{124, 258}, kLegend}, {{126, 258}, kLegend}};
        QTest::newRow("column run of 15 unmarked")
            << Column(2500, 15) << false << Entries{} << 256
            << Samples{{{125, 50}, kDefect}, {{125, 258}, kLegend}};
        QTest::newRow("row run of 16 marked beside") << Row(2500, 16) << false << Entries{} << 256
                                                     << Samples{{{50, 125}, kDefect},
                                                                {{258, 125}, kLineDefect},
                                                                {{261, 125}, kLineDefect},
                                                                {{258, 124}, kLegend}};
        QTest::newRow("row run of 15 unmarked")
            << Row(2500, 15) << false << Entries{} << 256
            << Samples{{{50, 125}, kDefect}, {{258, 125}, kLegend}};
        // Scaled down, a change is a 3 x 3 dot around its pixel.
        QTest::newRow("compared: added, removed, unchanged")
            << Points({{0, 0}, {200, 200}, {5119, 5119}}) << true
            << Points({{0, 0}, {100, 100}, {5119, 5119}}) << 256
            << Samples{{{0, 0}, kUnchanged},     {{5, 5}, kRemoved}, {{4, 4}, kRemoved},
                       {{6, 6}, kRemoved},       {{10, 10}, kAdded}, {{9, 11}, kAdded},
                       {{255, 255}, kUnchanged}, {{1, 1}, kSensor},  {{7, 7}, kSensor},
                       {{8, 8}, kSensor}};
        QTest::newRow("compared: a change over the unchanged, added over removed")
            << Points({{0, 0}, {1, 1}, {40, 40}}) << true << Points({{0, 0}, {40, 40}, {41, 41}})
            << 256
            << Samples{{{0, 0}, kAdded},
                       {{1, 1}, kAdded},
                       {{2, 2}, kRemoved},
                       {{3, 3}, kRemoved},
                       {{2, 1}, kRemoved}};
        QTest::newRow("compared, nearly full size: no dots")
            << Points({{0, 0}, {1000, 1000}}) << true << Points({{0, 0}, {2000, 2000}}) << 2048
            << Samples{{{400, 400}, kAdded},   {{399, 400}, kSensor}, {{401, 401}, kSensor},
                       {{800, 800}, kRemoved}, {{801, 800}, kSensor}, {{0, 0}, kUnchanged}};
    }
    void pixels() {
        QFETCH(Entries, entries);
        QFETCH(bool, compared);
        QFETCH(Entries, older);
        QFETCH(int, size);
        QFETCH(Samples, samples);
        const MapDiff diff = CompareMaps(older, entries);
        const QImage image = compared ? RenderMap(diff.after, entries, size, &diff)
                                      : RenderMap(ComputeMapStats(entries), entries, size);
        QVERIFY(image.width() == size + LineMarkStrip(size));
        QVERIFY(image.height() > size + LineMarkStrip(size));  // the legend
        for (const Sample& s : samples)
            QVERIFY2(image.pixel(s.at) == s.colour,
                     qPrintable(QStringLiteral("(%1,%2): %3, not %4")
                                    .arg(s.at.x())
                                    .arg(s.at.y())
                                    .arg(Name(image.pixel(s.at)), Name(s.colour))));
        const QImage bare = RenderMap(diff.after, entries, size, compared ? &diff : nullptr, false);
        QCOMPARE(bare.height(), size + LineMarkStrip(size));
        QCOMPARE(bare, image.copy(0, 0, bare.width(), bare.height()));
    }

    // The legend shows each colour the picture uses, with its text.
    void legend_data() {
        using namespace map_colours;
        QTest::addColumn<bool>("compared");
        QTest::addColumn<QList<QRgb>>("colours");
        QTest::newRow("one map") << false << QList<QRgb>{kDefect, kCluster, kLineDefect, kText};
        QTest::newRow("compared") << true << QList<QRgb>{kAdded,   kRemoved,    kUnchanged,
                                                         kCluster, kLineDefect, kText};
    }
    void legend() {
        QFETCH(bool, compared);
        QFETCH(QList<QRgb>, colours);
        const Entries entries = Points({{0, 0}, {1, 1}});
        const MapDiff diff = CompareMaps(Points({{9, 9}}), entries);
        for (const int size : {kMinPictureSize, 256, kDefaultPictureSize}) {
            const QImage image = RenderMap(diff.after, entries, size, compared ? &diff : nullptr);
            const QSet<QRgb> found = LegendColours(image, size);
            for (const QRgb c : colours)
                QVERIFY2(found.contains(c),
                         qPrintable(QStringLiteral("%1 at size %2").arg(Name(c)).arg(size)));
            QCOMPARE(found.contains(map_colours::kDefect), !compared);
        }
    }

    // The legend says where the line defect runs: two maps alike but for that place differ in
    // their legends, at every size.
    void legendNamesTheLineDefect() {
        const Entries here = Column(100, 16);
        const Entries there = Column(4000, 16);
        for (const int size : {kMinPictureSize, 256, kDefaultPictureSize}) {
            const QImage a = RenderMap(ComputeMapStats(here), here, size);
            const QImage b = RenderMap(ComputeMapStats(there), there, size);
            const int top = size + LineMarkStrip(size);
            QCOMPARE(a.height(), b.height());
            QVERIFY2(a.copy(0, top, a.width(), a.height() - top) !=
                         b.copy(0, top, b.width(), b.height() - top),
                     qPrintable(QStringLiteral("size %1").arg(size)));
        }
    }

    void coordinates_data() {
        QTest::addColumn<int>("size");
        QTest::newRow("smallest") << kMinPictureSize;
        QTest::newRow("256") << 256;
        QTest::newRow("default") << kDefaultPictureSize;
        QTest::newRow("not a divisor") << 700;
        QTest::newRow("largest") << kMaxPictureSize;
    }
    // Each picture pixel holds the sensor pixels from SensorCoordinate on, and no others.
    void coordinates() {
        QFETCH(int, size);
        QCOMPARE(PictureCoordinate(0, size), 0);
        QCOMPARE(PictureCoordinate(kMaxCoordinate, size), size - 1);
        for (int p = 0; p < size; ++p) {
            const int first = SensorCoordinate(p, size);
            QCOMPARE(PictureCoordinate(first, size), p);
            if (first > 0) QCOMPARE(PictureCoordinate(first - 1, size), p - 1);
        }
    }

    void sizeOutsideTheRange() {
        const Entries entries = Points({{5119, 5119}});
        const MapStats stats = ComputeMapStats(entries);
        QCOMPARE(RenderMap(stats, entries, 1).width(),
                 kMinPictureSize + LineMarkStrip(kMinPictureSize));
        QCOMPARE(RenderMap(stats, entries, 100000, nullptr, false).width(),
                 kMaxPictureSize + LineMarkStrip(kMaxPictureSize));
    }

    // The place a legend and the viewer give a line defect.
    void lineDefectPlace() {
        const MapStats s = ComputeMapStats(Column(2500, 16) + Row(7, 20));
        QCOMPARE(s.columns.size(), std::size_t(1));
        QCOMPARE(LineDefectPlace(s.columns[0]), QStringLiteral("x 2500, y 1000\u20131015"));
        QCOMPARE(LineDefectPlace(s.rows[0]), QStringLiteral("y 7, x 1000\u20131019"));
    }

    // The format the name's suffix asks for, where Qt writes it; refused, writing nothing, where
    // it does not.
    void saveFormats_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("magic");  // empty: refused
        QTest::newRow("png") << "map.png" << QByteArray("\x89PNG\r\n");
        QTest::newRow("jpg") << "map.jpg" << QByteArray("\xFF\xD8");
        QTest::newRow("JPEG, upper case") << "map.JPEG" << QByteArray("\xFF\xD8");
        QTest::newRow("bmp") << "map.bmp" << QByteArray("BM");
        QTest::newRow("no suffix") << "map" << QByteArray("\x89PNG\r\n");
        QTest::newRow("a folder's dot, no suffix") << "maps.d/map" << QByteArray("\x89PNG\r\n");
        QTest::newRow("an unknown suffix") << "map.xyz" << QByteArray();
        QTest::newRow("a CSV's suffix") << "map.csv" << QByteArray();
    }
    void saveFormats() {
        QFETCH(QString, name);
        QFETCH(QByteArray, magic);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir("maps.d"));
        const Entries entries = Points({{7, 7}});
        const QImage image = RenderMap(ComputeMapStats(entries), entries, kMinPictureSize);
        const QString path = dir.filePath(name);
        const QString error = SaveMapPicture(image, path);
        if (magic.isEmpty()) {
            QVERIFY2(
                error.startsWith(QStringLiteral("no picture format for the suffix \".%1\"; one of ")
                                     .arg(QFileInfo(name).suffix())),
                qPrintable(error));
            QVERIFY(error.contains(QStringLiteral("jpg, ")) &&
                    error.endsWith(QStringLiteral(", or none for PNG")));
            QVERIFY(!QFile::exists(path));
            return;
        }
        QCOMPARE(error, QString());
        QFile written(path);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(written.read(magic.size()), magic);
        // Lossy or not, the lone defect stays dark and the sensor around it white.
        const QImage back(path);
        QVERIFY(qGray(back.pixel(0, 0)) < 100);
        QVERIFY(qGray(back.pixel(10, 10)) > 200);
    }

    // Written as a PNG that reads back the same; a failure leaves the previous file as it was.
    void save() {
        QTemporaryDir dir;
        const Entries entries = Points({{7, 7}});
        const QImage image = RenderMap(ComputeMapStats(entries), entries, kMinPictureSize);
        const QString path = dir.filePath("map.png");
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old");
        old.close();
        QCOMPARE(SaveMapPicture(image, path), QString());
        QCOMPARE(QImage(path, "PNG").convertToFormat(image.format()), image);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"map.png"});
        QVERIFY(QDir(dir.path()).mkdir("folder.png"));
        QCOMPARE(SaveMapPicture(image, dir.filePath("folder.png")),
                 QStringLiteral("Is a directory"));
        QCOMPARE(SaveMapPicture(image, dir.filePath("none/map.png")),
                 QStringLiteral("No such file or directory"));
        QVERIFY(!SaveMapPicture(QImage(), path).isEmpty());
        QCOMPARE(QImage(path, "PNG").convertToFormat(image.format()), image);
    }
};

QTEST_MAIN(TstMapPicture)
#include "tst_map_picture.moc"
