/*
 * Brings the lines and progress of several camera threads onto one stream. A FleetSink serves one
 * camera: it cuts log text into lines, holds or forwards them, and keeps results and messages for
 * later. FleetOutput serialises the sinks with its mutex. When redrawing in place, a message
 * erases the progress block, prints itself and draws the block again below, which works only while
 * m_drawn matches the rows on screen.
 */
#include "app/cli/fleet_output.h"

#include "app/cli/terminal_width.h"
#include "base/console_text.h"

namespace tarnel::cli {

namespace {

QString ProgressText(const QString& port, int done, int total) {
    // Multiplied as 64 bits, so a large count does not overflow; the division rounds down, so 199
    // of 200 shows 99 %.
    return total > 0 ? QStringLiteral("%1: Transfer %2/%3 records (%4 %)")
                           .arg(port)
                           .arg(done)
                           .arg(total)
                           .arg(static_cast<int>(100LL * done / total))
                     : QStringLiteral("%1: Transfer %2 records").arg(port).arg(done);
}

}  // namespace

FleetOutput::FleetOutput(QStringList ports, bool redrawInPlace, std::FILE* err, Columns columns)
    : m_ports(std::move(ports)),
      m_inPlace(redrawInPlace),
      m_err(err),
      m_columns(columns ? std::move(columns) : [err] { return TerminalColumns(err); }),
      m_lines(static_cast<std::size_t>(m_ports.size())) {
    // The callbacks capture this; the mutex member makes the object impossible to copy or move, so
    // the pointer stays good.
    m_printers.reserve(m_lines.size());
    for (int i = 0; i < m_ports.size(); ++i)
        m_printers.emplace_back(false, [this, i](const QString& text) {
            Write(m_ports[i] + QStringLiteral(": ") + text);
        });
}

// Takes no lock: its callers already hold m_mutex, which is not recursive.
void FleetOutput::Write(const QString& text) {
    WriteText(m_err, text);
}

void FleetOutput::Erase() {
    // Up to the first progress line's first row, and clear from there down.
    if (m_drawn > 0) Write(QStringLiteral("\r\x1b[%1A\x1b[J").arg(m_drawn));
    // Draw adds to this count, so it has to start again from zero.
    m_drawn = 0;
}

void FleetOutput::Draw() {
    QString text;
    const int columns = m_columns();
    for (const QString& line : m_lines)
        if (!line.isEmpty()) {
            text += line + QLatin1Char('\n');
            m_drawn += TerminalRows(line, columns);
        }
    if (!text.isEmpty()) Write(text);
    m_lastDraw = std::chrono::steady_clock::now();
}

void FleetOutput::Message(int camera, const QString& line) {
    std::lock_guard lock(m_mutex);
    if (m_inPlace) Erase();
    Write(m_ports[camera] + QStringLiteral(": ") + line + QLatin1Char('\n'));
    if (m_inPlace) Draw();
}

void FleetOutput::Progress(int camera, int done, int total) {
    std::lock_guard lock(m_mutex);
    const auto i = static_cast<std::size_t>(camera);
    if (!m_inPlace) return m_printers[i].Update(done, total);
    // Stored before the time check, so a skipped update still appears with the next draw.
    m_lines[i] = ProgressText(m_ports[camera], done, total);
    // Many cameras report each record; the screen follows ten times a second, and at the end.
    const bool last = total > 0 && done >= total;
    if (!last && std::chrono::steady_clock::now() - m_lastDraw < kRedrawEvery) return;
    Erase();
    Draw();
}

void FleetOutput::EndProgress(int camera) {
    std::lock_guard lock(m_mutex);
    if (!m_inPlace) m_printers[static_cast<std::size_t>(camera)].Finish();
}

void FleetOutput::Finish() {
    std::lock_guard lock(m_mutex);
    if (!m_inPlace) return;
    // Brings in updates that the redraw interval held back.
    Erase();
    Draw();
}

FleetSink::FleetSink(FleetOutput& output, int camera, bool holdUntilFound)
    : m_output(output), m_camera(camera), m_holding(holdUntilFound) {}

void FleetSink::Emit(const QString& line) {
    if (m_holding)
        m_held.append(line);
    else
        m_output.Message(m_camera, line);
}

void FleetSink::Log(const QString& text) {
    m_partial += text;
    // "ab\ncd" emits "ab" and keeps "cd" until more text or a Flush completes it.
    for (qsizetype end = m_partial.indexOf(QLatin1Char('\n')); end >= 0;
         end = m_partial.indexOf(QLatin1Char('\n'))) {
        Emit(m_partial.left(end));
        m_partial.remove(0, end + 1);
    }
}

void FleetSink::Message(const QString& line) {
    // Ends open log text first, so the message neither joins it nor overtakes it.
    Flush();
    // Recorded even while lines are held, so the summary has it if they are never shown.
    m_messages.append(line);
    Emit(line);
}

void FleetSink::Flush() {
    if (m_partial.isEmpty()) return;
    Emit(m_partial);
    m_partial.clear();
}

void FleetSink::Found() {
    m_holding = false;
    for (const QString& line : m_held) m_output.Message(m_camera, line);
    m_held.clear();
}

}  // namespace tarnel::cli
