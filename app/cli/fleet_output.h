// The console several cameras share while a command runs on all of them at once: each camera's
// messages go to stderr line by line, prefixed with its port; on a terminal every camera that
// moves a map has a progress line of its own below them, redrawn in place; off a terminal the
// progress comes as prefixed lines at every 5 %.
#pragma once

#include <QString>
#include <QStringList>
#include <chrono>
#include <cstdio>
#include <functional>
#include <mutex>
#include <vector>

#include "app/cli/console_sink.h"

namespace tarnel::cli {

class FleetOutput {
public:
    // `columns`: the terminal's width when the lines are drawn; by default asked of `err`'s.
    using Columns = std::function<int()>;
    FleetOutput(QStringList ports, bool redrawInPlace, std::FILE* err = stderr,
                Columns columns = {});

    // One line of camera `camera`'s, without its line end.
    void Message(int camera, const QString& line);
    void Progress(int camera, int done, int total);
    void EndProgress(int camera);
    // The progress lines as they stand, drawn once more; what follows goes below them.
    void Finish();

    static constexpr std::chrono::milliseconds kRedrawEvery{100};

private:
    void Erase();
    void Draw();
    void Write(const QString& text);

    std::mutex m_mutex;
    QStringList m_ports;
    bool m_inPlace;
    std::FILE* m_err;
    Columns m_columns;
    std::vector<QString> m_lines;             // per camera; empty until its first progress
    std::vector<ProgressPrinter> m_printers;  // off a terminal
    int m_drawn = 0;  // rows of progress on the screen (a wrapped line several), the cursor below
    std::chrono::steady_clock::time_point m_lastDraw;
};

// One camera's console in the fleet. Log text is cut into whole lines. Under `--all` a port's
// lines are held until a camera answers there, and dropped where none does, so the ports
// without a camera do not fill the screen.
class FleetSink final : public ConsoleSink {
public:
    FleetSink(FleetOutput& output, int camera, bool holdUntilFound);

    void Log(const QString& text) override;
    void Message(const QString& line) override;
    void Result(const QString& text) override { m_results += text; }
    void Progress(int done, int total) override { m_output.Progress(m_camera, done, total); }
    void EndProgress() override { m_output.EndProgress(m_camera); }

    // A camera answered: what was held is shown, and what follows at once.
    void Found();
    // The line left open, ended.
    void Flush();
    QString Results() const { return m_results; }
    // The tool's own messages, for the summary.
    QStringList Messages() const { return m_messages; }

private:
    void Emit(const QString& line);

    FleetOutput& m_output;
    int m_camera;
    bool m_holding;
    QStringList m_held;
    QString m_partial;
    QString m_results;
    QStringList m_messages;
};

}  // namespace tarnel::cli
