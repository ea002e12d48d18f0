// Map statistics on the sorted distinct defects: an entry sorts by column, then line, so the
// neighbours of a defect are the next entry in its column and three entries in the next column,
// found with one pointer walking along; the clusters come from a union-find over them.
#include "defectmap/map_stats.h"

#include <algorithm>
#include <numeric>

namespace tarnel::defectmap {

namespace {

// X and Y also split the swapped keys of the row pass, Entry(y, x); there X yields the sensor line
// and Y the column.
int X(std::uint32_t entry) {
    return static_cast<int>(entry >> 16);
}
int Y(std::uint32_t entry) {
    return static_cast<int>(entry & 0xFFFF);
}

// The runs, cluster search and set differences below need ascending order without repeats: a
// repeated entry would count twice in a run and hide the defect below it from the next-entry test.
std::vector<std::uint32_t> SortedDistinct(const std::vector<std::uint32_t>& entries) {
    std::vector<std::uint32_t> sorted(entries);
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    return sorted;
}

class UnionFind {
public:
    explicit UnionFind(std::size_t n) : m_parent(n) {
        std::iota(m_parent.begin(), m_parent.end(), 0u);
    }
    // A parent's index is never above its child's, so the climb ends at an entry that is its own
    // parent.
    std::uint32_t Root(std::uint32_t i) {
        while (m_parent[i] != i) {
            m_parent[i] = m_parent[m_parent[i]];  // path halving
            i = m_parent[i];
        }
        return i;
    }
    void Join(std::uint32_t a, std::uint32_t b) {
        a = Root(a);
        b = Root(b);
        // The lower root becomes the parent, which FindClusters relies on: joining roots 5 and 2
        // makes 2 the parent of 5.
        if (a != b) m_parent[std::max(a, b)] = std::min(a, b);
    }

private:
    std::vector<std::uint32_t> m_parent;
};

// Needs sorted, distinct entries. Each adjacent pair is met from its left or upper defect, so no
// look at the previous column is needed.
std::vector<Cluster> FindClusters(const std::vector<std::uint32_t>& sorted) {
    const std::size_t n = sorted.size();
    UnionFind groups(n);
    std::size_t next = 0;  // walks along the following column
    for (std::size_t i = 0; i < n; ++i) {
        const int x = X(sorted[i]);
        const int y = Y(sorted[i]);
        if (i + 1 < n && sorted[i + 1] == Entry(x, y + 1))
            groups.Join(static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(i + 1));
        // The last column has no column to its right; the neighbour below was already handled.
        if (x == kMaxCoordinate) continue;
        const std::uint32_t first = Entry(x + 1, std::max(y - 1, 0));
        const std::uint32_t last = Entry(x + 1, y + 1);
        // The lower bound `first` never falls as i grows, so `next` never has to move back. For
        // the defect (7, 100) it stops at the first entry not below (8, 99).
        next = std::max(next, i + 1);
        while (next < n && sorted[next] < first) ++next;
        for (std::size_t j = next; j < n && sorted[j] <= last; ++j)
            groups.Join(static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(j));
    }
    // Roots are the lowest index of their group, so a group's cluster is made at its root.
    std::vector<int> clusterOf(n, -1);
    std::vector<Cluster> all;
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint32_t root = groups.Root(static_cast<std::uint32_t>(i));
        const int x = X(sorted[i]);
        const int y = Y(sorted[i]);
        // The root is reached before its other members, so clusterOf[root] is set by the time they
        // read it.
        if (root == i) {
            clusterOf[i] = static_cast<int>(all.size());
            all.push_back({1, x, y, x, y});
            continue;
        }
        Cluster& c = all[static_cast<std::size_t>(clusterOf[root])];
        ++c.size;
        c.left = std::min(c.left, x);
        c.right = std::max(c.right, x);
        c.top = std::min(c.top, y);
        c.bottom = std::max(c.bottom, y);
    }
    // Single defects are dropped only after the loop, because clusterOf holds positions in `all`
    // that an earlier erase would shift.
    std::erase_if(all, [](const Cluster& c) { return c.size < 2; });
    std::sort(all.begin(), all.end(), [](const Cluster& a, const Cluster& b) {
        if (a.size != b.size) return a.size > b.size;
        if (a.top != b.top) return a.top < b.top;
        return a.left < b.left;
    });
    return all;
}

// The line with most defects (the lowest index among equals), whatever its count.
LineCount WorstLine(const std::vector<int>& counts) {
    LineCount worst;
    for (int i = 0; i < static_cast<int>(counts.size()); ++i)
        if (counts[static_cast<std::size_t>(i)] > worst.count)
            worst = {i, counts[static_cast<std::size_t>(i)]};
    return worst;
}

// The runs along the lines of `keys` (sorted; a key holds its line's index in bits 31..16 and
// the position along it in bits 15..0) that make line defects, most defects first.
std::vector<LineDefect> LineDefects(const std::vector<std::uint32_t>& keys, LineDefect::Axis axis) {
    std::vector<LineDefect> found;
    // Index -1 matches no key, so the first key opens a real run; closing this placeholder adds
    // nothing, as its count is 0.
    LineDefect run{axis, -1, 0, 0, 0};
    const auto close = [&] {
        if (run.count >= kLineDefectMinimum) found.push_back(run);
    };
    for (const std::uint32_t key : keys) {
        const int index = X(key);
        const int position = Y(key);
        // With a gap of 1 the step from the last defect may be 2: after a run starting at 10, a
        // defect at 12 gives length 3 and count 2, while one at 13 starts a new run.
        if (index == run.index && position - run.End() <= kLineDefectGap + 1) {
            run.length = position - run.start + 1;
            ++run.count;
            continue;
        }
        close();
        run = {axis, index, position, 1, 1};
    }
    // The last run has no following key to close it.
    close();
    // Runs are found in key order, so the stable sort leaves equal counts ordered by index, then
    // start.
    std::stable_sort(found.begin(), found.end(),
                     [](const LineDefect& a, const LineDefect& b) { return a.count > b.count; });
    return found;
}

// Coordinates must lie in 0..kMaxCoordinate, as they index the arrays unchecked. `entries` is the
// size before repeats were removed: 5 entries with 3 distinct ones give 2 duplicates.
MapStats StatsOfDistinct(const std::vector<std::uint32_t>& sorted, int entries) {
    MapStats stats;
    stats.entries = entries;
    stats.distinct = static_cast<int>(sorted.size());
    stats.duplicates = entries - stats.distinct;
    std::vector<int> columns(kSensorSize, 0), rows(kSensorSize, 0);
    std::vector<std::uint32_t> byRow;  // the defects as Entry(y, x): sorted, they run along rows
    byRow.reserve(sorted.size());
    for (const std::uint32_t e : sorted) {
        const int x = X(e);
        const int y = Y(e);
        // A defect at x = 600, y = 1100 falls in tile row 2, tile column 1, so index 21.
        ++stats.tiles[static_cast<std::size_t>((y / kTileSize) * kTilesPerSide + x / kTileSize)];
        ++columns[static_cast<std::size_t>(x)];
        ++rows[static_cast<std::size_t>(y)];
        byRow.push_back(Entry(y, x));
    }
    // Swapping the coordinates of a column-ordered list does not leave it ordered by row, which
    // LineDefects needs.
    std::sort(byRow.begin(), byRow.end());
    stats.columns = LineDefects(sorted, LineDefect::Axis::Column);
    stats.rows = LineDefects(byRow, LineDefect::Axis::Row);
    stats.worstColumn = WorstLine(columns);
    stats.worstRow = WorstLine(rows);
    stats.clusters = FindClusters(sorted);
    return stats;
}

}  // namespace

// Both lists are already sorted by count, so comparing their first elements is enough. The pointer
// refers into this object and is valid only while its vectors are unchanged.
const LineDefect* MapStats::LargestLineDefect() const {
    if (columns.empty()) return rows.empty() ? nullptr : &rows[0];
    if (rows.empty()) return &columns[0];
    return rows[0].count > columns[0].count ? &rows[0] : &columns[0];
}

MapStats ComputeMapStats(const std::vector<std::uint32_t>& entries) {
    return StatsOfDistinct(SortedDistinct(entries), static_cast<int>(entries.size()));
}

std::vector<std::uint32_t> LoneDefects(const std::vector<std::uint32_t>& entries) {
    const std::vector<std::uint32_t> sorted = SortedDistinct(entries);
    // The range test must come before Entry, which would mask line -1 to 65535 instead of
    // reporting that no such pixel exists.
    const auto holds = [&](int x, int y) {
        return x >= 0 && x <= kMaxCoordinate && y >= 0 && y <= kMaxCoordinate &&
               std::binary_search(sorted.begin(), sorted.end(), Entry(x, y));
    };
    std::vector<std::uint32_t> lone;
    for (const std::uint32_t e : sorted) {
        const int x = X(e);
        const int y = Y(e);
        bool alone = true;
        for (int dx = -1; dx <= 1 && alone; ++dx)
            for (int dy = -1; dy <= 1 && alone; ++dy)
                alone = (dx == 0 && dy == 0) || !holds(x + dx, y + dy);
        if (alone) lone.push_back(e);
    }
    return lone;
}

MapDiff CompareMaps(const std::vector<std::uint32_t>& older,
                    const std::vector<std::uint32_t>& newer) {
    const std::vector<std::uint32_t> before = SortedDistinct(older);
    const std::vector<std::uint32_t> after = SortedDistinct(newer);
    MapDiff diff;
    std::set_difference(after.begin(), after.end(), before.begin(), before.end(),
                        std::back_inserter(diff.added));
    std::set_difference(before.begin(), before.end(), after.begin(), after.end(),
                        std::back_inserter(diff.removed));
    // Whatever was not added was there before: {A, B, C} against {B, C, D} adds D, removes A and
    // leaves 3 - 1 = 2 unchanged.
    diff.unchanged = static_cast<int>(after.size() - diff.added.size());
    diff.before = StatsOfDistinct(before, static_cast<int>(older.size()));
    diff.after = StatsOfDistinct(after, static_cast<int>(newer.size()));
    return diff;
}

}  // namespace tarnel::defectmap
