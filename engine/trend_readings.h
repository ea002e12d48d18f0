// The readings the trend plots show, taken from the texts the engine gives two kinds of
// control: the main window's temperature button (each "gct" reply: the link watchdog's, the
// button's, a typed one) and the FPN page's derived frame-rate boxes (each frame-rate poll).
// Taking them from the texts keeps one reader of the replies and leaves the pages as they are.
#pragma once

#include <QString>
#include <array>
#include <cstddef>
#include <cstdint>

#include "engine/reading_history.h"

namespace tarnel {

// One plotted quantity: the control whose text carries its readings, what it is called, its unit
// and how much of it is kept.
struct TrendSeries {
    int dlg;
    int id;
    const char* name;  // UTF-8
    const char* unit;  // UTF-8
    std::int64_t spanMs;
    std::size_t cap;
    std::int64_t gapMs;  // readings further apart than this are drawn unconnected
};

enum TrendId : int { TrendTemperature, TrendRateC1, TrendRateC9, TrendRateD1, TrendRatioD3 };
inline constexpr std::size_t kTrendCount = 5;
extern const std::array<TrendSeries, kTrendCount> kTrendSeries;

class TrendReadings {
public:
    TrendReadings();

    // When (dlg, id) is a series' control and its text starts with a number, records that number
    // at `timeMs` and returns the series; otherwise -1 ("---", no rate, is no reading).
    int Take(int dlg, int id, const QString& text, std::int64_t timeMs);

    const ReadingHistory& History(int series) const { return m_histories.at(series); }

private:
    std::array<ReadingHistory, kTrendCount> m_histories;
};

}  // namespace tarnel
