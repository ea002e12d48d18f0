#include "app/cli/console_controls.h"

#include <algorithm>

#include "app/cli/interrupts.h"
#include "res/ids.h"

namespace tarnel::cli {

ConsoleControls::ConsoleControls(bool verbose, ConsoleSink& sink)
    : m_verbose(verbose), m_sink(sink) {}

void ConsoleControls::Print(const QString& text) {
    if (text.isEmpty()) return;
    m_sink.Log(text);
    m_lineOpen = !text.endsWith(QLatin1Char('\n'));
}

void ConsoleControls::EndLine() {
    m_sink.EndProgress();
    if (m_lineOpen) Print(QStringLiteral("\n"));
}

void ConsoleControls::Err(const QString& line) {
    EndLine();
    m_sink.Message(line);
}

void ConsoleControls::Log(int type, const QString& text) {
    RecordingControls::Log(type, text);
    // Without --verbose the log is kept, not shown: the command says each fault in a message of
    // its own (Err), so a success leaves stderr quiet and a failure says why once.
    if (!m_verbose) return;
    m_sink.EndProgress();
    Print(text);
}

void ConsoleControls::SelectText(int dlg, int id, const QString& text) {
    RecordingControls::SelectText(dlg, id, text);
    if (dlg == ::dlg::Main && id == ::idc::main::PortSelector) m_port = text;
}

int ConsoleControls::AskPort(const QStringList& candidates) {
    m_candidates = candidates;
    return -1;  // never a guess: the operator names the port
}

QString ConsoleControls::AskSaveFile(const QString&) {
    ++m_saveDialogs;
    return m_saveFile;
}

void ConsoleControls::LinkErrorBox(const QString& text) {
    EndLine();
    Print(text + QLatin1Char('\n'));
}

void ConsoleControls::TransferProgress(int done, int total) {
    m_done = done;
    m_total = total;
    if (m_lineOpen) EndLine();
    m_sink.Progress(done, total);
}

void ConsoleControls::TransferBegins(Transfer kind) {
    RecordingControls::TransferBegins(kind);
    m_transfer = kind;
    m_done = m_total = 0;
    m_stop = false;
    CatchInterrupts();
    // The first catch starts the count again, and with it this camera's answers. When the
    // cameras' run holds the catch (several at once) the count goes on: a press that came before
    // this transfer began is still to be answered, one this camera answered is not.
    m_presses = std::min(m_presses, InterruptPresses().count);
}

bool ConsoleControls::TransferCancelled() {
    return m_transfer == Transfer::Backup && Interrupted();
}

bool ConsoleControls::DownloadStopForced() {
    return m_transfer == Transfer::Download && Interrupted();
}

bool ConsoleControls::Interrupted() {
    const Presses p = InterruptPresses();
    if (m_stop || p.count == m_presses) return m_stop;
    m_presses = p.count;
    if (m_transfer == Transfer::Backup || (p.count >= 2 && p.lastMs - p.beforeMs <= kStopWindowMs))
        return m_stop = true;
    Err(QStringLiteral("a download cannot stop halfway; %1 records left. Ctrl-C again within 3 s "
                       "stops it now and leaves the camera's map incomplete")
            .arg(std::max(m_total - m_done, 0)));
    return false;
}

void ConsoleControls::TransferEnds() {
    ReleaseInterrupts();
    RecordingControls::TransferEnds();
}

}  // namespace tarnel::cli
