// Transfer progress on stderr: one line updated in place on a terminal, otherwise a line at
// every 5 % (every 1000 records while the total is unknown), so a log file stays short.
#pragma once

#include <QString>
#include <functional>

namespace tarnel::cli {

class ProgressPrinter {
public:
    using Write = std::function<void(const QString&)>;
    ProgressPrinter(bool terminal, Write write) : m_terminal(terminal), m_write(std::move(write)) {}

    // `done` records of `total` (0: unknown). A count lower than the last starts a new transfer.
    void Update(int done, int total);
    // Ends a line left open on a terminal.
    void Finish();

    static constexpr int kStepPercent = 5;
    static constexpr int kUnknownTotalStep = 1000;

private:
    bool m_terminal;
    Write m_write;
    int m_lastDone = -1;
    int m_lastStep = -1;
    bool m_open = false;
};

}  // namespace tarnel::cli
