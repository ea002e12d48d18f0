/*
 * Stands in for a user interface by keeping, under one mutex, a state for each control, keyed by
 * dialog and control id, and a list of text lines describing the calls made. The engine's setters
 * change the state and add a line; its getters read the state back and add none. Questions, timer
 * starts and progress reports are handed to replaceable functions, which run after the mutex is
 * released. The const accessors return copies, so a caller can inspect them while other threads go
 * on recording.
 */
#include "engine/recording_controls.h"

namespace tarnel {

namespace {
QString B(bool b) {
    return b ? QStringLiteral("1") : QStringLiteral("0");
}
}  // namespace

// Takes no lock: the caller must already hold m_mutex. Locking here as well would deadlock, since
// a std::mutex cannot be taken twice by one thread.
void RecordingControls::Record(const QString& call) {
    m_calls.append(call);
}

void RecordingControls::Log(int type, const QString& text) {
    std::lock_guard lock(m_mutex);
    m_log.append({type, text});
    // The text is put in last, by its own arg() call, so a "%1" inside it stays as it is and is
    // not taken for a place marker.
    Record(QStringLiteral("Log %1 %2").arg(type).arg(text));
}

void RecordingControls::SetText(int dlg, int id, const QString& text) {
    std::lock_guard lock(m_mutex);
    m_controls[{dlg, id}].text = text;
    Record(QStringLiteral("SetText %1 %2 %3").arg(dlg).arg(id).arg(text));
}

QString RecordingControls::Text(int dlg, int id) {
    std::lock_guard lock(m_mutex);
    // value() gives a default Control for one not yet touched, here with an empty text, and does
    // not insert it, so asking leaves Has() unchanged.
    return m_controls.value({dlg, id}).text;
}

void RecordingControls::SetCheck(int dlg, int id, bool checked) {
    std::lock_guard lock(m_mutex);
    m_controls[{dlg, id}].checked = checked;
    Record(QStringLiteral("SetCheck %1 %2 %3").arg(dlg).arg(id).arg(B(checked)));
}

bool RecordingControls::IsChecked(int dlg, int id) {
    std::lock_guard lock(m_mutex);
    return m_controls.value({dlg, id}).checked;
}

void RecordingControls::Select(int dlg, int id, int index) {
    std::lock_guard lock(m_mutex);
    m_controls[{dlg, id}].selection = index;
    Record(QStringLiteral("Select %1 %2 %3").arg(dlg).arg(id).arg(index));
}

void RecordingControls::SelectText(int dlg, int id, const QString& text) {
    std::lock_guard lock(m_mutex);
    Record(QStringLiteral("SelectText %1 %2 %3").arg(dlg).arg(id).arg(text));
    // The row is looked up in what SetRows stored: with rows COM1 and COM3, "COM3" selects 1. A
    // text that is not among them, or a control without rows, gives -1 and leaves the old
    // selection, though the call is recorded all the same.
    const int row = m_rows.value({dlg, id}).indexOf(text);
    if (row >= 0) m_controls[{dlg, id}].selection = row;
}

int RecordingControls::Selection(int dlg, int id) {
    std::lock_guard lock(m_mutex);
    return m_controls.value({dlg, id}).selection;
}

void RecordingControls::Enable(int dlg, int id, bool enabled) {
    std::lock_guard lock(m_mutex);
    m_controls[{dlg, id}].enabled = enabled;
    Record(QStringLiteral("Enable %1 %2 %3").arg(dlg).arg(id).arg(B(enabled)));
}

void RecordingControls::Show(int dlg, int id, bool visible) {
    std::lock_guard lock(m_mutex);
    m_controls[{dlg, id}].visible = visible;
    Record(QStringLiteral("Show %1 %2 %3").arg(dlg).arg(id).arg(B(visible)));
}

void RecordingControls::Repaint(int dlg, int id) {
    std::lock_guard lock(m_mutex);
    m_controls[{dlg, id}].repaints++;
    Record(QStringLiteral("Repaint %1 %2").arg(dlg).arg(id));
}

int RecordingControls::AskPort(const QStringList& candidates) {
    std::function<int(const QStringList&)> answer;
    {
        std::lock_guard lock(m_mutex);
        Record(QStringLiteral("AskPort %1").arg(candidates.join(QLatin1Char(','))));
        // The function is copied under the lock and called after its release, so an answer may
        // itself call back into this object, for instance Get(), without deadlock. If the function
        // is empty, the answer is -1.
        answer = onAskPort;
    }
    return answer ? answer(candidates) : -1;
}

QString RecordingControls::AskSaveFile(const QString& suggestedName) {
    std::function<QString(const QString&)> answer;
    {
        std::lock_guard lock(m_mutex);
        Record(QStringLiteral("AskSaveFile %1").arg(suggestedName));
        answer = onAskSaveFile;
    }
    return answer ? answer(suggestedName) : QString();
}

void RecordingControls::LinkErrorBox(const QString& text) {
    std::lock_guard lock(m_mutex);
    m_errorBoxes.append(text);
    Record(QStringLiteral("LinkErrorBox %1").arg(text));
}

void RecordingControls::StartTimer(int timer, int periodMs) {
    std::function<void(int, int)> hook;
    {
        std::lock_guard lock(m_mutex);
        Record(QStringLiteral("StartTimer %1 %2").arg(timer).arg(periodMs));
        hook = onStartTimer;
    }
    // No timer runs here; ticks come only if the hook produces them. It is called outside the lock
    // for the same reason as in AskPort.
    if (hook) hook(timer, periodMs);
}

void RecordingControls::StopTimer(int timer) {
    std::lock_guard lock(m_mutex);
    Record(QStringLiteral("StopTimer %1").arg(timer));
}

void RecordingControls::TransferProgress(int done, int total) {
    std::function<void(int, int)> hook;
    {
        std::lock_guard lock(m_mutex);
        // Stored before the hook runs, so a hook that reads TransferFigures() finds the current
        // pair already there.
        m_figures.append({done, total});
        Record(QStringLiteral("TransferProgress %1 %2").arg(done).arg(total));
        hook = onTransferProgress;
    }
    if (hook) hook(done, total);
}

bool RecordingControls::TransferCancelled() {
    // Read without the mutex, as the flag is atomic, and not recorded, so polling it adds no lines
    // to Calls().
    return transferCancel.load();
}

void RecordingControls::TransferBegins(Transfer kind) {
    std::lock_guard lock(m_mutex);
    Record(kind == Transfer::Download ? QStringLiteral("TransferBegins Download")
                                      : QStringLiteral("TransferBegins Backup"));
}

void RecordingControls::TransferEnds() {
    std::lock_guard lock(m_mutex);
    Record(QStringLiteral("TransferEnds"));
}

QVector<QPair<int, int>> RecordingControls::TransferFigures() const {
    std::lock_guard lock(m_mutex);
    return m_figures;
}

void RecordingControls::Quit() {
    std::lock_guard lock(m_mutex);
    m_quits++;
    Record(QStringLiteral("Quit"));
}

void RecordingControls::SetRows(int dlg, int id, const QStringList& rows) {
    std::lock_guard lock(m_mutex);
    // Nothing is recorded, and a selection made earlier stays as it is, even when the new rows are
    // fewer.
    m_rows[{dlg, id}] = rows;
}

RecordingControls::Control RecordingControls::Get(int dlg, int id) const {
    std::lock_guard lock(m_mutex);
    return m_controls.value({dlg, id});
}

bool RecordingControls::Has(int dlg, int id) const {
    std::lock_guard lock(m_mutex);
    // Entries are created by the first setter that touches a control, so a lone Enable or Repaint
    // is enough to make this true.
    return m_controls.contains({dlg, id});
}

QString RecordingControls::LogText() const {
    std::lock_guard lock(m_mutex);
    QString all;
    // No separator is added: the line breaks are those the entries brought with them.
    for (const auto& e : m_log) all += e.text;
    return all;
}

QVector<RecordingControls::LogEntry> RecordingControls::LogEntries() const {
    std::lock_guard lock(m_mutex);
    return m_log;
}

QStringList RecordingControls::Calls() const {
    std::lock_guard lock(m_mutex);
    return m_calls;
}

void RecordingControls::ClearRecord() {
    std::lock_guard lock(m_mutex);
    // Control states, rows, hooks and flags are kept; only the record of past calls is emptied, so
    // a test can go on to check its next step alone.
    m_log.clear();
    m_calls.clear();
    m_errorBoxes.clear();
    m_figures.clear();
    m_quits = 0;
}

int RecordingControls::quitCount() const {
    std::lock_guard lock(m_mutex);
    return m_quits;
}

QStringList RecordingControls::errorBoxes() const {
    std::lock_guard lock(m_mutex);
    return m_errorBoxes;
}

}  // namespace tarnel
