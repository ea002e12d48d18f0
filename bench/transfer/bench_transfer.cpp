// A full defect map (50000 entries) through the serial line, against the simulated camera on a
// pty without added latency: the download (request 50) of the S-record file a CSV import made,
// then the reception (the second half of request 49) of the map the camera now holds, saved as
// CSV. Both run on this thread, as the worker runs them; the camera answers from its own thread.
//
// Printed per transfer: wall time, and per record line
//   wall      the whole exchange: tool, camera, the pty in between and the fixed pauses;
//   tool CPU  this thread's CPU time (CLOCK_THREAD_CPUTIME_ID): what the tool itself spends,
//             the figure the target (under 0.5 ms per record) is about;
//   other CPU the rest of the process (getrusage minus this thread): the simulated camera.
// The download's wall time includes its fixed 100 ms pause and the 500 ms read that ends the
// drain after the last answer.
//
//   build/bench/transfer/bench_transfer [runs]
#include <sys/resource.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <vector>

#include "defectmap/map_files.h"
#include "engine/recording_controls.h"
#include "engine/session.h"
#include "sim/pty_camera.h"

using namespace tarnel;
namespace dm = tarnel::defectmap;

namespace {

double ThreadCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

double ProcessCpuMs() {
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return (ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) * 1e3 +
           (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e3;
}

double WallMs() {
    return std::chrono::duration<double, std::milli>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

struct Sample {
    double wall, tool, other;
};

template <typename F>
Sample Measure(F&& run) {
    const double w0 = WallMs(), t0 = ThreadCpuMs(), p0 = ProcessCpuMs();
    run();
    const double tool = ThreadCpuMs() - t0;
    return {WallMs() - w0, tool, ProcessCpuMs() - p0 - tool};
}

void Report(const char* what, std::vector<Sample> samples, int records) {
    std::sort(samples.begin(), samples.end(),
              [](const Sample& a, const Sample& b) { return a.wall < b.wall; });
    const Sample& m = samples[samples.size() / 2];
    std::printf("%s, %d record lines (median of %zu by wall time)\n", what, records,
                samples.size());
    std::printf("  wall      %9.1f ms total %8.3f ms per record\n", m.wall, m.wall / records);
    std::printf("  tool CPU  %9.1f ms total %8.3f ms per record\n", m.tool, m.tool / records);
    std::printf("  other CPU %9.1f ms total %8.3f ms per record (the simulated camera)\n", m.other,
                m.other / records);
}

QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    QTemporaryDir dir;
    // The download reads the S-record file from the current directory.
    if (!dir.isValid() || !QDir::setCurrent(dir.path())) return 1;
    QByteArray csv = dm::HeaderText(dm::kMaxEntries).toLatin1() +
                     "\n(Horizental Pixel Number, Vertical Line Number)\n";
    for (int i = 0; i < dm::kMaxEntries; ++i)
        csv += QByteArray::number((i * 7919) % 5120) + ',' + QByteArray::number(i % 5120) + '\n';
    QFile f("map.csv");
    if (!f.open(QIODevice::WriteOnly) || f.write(csv) != csv.size()) return 1;
    f.close();
    const dm::Log quiet = [](const QString&) {};
    int entries = 0;
    if (dm::ImportCsv("map.csv", dm::BinaryMapFile(), entries, false, quiet) != 0 ||
        dm::ExportSRecords(dm::BinaryMapFile(), dm::SRecordFile(), dm::HeaderText(entries), false,
                           quiet) != 0)
        return 2;
    const int records = static_cast<int>(ReadAll(dm::SRecordFile()).count('\n'));

    sim::PtyCamera camera;
    RecordingControls ui;
    CSession session(ui);
    session.Port().Open(camera.DevicePath());
    ui.onAskSaveFile = [&](const QString&) { return dir.filePath("back.csv"); };

    std::vector<Sample> download, reception;
    for (int r = 0; r < runs; ++r) {
        ui.ClearRecord();
        download.push_back(Measure([&] { session.Execute(Request::DownloadDefectMap); }));
        if (!ui.LogText().endsWith("Download Done\n")) {
            std::printf("download failed:\n%s\n", qPrintable(ui.LogText().right(400)));
            return 3;
        }
        ui.ClearRecord();
        QFile::remove(dir.filePath("back.csv"));
        reception.push_back(Measure([&] { session.ReceiveDefectMap(); }));
        if (ReadAll(dir.filePath("back.csv")) != csv) {
            std::printf("reception did not give the map back:\n%s\n",
                        qPrintable(ui.LogText().right(400)));
            return 4;
        }
    }
    Report("download (request 50)", download, records);
    Report("reception (request 49, second half)", reception, records);
    session.Port().Close();
    return 0;
}
