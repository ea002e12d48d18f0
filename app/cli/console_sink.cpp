/*
 * Keeps results on one stream and log text, messages and progress on the other, so results can be
 * piped alone.
 */
#include "app/cli/console_sink.h"

#include "app/cli/terminal_width.h"

namespace tarnel::cli {

StreamSink::StreamSink(std::FILE* out, std::FILE* err)
    : m_out(out),
      m_err(err),
      m_progress(IsTerminal(err), [err](const QString& text) { WriteText(err, text); }) {}

// Adds no line end, as the text may be part of a line.
void StreamSink::Log(const QString& text) {
    WriteText(m_err, text);
}

void StreamSink::Message(const QString& line) {
    WriteText(m_err, QStringLiteral("tarnel camera: ") + line + QLatin1Char('\n'));
}

void StreamSink::Result(const QString& text) {
    WriteText(m_out, text);
}

}  // namespace tarnel::cli
