// Progress of a long map transfer, reported through IControls at a rate the user interface can
// follow without slowing the line: the first figures at once, then whenever 100 ms have passed
// or another 1 % is done, and the final figures when the transfer ends, whatever way it ends.
// The same figures are never reported twice in a row.
#pragma once

#include <cstdint>
#include <functional>

#include "engine/controls.h"

namespace tarnel {

class TransferMeter {
public:
    using Clock = std::function<std::uint32_t()>;  // milliseconds, wrapping like TickMs
    static constexpr int kIntervalMs = 100;
    static constexpr int kStepsInAll = 100;  // 1 %

    // Reports (0, total) at once; a total of 0 means not known yet.
    TransferMeter(IControls& ui, Transfer kind, int total, Clock clock = {});
    // Reports the final figures, then the end.
    ~TransferMeter();
    TransferMeter(const TransferMeter&) = delete;
    TransferMeter& operator=(const TransferMeter&) = delete;

    // The total became known (or changed): reported at once. Never below the records done.
    void SetTotal(int total);
    // `done` records so far; reported when due.
    void Advance(int done);
    bool Cancelled() { return m_ui.TransferCancelled(); }
    bool StopForced() { return m_ui.DownloadStopForced(); }

    int Done() const { return m_done; }
    int Total() const { return m_total; }

private:
    void Report();
    std::uint32_t Now() const;

    IControls& m_ui;
    Clock m_clock;
    int m_done = 0;
    int m_total = 0;
    int m_reportedDone = -1;
    int m_reportedTotal = -1;
    std::uint32_t m_reportedAt = 0;
};

// Data records that a map of `entries` entries travels in: 8 entries of 4 bytes fill one record
// of 32 bytes, the last may be short, and even an empty map sends one.
int DataRecordsFor(int entries);

}  // namespace tarnel
