// What a defect map says at a glance: counts per tile, clusters (where correction by neighbours
// fails), line defects, and how two maps of one sensor differ. Pure computation on entries as
// the CSV import reads them, for `tarnel dpm stats/diff/render` and the viewer window alike.
#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <vector>

#include "defectmap/map_files.h"

namespace tarnel::defectmap {

constexpr int kSensorSize = kMaxCoordinate + 1;         // pixels per side
constexpr int kTileSize = 512;                          // pixels per tile side
constexpr int kTilesPerSide = kSensorSize / kTileSize;  // 10
// A line defect is a run of failed pixels along one column or row, as a broken column line or
// row driver leaves: kLineDefectMinimum defects or more, each at most kLineDefectGap good pixels
// from the next (one pixel that still works does not split a failing line in two; two do).
// Defects merely scattered along a line are chance, not a line defect.
constexpr int kLineDefectMinimum = 16;
constexpr int kLineDefectGap = 1;

// An 8-connected group of two or more distinct defects, with its inclusive bounding box.
struct Cluster {
    int size = 0;
    int left = 0, top = 0, right = 0, bottom = 0;
    friend bool operator==(const Cluster&, const Cluster&) = default;
};

// A line defect: a run along a column (index = x, running down in y) or a row (index = y,
// running across in x).
struct LineDefect {
    enum class Axis { Column, Row } axis = Axis::Column;
    int index = 0;
    int start = 0;   // the run's first defective pixel along its line
    int length = 0;  // pixels from its first defect to its last, good ones between included
    int count = 0;   // defects in it
    int End() const { return start + length - 1; }
    friend bool operator==(const LineDefect&, const LineDefect&) = default;
};

// A column (index = x) or a row (index = y) and the distinct defects it holds anywhere.
struct LineCount {
    int index = 0;
    int count = 0;
    friend bool operator==(const LineCount&, const LineCount&) = default;
};

struct MapStats {
    int entries = 0;     // as read, duplicates included
    int duplicates = 0;  // entries repeating an earlier one
    int distinct = 0;    // entries - duplicates
    // Distinct defects per 512 x 512 tile, index row * kTilesPerSide + column.
    std::array<int, kTilesPerSide * kTilesPerSide> tiles{};
    // Largest first; equal sizes by position (top, then left).
    std::vector<Cluster> clusters;
    // The line defects in columns and in rows, most defects first; equal counts by index, then
    // by start. A line may hold more than one.
    std::vector<LineDefect> columns, rows;
    // The column holding most defects (the lowest index among equals), whatever its count and
    // however scattered; count 0 when the map is empty.
    LineCount worstColumn;
    LineCount worstRow;

    const Cluster* LargestCluster() const { return clusters.empty() ? nullptr : &clusters[0]; }
    // The line defect holding most defects, a column's before a row's of as many; none when
    // there is none.
    const LineDefect* LargestLineDefect() const;
};

MapStats ComputeMapStats(const std::vector<std::uint32_t>& entries);

// The distinct defects none of whose 8 neighbours is defective (those no cluster holds), sorted.
std::vector<std::uint32_t> LoneDefects(const std::vector<std::uint32_t>& entries);

// Two maps as sets of distinct defects.
struct MapDiff {
    std::vector<std::uint32_t> added;    // in the newer map only, sorted
    std::vector<std::uint32_t> removed;  // in the older map only, sorted
    int unchanged = 0;                   // in both
    MapStats before, after;

    bool Equal() const { return added.empty() && removed.empty(); }
};

MapDiff CompareMaps(const std::vector<std::uint32_t>& older,
                    const std::vector<std::uint32_t>& newer);

// Reads a CSV map (the import's format, which a camera backup's CSV also has) with the import's
// rules and messages (the factory-mode ones only when `verbose`), writing nothing. ImportOk with
// `entries` filled, or an ImportResult code with `refusal` saying why and where. The lines
// skipped go to `skipped` when given, else to the log, as the import's do.
int ReadMapFile(const QString& path, std::vector<std::uint32_t>& entries, ImportRefusal& refusal,
                const Log& log, bool verbose = false, SkippedLines* skipped = nullptr);

}  // namespace tarnel::defectmap
