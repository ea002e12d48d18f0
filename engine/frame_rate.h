// The frame-rate check: four frame counters of the camera, read with "rr" once per tick of
// timer 1, and the rates derived from them. The tick itself (GUI thread) only asks the worker to
// poll; the worker runs the exchanges between requests (CSession::PollFrameRates).
#pragma once

#include <QString>
#include <array>
#include <cstddef>

namespace tarnel {

// One counter: the command that reads it, the FPN page boxes of its count and of the value
// derived from it, and a second box showing that value (0 for none).
struct FrameCounter {
    const char* command;
    int countBox;
    int derivedBox;
    int twinDlg;
    int twinBox;
};

// In the order they are read: before the formatter (c1), after it (c9), Camera Link (d1), and
// the counter d3, shown as a percentage of d1.
inline constexpr std::size_t kFrameCounterCount = 4;
extern const std::array<FrameCounter, kFrameCounterCount> kFrameCounters;

using FrameCounts = std::array<int, kFrameCounterCount>;

// The derived value of counter `row` as its box shows it: a rate "%6.2ffps" from the LVDS
// reference clock (c1) or a fixed clock (c9, d1), or d3 as "%6.2f%%" of d1. A count of 0 has no
// rate: "---".
QString FrameRateText(std::size_t row, double lvdsClockMHz, const FrameCounts& counts);

}  // namespace tarnel
