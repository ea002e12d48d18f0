/*
 * Thins out the progress of a transfer before it reaches the user interface. The constructor
 * announces the transfer, Advance and SetTotal update the figures, and Report remembers what was
 * last shown and when. The destructor shows figures still unreported before it signals the end.
 */
#include "engine/transfer_meter.h"

#include <algorithm>

#include "engine/session.h"

namespace tarnel {

namespace {
constexpr int kEntriesPerRecord = 8;
}  // namespace

int DataRecordsFor(int entries) {
    if (entries <= 0) return 1;
    return (entries + kEntriesPerRecord - 1) / kEntriesPerRecord;
}

TransferMeter::TransferMeter(IControls& ui, Transfer kind, int total, Clock clock)
    : m_ui(ui), m_clock(std::move(clock)), m_total(std::max(total, 0)) {
    m_ui.TransferBegins(kind);
    Report();
}

TransferMeter::~TransferMeter() {
    if (m_done != m_reportedDone || m_total != m_reportedTotal) Report();
    m_ui.TransferEnds();
}

std::uint32_t TransferMeter::Now() const {
    return m_clock ? m_clock() : TickMs();
}

void TransferMeter::SetTotal(int total) {
    m_total = total > 0 ? std::max(total, m_done) : 0;
    if (m_total != m_reportedTotal) Report();
}

void TransferMeter::Advance(int done) {
    m_done = done;
    // A device sending more than it announced: the figures never go past 100 %.
    if (m_total > 0 && m_total < m_done) m_total = m_done;
    if (m_done == m_reportedDone) return;
    // A total of 250 gives a step of 2 records; a total of 50 would give 0, so the step is held at
    // 1.
    const int step = std::max(1, m_total / kStepsInAll);
    const bool stepDone = m_total > 0 && m_done - m_reportedDone >= step;
    // Unsigned subtraction keeps the interval right when the tick wraps.
    const bool intervalPassed = Now() - m_reportedAt >= static_cast<std::uint32_t>(kIntervalMs);
    if (stepDone || intervalPassed || (m_total > 0 && m_done == m_total)) Report();
}

void TransferMeter::Report() {
    m_reportedDone = m_done;
    m_reportedTotal = m_total;
    m_reportedAt = Now();
    m_ui.TransferProgress(m_done, m_total);
}

}  // namespace tarnel
