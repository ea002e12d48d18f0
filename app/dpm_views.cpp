/*
 * Carries out stats, diff and render: each reads its map files through ReadMap, has defectmap
 * compute statistics or a comparison, and turns the result into text, JSON or a picture. Results
 * of stats and diff go to stdout through Out, everything else to stderr through dpm::Print, so the
 * output can be piped while messages stay visible. The text and JSON builders only format what was
 * computed. Rendering runs as a whole inside a temporary QGuiApplication.
 */
#include "app/dpm_views.h"

#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <cstdio>
#include <optional>

#include "app/dpm_arguments.h"
#include "app/dpm_command.h"
#include "app/dpm_messages.h"
#include "app/map_picture.h"
#include "base/console_text.h"
#include "defectmap/map_stats.h"

namespace tarnel {

namespace {

namespace dm = defectmap;
using Entries = std::vector<std::uint32_t>;

// Applies to each list by itself: stats can show 20 clusters, 20 column lines and 20 row lines.
// The JSON output has no such limit.
constexpr int kListedAtMost = 20;  // clusters, lines or defects listed in the text output

void Out(const QString& text) {
    WriteText(stdout, text);
}

// Reads a map file the way the import does; says which lines it skipped, and on a refusal why,
// giving the import's exit status.
std::optional<Entries> ReadMap(const QString& path, bool verbose, int& status) {
    // `status` is written only on a refusal, as the positive of the negative import result; after
    // a good read it keeps the caller's value.
    Entries entries;
    dm::ImportRefusal refusal;
    dm::SkippedLines skipped;
    const int result = dm::ReadMapFile(path, entries, refusal, &dpm::Print, verbose, &skipped);
    dpm::PrintSkipped(path, skipped);
    if (result == dm::ImportOk) return entries;
    dpm::PrintRefusal(path, refusal);
    status = -result;
    return std::nullopt;
}

QString Box(const dm::Cluster& c) {
    return QStringLiteral("(%1,%2)-(%3,%4)").arg(c.left).arg(c.top).arg(c.right).arg(c.bottom);
}

// The closing line of a shortened list, empty when all of it was shown: a total of 23 gives "... 3
// more", a total of 20 gives nothing. The lists must therefore stop at the same kListedAtMost.
QString More(std::size_t total) {
    return total > kListedAtMost ? QStringLiteral("  ... %1 more (--json lists them all)\n")
                                       .arg(total - kListedAtMost)
                                 : QString();
}

// Columns and rows are headed by the first coordinate of their tile, not by its number: with
// 512-pixel tiles the headings run 0, 512, 1024. The corner text is 8 characters wide like the row
// headings, and each cell takes 7, which keeps the columns in line.
QString TileTable(const dm::MapStats& s) {
    QString text = QStringLiteral("Defects per %1 x %1 tile (x across, y down):\n   y \\ x")
                       .arg(dm::kTileSize);
    for (int col = 0; col < dm::kTilesPerSide; ++col)
        text += QStringLiteral("%1").arg(col * dm::kTileSize, 7);
    text += QLatin1Char('\n');
    for (int row = 0; row < dm::kTilesPerSide; ++row) {
        text += QStringLiteral("%1").arg(row * dm::kTileSize, 8);
        // The tiles lie row after row in one array: with ten tiles a side, row 2 and column 3 are
        // at 2 * 10 + 3 = 23.
        for (int col = 0; col < dm::kTilesPerSide; ++col)
            text += QStringLiteral("%1").arg(
                s.tiles[static_cast<std::size_t>(row * dm::kTilesPerSide + col)], 7);
        text += QLatin1Char('\n');
    }
    return text;
}

// A map without clusters gives a null pointer, which has to be tested before the box is read.
QString LargestClusterText(const dm::MapStats& s) {
    const dm::Cluster* c = s.LargestCluster();
    return c ? QStringLiteral("%1 defects, %2").arg(c->size).arg(Box(*c)) : QStringLiteral("none");
}

QString WorstColumnText(const dm::MapStats& s) {
    // A count of 0 means there is no worst column, and its index must not be shown then.
    const int n = s.worstColumn.count;
    return n > 0 ? QStringLiteral("x = %1, %2 %3")
                       .arg(s.worstColumn.index)
                       .arg(n)
                       .arg(QLatin1String(n == 1 ? "defect" : "defects"))
                 : QStringLiteral("none");
}

QString LineDefectCaption() {
    return QStringLiteral(
               "Line defects (runs of %1 or more defects in a column or row, %2-pixel "
               "gaps bridged)")
        .arg(dm::kLineDefectMinimum)
        .arg(dm::kLineDefectGap);
}

// For a column the index is an x and the start a y, for a row the other way round. A column at 37
// that starts at 100, spans 20 pixels and holds 18 defects gives "column x =   37: from y = 100,
// 20 pixels, 18 defects". Bridged gaps count in the length but not in the defects, so the two can
// differ.
QString LineDefectText(const dm::LineDefect& l) {
    const bool column = l.axis == dm::LineDefect::Axis::Column;
    return QStringLiteral("%1 = %2: from %3 = %4, %5 pixels, %6 defects")
        .arg(QLatin1String(column ? "column x" : "row y"))
        .arg(l.index, 4)
        .arg(QLatin1Char(column ? 'y' : 'x'))
        .arg(l.start)
        .arg(l.length)
        .arg(l.count);
}

QString LargestLineDefectText(const dm::MapStats& s) {
    const dm::LineDefect* l = s.LargestLineDefect();
    // LineDefectText() pads the index to 4 places for the lists; simplified() takes those extra
    // spaces out for use in a sentence.
    return l ? LineDefectText(*l).simplified() : QStringLiteral("none");
}

QString StatsText(const QString& path, const dm::MapStats& s) {
    QString text = QStringLiteral("%1: %2 entries, %3 duplicates, %4 distinct defects\n")
                       .arg(path)
                       .arg(s.entries)
                       .arg(s.duplicates)
                       .arg(s.distinct);
    text += TileTable(s);
    // Summed over all clusters, before the list is cut, so the total also covers those not shown.
    int inClusters = 0;
    for (const dm::Cluster& c : s.clusters) inClusters += c.size;
    text += QStringLiteral("Clusters (8-connected, 2 or more defects): %1, holding %2 defects\n")
                .arg(s.clusters.size())
                .arg(inClusters);
    for (std::size_t i = 0; i < s.clusters.size() && i < kListedAtMost; ++i)
        text +=
            QStringLiteral("  %1 defects  %2\n").arg(s.clusters[i].size, 5).arg(Box(s.clusters[i]));
    text += More(s.clusters.size());
    text +=
        LineDefectCaption() +
        QStringLiteral(": %1 in columns, %2 in rows\n").arg(s.columns.size()).arg(s.rows.size());
    // Columns first, then rows, each with its own limit and its own closing line. The loop goes
    // over pointers, so neither list is copied.
    for (const auto* list : {&s.columns, &s.rows}) {
        for (std::size_t i = 0; i < list->size() && i < kListedAtMost; ++i)
            text += QStringLiteral("  %1\n").arg(LineDefectText((*list)[i]));
        text += More(list->size());
    }
    text += QStringLiteral("Largest cluster: %1\nWorst column: %2\n")
                .arg(LargestClusterText(s), WorstColumnText(s));
    return text;
}

QJsonObject JsonLine(const dm::LineDefect& line) {
    const bool column = line.axis == dm::LineDefect::Axis::Column;
    // The key itself tells the direction: {"column": 37, ...} or {"row": 37, ...}. A reader has to
    // look for which of the two is there.
    return {{QLatin1String(column ? "column" : "row"), line.index},
            {QStringLiteral("start"), line.start},
            {QStringLiteral("length"), line.length},
            {QStringLiteral("count"), line.count}};
}

QJsonObject JsonCluster(const dm::Cluster& c) {
    return {{QStringLiteral("size"), c.size},
            {QStringLiteral("left"), c.left},
            {QStringLiteral("top"), c.top},
            {QStringLiteral("right"), c.right},
            {QStringLiteral("bottom"), c.bottom}};
}

QJsonObject JsonStats(const dm::MapStats& s) {
    // An array of rows, so a reader finds a tile as tiles[row][column], y before x, unlike the
    // points of a diff, which are x before y.
    QJsonArray tiles;
    for (int row = 0; row < dm::kTilesPerSide; ++row) {
        QJsonArray line;
        for (int col = 0; col < dm::kTilesPerSide; ++col)
            line.append(s.tiles[static_cast<std::size_t>(row * dm::kTilesPerSide + col)]);
        tiles.append(line);
    }
    QJsonArray clusters, columns, rows;
    for (const dm::Cluster& c : s.clusters) clusters.append(JsonCluster(c));
    for (const dm::LineDefect& l : s.columns) columns.append(JsonLine(l));
    for (const dm::LineDefect& l : s.rows) rows.append(JsonLine(l));
    const dm::Cluster* largest = s.LargestCluster();
    // The keys are what scripts read, so renaming one breaks them. The limits used for tiles and
    // line defects are given along with the results. Without a cluster or a worst column the key
    // stays and its value is null, not 0 or an empty object.
    return {{QStringLiteral("entries"), s.entries},
            {QStringLiteral("duplicates"), s.duplicates},
            {QStringLiteral("defects"), s.distinct},
            {QStringLiteral("tile_size"), dm::kTileSize},
            {QStringLiteral("tiles"), tiles},
            {QStringLiteral("clusters"), clusters},
            {QStringLiteral("line_defect_minimum"), dm::kLineDefectMinimum},
            {QStringLiteral("line_defect_gap"), dm::kLineDefectGap},
            {QStringLiteral("columns"), columns},
            {QStringLiteral("rows"), rows},
            {QStringLiteral("largest_cluster"),
             largest ? QJsonValue(JsonCluster(*largest)) : QJsonValue()},
            {QStringLiteral("worst_column"),
             s.worstColumn.count > 0
                 ? QJsonValue(QJsonObject{{QStringLiteral("column"), s.worstColumn.index},
                                          {QStringLiteral("count"), s.worstColumn.count}})
                 : QJsonValue()}};
}

QJsonArray JsonPoints(const Entries& entries) {
    QJsonArray points;
    // An entry holds x in its upper 16 bits and y in the lower: 0x000A0014 is x = 10, y = 20. The
    // casts are needed because QJsonValue has no constructor for unsigned numbers, which makes the
    // call ambiguous; a 16-bit value fits an int.
    for (const std::uint32_t e : entries)
        points.append(QJsonArray{static_cast<int>(e >> 16), static_cast<int>(e & 0xFFFF)});
    return points;
}

void PrintJson(const QJsonObject& object) {
    // toJson() gives UTF-8 bytes, so they are read back as UTF-8 for Out, which takes a QString; a
    // file name with other than ASCII letters stays whole.
    Out(QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Indented)));
}

QString PointsText(const char* title, const Entries& entries) {
    // No heading either when there is nothing to list, so equal maps get neither an "Added" nor a
    // "Removed" part.
    if (entries.empty()) return {};
    QString text = QStringLiteral("%1 (x,y):\n").arg(QLatin1String(title));
    for (std::size_t i = 0; i < entries.size() && i < kListedAtMost; ++i)
        text += QStringLiteral("  %1,%2\n").arg(entries[i] >> 16).arg(entries[i] & 0xFFFF);
    return text + More(entries.size());
}

QString DiffText(const QString& older, const QString& newer, const dm::MapDiff& d) {
    QString text = QStringLiteral("%1 -> %2: %3 added, %4 removed, %5 unchanged\n")
                       .arg(older, newer)
                       .arg(d.added.size())
                       .arg(d.removed.size())
                       .arg(d.unchanged);
    text += PointsText("Added", d.added);
    text += PointsText("Removed", d.removed);
    const dm::MapStats& a = d.before;
    const dm::MapStats& b = d.after;
    // The table needs a number in every cell, so a map without clusters counts as 0 here, where
    // LargestClusterText() says "none".
    const auto largest = [](const dm::MapStats& s) {
        return s.LargestCluster() ? s.LargestCluster()->size : 0;
    };
    struct Row {
        const char* name;
        int before, after;
    };
    // The sizes are converted because braces do not allow a std::size_t to be narrowed to the int
    // of a Row.
    const Row rows[] = {
        {"entries", a.entries, b.entries},
        {"duplicates", a.duplicates, b.duplicates},
        {"distinct defects", a.distinct, b.distinct},
        {"clusters", int(a.clusters.size()), int(b.clusters.size())},
        {"largest cluster", largest(a), largest(b)},
        {"line defects in columns", int(a.columns.size()), int(b.columns.size())},
        {"line defects in rows", int(a.rows.size()), int(b.rows.size())},
        {"worst column's defects", a.worstColumn.count, b.worstColumn.count},
    };
    // A negative width aligns to the left: 24 places for the name, then three numbers to the right
    // in 8 each. The rows below use the same widths and have to change together with these.
    text += QStringLiteral("%1%2%3%4\n")
                .arg(QString(), -24)
                .arg(QStringLiteral("old"), 8)
                .arg(QStringLiteral("new"), 8)
                .arg(QStringLiteral("change"), 8);
    for (const Row& r : rows) {
        // Only a growth needs its sign added: 12 to 15 prints "+3", 15 to 12 prints "-3" by
        // itself, and no change prints "0".
        const int change = r.after - r.before;
        text +=
            QStringLiteral("%1%2%3%4\n")
                .arg(QLatin1String(r.name), -24)
                .arg(r.before, 8)
                .arg(r.after, 8)
                .arg(change > 0 ? QStringLiteral("+%1").arg(change) : QString::number(change), 8);
    }
    // The table gives only numbers; these lines add where the largest cluster, line defect and
    // worst column lie, which may have moved even where the number is the same.
    text += QStringLiteral(
                "Largest cluster: %1 -> %2\nLargest line defect: %3 -> %4\n"
                "Worst column: %5 -> %6\n")
                .arg(LargestClusterText(a), LargestClusterText(b), LargestLineDefectText(a),
                     LargestLineDefectText(b), WorstColumnText(a), WorstColumnText(b));
    return text;
}

// Text in a picture needs a QGuiApplication; with no display the offscreen platform serves,
// except on Windows, whose own platform needs none and which ships no other.
template <typename Work>
auto WithGuiApplication(Work work) {
#ifdef Q_OS_WIN
    int argc = 1;
    char* argv[] = {const_cast<char*>("tarnel"), nullptr};
#else
    // Three arguments, with a null after them as in main(). QGuiApplication keeps references to
    // argc and argv, so both are declared before it and outlive it.
    int argc = 3;
    char* argv[] = {const_cast<char*>("tarnel"), const_cast<char*>("-platform"),
                    const_cast<char*>("offscreen"), nullptr};
#endif
    // Lives until the work has returned, so fonts and images made in the work are gone before the
    // application is. Only one may exist in a process at a time, so this must not be called from
    // inside another.
    const QGuiApplication app(argc, argv);
    return work();
}

}  // namespace

int RunDpmStats(const DpmArguments& a) {
    int status = 0;
    const auto entries = ReadMap(a.files[0], a.verbose, status);
    if (!entries) return status;
    const dm::MapStats stats = dm::ComputeMapStats(*entries);
    if (a.json) {
        QJsonObject o = JsonStats(stats);
        // Added here and not in JsonStats(), which a diff uses for both of its maps while naming
        // the files at the top level.
        o.insert(QStringLiteral("file"), a.files[0]);
        PrintJson(o);
    } else {
        Out(StatsText(a.files[0], stats));
    }
    return 0;
}

int RunDpmDiff(const DpmArguments& a) {
    int status = 0;
    const auto older = ReadMap(a.files[0], a.verbose, status);
    // The import's status is dropped in favour of the one for an error: a file that cannot be
    // opened gives 1 there, which from diff would mean that the maps differ.
    if (!older) return DpmDiffError;
    const auto newer = ReadMap(a.files[1], a.verbose, status);
    if (!newer) return DpmDiffError;
    const dm::MapDiff d = dm::CompareMaps(*older, *newer);
    if (a.json) {
        PrintJson({{QStringLiteral("old"), a.files[0]},
                   {QStringLiteral("new"), a.files[1]},
                   {QStringLiteral("equal"), d.Equal()},
                   {QStringLiteral("added"), JsonPoints(d.added)},
                   {QStringLiteral("removed"), JsonPoints(d.removed)},
                   {QStringLiteral("unchanged"), d.unchanged},
                   {QStringLiteral("old_stats"), JsonStats(d.before)},
                   {QStringLiteral("new_stats"), JsonStats(d.after)}});
    } else {
        Out(DiffText(a.files[0], a.files[1], d));
    }
    return d.Equal() ? DpmDiffEqual : DpmDiffDiffer;
}

int RunDpmRender(const DpmArguments& a) {
    const QString& out = a.files[1];
    // All of it in the application the picture's text needs; the name's format is checked
    // first, so a wrong name costs no reading and writes nothing.
    return WithGuiApplication([&] {
        if (PictureFormat(out).isEmpty()) {
            dpm::Print(
                QStringLiteral("tarnel dpm render: \"%1\": %2\n").arg(out, NoPictureFormat(out)) +
                DpmHelpText());
            return kUsageExit;
        }
        int status = 0;
        const auto entries = ReadMap(a.files[0], a.verbose, status);
        if (!entries) return status;
        // Stays empty without --compare, and also when its value is an empty string. A refused
        // older map ends the command before anything is drawn.
        std::optional<dm::MapDiff> compare;
        if (!a.compare.isEmpty()) {
            const auto older = ReadMap(a.compare, a.verbose, status);
            if (!older) return status;
            // The older map goes first: the other way round, added and removed would change places
            // and `after` would describe the wrong map.
            compare = dm::CompareMaps(*older, *entries);
        }
        // The comparison has already computed the statistics of the map to be drawn, so they are
        // taken from it instead of being worked out again.
        const dm::MapStats stats = compare ? compare->after : dm::ComputeMapStats(*entries);
        // The pointer leads into `compare`, which lives until the end of this function; null asks
        // for a picture without a comparison.
        const QImage image = RenderMap(stats, *entries, a.size, compare ? &*compare : nullptr);
        // An empty string means the picture was saved; otherwise it holds the reason, which is
        // printed with the file's name.
        if (const QString error = SaveMapPicture(image, out); !error.isEmpty()) {
            dpm::Print(QStringLiteral("tarnel dpm: cannot write \"%1\": %2\n").arg(out, error));
            return kDpmCannotWritePicture;
        }
        dpm::Print(QStringLiteral("%1: the sensor at %2 x %2 pixels\n").arg(out).arg(a.size));
        return 0;
    });
}

}  // namespace tarnel
