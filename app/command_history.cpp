/*
 * Keeps sent commands oldest first and walks through them with a position that is -1 outside a
 * recall. The first Older saves the line as a draft and starts from the newest entry; Newer steps
 * forward and finally hands the draft back. Add and Load end a recall before they trim, so the
 * position never points into a shortened list.
 */
#include "app/command_history.h"

#include <QSettings>
#include <utility>

namespace tarnel {

namespace {

const QString kKey = QStringLiteral("CommandLine/history");

// The tool's per-user profile, as engine/settings.cpp opens it.
QSettings Profile() {
    return QSettings(QStringLiteral("Brenlow Corporation"), QStringLiteral("tarnel"));
}

}  // namespace

CommandHistory::CommandHistory(int limit) : m_limit(limit) {}

void CommandHistory::Add(const QString& command) {
    m_pos = -1;
    m_draft.clear();
    if (command.isEmpty()) return;
    if (!m_entries.isEmpty() && m_entries.last() == command) return;
    m_entries.append(command);
    Trim();
}

std::optional<QString> CommandHistory::Older(const QString& shown) {
    if (m_entries.isEmpty()) return std::nullopt;
    if (m_pos < 0) {
        m_draft = shown;
        m_pos = static_cast<int>(m_entries.size()) - 1;
        // After a send the line still shows that command: Up then brings the one before it.
        if (m_entries[m_pos] == shown && m_pos > 0) --m_pos;
    } else if (m_pos > 0) {
        --m_pos;
    }
    return m_entries[m_pos];
}

std::optional<QString> CommandHistory::Newer() {
    // With entries a, b and the draft x, Down from a gives b, then x, then nothing, as the
    // position is back at -1.
    if (m_pos < 0) return std::nullopt;
    if (m_pos + 1 < m_entries.size()) return m_entries[++m_pos];
    m_pos = -1;
    return std::exchange(m_draft, QString());
}

void CommandHistory::Trim() {
    // Drops from the old end: with a limit of 200, 203 entries lose their first 3.
    if (m_entries.size() > m_limit) m_entries.remove(0, m_entries.size() - m_limit);
}

void CommandHistory::Load(QSettings& settings) {
    m_entries = settings.value(kKey).toStringList();
    m_entries.removeAll(QString());
    m_pos = -1;
    m_draft.clear();
    Trim();
}

void CommandHistory::Save(QSettings& settings) const {
    settings.setValue(kKey, m_entries);
}

void CommandHistory::Load() {
    QSettings settings = Profile();
    Load(settings);
}

void CommandHistory::Save() const {
    QSettings settings = Profile();
    Save(settings);
}

}  // namespace tarnel
