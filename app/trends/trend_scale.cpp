/*
 * Turns a reading history into what a trend plot needs: axis ranges with round ticks, lines in
 * widget coordinates and texts for the labels. ScaleFor() fixes the ranges first, and MapReading()
 * and PlotLines() then place readings by that scale. SummaryOf() works from the history alone.
 * Times are milliseconds since the epoch throughout and become local clock time only in ticks and
 * texts.
 */
#include "app/trends/trend_scale.h"

#include <QDateTime>
#include <algorithm>
#include <array>
#include <cmath>

namespace tarnel {

namespace {

constexpr std::int64_t kSecond = 1000;
constexpr std::int64_t kMinute = 60 * kSecond;
constexpr std::int64_t kHour = 60 * kMinute;
// A plot never spans less than this: a single reading still gets a readable time axis.
constexpr std::int64_t kShortestRange = kMinute;
// Round steps between time ticks, and how many ticks a plot has at most.
constexpr std::array<std::int64_t, 18> kRoundTimeSteps = {
    kSecond, 2 * kSecond, 5 * kSecond, 10 * kSecond, 15 * kSecond, 30 * kSecond,
    kMinute, 2 * kMinute, 5 * kMinute, 10 * kMinute, 15 * kMinute, 30 * kMinute,
    kHour,   2 * kHour,   3 * kHour,   6 * kHour,    12 * kHour,   24 * kHour};
// Readings beyond this are drawn at the edge: a garbled reply must not break the scale.
constexpr double kLargest = 1e15;

// Rounds towards minus infinity where plain division rounds towards zero: -7 by 5 gives -2, not
// -1.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
    return a / b - (a % b != 0 && (a < 0) != (b < 0));
}

// 1, 2 or 5 times a power of ten, at least `raw`.
double NiceStep(double raw) {
    // `raw` must be above zero for the logarithm. For 0.3 the power is 0.1 and f is 3, so the step
    // is 0.5.
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    const double f = raw / power;
    return (f <= 1 ? 1 : f <= 2 ? 2 : f <= 5 ? 5 : 10) * power;
}

// Enough decimals to tell neighbouring ticks apart: 0.5 needs 1, 20 needs 0. The small addend
// keeps a logarithm that lands just under a whole number from costing an extra decimal.
int DecimalsFor(double step) {
    return std::clamp(static_cast<int>(-std::floor(std::log10(step) + 1e-9)), 0, 6);
}

double Clamped(double v) {
    return std::clamp(v, -kLargest, kLargest);
}

void ScaleTime(TrendScale& s, int steps) {
    const std::int64_t range = s.toMs - s.fromMs;
    std::int64_t step = kRoundTimeSteps.back();
    // Takes the finest step that fits. For a range of 10 min and 4 steps, 2 min would give 5
    // intervals, so 5 min is chosen; if nothing fits, 24 h stays.
    for (std::int64_t candidate : kRoundTimeSteps)
        if (range / candidate <= std::max(steps, 1)) {
            step = candidate;
            break;
        }
    // Ticks fall on round local clock times (13:00, 13:05, ...).
    const std::int64_t offset =
        std::int64_t(QDateTime::fromMSecsSinceEpoch(s.fromMs).offsetFromUtc()) * kSecond;
    // Rounds the start up to a step in local time, then shifts back to UTC. With 5 min steps 13:02
    // becomes 13:05, and the -1 and +1 let an exact 13:05 stay where it is.
    std::int64_t t = (FloorDiv(s.fromMs + offset - 1, step) + 1) * step - offset;
    for (; t <= s.toMs; t += step)
        s.timeTicks.append({static_cast<double>(t), ClockText(t, step < kMinute)});
}

void ScaleValues(TrendScale& s, double lo, double hi, int steps) {
    lo = Clamped(lo);
    hi = Clamped(hi);
    if (hi - lo <= std::max(std::abs(lo), std::abs(hi)) * 1e-9) {
        // One value all along: a band around it, so that the line lies in the middle.
        const double pad = std::max(std::abs(hi) * 0.005, 0.5);
        lo -= pad;
        hi += pad;
    }
    // Both ends move out to whole steps: 21.3 to 23.9 in 4 steps asks for 0.65, which becomes 1,
    // so the axis runs from 21 to 24.
    const double step = NiceStep((hi - lo) / std::max(steps, 1));
    s.low = std::floor(lo / step) * step;
    s.high = std::ceil(hi / step) * step;
    const int decimals = DecimalsFor(step);
    // Rounded, since the quotient may fall just short of a whole number and truncation would lose
    // the top tick.
    const int count = static_cast<int>(std::lround((s.high - s.low) / step));
    for (int i = 0; i <= count; ++i) {
        // Computed from the index so that rounding errors don't add up from tick to tick.
        const double v = s.low + i * step;
        s.valueTicks.append({v, QString::number(v, 'f', decimals)});
    }
}

}  // namespace

TrendScale ScaleFor(const ReadingHistory& history, int valueSteps, int timeSteps) {
    TrendScale s;
    // Must come before the optional results below are dereferenced.
    if (history.Empty()) {
        s.fromMs = -kShortestRange;
        return s;
    }
    s.toMs = history.Latest()->timeMs;
    // Widens a short history backwards, so the latest reading stays at the right edge and
    // MapReading() never divides by a zero time range.
    s.fromMs = std::min(history.Oldest()->timeMs, s.toMs - kShortestRange);
    ScaleTime(s, timeSteps);
    ScaleValues(s, *history.Min(), *history.Max(), valueSteps);
    return s;
}

QPointF MapReading(const TrendScale& scale, const QRectF& area, std::int64_t timeMs, double value) {
    const double x = double(timeMs - scale.fromMs) / double(scale.toMs - scale.fromMs);
    // Uses the same limit as ScaleValues(), so an extreme reading stays within the axis. Widget y
    // grows downwards, hence the subtraction from the bottom below.
    const double y = (Clamped(value) - scale.low) / (scale.high - scale.low);
    return {area.left() + x * area.width(), area.bottom() - y * area.height()};
}

QList<QPolygonF> PlotLines(const ReadingHistory& history, const TrendScale& scale,
                           const QRectF& area, std::int64_t gapMs) {
    QList<QPolygonF> lines;
    const auto& readings = history.Readings();
    const int columns = std::max(1, static_cast<int>(area.width()));
    // Thinning starts above two readings per pixel column: at a width of 300, from 601 readings
    // on.
    const bool byColumn = readings.size() > std::size_t(2 * columns);
    const double range = double(scale.toMs - scale.fromMs);
    auto columnOf = [&](std::int64_t t) {
        return std::clamp(static_cast<int>(double(t - scale.fromMs) / range * columns), 0,
                          columns - 1);
    };
    auto add = [&](const Reading& r) {
        lines.last().append(MapReading(scale, area, r.timeMs, r.value));
    };
    std::int64_t previous = 0;
    auto it = readings.begin();
    while (it != readings.end()) {
        // A silence longer than gapMs starts a new line. `previous` has no meaning before the
        // first reading, but the empty check comes first.
        if (lines.isEmpty() || it->timeMs - previous > gapMs) lines.append(QPolygonF());
        // One reading, or when drawn by columns, a column's lowest and highest reading in the
        // order they came.
        const int column = columnOf(it->timeMs);
        Reading lowest = *it;
        Reading highest = *it;
        previous = it->timeMs;
        // Without byColumn this only steps to the next reading. The gap test ends a group early,
        // so that a column can't bridge a silence.
        for (++it; byColumn && it != readings.end() && columnOf(it->timeMs) == column &&
                   it->timeMs - previous <= gapMs;
             ++it) {
            previous = it->timeMs;
            if (it->value < lowest.value) lowest = *it;
            if (it->value > highest.value) highest = *it;
        }
        // Time order keeps the line from running backwards. A column with 20, 25, 18, 21 adds 25,
        // then 18.
        const bool lowestFirst = lowest.timeMs <= highest.timeMs;
        add(lowestFirst ? lowest : highest);
        if (lowest.value != highest.value) add(lowestFirst ? highest : lowest);
    }
    return lines;
}

QString ValueText(double value, const QString& unit) {
    return QString::number(value, 'f', 2) + QLatin1Char(' ') + unit;
}

QString ClockText(std::int64_t timeMs, bool seconds) {
    return QDateTime::fromMSecsSinceEpoch(timeMs).toString(seconds ? QStringLiteral("HH:mm:ss")
                                                                   : QStringLiteral("HH:mm"));
}

// Units change at two, not one: 119 s stays in seconds, 120 s reads "2 min", and 125 min reads "2
// h 05 min".
QString DurationText(std::int64_t ms) {
    if (ms < 2 * kMinute) return QStringLiteral("%1 s").arg(ms / kSecond);
    if (ms < 2 * kHour) return QStringLiteral("%1 min").arg(ms / kMinute);
    return QStringLiteral("%1 h %2 min")
        .arg(ms / kHour)
        .arg(ms % kHour / kMinute, 2, 10, QLatin1Char('0'));
}

TrendSummary SummaryOf(const TrendSeries& series, const ReadingHistory& history) {
    const QString name = QString::fromUtf8(series.name);
    const QString unit = QString::fromUtf8(series.unit);
    TrendSummary s;
    if (history.Empty()) {
        s.latest = QStringLiteral("Latest: none");
        s.min = QStringLiteral("Min: none");
        s.max = QStringLiteral("Max: none");
        s.span = QStringLiteral("Time: no readings yet");
        s.description = QStringLiteral("%1 in %2: no readings yet.").arg(name, unit);
        return s;
    }
    const Reading latest = *history.Latest();
    const std::int64_t from = history.Oldest()->timeMs;
    const QString latestText = ValueText(latest.value, unit);
    const QString minText = ValueText(*history.Min(), unit);
    const QString maxText = ValueText(*history.Max(), unit);
    const QString fromText = ClockText(from, true);
    const QString toText = ClockText(latest.timeMs, true);
    s.latest = QStringLiteral("Latest: %1 at %2").arg(latestText, toText);
    s.min = QStringLiteral("Min: %1").arg(minText);
    s.max = QStringLiteral("Max: %1").arg(maxText);
    const QString readings = history.Size() == 1
                                 ? QStringLiteral("1 reading")
                                 : QStringLiteral("%1 readings").arg(history.Size());
    s.span = from == latest.timeMs
                 ? QStringLiteral("Time: %1 (%2)").arg(toText, readings)
                 : QStringLiteral("Time: %1 to %2 (%3, %4)")
                       .arg(fromText, toText, DurationText(latest.timeMs - from), readings);
    // One arg() call fills all places in a single pass, so a percent sign in a name or unit isn't
    // taken for a placeholder.
    s.description =
        QStringLiteral("%1 in %2. %3. %4. %5. %6.").arg(name, unit, s.latest, s.min, s.max, s.span);
    return s;
}

}  // namespace tarnel
