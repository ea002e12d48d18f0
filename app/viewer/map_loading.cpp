#include "app/viewer/map_loading.h"

namespace tarnel {

LoadedMap LoadMap(const QString& path) {
    LoadedMap map;
    map.path = path;
    // The import's log lines go to the console of the main window; the viewer shows the refusal
    // and the lines skipped.
    map.result = defectmap::ReadMapFile(
        path, map.entries, map.refusal, [](const QString&) {}, false, &map.skipped);
    if (map.Ok()) map.stats = defectmap::ComputeMapStats(map.entries);
    return map;
}

}  // namespace tarnel
