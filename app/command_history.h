// The commands sent from the command line, recalled with Up and Down as in a shell, and kept in
// the per-user profile between runs. No widgets: the command line asks it for the text to show.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

class QSettings;

namespace tarnel {

class CommandHistory {
public:
    static constexpr int kMaxEntries = 200;

    explicit CommandHistory(int limit = kMaxEntries);

    // Records a command as sent (empty ones are not); a repeat of the newest is kept once. Ends a
    // recall in progress.
    void Add(const QString& command);

    // Up: the entry before the one shown; the first one is the newest, or the one before it when
    // `shown` already is the newest. `shown` is kept as the draft to come back to. At the oldest
    // entry it stays there. Nothing when there is no entry.
    std::optional<QString> Older(const QString& shown);
    // Down: the entry after the one shown; past the newest the draft, which ends the recall.
    // Nothing when no recall is in progress.
    std::optional<QString> Newer();
    bool Recalling() const { return m_pos >= 0; }

    // Oldest first.
    const QStringList& Entries() const { return m_entries; }

    // The newest `limit` entries from / into `settings` ("CommandLine/history", oldest first).
    void Load(QSettings& settings);
    void Save(QSettings& settings) const;
    // The same with the tool's per-user profile.
    void Load();
    void Save() const;

private:
    void Trim();

    int m_limit;
    QStringList m_entries;
    int m_pos = -1;  // the entry shown while recalling, else -1
    QString m_draft;
};

}  // namespace tarnel
