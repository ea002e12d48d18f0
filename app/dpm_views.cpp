#include "app/dpm_views.h"

#include <QCommandLineParser>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <cstdio>
#include <optional>

#include "app/dpm_command.h"
#include "app/dpm_messages.h"
#include "app/map_picture.h"
#include "app/usage_error.h"
#include "base/numbers.h"
#include "defectmap/map_stats.h"

namespace tarnel {

namespace {

namespace dm = defectmap;
using Entries = std::vector<std::uint32_t>;

constexpr int kListedAtMost = 20;  // clusters, lines or defects listed in the text output

void Out(const QString& text) {
    std::fputs(text.toLocal8Bit().constData(), stdout);
}

// The arguments after the command word: its files and the options it takes.
struct ViewArguments {
    QStringList files;
    bool json = false;
    int size = kDefaultPictureSize;
    QString compare;
};

struct ViewCommand {
    const char* name;
    int files;
    bool json;     // takes --json
    bool picture;  // takes --size and --compare
};

std::optional<ViewArguments> Parse(const ViewCommand& command, const QStringList& args) {
    const QString program = QStringLiteral("tarnel dpm %1").arg(QLatin1String(command.name));
    const QString helpOf = QStringLiteral("tarnel dpm");
    const auto usage = [&](const QString& error) {
        dpm::Print(UsageLine(program, error, {}, helpOf));
        return std::nullopt;
    };
    QCommandLineParser parser;
    const QCommandLineOption json(QStringLiteral("json"));
    const QCommandLineOption size(QStringLiteral("size"), QString(), QStringLiteral("N"));
    const QCommandLineOption compare(QStringLiteral("compare"), QString(), QStringLiteral("FILE"));
    QStringList names;
    if (command.json) {
        parser.addOption(json);
        names << QStringLiteral("--json");
    }
    if (command.picture) {
        parser.addOptions({size, compare});
        names << QStringLiteral("--size") << QStringLiteral("--compare");
    }
    if (!parser.parse(QStringList{QStringLiteral("tarnel")} + args)) {
        dpm::Print(ParserUsageLine(program, parser, names, helpOf));
        return std::nullopt;
    }
    ViewArguments a;
    a.files = parser.positionalArguments();
    if (a.files.size() != command.files)
        return usage(QStringLiteral("wrong number of files (%1 wanted)").arg(command.files));
    a.json = command.json && parser.isSet(json);
    if (command.picture && parser.isSet(size)) {
        const QString text = parser.value(size);
        const QByteArray digits = text.toLatin1();
        const bool allDigits =
            !digits.isEmpty() &&
            std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
        const int n = allDigits ? ReadDecimal(digits.constData()).value_or(0) : 0;
        if (n < kMinPictureSize || n > kMaxPictureSize)
            return usage(QStringLiteral("--size \"%1\": a number of pixels from %2 to %3")
                             .arg(text)
                             .arg(kMinPictureSize)
                             .arg(kMaxPictureSize));
        a.size = n;
    }
    if (command.picture) a.compare = parser.value(compare);
    return a;
}

// Reads a map file the way the import does; on a refusal says why and gives the import's exit
// status.
std::optional<Entries> ReadMap(const QString& path, bool verbose, int& status) {
    Entries entries;
    dm::ImportRefusal refusal;
    const int result = dm::ReadMapFile(path, entries, refusal, &dpm::Print, verbose);
    if (result == dm::ImportOk) return entries;
    dpm::PrintRefusal(path, refusal);
    status = -result;
    return std::nullopt;
}

QString Box(const dm::Cluster& c) {
    return QStringLiteral("(%1,%2)-(%3,%4)").arg(c.left).arg(c.top).arg(c.right).arg(c.bottom);
}

QString More(std::size_t total) {
    return total > kListedAtMost ? QStringLiteral("  ... %1 more (--json lists them all)\n")
                                       .arg(total - kListedAtMost)
                                 : QString();
}

QString TileTable(const dm::MapStats& s) {
    QString text = QStringLiteral("Defects per %1 x %1 tile (x across, y down):\n   y \\ x")
                       .arg(dm::kTileSize);
    for (int col = 0; col < dm::kTilesPerSide; ++col)
        text += QStringLiteral("%1").arg(col * dm::kTileSize, 7);
    text += QLatin1Char('\n');
    for (int row = 0; row < dm::kTilesPerSide; ++row) {
        text += QStringLiteral("%1").arg(row * dm::kTileSize, 8);
        for (int col = 0; col < dm::kTilesPerSide; ++col)
            text += QStringLiteral("%1").arg(
                s.tiles[static_cast<std::size_t>(row * dm::kTilesPerSide + col)], 7);
        text += QLatin1Char('\n');
    }
    return text;
}

QString LargestClusterText(const dm::MapStats& s) {
    const dm::Cluster* c = s.LargestCluster();
    return c ? QStringLiteral("%1 defects, %2").arg(c->size).arg(Box(*c)) : QStringLiteral("none");
}

QString WorstColumnText(const dm::MapStats& s) {
    const int n = s.worstColumn.count;
    return n > 0 ? QStringLiteral("x = %1, %2 %3")
                       .arg(s.worstColumn.index)
                       .arg(n)
                       .arg(QLatin1String(n == 1 ? "defect" : "defects"))
                 : QStringLiteral("none");
}

QString StatsText(const QString& path, const dm::MapStats& s) {
    QString text = QStringLiteral("%1: %2 entries, %3 duplicates, %4 distinct defects\n")
                       .arg(path)
                       .arg(s.entries)
                       .arg(s.duplicates)
                       .arg(s.distinct);
    text += TileTable(s);
    int inClusters = 0;
    for (const dm::Cluster& c : s.clusters) inClusters += c.size;
    text += QStringLiteral("Clusters (8-connected, 2 or more defects): %1, holding %2 defects\n")
                .arg(s.clusters.size())
                .arg(inClusters);
    for (std::size_t i = 0; i < s.clusters.size() && i < kListedAtMost; ++i)
        text +=
            QStringLiteral("  %1 defects  %2\n").arg(s.clusters[i].size, 5).arg(Box(s.clusters[i]));
    text += More(s.clusters.size());
    text += QStringLiteral("Line defects (%1 or more defects): columns %2, rows %3\n")
                .arg(dm::kLineDefectMinimum)
                .arg(s.columns.size())
                .arg(s.rows.size());
    const auto lines = [&](const std::vector<dm::LineDefect>& list, const char* what) {
        for (std::size_t i = 0; i < list.size() && i < kListedAtMost; ++i)
            text += QStringLiteral("  %1 = %2: %3 defects\n")
                        .arg(QLatin1String(what))
                        .arg(list[i].index, 4)
                        .arg(list[i].count);
        text += More(list.size());
    };
    lines(s.columns, "column x");
    lines(s.rows, "row y");
    text += QStringLiteral("Largest cluster: %1\nWorst column: %2\n")
                .arg(LargestClusterText(s), WorstColumnText(s));
    return text;
}

QJsonObject JsonLine(const dm::LineDefect& line, const char* key) {
    return {{QLatin1String(key), line.index}, {QStringLiteral("count"), line.count}};
}

QJsonObject JsonCluster(const dm::Cluster& c) {
    return {{QStringLiteral("size"), c.size},
            {QStringLiteral("left"), c.left},
            {QStringLiteral("top"), c.top},
            {QStringLiteral("right"), c.right},
            {QStringLiteral("bottom"), c.bottom}};
}

QJsonObject JsonStats(const dm::MapStats& s) {
    QJsonArray tiles;
    for (int row = 0; row < dm::kTilesPerSide; ++row) {
        QJsonArray line;
        for (int col = 0; col < dm::kTilesPerSide; ++col)
            line.append(s.tiles[static_cast<std::size_t>(row * dm::kTilesPerSide + col)]);
        tiles.append(line);
    }
    QJsonArray clusters, columns, rows;
    for (const dm::Cluster& c : s.clusters) clusters.append(JsonCluster(c));
    for (const dm::LineDefect& l : s.columns) columns.append(JsonLine(l, "column"));
    for (const dm::LineDefect& l : s.rows) rows.append(JsonLine(l, "row"));
    const dm::Cluster* largest = s.LargestCluster();
    return {
        {QStringLiteral("entries"), s.entries},
        {QStringLiteral("duplicates"), s.duplicates},
        {QStringLiteral("defects"), s.distinct},
        {QStringLiteral("tile_size"), dm::kTileSize},
        {QStringLiteral("tiles"), tiles},
        {QStringLiteral("clusters"), clusters},
        {QStringLiteral("columns"), columns},
        {QStringLiteral("rows"), rows},
        {QStringLiteral("largest_cluster"),
         largest ? QJsonValue(JsonCluster(*largest)) : QJsonValue()},
        {QStringLiteral("worst_column"),
         s.worstColumn.count > 0 ? QJsonValue(JsonLine(s.worstColumn, "column")) : QJsonValue()}};
}

QJsonArray JsonPoints(const Entries& entries) {
    QJsonArray points;
    for (const std::uint32_t e : entries)
        points.append(QJsonArray{static_cast<int>(e >> 16), static_cast<int>(e & 0xFFFF)});
    return points;
}

void PrintJson(const QJsonObject& object) {
    Out(QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Indented)));
}

QString PointsText(const char* title, const Entries& entries) {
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
    const auto largest = [](const dm::MapStats& s) {
        return s.LargestCluster() ? s.LargestCluster()->size : 0;
    };
    struct Row {
        const char* name;
        int before, after;
    };
    const Row rows[] = {
        {"entries", a.entries, b.entries},
        {"duplicates", a.duplicates, b.duplicates},
        {"distinct defects", a.distinct, b.distinct},
        {"clusters", int(a.clusters.size()), int(b.clusters.size())},
        {"largest cluster", largest(a), largest(b)},
        {"line defect columns", int(a.columns.size()), int(b.columns.size())},
        {"line defect rows", int(a.rows.size()), int(b.rows.size())},
        {"worst column's defects", a.worstColumn.count, b.worstColumn.count},
    };
    text += QStringLiteral("%1%2%3%4\n")
                .arg(QString(), -24)
                .arg(QStringLiteral("old"), 8)
                .arg(QStringLiteral("new"), 8)
                .arg(QStringLiteral("change"), 8);
    for (const Row& r : rows) {
        const int change = r.after - r.before;
        text +=
            QStringLiteral("%1%2%3%4\n")
                .arg(QLatin1String(r.name), -24)
                .arg(r.before, 8)
                .arg(r.after, 8)
                .arg(change > 0 ? QStringLiteral("+%1").arg(change) : QString::number(change), 8);
    }
    text += QStringLiteral("Largest cluster: %1 -> %2\nWorst column: %3 -> %4\n")
                .arg(LargestClusterText(a), LargestClusterText(b), WorstColumnText(a),
                     WorstColumnText(b));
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
    int argc = 3;
    char* argv[] = {const_cast<char*>("tarnel"), const_cast<char*>("-platform"),
                    const_cast<char*>("offscreen"), nullptr};
#endif
    const QGuiApplication app(argc, argv);
    return work();
}

}  // namespace

int RunDpmStats(const QStringList& args, bool verbose) {
    const auto a = Parse({"stats", 1, true, false}, args);
    if (!a) return kUsageExit;
    int status = 0;
    const auto entries = ReadMap(a->files[0], verbose, status);
    if (!entries) return status;
    const dm::MapStats stats = dm::ComputeMapStats(*entries);
    if (a->json) {
        QJsonObject o = JsonStats(stats);
        o.insert(QStringLiteral("file"), a->files[0]);
        PrintJson(o);
    } else {
        Out(StatsText(a->files[0], stats));
    }
    return 0;
}

int RunDpmDiff(const QStringList& args, bool verbose) {
    const auto a = Parse({"diff", 2, true, false}, args);
    if (!a) return kUsageExit;
    int status = 0;
    const auto older = ReadMap(a->files[0], verbose, status);
    if (!older) return DpmDiffError;
    const auto newer = ReadMap(a->files[1], verbose, status);
    if (!newer) return DpmDiffError;
    const dm::MapDiff d = dm::CompareMaps(*older, *newer);
    if (a->json) {
        PrintJson({{QStringLiteral("old"), a->files[0]},
                   {QStringLiteral("new"), a->files[1]},
                   {QStringLiteral("equal"), d.Equal()},
                   {QStringLiteral("added"), JsonPoints(d.added)},
                   {QStringLiteral("removed"), JsonPoints(d.removed)},
                   {QStringLiteral("unchanged"), d.unchanged},
                   {QStringLiteral("old_stats"), JsonStats(d.before)},
                   {QStringLiteral("new_stats"), JsonStats(d.after)}});
    } else {
        Out(DiffText(a->files[0], a->files[1], d));
    }
    return d.Equal() ? DpmDiffEqual : DpmDiffDiffer;
}

int RunDpmRender(const QStringList& args, bool verbose) {
    const auto a = Parse({"render", 2, false, true}, args);
    if (!a) return kUsageExit;
    int status = 0;
    const auto entries = ReadMap(a->files[0], verbose, status);
    if (!entries) return status;
    std::optional<dm::MapDiff> compare;
    if (!a->compare.isEmpty()) {
        const auto older = ReadMap(a->compare, verbose, status);
        if (!older) return status;
        compare = dm::CompareMaps(*older, *entries);
    }
    const dm::MapStats stats = compare ? compare->after : dm::ComputeMapStats(*entries);
    const QString& out = a->files[1];
    const QString error = WithGuiApplication([&] {
        const QImage image = RenderMap(stats, *entries, a->size, compare ? &*compare : nullptr);
        return SaveMapPicture(image, out);
    });
    if (!error.isEmpty()) {
        dpm::Print(QStringLiteral("tarnel dpm: cannot write \"%1\": %2\n").arg(out, error));
        return kDpmCannotWritePicture;
    }
    dpm::Print(QStringLiteral("%1: the sensor at %2 x %2 pixels\n").arg(out).arg(a->size));
    return 0;
}

}  // namespace tarnel
