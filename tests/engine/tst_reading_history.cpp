// The trend readings: a bounded history (the oldest readings drop at the span and at the cap,
// min, max and latest, times that go back or repeat) and which control texts give readings of
// which series.
#include <QtTest>
#include <cmath>
#include <limits>

#include "engine/reading_history.h"
#include "engine/trend_readings.h"
#include "res/ids.h"

using namespace tarnel;

namespace {

// The table rows write readings as plain pairs such as {5, 43.5}; Kept below brings the history's
// own Reading values into the same shape, so both sides can be compared.
struct Timed {
    qint64 t;
    double v;
    bool operator==(const Timed&) const = default;
};
using Series = QList<Timed>;

// Keeps the order in which the history hands its readings out, so the comparison in history()
// checks that order as well, oldest first.
Series Kept(const ReadingHistory& h) {
    Series out;
    for (const Reading& r : h.Readings()) out.append({r.timeMs, r.value});
    return out;
}

// Turns a series into text such as "500:3 1001:2", so a failed comparison prints both series in
// full. QString::arg gives a double six significant digits, so values in the rows must differ
// within those digits to count as different.
QString Show(const Series& s) {
    QStringList parts;
    for (const Timed& r : s) parts << QString("%1:%2").arg(r.t).arg(r.v);
    return parts.join(' ');
}

// In the min, max and latest columns a NaN means that the history must give no value; among the
// appended readings it is real input that has to be refused.
constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr qint64 kMinute = 60 * 1000;

}  // namespace

// QTest carries column values through Qt's meta-type system, and this makes Series known to it.
// The macro specializes a Qt template, so it stands outside the unnamed namespace.
Q_DECLARE_METATYPE(Series)

class TestReadingHistory : public QObject {
    Q_OBJECT

private slots:
    // Readings appended in order; what is kept, and its min, max and latest (NaN: none).
    void history_data() {
        QTest::addColumn<qint64>("span");
        QTest::addColumn<int>("cap");
        QTest::addColumn<Series>("appended");
        QTest::addColumn<Series>("kept");
        QTest::addColumn<double>("min");
        QTest::addColumn<double>("max");
        QTest::addColumn<double>("latest");
        QTest::newRow("empty") << qint64(1000) << 10 << Series{} << Series{} << kNan << kNan
                               << kNan;
        QTest::newRow("one") << qint64(1000) << 10 << Series{{5, 43.5}} << Series{{5, 43.5}} << 43.5
                             << 43.5 << 43.5;
        // The first reading is 1000 - 0 = 1000 ms old, equal to the span, and stays: a reading
        // must be older than the span to drop.
        QTest::newRow("oldest exactly one span old stays")
            << qint64(1000) << 10 << Series{{0, 1}, {500, 3}, {1000, 2}}
            << Series{{0, 1}, {500, 3}, {1000, 2}} << 1.0 << 3.0 << 2.0;
        // One millisecond more makes the first reading 1001 ms old, so it goes, while the one at
        // 500 is 501 ms old and stays. The minimum rises from 1 to 2 because it must not outlive
        // its reading.
        QTest::newRow("oldest drops past the span")
            << qint64(1000) << 10 << Series{{0, 1}, {500, 3}, {1001, 2}}
            << Series{{500, 3}, {1001, 2}} << 2.0 << 3.0 << 2.0;
        // A single append may have to drop several readings: at 50000 both older ones are past the
        // span, and the maximum of 9 leaves with them.
        QTest::newRow("a long gap leaves the newest alone")
            << qint64(1000) << 10 << Series{{0, 1}, {10, 9}, {50000, -4}} << Series{{50000, -4}}
            << -4.0 << -4.0 << -4.0;
        // All five readings lie within 4 ms, so the cap alone drops 10 and 20. The minimum left,
        // 5, sits in the middle, which a look at the two ends would miss.
        QTest::newRow("cap drops the oldest")
            << qint64(1000) << 3 << Series{{1, 10}, {2, 20}, {3, 30}, {4, 5}, {5, 50}}
            << Series{{3, 30}, {4, 5}, {5, 50}} << 5.0 << 50.0 << 50.0;
        QTest::newRow("cap of exactly as many keeps them all")
            << qint64(1000) << 3 << Series{{1, 10}, {2, 20}, {3, 30}}
            << Series{{1, 10}, {2, 20}, {3, 30}} << 10.0 << 30.0 << 30.0;
        // The reading at 50 arrives after the one at 100 and is stored at 100, so the kept times
        // never run backwards.
        QTest::newRow("time going back counts as the newest")
            << qint64(1000) << 10 << Series{{100, 1}, {50, 2}, {120, 3}}
            << Series{{100, 1}, {100, 2}, {120, 3}} << 1.0 << 3.0 << 3.0;
        // The second reading is stored at 5000 instead of 0. The 5000 ms between the two given
        // times exceed the span, yet neither reading is dropped.
        QTest::newRow("a step back drops nothing")
            << qint64(1000) << 10 << Series{{5000, 1}, {0, 2}} << Series{{5000, 1}, {5000, 2}}
            << 1.0 << 2.0 << 2.0;
        // Readings with the same time are not merged. The latest is 5, the last appended, and not
        // the maximum of 6.
        QTest::newRow("equal times are all kept, latest is the last")
            << qint64(1000) << 10 << Series{{7, 4}, {7, 6}, {7, 5}}
            << Series{{7, 4}, {7, 6}, {7, 5}} << 4.0 << 6.0 << 5.0;
        // NaN and both infinities are left out altogether: they neither become the latest nor
        // disturb the minimum and maximum.
        QTest::newRow("not finite is no reading")
            << qint64(1000) << 10 << Series{{1, 2}, {2, kNan}, {3, kInf}, {4, -kInf}}
            << Series{{1, 2}} << 2.0 << 2.0 << 2.0;
        // With no reading above zero, a maximum that started from 0 would show up here instead of
        // -5.5.
        QTest::newRow("negative values")
            << qint64(1000) << 10 << Series{{1, -20}, {2, -5.5}, {3, -30}}
            << Series{{1, -20}, {2, -5.5}, {3, -30}} << -30.0 << -5.5 << -30.0;
    }
    void history() {
        QFETCH(qint64, span);
        QFETCH(int, cap);
        QFETCH(Series, appended);
        QFETCH(Series, kept);
        QFETCH(double, min);
        QFETCH(double, max);
        QFETCH(double, latest);
        ReadingHistory h(span, static_cast<std::size_t>(cap));
        for (const Timed& r : appended) h.Append(r.t, r.v);
        QCOMPARE(Show(Kept(h)), Show(kept));
        QCOMPARE(h.Size(), static_cast<std::size_t>(kept.size()));
        QCOMPARE(h.Empty(), kept.isEmpty());
        // NaN compares unequal even to itself, so a plain comparison could not express "no value";
        // a NaN in the table asks for an empty optional instead.
        auto same = [](std::optional<double> got, double want) {
            return std::isnan(want) ? !got.has_value() : got == want;
        };
        QVERIFY(same(h.Min(), min));
        QVERIFY(same(h.Max(), max));
        QVERIFY(same(h.Latest() ? std::optional(h.Latest()->value) : std::nullopt, latest));
        // Oldest() is dereferenced here, so the row that keeps nothing has to skip the check.
        if (!kept.isEmpty()) QCOMPARE(h.Oldest()->timeMs, kept.first().t);
    }

    // Memory stays bounded when the readings come far faster than expected.
    void capBoundsAFlood() {
        // The span is 86400000 ms while the 100000 readings cover 99999 ms, so no reading ages out
        // and the cap does all the dropping.
        ReadingHistory h(24 * 60 * kMinute, 1000);
        for (int i = 0; i < 100000; ++i) h.Append(i, i);
        QCOMPARE(h.Size(), std::size_t(1000));
        // The last 1000 readings are 99000 to 99999. Each value equals its time, so the minimum
        // must have moved to 99000 too.
        QCOMPARE(h.Oldest()->timeMs, qint64(99000));
        QCOMPARE(*h.Min(), 99000.0);
    }

    // Which control's text is a reading of which series, and its value.
    void take_data() {
        QTest::addColumn<int>("dlg");
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("text");
        // The index Take returns, where -1 means that the text was not taken as a reading; the
        // value column is then not looked at.
        QTest::addColumn<int>("series");
        QTest::addColumn<double>("value");
        namespace f = idc::fpn;
        const int t = idc::main::Temperature;
        QTest::newRow("temperature") << dlg::Main << t << "43.5C" << int(TrendTemperature) << 43.5;
        QTest::newRow("temperature below 0")
            << dlg::Main << t << "-5.25C" << int(TrendTemperature) << -5.25;
        QTest::newRow("temperature, no number") << dlg::Main << t << "C" << -1 << 0.0;
        QTest::newRow("temperature, empty") << dlg::Main << t << "" << -1 << 0.0;
        QTest::newRow("temperature, nan") << dlg::Main << t << "nanC" << -1 << 0.0;
        QTest::newRow("before the formatter")
            << dlg::Fpn << f::RateC1 << "1000.00fps" << int(TrendRateC1) << 1000.0;
        QTest::newRow("after the formatter")
            << dlg::Fpn << f::RateC9 << "999.98fps" << int(TrendRateC9) << 999.98;
        QTest::newRow("camera link")
            << dlg::Fpn << f::RateD1 << " 85.00fps" << int(TrendRateD1) << 85.0;
        QTest::newRow("d3 of d1") << dlg::Fpn << f::RatioD3 << " 50.00%" << int(TrendRatioD3)
                                  << 50.0;
        QTest::newRow("no rate") << dlg::Fpn << f::RateC1 << "---" << -1 << 0.0;
        // This text reads well as a number, so it is the control that rules it out.
        QTest::newRow("a count is no rate") << dlg::Fpn << f::CountC1 << "40800" << -1 << 0.0;
        QTest::newRow("the trigger page's twin is not counted twice")
            << dlg::Trigger << idc::trigger::FrameRate << "1000.00fps" << -1 << 0.0;
        // The same id gives a reading on the main dialog, so a series is chosen by dialog and id
        // together.
        QTest::newRow("the temperature's id on another dialog")
            << dlg::Fpn << t << "43.5" << -1 << 0.0;
    }
    void take() {
        QFETCH(int, dlg);
        QFETCH(int, id);
        QFETCH(QString, text);
        QFETCH(int, series);
        QFETCH(double, value);
        TrendReadings readings;
        QCOMPARE(readings.Take(dlg, id, text, 1000), series);
        // Looks through all the series, so a reading that also landed in a second history fails,
        // as does one stored although Take returned -1.
        for (int s = 0; s < int(kTrendCount); ++s) {
            const ReadingHistory& h = readings.History(s);
            QCOMPARE(h.Size(), std::size_t(s == series ? 1 : 0));
            if (s == series) QCOMPARE(h.Latest()->value, value);
        }
    }

    // Each series keeps its span: the temperature a day, the frame rates ten minutes.
    void seriesSpans_data() {
        QTest::addColumn<int>("series");
        QTest::addColumn<qint64>("span");
        QTest::newRow("temperature") << int(TrendTemperature) << 24 * 60 * kMinute;
        QTest::newRow("before the formatter") << int(TrendRateC1) << 10 * kMinute;
        QTest::newRow("after the formatter") << int(TrendRateC9) << 10 * kMinute;
        QTest::newRow("camera link") << int(TrendRateD1) << 10 * kMinute;
        QTest::newRow("d3 of d1") << int(TrendRatioD3) << 10 * kMinute;
    }
    void seriesSpans() {
        QFETCH(int, series);
        QFETCH(qint64, span);
        const TrendSeries& s = kTrendSeries[series];
        const QString text = QStringLiteral("1");
        TrendReadings readings;
        // For ten minutes the times are 0, 600000 and 600001. The first two are exactly one span
        // apart and both stay; the third makes the first one too old, so the size is 2 again and
        // the oldest is now the reading at 600000.
        readings.Take(s.dlg, s.id, text, 0);
        readings.Take(s.dlg, s.id, text, span);
        QCOMPARE(readings.History(series).Size(), std::size_t(2));
        readings.Take(s.dlg, s.id, text, span + 1);
        QCOMPARE(readings.History(series).Size(), std::size_t(2));
        QCOMPARE(readings.History(series).Oldest()->timeMs, span);
    }
};

QTEST_MAIN(TestReadingHistory)
#include "tst_reading_history.moc"
