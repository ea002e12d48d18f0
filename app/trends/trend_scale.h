// Where a trend's readings go on a plot: the time and value ranges with round ends, the ticks
// and their labels, the point each reading maps to, and the texts that sum the series up (for
// the labels beside the plot and its accessible description). No painting here.
#pragma once

#include <QList>
#include <QPolygonF>
#include <QRectF>
#include <QString>
#include <cstdint>

#include "engine/reading_history.h"
#include "engine/trend_readings.h"

namespace tarnel {

inline constexpr int kValueSteps = 4;
inline constexpr int kTimeSteps = 5;

struct AxisTick {
    double at;  // a time (ms) on the time axis, a value on the value axis
    QString label;
};

struct TrendScale {
    std::int64_t fromMs = 0;
    std::int64_t toMs = 0;
    double low = 0;
    double high = 1;
    QList<AxisTick> timeTicks;
    QList<AxisTick> valueTicks;
};

// The scale that shows all of `history`: the time from the oldest reading to the newest (at
// least a minute, ending at the newest), the values from min to max widened to round ticks.
// At most `timeSteps` steps between time ticks, about `valueSteps` between value ticks: fewer on
// a small plot, so that the labels never crowd. An empty history has no ticks to show.
TrendScale ScaleFor(const ReadingHistory& history, int valueSteps = kValueSteps,
                    int timeSteps = kTimeSteps);

// The point of a reading in `area` (the oldest time on the left, the lowest value at the bottom).
QPointF MapReading(const TrendScale& scale, const QRectF& area, std::int64_t timeMs, double value);

// The polylines through the readings: a silence longer than `gapMs` (the camera away, the polling
// stopped) ends one, so that no line pretends to readings that were never taken. More readings
// than twice the area's pixel columns are drawn as each column's lowest and highest reading, so a
// spike is never dropped and the polylines stay short however long the history.
QList<QPolygonF> PlotLines(const ReadingHistory& history, const TrendScale& scale,
                           const QRectF& area, std::int64_t gapMs);

// A value with its unit: "43.50 °C".
QString ValueText(double value, const QString& unit);
// A clock time: "13:05" or, for ticks less than a minute apart, "13:05:10".
QString ClockText(std::int64_t timeMs, bool seconds);
// A duration: "40 s", "35 min", "2 h 05 min".
QString DurationText(std::int64_t ms);

// The texts beside a plot, and what the plot says to assistive technology.
struct TrendSummary {
    QString latest;  // "Latest: 44.00 °C at 13:40:22"
    QString min;     // "Min: 43.50 °C"
    QString max;     // "Max: 45.00 °C"
    QString span;    // "Time: 13:05:10 to 13:40:22 (35 min)"
    QString description;
};
TrendSummary SummaryOf(const TrendSeries& series, const ReadingHistory& history);

}  // namespace tarnel
