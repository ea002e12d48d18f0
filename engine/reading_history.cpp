/*
 * Keeps the readings in a queue ordered by time, trims its old end on each append, and finds the
 * extremes by scanning what is left.
 */
#include "engine/reading_history.h"

#include <algorithm>
#include <cmath>

namespace tarnel {

// A span of at least 0 and a cap of at least 1 ensure that the newest reading survives its own
// trimming.
ReadingHistory::ReadingHistory(std::int64_t spanMs, std::size_t cap)
    : m_spanMs(std::max<std::int64_t>(spanMs, 0)), m_cap(std::max<std::size_t>(cap, 1)) {}

void ReadingHistory::Append(std::int64_t timeMs, double value) {
    if (!std::isfinite(value)) return;
    // Times that never decrease keep the oldest reading at the front, so trimming can stop at the
    // first one young enough: after 1000, a reading at 400 is stored as 1000.
    if (!m_readings.empty()) timeMs = std::max(timeMs, m_readings.back().timeMs);
    m_readings.push_back({timeMs, value});
    // A reading exactly one span old is still within the span.
    while (m_readings.front().timeMs < timeMs - m_spanMs) m_readings.pop_front();
    while (m_readings.size() > m_cap) m_readings.pop_front();
}

std::optional<Reading> ReadingHistory::Oldest() const {
    if (m_readings.empty()) return std::nullopt;
    return m_readings.front();
}

std::optional<Reading> ReadingHistory::Latest() const {
    if (m_readings.empty()) return std::nullopt;
    return m_readings.back();
}

std::optional<double> ReadingHistory::Min() const {
    if (m_readings.empty()) return std::nullopt;
    return std::min_element(m_readings.begin(), m_readings.end(),
                            [](const Reading& a, const Reading& b) { return a.value < b.value; })
        ->value;
}

std::optional<double> ReadingHistory::Max() const {
    if (m_readings.empty()) return std::nullopt;
    return std::max_element(m_readings.begin(), m_readings.end(),
                            [](const Reading& a, const Reading& b) { return a.value < b.value; })
        ->value;
}

}  // namespace tarnel
