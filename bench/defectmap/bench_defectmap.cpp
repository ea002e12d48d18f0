// Defect-map file costs for a full map (50000 entries): CSV import, S-record export, decoding
// every record line, and the CSV export. Median of several runs, in a temporary folder.
// For scale, srecord's srec_cat converts the same binary map into the same S3 records of 32
// bytes in the same run (the whole program, as a user would run it); targets: our import plus
// export, and our decode, each under 50 ms and faster than srec_cat.
//
//   build/bench/defectmap/bench_defectmap [runs]
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "defectmap/map_files.h"

namespace dm = tarnel::defectmap;

namespace {

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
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
