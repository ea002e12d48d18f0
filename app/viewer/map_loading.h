// Reading a map for the viewer: the CSV import's rules and messages, then its statistics.
#pragma once

#include <QString>
#include <cstdint>
#include <vector>

#include "defectmap/map_stats.h"

namespace tarnel {

struct LoadedMap {
    QString path;
    int result = defectmap::ImportCannotOpen;  // an ImportResult code
    defectmap::ImportRefusal refusal;
    defectmap::SkippedLines skipped;
    std::vector<std::uint32_t> entries;
    defectmap::MapStats stats;

    bool Ok() const { return result == defectmap::ImportOk; }
};

// Reads `path` and computes its statistics (when it reads). Any thread.
LoadedMap LoadMap(const QString& path);

}  // namespace tarnel
