// The trend plots built from recorded series: the scale (round ranges, tick labels, clock times),
// the points the readings map to (and a long history drawn by columns without losing a spike),
// the texts beside the plot and its accessible description, the palette's colours in light and
// dark, and the windows: one of each, non-modal, following new readings live.
#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QDateTime>
#include <QLabel>
#include <QPushButton>
#include <QtTest>
#include <cmath>

#include "app/trends/trend_panel.h"
#include "app/trends/trend_plot.h"
#include "app/trends/trend_scale.h"
#include "app/trends/trend_windows.h"
#include "res/ids.h"

using namespace tarnel;

namespace {

// The times are in milliseconds, the unit of toMSecsSinceEpoch(), so offsets built from these
// constants can be added straight to Base().
constexpr qint64 kSecond = 1000;
constexpr qint64 kMinute = 60 * kSecond;
constexpr qint64 kHour = 60 * kMinute;

// 13:00:00 local time on a day without a clock change.
qint64 Base() {
    // Without a time zone argument QDateTime takes the machine's local time, so the expected clock
    // labels, such as 13:00:15, hold in whatever zone the test runs.
    return QDateTime(QDate(2026, 1, 15), QTime(13, 0)).toMSecsSinceEpoch();
}

// One reading of a test series. Rows give times as offsets, so {30 * kSecond, 43.5} is 43.5 at
// 13:00:30, and Recorded() makes them absolute.
struct Timed {
    qint64 t;  // from Base()
    double v;
};
using Series = QList<Timed>;

// Builds the history under the real limits of series s, its span and its cap, so a row that goes
// beyond them would lose readings. Readings are appended in the order the row lists them, which is
// how the rows with equal times fix their order.
ReadingHistory Recorded(const Series& series, int s = TrendTemperature) {
    ReadingHistory h(kTrendSeries[s].spanMs, kTrendSeries[s].cap);
    for (const Timed& r : series) h.Append(Base() + r.t, r.v);
    return h;
}

// Reduces the ticks to their texts, so that one QCOMPARE checks both the number of ticks and each
// label in order.
QStringList Labels(const QList<AxisTick>& ticks) {
    QStringList out;
    for (const AxisTick& t : ticks) out << t.label;
    return out;
}

// A palette's colours as a light or a dark desktop gives them.
QPalette Palette(bool dark) {
    // Fixed colours make the paint test independent of the desktop's theme. Only these five roles
    // are set; the rest keep the default palette's values, so a test can rely on no others.
    QPalette p;
    const QColor window = dark ? QColor(0x2b, 0x2b, 0x2b) : QColor(0xef, 0xef, 0xef);
    const QColor base = dark ? QColor(0x1e, 0x1e, 0x1e) : QColor(0xff, 0xff, 0xff);
    const QColor text = dark ? QColor(0xe0, 0xe0, 0xe0) : QColor(0x10, 0x10, 0x10);
    const QColor highlight = dark ? QColor(0x3d, 0xae, 0xe9) : QColor(0x30, 0x8c, 0xc6);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Highlight, highlight);
    return p;
}

}  // namespace

// QTest carries a Series in a data column only if it is a known metatype. The macro has to stand
// outside any namespace, hence its place after the anonymous one.
Q_DECLARE_METATYPE(Series)

class TestTrendPlot : public QObject {
    Q_OBJECT

private slots:
    // QTest calls this before each test function and again before each data row, so a window left
    // over from the row before can't affect the next.
    void init() { qDeleteAll(QApplication::topLevelWidgets()); }

    // The ranges and the tick labels of both axes, with room for so many steps.
    void scale_data() {
        QTest::addColumn<Series>("series");
        // The two step counts are the room on each axis, not the number of ticks expected:
        // rounding the value range outwards can add a step, and the time axis labels only the
        // round times inside its range.
        QTest::addColumn<int>("valueSteps");
        QTest::addColumn<int>("timeSteps");
        QTest::addColumn<QStringList>("times");
        QTest::addColumn<QStringList>("values");
        const QStringList aMinute = {"13:00:00", "13:00:15", "13:00:30", "13:00:45", "13:01:00"};
        // Both expected lists are empty here, which also makes scale() skip its check of the range
        // ends.
        QTest::newRow("empty: nothing to label")
            << Series{} << 4 << 5 << QStringList{} << QStringList{};
        // A single reading has no extent of its own. The time axis becomes the minute that ends at
        // it, 13:00:00 to 13:01:00, and the value axis reaches half a unit to either side, 43.0 to
        // 44.0.
        QTest::newRow("one reading: a minute, a band around it")
            << Series{{kMinute, 43.5}} << 4 << 5 << aMinute << QStringList{"43.0", "43.5", "44.0"};
        // The readings run from 13:00:07 to 13:01:07.5. Ticks sit on quarter minutes of the clock,
        // so the first is 13:00:15 and the last 13:01:00; the time axis is not widened to reach a
        // round time at its ends.
        QTest::newRow("ticks fall on round clock times")
            << Series{{7 * kSecond, 43.5}, {67 * kSecond + 500, 43.5}} << 4 << 5
            << QStringList{"13:00:15", "13:00:30", "13:00:45", "13:01:00"}
            << QStringList{"43.0", "43.5", "44.0"};
        const Series tenMinutes = {{0, 999.7}, {5 * kMinute, 1000.4}, {10 * kMinute, 1000.0}};
        // The values span 0.7, which over 4 steps is 0.175, and the row expects steps of 0.2 from
        // 999.6 to 1000.4. Ten minutes over 5 steps gives ticks 2 minutes apart, whose labels need
        // no seconds.
        QTest::newRow("ten minutes of a frame rate")
            << tenMinutes << 4 << 5
            << QStringList{"13:00", "13:02", "13:04", "13:06", "13:08", "13:10"}
            << QStringList{"999.6", "999.8", "1000.0", "1000.2", "1000.4"};
        // With room for one step the value step grows to 1, yet three ticks remain: 999.7 and
        // 1000.4 lie on either side of 1000, so the range has to run from 999 to 1001.
        QTest::newRow("a narrow, low plot: fewer ticks")
            << tenMinutes << 1 << 2 << QStringList{"13:00", "13:05", "13:10"}
            << QStringList{"999", "1000", "1001"};
        // 24 hours over 5 steps is 4.8 hours, rounded up to 6. The ticks follow the clock and not
        // the first reading, so a day that starts at 13:00 gets its first label at 18:00.
        QTest::newRow("a day of temperature")
            << Series{{0, 21.2}, {12 * kHour, 44.9}, {24 * kHour, 30}} << 4 << 5
            << QStringList{"18:00", "00:00", "06:00", "12:00"}
            << QStringList{"20", "30", "40", "50"};
        // The top of the range is rounded up from -2.1 to zero. Its label must read "0", since a
        // negative zero would otherwise print with a sign.
        QTest::newRow("below zero, and a zero that is no minus zero")
            << Series{{0, -12.3}, {kMinute, -2.1}} << 4 << 5 << aMinute
            << QStringList{"-15", "-10", "-5", "0"};
        // A step of 0.02 needs two decimals, and all the labels of an axis get the same number,
        // hence "85.00" and not "85".
        QTest::newRow("small steps get their decimals")
            << Series{{0, 85.01}, {kMinute, 85.07}} << 4 << 5 << aMinute
            << QStringList{"85.00", "85.02", "85.04", "85.06", "85.08"};
    }
    void scale() {
        QFETCH(Series, series);
        QFETCH(int, valueSteps);
        QFETCH(int, timeSteps);
        QFETCH(QStringList, times);
        QFETCH(QStringList, values);
        const TrendScale s = ScaleFor(Recorded(series), valueSteps, timeSteps);
        QCOMPARE(Labels(s.timeTicks), times);
        QCOMPARE(Labels(s.valueTicks), values);
        // An empty history has no ticks, and first() and last() must not be called on an empty
        // list. Otherwise the value range begins and ends exactly on a tick, which
        // labelsNeverCrowd() relies on when it works out the distance between ticks.
        if (!values.isEmpty()) {
            QCOMPARE(s.low, s.valueTicks.first().at);
            QCOMPARE(s.high, s.valueTicks.last().at);
        }
        // Time ticks need only lie within the range, because unlike the value axis this one starts
        // and ends at the readings' own times.
        for (const AxisTick& t : s.timeTicks) {
            QVERIFY(t.at >= s.fromMs);
            QVERIFY(t.at <= s.toMs);
        }
    }

    // However small or large the plot, its labels never crowd, and a large one has several.
    void labelsNeverCrowd_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<Series>("series");
        // Ten minutes give short labels such as "13:00", one minute gives the wider "13:00:15", so
        // each size is tried with both widths of time label. The values need decimals and four
        // digits, which makes the value labels wide too.
        const Series tenMinutes = {{0, 996.67}, {10 * kMinute, 1000.06}};
        const Series oneMinute = {{0, 996.67}, {kMinute, 1000.06}};
        for (const QSize size :
             {QSize(240, 80), QSize(295, 160), QSize(330, 110), QSize(480, 160), QSize(800, 400)}) {
            const QString name = QString("%1x%2").arg(size.width()).arg(size.height());
            QTest::newRow(qPrintable(name + ", ten minutes")) << size << tenMinutes;
            QTest::newRow(qPrintable(name + ", a minute")) << size << oneMinute;
        }
    }
    void labelsNeverCrowd() {
        QFETCH(QSize, size);
        QFETCH(Series, series);
        // The history must outlive the plot, which is given it at construction and still draws
        // from it after the resize.
        const ReadingHistory h = Recorded(series, TrendRateC1);
        TrendPlot plot(kTrendSeries[TrendRateC1], h);
        plot.show();
        plot.resize(size);
        // The scale and the plot area depend on the widget's size, so both are read only after the
        // resize.
        const TrendScale& s = plot.Scale();
        const QRectF area = plot.PlotArea();
        const QFontMetrics fm = plot.fontMetrics();
        QVERIFY(s.valueTicks.size() >= 2);
        QVERIFY(s.timeTicks.size() >= 1);
        // Small plots need only two value ticks and one time tick. From 160 pixels in height and
        // 480 in width more are demanded, so that a scale can't pass by simply showing too few
        // labels.
        if (size.height() >= 160) QVERIFY(s.valueTicks.size() >= 4);
        if (size.width() >= 480) QVERIFY(s.timeTicks.size() >= 3);
        // The first and last value ticks lie on the edges of the area, so its height divided by
        // the steps between them is their distance: 5 ticks on 100 pixels are 25 apart. The check
        // above for two ticks keeps the divisor from being zero.
        const double apart = area.height() / (s.valueTicks.size() - 1);
        QVERIFY2(apart >= fm.height(), qPrintable(QString::number(apart)));
        for (int i = 1; i < s.timeTicks.size(); ++i) {
            // Only x is used here, so the value handed to MapReading() doesn't matter.
            const double x0 = MapReading(s, area, qint64(s.timeTicks[i - 1].at), 0).x();
            const double x1 = MapReading(s, area, qint64(s.timeTicks[i].at), 0).x();
            // Half of each neighbour's width adds up to at most the wider label, so this distance
            // leaves 4 pixels between two labels centred on their ticks.
            const int widest = std::max(fm.horizontalAdvance(s.timeTicks[i - 1].label),
                                        fm.horizontalAdvance(s.timeTicks[i].label));
            QVERIFY2(x1 - x0 >= widest + 4, qPrintable(s.timeTicks[i].label));
        }
    }

    // Where the readings go in a 600 x 100 area, and where a silence ends a line.
    void lines_data() {
        QTest::addColumn<Series>("series");
        QTest::addColumn<QList<QPolygonF>>("lines");
        // Widget coordinates grow downwards, so the low end of the range, 43, is at y 100 and the
        // high end, 44, at y 0. The reading at 30 s of 60 falls at x 300.
        QTest::newRow("oldest left, lowest at the bottom")
            << Series{{0, 43}, {30 * kSecond, 43.5}, {kMinute, 44}}
            << QList<QPolygonF>{{{0, 100}, {300, 50}, {600, 0}}};
        // The time range is the minute that ends at the reading, which puts it at x 600, and the
        // band from 43.0 to 44.0 puts 43.5 at y 50.
        QTest::newRow("one reading: at the right, in the middle")
            << Series{{0, 43.5}} << QList<QPolygonF>{{{600, 50}}};
        // Both readings at one minute map to x 600. Sorting or merging them would lose the
        // vertical stroke from y 0 to y 100, so both points must stay, in the order recorded.
        QTest::newRow("equal times keep their order")
            << Series{{0, 43}, {kMinute, 44}, {kMinute, 43}}
            << QList<QPolygonF>{{{0, 100}, {600, 0}, {600, 100}}};
        // At 1e300 a band of half a unit vanishes in a double's precision, so a naive range would
        // have no height and the mapping would divide by zero. The points still have to come out
        // finite, at mid-height.
        QTest::newRow("a garbled huge value stays at the edge")
            << Series{{0, 1e300}, {kMinute, 1e300}} << QList<QPolygonF>{{{0, 50}, {600, 50}}};
        // The difference of these two values, 2e308, is beyond the largest double, about 1.8e308,
        // and becomes infinite if simply subtracted. The row holds the mapping to finite points at
        // the two corners.
        QTest::newRow("garbled values at both ends")
            << Series{{0, -1e308}, {kMinute, 1e308}} << QList<QPolygonF>{{{0, 100}, {600, 0}}};
        QTest::newRow("a silence of exactly the gap stays joined")
            << Series{{0, 43}, {kMinute, 44}} << QList<QPolygonF>{{{0, 100}, {600, 0}}};
        // The silence lasts 120 s, from 30 s to 150 s. The time axis keeps its true proportions
        // across it: 180 s on 600 pixels puts 30 s at x 100 and 150 s at x 500, and the two lines
        // are not joined.
        QTest::newRow("a longer silence ends the line")
            << Series{{0, 43}, {30 * kSecond, 44}, {150 * kSecond, 43}, {180 * kSecond, 44}}
            << QList<QPolygonF>{{{0, 100}, {100, 0}}, {{500, 100}, {600, 0}}};
        // Each silence is 100 s, so each reading is a line of a single point. Such lines must be
        // kept, or lone readings would disappear from the plot.
        QTest::newRow("readings alone between silences")
            << Series{{0, 43}, {100 * kSecond, 44}, {200 * kSecond, 43}}
            << QList<QPolygonF>{{{0, 100}}, {{300, 0}}, {{600, 100}}};
    }
    void lines() {
        QFETCH(Series, series);
        QFETCH(QList<QPolygonF>, lines);
        const ReadingHistory h = Recorded(series);
        const QRectF area(0, 0, 600, 100);
        const QList<QPolygonF> got =
            PlotLines(h, ScaleFor(h), area, kTrendSeries[TrendTemperature].gapMs);
        // The sizes are compared before the points are, so the loops below can index both lists
        // without running past the shorter one.
        QCOMPARE(got.size(), lines.size());
        for (int l = 0; l < got.size(); ++l) {
            QCOMPARE(got[l].size(), lines[l].size());
            for (int i = 0; i < got[l].size(); ++i) {
                // The coordinates come from floating-point division, so they are compared within a
                // millionth of a pixel, and a failure names the line, the point and where it was.
                const QPointF g = got[l][i];
                QVERIFY2(std::abs(g.x() - lines[l][i].x()) < 1e-6 &&
                             std::abs(g.y() - lines[l][i].y()) < 1e-6,
                         qPrintable(QString("%1/%2: %3,%4").arg(l).arg(i).arg(g.x()).arg(g.y())));
            }
        }
    }

    // A day of readings every 2 s on a 200-pixel plot: a polyline of at most two points a
    // column, and the one spike and the one dip still in it.
    void longHistoryKeepsItsExtremes() {
        // 7 h and 17 h are whole multiples of 2 s, so the spike of 60 and the dip of 10 each occur
        // in exactly one reading. A pixel column covers 432 s, or 216 readings, and taking every
        // n-th reading or an average would easily lose them.
        Series series;
        for (qint64 t = 0; t <= 24 * kHour; t += 2 * kSecond)
            series.append({t, t == 7 * kHour ? 60.0 : t == 17 * kHour ? 10.0 : 40.0});
        const ReadingHistory h = Recorded(series);
        // 24 hours hold 43200 steps of 2 s, and both ends count. The history has to keep the
        // reading that is exactly a day old, or the line would be tested on less than it claims.
        QCOMPARE(h.Size(), std::size_t(43201));
        const QRectF area(0, 0, 200, 100);
        const TrendScale s = ScaleFor(h);
        const QList<QPolygonF> lines = PlotLines(h, s, area, kTrendSeries[TrendTemperature].gapMs);
        // Readings 2 s apart are well within the gap, so thinning by columns must not break the
        // line.
        QCOMPARE(lines.size(), 1);
        const QPolygonF got = lines.first();
        QVERIFY(got.size() <= 2 * 200);
        const QPointF spike = MapReading(s, area, Base() + 7 * kHour, 60);
        const QPointF dip = MapReading(s, area, Base() + 17 * kHour, 10);
        // The extremes must be at their own mapped positions, about x 58.3 and 141.7, and not
        // moved to the middle or edge of their column. The order check then shows that time still
        // runs from left to right.
        QVERIFY(got.contains(spike));
        QVERIFY(got.contains(dip));
        QVERIFY(got.indexOf(spike) < got.indexOf(dip));
    }

    // The texts beside the plot and the plot's description.
    void summary_data() {
        QTest::addColumn<int>("series");
        QTest::addColumn<Series>("readings");
        QTest::addColumn<QStringList>("texts");  // latest, min, max, span, description
        // The enumerator is cast because the value streamed into a row must have exactly the
        // column's type, int.
        QTest::newRow("none") << int(TrendTemperature) << Series{}
                              << QStringList{"Latest: none", "Min: none", "Max: none",
                                             "Time: no readings yet",
                                             "Temperature in \u00B0C: no readings yet."};
        QTest::newRow("one") << int(TrendTemperature) << Series{{10 * kSecond, 43.5}}
                             << QStringList{"Latest: 43.50 \u00B0C at 13:00:10",
                                            "Min: 43.50 \u00B0C", "Max: 43.50 \u00B0C",
                                            "Time: 13:00:10 (1 reading)",
                                            "Temperature in \u00B0C. Latest: 43.50 \u00B0C at "
                                            "13:00:10. Min: 43.50 \u00B0C. Max: 43.50 \u00B0C. "
                                            "Time: 13:00:10 (1 reading)."};
        // The last reading comes 5 ms after 13:35:00, and neither the clock time nor the length
        // shows it. The latest value, 44, is neither the lowest nor the highest here, so mixing up
        // the three would be noticed.
        QTest::newRow("35 minutes")
            << int(TrendTemperature)
            << Series{{0, 44}, {10 * kMinute, 45}, {20 * kMinute, 43.5}, {35 * kMinute + 5, 44}}
            << QStringList{"Latest: 44.00 \u00B0C at 13:35:00", "Min: 43.50 \u00B0C",
                           "Max: 45.00 \u00B0C", "Time: 13:00:00 to 13:35:00 (35 min, 4 readings)",
                           "Temperature in \u00B0C. Latest: 44.00 \u00B0C at 13:35:00. Min: "
                           "43.50 \u00B0C. Max: 45.00 \u00B0C. Time: 13:00:00 to 13:35:00 (35 "
                           "min, 4 readings)."};
        // A length of 90 s is still given in seconds, against minutes in the row above and hours
        // with two-digit minutes, "2 h 05 min", in the row below.
        QTest::newRow("a frame rate, seconds")
            << int(TrendRateD1) << Series{{0, 85}, {90 * kSecond, 84.5}}
            << QStringList{"Latest: 84.50 fps at 13:01:30", "Min: 84.50 fps", "Max: 85.00 fps",
                           "Time: 13:00:00 to 13:01:30 (90 s, 2 readings)",
                           "Camera-Link in fps. Latest: 84.50 fps at 13:01:30. Min: 84.50 fps. "
                           "Max: 85.00 fps. Time: 13:00:00 to 13:01:30 (90 s, 2 readings)."};
        QTest::newRow("hours")
            << int(TrendTemperature) << Series{{0, 40}, {2 * kHour + 5 * kMinute, 41}}
            << QStringList{"Latest: 41.00 \u00B0C at 15:05:00", "Min: 40.00 \u00B0C",
                           "Max: 41.00 \u00B0C",
                           "Time: 13:00:00 to 15:05:00 (2 h 05 min, 2 readings)",
                           "Temperature in \u00B0C. Latest: 41.00 \u00B0C at 15:05:00. Min: "
                           "40.00 \u00B0C. Max: 41.00 \u00B0C. Time: 13:00:00 to 15:05:00 (2 h "
                           "05 min, 2 readings)."};
    }
    void summary() {
        QFETCH(int, series);
        QFETCH(Series, readings);
        QFETCH(QStringList, texts);
        const ReadingHistory h = Recorded(readings, series);
        const TrendSummary s = SummaryOf(kTrendSeries[series], h);
        // QCOMPARE is a macro, and the commas inside the braces would split its arguments without
        // the extra parentheses.
        QCOMPARE((QStringList{s.latest, s.min, s.max, s.span, s.description}), texts);

        // The panel shows the same in labels, the plot tells it to assistive technology.
        TrendPanel panel(kTrendSeries[series], h);
        QCOMPARE(panel.title(), QString::fromUtf8(kTrendSeries[series].name));
        QCOMPARE((QStringList{panel.Latest()->text(), panel.Min()->text(), panel.Max()->text(),
                              panel.Span()->text()}),
                 texts.mid(0, 4));
        // The interface can be null, which is checked before use. Qt keeps and frees it, so the
        // test must not delete it.
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(panel.Plot());
        QVERIFY(a);
        QCOMPARE(a->text(QAccessible::Name),
                 QString::fromUtf8(kTrendSeries[series].name) + " trend plot");
        QCOMPARE(a->text(QAccessible::Description), texts[4]);
    }

    // The plot drawn in a light and a dark palette: its colours are the palette's.
    void paintsInThePalette_data() {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void paintsInThePalette() {
        QFETCH(bool, dark);
        // The curve rises from the bottom to the top at mid-width and ends at mid-height. This
        // leaves the upper left corner free for the background check and keeps the latest dot away
        // from the frame's corners.
        const ReadingHistory h = Recorded({{0, 43}, {30 * kSecond, 44}, {kMinute, 43.5}});
        TrendPlot plot(kTrendSeries[TrendTemperature], h);
        plot.setPalette(Palette(dark));
        plot.resize(480, 160);
        // grab() renders the widget into a pixmap without showing it on screen, so no window
        // system can cover or alter the pixels.
        const QImage image = plot.grab().toImage();
        const QPalette pal = Palette(dark);
        const QRectF area = plot.PlotArea();
        // Inside the frame, away from lines and the curve: the base colour.
        const QPoint empty = QPointF(area.left() + area.width() * 0.1, area.top() + 3).toPoint();
        QCOMPARE(image.pixelColor(empty).rgb(), pal.color(QPalette::Base).rgb());
        // Left of the value labels: the window colour.
        QCOMPARE(image.pixelColor(1, int(area.center().y())).rgb(),
                 pal.color(QPalette::Window).rgb());
        // The latest reading's dot: the highlight colour.
        const QPoint latest = plot.Lines().last().last().toPoint();
        QCOMPARE(image.pixelColor(latest).rgb(), pal.color(QPalette::Highlight).rgb());
        // Some label is drawn in the text colour.
        bool textSeen = false;
        // Glyph edges are blended with the background, so the strip left of the plot area is
        // searched for one pixel of the pure text colour. The search stops at the first.
        for (int y = 0; y < image.height() && !textSeen; ++y)
            for (int x = 0; x < int(area.left()) && !textSeen; ++x)
                textSeen = image.pixelColor(x, y).rgb() == pal.color(QPalette::WindowText).rgb();
        QVERIFY(textSeen);
    }

    // The temperature window: one of it, non-modal, its labels following each new reading; the
    // readings that came while it was closed are there when it opens again.
    void temperatureWindowFollowsTheReadings() {
        QWidget main;
        // The clock is a variable captured by reference, so the test sets the time of each reading
        // by moving it. It is declared before the trends so that it outlives them.
        qint64 now = Base();
        TrendWindows trends(&main, [&now] { return now; });
        QSignalSpy recorded(&trends, &TrendWindows::Recorded);
        // The reading arrives before any window exists. That it shows up once the window opens
        // proves the history is kept apart from the window.
        trends.TakeText(dlg::Main, idc::main::Temperature, "43.5C");
        QCOMPARE(recorded.size(), 1);
        trends.ShowTemperature();
        TrendWindow* w = trends.TemperatureWindow();
        QVERIFY(w && w->isVisible());
        QVERIFY(!w->isModal());
        QCOMPARE(w->windowTitle(), QString("Temperature Trend"));
        QCOMPARE(w->Panels().size(), 1);
        TrendPanel* panel = w->PanelOf(TrendTemperature);
        QCOMPARE(panel->Latest()->text(), QString("Latest: 43.50 \u00B0C at 13:00:00"));

        now += 2 * kSecond;
        trends.TakeText(dlg::Main, idc::main::Temperature, "44.25C");
        QCOMPARE(panel->Latest()->text(), QString("Latest: 44.25 \u00B0C at 13:00:02"));
        QCOMPARE(panel->Max()->text(), QString("Max: 44.25 \u00B0C"));
        QVERIFY(panel->Plot()->accessibleDescription().contains("Latest: 44.25"));
        // Comparing the lines with a list of just the first one checks that there is a single
        // line; the next check finds both readings in it.
        QCOMPARE(panel->Plot()->Lines(), QList<QPolygonF>{panel->Plot()->Lines().first()});
        QCOMPARE(panel->Plot()->Lines().first().size(), 2);

        // A text that is no reading, or another control's, changes nothing.
        now += 2 * kSecond;
        // The clock has moved to 13:00:04, so a reading taken by mistake would change the latest
        // text. The second call carries a valid frame rate, but it comes from a control that
        // doesn't feed this series.
        trends.TakeText(dlg::Main, idc::main::Temperature, "Invalid");
        trends.TakeText(dlg::Fpn, idc::fpn::RateC1, "85.00fps");
        QCOMPARE(panel->Latest()->text(), QString("Latest: 44.25 \u00B0C at 13:00:02"));

        // Esc closes it; opening again shows the same window with what came meanwhile.
        QTest::keyClick(w, Qt::Key_Escape);
        QVERIFY(!w->isVisible());
        now += 2 * kSecond;
        trends.TakeText(dlg::Main, idc::main::Temperature, "42.00C");
        trends.ShowTemperature();
        // Closing only hides the window: the same pointer comes back, and the panel fetched before
        // is still valid and up to date.
        QCOMPARE(trends.TemperatureWindow(), w);
        QVERIFY(w->isVisible());
        QCOMPARE(panel->Latest()->text(), QString("Latest: 42.00 \u00B0C at 13:00:06"));
        QCOMPARE(panel->Min()->text(), QString("Min: 42.00 \u00B0C"));
    }

    // The frame-rate window: a panel for each rate, each following its own box only.
    void frameRateWindowHasAPanelPerRate() {
        QWidget main;
        qint64 now = Base();
        TrendWindows trends(&main, [&now] { return now; });
        trends.ShowFrameRates();
        TrendWindow* w = trends.FrameRateWindow();
        QVERIFY(w && w->isVisible());
        QCOMPARE(w->windowTitle(), QString("Frame Rate Trend"));
        QStringList titles;
        for (TrendPanel* p : w->Panels()) titles << p->title();
        QCOMPARE(titles, (QStringList{"Before Fmt", "After Fmt", "Camera-Link",
                                      "Counter d3 of Camera-Link"}));
        QCOMPARE(w->PanelOf(TrendRateD1)->Latest()->text(), QString("Latest: none"));
        // The texts are as the page's boxes show them, with a leading blank and the unit attached.
        // The panels give the value in their own form, "85.00 fps" and "50.00 %".
        trends.TakeText(dlg::Fpn, idc::fpn::RateD1, " 85.00fps");
        trends.TakeText(dlg::Fpn, idc::fpn::RatioD3, " 50.00%");
        QCOMPARE(w->PanelOf(TrendRateD1)->Latest()->text(),
                 QString("Latest: 85.00 fps at 13:00:00"));
        QCOMPARE(w->PanelOf(TrendRatioD3)->Latest()->text(),
                 QString("Latest: 50.00 % at 13:00:00"));
        QCOMPARE(w->PanelOf(TrendRateC1)->Latest()->text(), QString("Latest: none"));
        trends.ShowFrameRates();
        QCOMPARE(trends.FrameRateWindow(), w);
        // A window is created when it is first asked for, so showing the frame rates leaves the
        // temperature window null.
        QVERIFY(!trends.TemperatureWindow());
    }

    // The temperature button's tooltip tells of the double click and gives the latest figures.
    void buttonTooltip() {
        QWidget main;
        auto* button = new QPushButton("25.00C", &main);
        TrendWindows trends(&main, [] { return Base(); });
        trends.OpenOnDoubleClick(button);
        // Before the first reading the tooltip holds only the hint. Each reading then puts the
        // latest, lowest and highest values on lines above it.
        QCOMPARE(button->toolTip(), QString("Double-click: Temperature Trend"));
        trends.TakeText(dlg::Main, idc::main::Temperature, "43.5C");
        QCOMPARE(button->toolTip(), QString("Latest: 43.50 \u00B0C at 13:00:00\nMin: 43.50 "
                                            "\u00B0C, Max: 43.50 \u00B0C\nDouble-click: "
                                            "Temperature Trend"));
        QCOMPARE(button->text(), QString("25.00C"));  // its text is the engine's
    }
};

QTEST_MAIN(TestTrendPlot)
#include "tst_trend_plot.moc"
