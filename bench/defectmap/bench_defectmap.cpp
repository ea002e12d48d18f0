// Defect-map file costs for a full map (50000 entries): CSV import, S-record export, decoding
// every record line, and the CSV export. Median of several runs, in a temporary folder.
// For scale, srecord's srec_cat converts the same binary map into the same S3 records of 32
// bytes in the same run (the whole program, as a user would run it); targets: our import plus
// export, and our decode, each under 50 ms and faster than srec_cat.
// Then the map views on two full maps that differ in 1000 defects: statistics, comparison, and
// the picture of the comparison at the default size (drawing, then PNG encoding); target: each
// under 50 ms.
//
//   build/bench/defectmap/bench_defectmap [runs]
#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "app/map_picture.h"
#include "defectmap/map_files.h"
#include "defectmap/map_stats.h"

namespace dm = tarnel::defectmap;

namespace {

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// A full map as a worn sensor has it: scattered defects, a block, a broken column.
std::vector<std::uint32_t> FullMap(std::uint32_t seed) {
    std::vector<std::uint32_t> map;
    for (int i = 0; i < 400; ++i) map.push_back(dm::Entry(1000 + i % 20, 2000 + i / 20));
    for (int y = 0; y < 600; ++y) map.push_back(dm::Entry(3000, y * 8));
    while (map.size() < std::size_t(dm::kMaxEntries)) {
        seed = seed * 1664525u + 1013904223u;  // a fixed sequence, the same every run
        map.push_back(dm::Entry(int(seed >> 8) % 5120, int(seed >> 20) % 5120));
    }
    return map;
}

// Statistics, comparison and picture of two full maps.
void MapViews(int runs) {
    const std::vector<std::uint32_t> older = FullMap(1);
    std::vector<std::uint32_t> newer = older;
    for (int i = 0; i < 1000; ++i) newer[newer.size() - 1 - i] = dm::Entry(i * 5, 5000 - i);
    std::vector<double> stats, diff, render, png;
    int clusters = 0;
    for (int r = 0; r < runs; ++r) {
        QElapsedTimer t;
        t.start();
        const dm::MapStats s = dm::ComputeMapStats(newer);
        stats.push_back(t.nsecsElapsed() / 1e6);
        clusters = int(s.clusters.size());
        t.restart();
        const dm::MapDiff d = dm::CompareMaps(older, newer);
        diff.push_back(t.nsecsElapsed() / 1e6);
        t.restart();
        const QImage image = tarnel::RenderMap(d.after, newer, tarnel::kDefaultPictureSize, &d);
        render.push_back(t.nsecsElapsed() / 1e6);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        t.restart();
        image.save(&buffer, "PNG");
        png.push_back(t.nsecsElapsed() / 1e6);
    }
    std::printf("map views, two maps of %d entries differing in 1000, %d clusters\n",
                dm::kMaxEntries, clusters);
    std::printf("  stats                           %8.2f ms\n", Median(stats));
    std::printf("  diff (with both maps' stats)    %8.2f ms\n", Median(diff));
    std::printf("  render the comparison, %d px  %8.2f ms\n", tarnel::kDefaultPictureSize,
                Median(render));
    std::printf("  PNG encoding of that picture    %8.2f ms\n", Median(png));
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
    // The picture's legend needs fonts; no display is needed for them.
    int guiArgc = 3;
    char* guiArgv[] = {argv[0], const_cast<char*>("-platform"), const_cast<char*>("offscreen"),
                       nullptr};
    const QGuiApplication app(guiArgc, guiArgv);
    MapViews(runs);
    QTemporaryDir dir;
    const QString csv = dir.filePath("map.csv"), bin = dir.filePath("map.bin"),
                  srec = dir.filePath("map.srec"), out = dir.filePath("out.csv");
    QByteArray text = dm::HeaderText(dm::kMaxEntries).toLatin1() +
                      "\n(Horizental Pixel Number, Vertical Line Number)\n";
    for (int i = 0; i < dm::kMaxEntries; ++i)
        text += QByteArray::number((i * 7919) % 5120) + ',' + QByteArray::number(i % 5120) + '\n';
    QFile f(csv);
    if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size()) return 1;
    f.close();
    const auto quiet = [](const QString&) {};

    const QString srecCat = QStandardPaths::findExecutable("srec_cat");
    std::vector<double> import, exportS, decode, exportCsv, foreign;
    for (int r = 0; r < runs; ++r) {
        QElapsedTimer t;
        int entries = 0;
        t.start();
        if (dm::ImportCsv(csv, bin, entries, false, quiet) != 0) return 2;
        import.push_back(t.nsecsElapsed() / 1e6);
        t.restart();
        if (dm::ExportSRecords(bin, srec, dm::HeaderText(entries), false, quiet) != 0) return 3;
        exportS.push_back(t.nsecsElapsed() / 1e6);

        QFile s(srec);
        if (!s.open(QIODevice::ReadOnly)) return 4;
        const QList<QByteArray> lines = s.readAll().split('\n');
        std::vector<std::uint8_t> map(dm::kMapBytes);
        QByteArray header;
        t.restart();
        for (const QByteArray& line : lines) {
            if (line.isEmpty()) continue;
            int length = 0;
            std::uint32_t address = 0;
            if (dm::DecodeRecord(line, header, map.data(), map.size(), length, address, quiet) < 0)
                return 5;
        }
        decode.push_back(t.nsecsElapsed() / 1e6);

        std::vector<std::uint32_t> e(dm::kMaxEntries);
        for (int i = 0; i < dm::kMaxEntries; ++i)
            e[i] = map[4 * i] | map[4 * i + 1] << 8 | map[4 * i + 2] << 16 |
                   std::uint32_t(map[4 * i + 3]) << 24;
        t.restart();
        if (dm::ExportCsv(out, header, e, false, quiet) != 0) return 6;
        exportCsv.push_back(t.nsecsElapsed() / 1e6);

        if (srecCat.isEmpty()) continue;
        QProcess p;
        t.restart();
        p.start(srecCat, {bin, "-binary", "-o", dir.filePath("cat.srec"), "-Motorola",
                          "-Address_Length=4", "-Output_Block_Size=32"});
        if (!p.waitForFinished(60000) || p.exitCode() != 0) return 7;
        foreign.push_back(t.nsecsElapsed() / 1e6);
    }
    std::printf("%d entries, median of %d runs\n", dm::kMaxEntries, runs);
    std::printf("  CSV import (%lld bytes)        %8.2f ms\n", static_cast<long long>(text.size()),
                Median(import));
    std::printf("  S-record export (%lld bytes)  %8.2f ms\n",
                static_cast<long long>(QFile(srec).size()), Median(exportS));
    std::printf("  decode every record line        %8.2f ms\n", Median(decode));
    std::printf("  CSV export (atomic replace)     %8.2f ms\n", Median(exportCsv));
    if (foreign.empty()) {
        std::printf("srec_cat not installed (scripts/deps.sh installs it): no comparison\n");
        return 0;
    }
    const double ours = Median(import) + Median(exportS);
    const double cat = Median(foreign);
    std::printf("  srec_cat, binary to S-records   %8.2f ms\n", cat);
    std::printf("ours / srec_cat: import + export %.2f, export alone %.2f, decode %.2f\n",
                ours / cat, Median(exportS) / cat, Median(decode) / cat);
    return 0;
}
