// The viewer's statistics as text: one short text per figure for the labels beside the picture,
// and the picture's accessible description built from the same texts.
#pragma once

#include <QString>

#include "defectmap/map_stats.h"

namespace tarnel::map_summary {

// "6 defects, x 100–102, y 200–201", or "none".
QString LargestCluster(const defectmap::MapStats& stats);
// "x 123: 17 defects", or "none" for an empty map.
QString WorstColumn(const defectmap::MapStats& stats);
// "2 in columns (x 12, y 0–15; x 400, y 7–40), 1 in a row (y 5, x 90–120)", or "none"; long
// lists end with "and N more".
QString LineDefects(const defectmap::MapStats& stats);
// "3 clusters, 9 defects in them", or "none".
QString Clusters(const defectmap::MapStats& stats);
// "added 3, removed 2, unchanged 100".
QString Comparison(const defectmap::MapDiff& diff);
// What the picture shows, for assistive technology: the file, the count, the largest cluster,
// the worst column, and with `diff` the comparison.
QString PictureDescription(const QString& fileName, const defectmap::MapStats& stats,
                           const defectmap::MapDiff* diff);

}  // namespace tarnel::map_summary
