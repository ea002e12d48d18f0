/*
 * Puts the figures of a defect map into short English texts. Count and Span word a number and a
 * range, and the public functions build on them; PictureDescription in turn reuses LargestCluster,
 * WorstColumn and Comparison, so a change to their wording changes the description too. Nothing is
 * computed from the map's entries here, only from statistics already made.
 */
#include "app/viewer/map_summary.h"

#include <QStringList>

#include "app/map_picture.h"

namespace tarnel::map_summary {

namespace dm = defectmap;

namespace {

// Lines listed by index before the rest are only counted.
constexpr int kListedLines = 5;

QString Count(int n, const char* one, const char* many) {
    // Only 1 takes the singular, so an empty map reads "0 entries".
    return QStringLiteral("%1 %2").arg(n).arg(QLatin1String(n == 1 ? one : many));
}

// The count in front is of all lines, also those not listed: 7 lines give 7, five places and "and
// 2 more".
QString LineList(const std::vector<dm::LineDefect>& lines, const char* one, const char* many) {
    QStringList places;
    for (std::size_t i = 0; i < lines.size() && i < kListedLines; ++i)
        places << LineDefectPlace(lines[i]);
    if (lines.size() > kListedLines)
        places << QStringLiteral("and %1 more").arg(lines.size() - kListedLines);
    return QStringLiteral("%1 (%2)").arg(Count(int(lines.size()), one, many),
                                         places.join(QStringLiteral("; ")));
}

QString Span(int from, int to) {
    // Both ends belong to the range; a range of one shows a single number, "12" and not "12–12".
    return from == to ? QString::number(from) : QStringLiteral("%1\u2013%2").arg(from).arg(to);
}

}  // namespace

QString LargestCluster(const dm::MapStats& stats) {
    const dm::Cluster* c = stats.LargestCluster();
    if (!c) return QStringLiteral("none");
    return QStringLiteral("%1, x %2, y %3")
        .arg(Count(c->size, "defect", "defects"), Span(c->left, c->right), Span(c->top, c->bottom));
}

QString WorstColumn(const dm::MapStats& stats) {
    if (stats.worstColumn.count == 0) return QStringLiteral("none");
    return QStringLiteral("x %1: %2")
        .arg(stats.worstColumn.index)
        .arg(Count(stats.worstColumn.count, "defect", "defects"));
}

QString LineDefects(const dm::MapStats& stats) {
    QStringList parts;
    if (!stats.columns.empty()) parts << LineList(stats.columns, "in a column", "in columns");
    if (!stats.rows.empty()) parts << LineList(stats.rows, "in a row", "in rows");
    return parts.isEmpty() ? QStringLiteral("none") : parts.join(QStringLiteral(", "));
}

QString Clusters(const dm::MapStats& stats) {
    if (stats.clusters.empty()) return QStringLiteral("none");
    int inClusters = 0;
    // Clusters of 2, 3 and 4 defects add up to "3 clusters, 9 defects in them".
    for (const dm::Cluster& c : stats.clusters) inClusters += c.size;
    return QStringLiteral("%1, %2 in them")
        .arg(Count(int(stats.clusters.size()), "cluster", "clusters"),
             Count(inClusters, "defect", "defects"));
}

QString Comparison(const dm::MapDiff& diff) {
    return QStringLiteral("added %1, removed %2, unchanged %3")
        .arg(diff.added.size())
        .arg(diff.removed.size())
        .arg(diff.unchanged);
}

QString PictureDescription(const QString& fileName, const dm::MapStats& stats,
                           const dm::MapDiff* diff) {
    // One arg() call with all four texts fills the places in a single pass, so a file name that
    // itself contains "%2" stays as it is. Chained calls would replace inside the name.
    QString text = QStringLiteral("Defect map %1: %2; largest cluster: %3; worst column: %4")
                       .arg(fileName, Count(stats.entries, "entry", "entries"),
                            LargestCluster(stats), WorstColumn(stats));
    // Formatted on its own and then appended, so that the finished text with the file name is not
    // searched for places again.
    if (diff) text += QStringLiteral("; compared: %1").arg(Comparison(*diff));
    return text + QLatin1Char('.');
}

}  // namespace tarnel::map_summary
