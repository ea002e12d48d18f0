/*
 * Settles between camera threads, under one mutex, who may write which file. Each thread first
 * reports its name through Named, then may ask Claim, which sleeps until all are named or the
 * deadline passes and then compares keys.
 */
#include "app/cli/fleet_file_claims.h"

#include <algorithm>

#include "app/cli/file_template.h"

namespace tarnel::cli {

FleetFileClaims::FleetFileClaims(QStringList ports)
    : m_ports(std::move(ports)), m_entries(static_cast<std::size_t>(m_ports.size())) {}

void FleetFileClaims::Named(int camera, const QString& file) {
    {
        std::lock_guard lock(m_mutex);
        Entry& entry = m_entries[static_cast<std::size_t>(camera)];
        entry.named = true;
        entry.file = file;
        if (!file.isEmpty()) entry.key = SameFileKey(file);
    }
    m_changed.notify_all();
}

QString FleetFileClaims::Claim(int camera, Clock::time_point deadline) {
    std::unique_lock lock(m_mutex);
    // The predicate's result is not needed: after a timeout the cameras still unnamed are skipped
    // below.
    m_changed.wait_until(lock, deadline, [this] {
        return std::all_of(m_entries.begin(), m_entries.end(),
                           [](const Entry& e) { return e.named; });
    });
    Entry& mine = m_entries[static_cast<std::size_t>(camera)];
    QStringList same;
    QString writer;
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        const Entry& other = m_entries[i];
        // The caller's own entry matches too, so a list of one means nobody shares the file.
        if (!other.named || other.file.isEmpty() || other.key != mine.key) continue;
        same.append(m_ports[static_cast<qsizetype>(i)]);
        if (other.writing) writer = m_ports[static_cast<qsizetype>(i)];
    }
    if (!writer.isEmpty())
        return QStringLiteral("\"%1\" is already being written by %2; nothing sent")
            .arg(mine.file, writer);
    if (same.size() > 1)
        return QStringLiteral("\"%1\" would be written by %2; nothing sent")
            .arg(mine.file, same.join(QStringLiteral(" and ")));
    // Set under the same lock as the comparison, so two claims cannot both succeed for one key.
    mine.writing = true;
    return {};
}

}  // namespace tarnel::cli
