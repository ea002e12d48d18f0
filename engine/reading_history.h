// A bounded history of timed readings of one quantity (a temperature, a frame rate): the newest
// readings within a span of time, and never more than a fixed number of them, so that memory
// stays bounded however fast the readings come.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>

namespace tarnel {

struct Reading {
    std::int64_t timeMs;  // milliseconds on the recorder's clock
    double value;
};

class ReadingHistory {
public:
    // Keeps the readings at most `spanMs` older than the newest, and at most `cap` of them.
    ReadingHistory(std::int64_t spanMs, std::size_t cap);

    // Adds a reading as the newest. A time before the newest reading's counts as that time: the
    // readings stay in the order they came, and a clock that steps back drops nothing. Values
    // that are not finite are no readings and are ignored.
    void Append(std::int64_t timeMs, double value);
    void Clear() { m_readings.clear(); }

    // Oldest first.
    const std::deque<Reading>& Readings() const { return m_readings; }
    bool Empty() const { return m_readings.empty(); }
    std::size_t Size() const { return m_readings.size(); }
    std::optional<Reading> Oldest() const;
    std::optional<Reading> Latest() const;
    std::optional<double> Min() const;
    std::optional<double> Max() const;

    std::int64_t SpanMs() const { return m_spanMs; }
    std::size_t Cap() const { return m_cap; }

private:
    std::int64_t m_spanMs;
    std::size_t m_cap;
    std::deque<Reading> m_readings;
};

}  // namespace tarnel
