// The map viewer opening a full 50,000-entry map: from "Open" to the statistics and the picture
// shown (read, statistics, drawing, the pixmap), and each part alone. The first open (threads,
// fonts and caches cold) alone, then the median and worst of the runs after it.
//
//   build/bench/viewer/bench_map_viewer [runs]     (offscreen unless QT_QPA_PLATFORM says
//   otherwise)
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include "app/map_picture.h"
#include "app/viewer/map_loading.h"
#include "app/viewer/map_view.h"
#include "app/viewer/map_viewer.h"
#include "defectmap/map_files.h"

namespace {

namespace dm = tarnel::defectmap;

// A worn sensor: scattered defects, a few small clusters and two line defects.
std::vector<std::uint32_t> FullMap() {
    std::vector<std::uint32_t> e;
    std::uint32_t seed = 12345;
    const auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return int(seed >> 8);
    };
    for (int y = 0; y < 40; ++y) e.push_back(dm::Entry(1234, 2000 + y));
    for (int x = 0; x < 30; ++x) e.push_back(dm::Entry(3000 + x, 4321));
    for (int c = 0; c < 50; ++c) {
        const int x = next() % 5000, y = next() % 5000;
        for (int i = 0; i < 3; ++i) e.push_back(dm::Entry(x + i, y + i % 2));
    }
    while (e.size() < std::size_t(dm::kMaxEntries))
        e.push_back(dm::Entry(next() % dm::kSensorSize, next() % dm::kSensorSize));
    return e;
}

struct Figures {
    std::vector<double> ms;
    void Add(const QElapsedTimer& t) { ms.push_back(t.nsecsElapsed() / 1e6); }
    void Print(const char* what) {
        std::sort(ms.begin(), ms.end());
        std::printf("%-44s median %7.1f ms   worst %7.1f ms\n", what, ms[ms.size() / 2], ms.back());
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;

    QTemporaryDir dir;
    const QString path = dir.filePath("full.csv");
    const std::vector<std::uint32_t> entries = FullMap();
    {
        QFile f(path);
        const int n = int(entries.size());
        if (!f.open(QIODevice::WriteOnly) ||
            f.write(dm::CsvText(dm::HeaderText(n).toLatin1(), entries, n)) < 0)
            return 1;
    }

    tarnel::CMapViewer viewer;
    viewer.resize(1200, 800);
    viewer.show();
    // The empty window first, as the menu shows it, so that the first open is the map's alone.
    QElapsedTimer paint;
    paint.start();
    app.processEvents();
    std::printf("empty window shown: %.1f ms\n", paint.nsecsElapsed() / 1e6);
    Figures first, open, read, draw, show;
    for (int i = 0; i <= runs; ++i) {
        QEventLoop loop;
        QObject::connect(&viewer, &tarnel::CMapViewer::mapRead, &loop, &QEventLoop::quit);
        QElapsedTimer t;
        t.start();
        viewer.OpenMap(path);
        loop.exec();
        if (i == 0) {
            first.Add(t);
            continue;
        }
        open.Add(t);

        t.start();
        const tarnel::LoadedMap map = tarnel::LoadMap(path);
        read.Add(t);
        t.start();
        const QImage picture = tarnel::RenderMap(
            map.stats, map.entries, tarnel::CMapViewer::kViewPictureSize, nullptr, false);
        draw.Add(t);
        t.start();
        viewer.View()->SetPicture(picture, tarnel::CMapViewer::kViewPictureSize, true);
        show.Add(t);
    }
    std::printf("%d entries, %d runs\n", int(entries.size()), runs);
    first.Print("first open: Open to statistics and picture");
    open.Print("open: Open to statistics and picture shown");
    read.Print("  read and statistics");
    draw.Print("  picture drawn");
    show.Print("  picture into the view");
    return 0;
}
