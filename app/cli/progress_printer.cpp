/*
 * Turns running record counts into progress text for the write callback. On a terminal each update
 * overwrites the open line; elsewhere a line goes out only when a higher step is reached. The last
 * count and step carry over between calls, and a falling count starts the steps afresh.
 */
#include "app/cli/progress_printer.h"

namespace tarnel::cli {

void ProgressPrinter::Update(int done, int total) {
    if (done < m_lastDone) {
        Finish();
        m_lastStep = -1;
    }
    m_lastDone = done;
    if (m_terminal) {
        const QString text = total > 0 ? QStringLiteral("\rTransfer %1/%2 records (%3 %)")
                                             .arg(done)
                                             .arg(total)
                                             .arg(static_cast<int>(100LL * done / total))
                                       : QStringLiteral("\rTransfer %1 records").arg(done);
        m_write(text);
        m_open = true;
        if (total > 0 && done >= total) Finish();
        return;
    }
    // With 44 of 300 records, 14 % is step 2, printed as "10 %"; the 64-bit product keeps large
    // counts from overflowing.
    const int step = total > 0 ? static_cast<int>(100LL * done / total / kStepPercent)
                               : done / kUnknownTotalStep;
    if (step <= m_lastStep || (total <= 0 && step == 0)) return;
    m_lastStep = step;
    if (total > 0)
        m_write(QStringLiteral("Transfer %1 % (%2/%3 records)\n")
                    .arg(step * kStepPercent)
                    .arg(done)
                    .arg(total));
    else
        m_write(QStringLiteral("Transfer %1 records\n").arg(done));
}

void ProgressPrinter::Finish() {
    if (!m_open) return;
    m_write(QStringLiteral("\n"));
    m_open = false;
}

}  // namespace tarnel::cli
