#include "engine/frame_rate.h"

#include "base/numbers.h"
#include "engine/session.h"
#include "res/ids.h"

namespace tarnel {

namespace f = idc::fpn;

const std::array<FrameCounter, kFrameCounterCount> kFrameCounters = {{
    {"rr c1", f::CountC1, f::RateC1, dlg::Trigger, idc::trigger::FrameRate},
    {"rr c9", f::CountC9, f::RateC9, 0, 0},
    {"rr d1", f::CountD1, f::RateD1, 0, 0},
    {"rr d3", f::CountD3, f::RatioD3, 0, 0},
}};

namespace {

constexpr double kAfterFormatterClockHz = 166000000.0;
constexpr double kCameraLinkClockHz = 85000000.0;

// An infinite or meaningless rate has no number to show.
const QString kNoRate = QStringLiteral("---");

QString Rate(double numerator, int count) {
    if (count == 0) return kNoRate;
    return QString::asprintf("%6.2ffps", numerator / count);
}

}  // namespace

QString FrameRateText(std::size_t row, double lvdsClockMHz, const FrameCounts& counts) {
    switch (row) {
        case 0:
            return Rate(lvdsClockMHz * 1000000.0 / 5.0, counts[0]);
        case 1:
            return Rate(kAfterFormatterClockHz, counts[1]);
        case 2:
            return Rate(kCameraLinkClockHz, counts[2]);
        case 3:
            if (counts[2] == 0) return kNoRate;
            return QString::asprintf("%6.2f%%", static_cast<double>(counts[3]) * 100.0 / counts[2]);
        default:
            return kNoRate;
    }
}

// ---- the poll ----------------------------------------------------------------------------------

void CSession::StartFrameRatePolling() {
    m_ui.StartTimer(1, frameRatePollMs);
}

void CSession::StopFrameRatePolling() {
    m_ui.StopTimer(1);
    m_frameRatePoll = false;  // a tick not yet served is dropped with the timer
}

void CSession::OnFrameRateTick() {
    // Ticks that come while a poll waits (the worker is busy) are one poll: no backlog.
    m_frameRatePoll = true;
    Wake();
}

bool CSession::TakeFrameRatePoll() {
    return m_frameRatePoll.exchange(false);
}

void CSession::PollFrameRates() {
    LogPrint(LogTool, "Timer 1\n");
    for (std::size_t row = 0; row < kFrameCounters.size(); ++row) {
        const FrameCounter& c = kFrameCounters[row];
        // The poll's lines go to the log only: the command edit holds what the operator types.
        if (m_port.IsOpen()) LogSentCommand(QString::fromLatin1(c.command));
        SendCommand(false, 500, "%s", c.command);
        // A counter that does not answer (or answers no number) keeps its count of the last
        // tick: another counter's value would show a rate of the wrong clock domain.
        char reply[kReadLineBuffer];
        if (ReadReply(true, "rr", reply, sizeof reply) > 0)
            if (const auto v = ReadHex(reply)) m_frameCounts[row] = static_cast<int>(*v);
        const QString derived = FrameRateText(row, params.lvdsClockMHz, m_frameCounts);
        m_ui.SetText(dlg::Fpn, c.countBox, QString::number(m_frameCounts[row]));
        m_ui.SetText(dlg::Fpn, c.derivedBox, derived);
        if (c.twinBox != 0) m_ui.SetText(c.twinDlg, c.twinBox, derived);
    }
}

}  // namespace tarnel
