#include "engine/trend_readings.h"

#include <utility>

#include "base/numbers.h"
#include "res/ids.h"

namespace tarnel {

namespace {

constexpr std::int64_t kMinuteMs = 60 * 1000;
// The temperature comes every 2 s from the watchdog: 43,200 readings a day. The cap leaves room
// for requests and typed "gct" on top, yet bounds the memory (16 bytes a reading).
constexpr std::size_t kTemperatureCap = 100000;
// A poll a second gives 600 readings in 10 minutes; the cap allows polling every 30 ms.
constexpr std::size_t kFrameRateCap = 20000;
// The watchdog reads every 2 s while the link is idle and a poll comes every second: a longer
// silence means no readings were taken (requests ran, the camera was away, the polling stopped).
constexpr std::int64_t kTemperatureGapMs = kMinuteMs;
constexpr std::int64_t kFrameRateGapMs = 10 * 1000;

}  // namespace

const std::array<TrendSeries, kTrendCount> kTrendSeries = {{
    {dlg::Main, idc::main::Temperature, "Temperature", "\u00B0C", 24 * 60 * kMinuteMs,
     kTemperatureCap, kTemperatureGapMs},
    {dlg::Fpn, idc::fpn::RateC1, "Before Fmt", "fps", 10 * kMinuteMs, kFrameRateCap,
     kFrameRateGapMs},
    {dlg::Fpn, idc::fpn::RateC9, "After Fmt", "fps", 10 * kMinuteMs, kFrameRateCap,
     kFrameRateGapMs},
    {dlg::Fpn, idc::fpn::RateD1, "Camera-Link", "fps", 10 * kMinuteMs, kFrameRateCap,
     kFrameRateGapMs},
    {dlg::Fpn, idc::fpn::RatioD3, "Counter d3 of Camera-Link", "%", 10 * kMinuteMs, kFrameRateCap,
     kFrameRateGapMs},
}};

namespace {

template <std::size_t... I>
std::array<ReadingHistory, kTrendCount> MakeHistories(std::index_sequence<I...>) {
    return {ReadingHistory(kTrendSeries[I].spanMs, kTrendSeries[I].cap)...};
}

}  // namespace

TrendReadings::TrendReadings()
    : m_histories(MakeHistories(std::make_index_sequence<kTrendCount>())) {}

int TrendReadings::Take(int dlg, int id, const QString& text, std::int64_t timeMs) {
    for (std::size_t s = 0; s < kTrendSeries.size(); ++s) {
        if (kTrendSeries[s].dlg != dlg || kTrendSeries[s].id != id) continue;
        const auto value = ReadDouble(text.toLatin1().constData());
        if (!value) return -1;
        m_histories[s].Append(timeMs, *value);
        return static_cast<int>(s);
    }
    return -1;
}

}  // namespace tarnel
