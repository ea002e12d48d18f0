// Where `tarnel camera`'s console text goes: for one camera straight to stdout and stderr; with
// several cameras at once, each camera's through the output they share (app/cli/fleet_output.h).
#pragma once

#include <QString>
#include <cstdio>

#include "app/cli/progress_printer.h"
#include "base/console_text.h"

namespace tarnel::cli {

class ConsoleSink {
public:
    virtual ~ConsoleSink() = default;
    // Log text as the engine prints it, a part of a line included.
    virtual void Log(const QString& text) = 0;
    // One message line of the tool's own, without its line end.
    virtual void Message(const QString& line) = 0;
    // A result of the command.
    virtual void Result(const QString& text) = 0;
    // A transfer's progress: `done` records of `total` (0: unknown).
    virtual void Progress(int done, int total) = 0;
    // Ends a progress line left open.
    virtual void EndProgress() = 0;
};

// One camera: results on stdout, the rest on stderr.
class StreamSink final : public ConsoleSink {
public:
    explicit StreamSink(std::FILE* out = stdout, std::FILE* err = stderr);

    void Log(const QString& text) override;
    void Message(const QString& line) override;
    void Result(const QString& text) override;
    void Progress(int done, int total) override { m_progress.Update(done, total); }
    void EndProgress() override { m_progress.Finish(); }

private:
    std::FILE* m_out;
    std::FILE* m_err;
    ProgressPrinter m_progress;
};

}  // namespace tarnel::cli
