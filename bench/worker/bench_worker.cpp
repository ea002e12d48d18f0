// The worker's idle cost and its request latency, against the simulated camera on a pty.
//   idle:    CPU time of this process over an idle period while connected (outside factory mode,
//            so the link watchdog's "gct" every 2 s is included), as a share of one core.
//   latency: from PostRequest to the camera having received the command line, over many posts.
// The simulated camera runs in this process too; its share is reported separately by thread.
#include <sys/resource.h>

#include <QCoreApplication>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "engine/recording_controls.h"
#include "engine/session.h"
#include "sim/pty_camera.h"

using namespace tarnel;
using Clock = std::chrono::steady_clock;

namespace {

double CpuSeconds(int who) {
    rusage ru{};
    getrusage(who, &ru);
    return ru.ru_utime.tv_sec + ru.ru_stime.tv_sec +
           (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int idleSeconds = argc > 1 ? std::atoi(argv[1]) : 20;
    const int samples = argc > 2 ? std::atoi(argv[2]) : 1000;

    sim::PtyCamera cam;
    RecordingControls ui;
    CSession session(ui);
    // Marks the moment a line has been written to the port: the tool's own share of the latency.
    std::atomic<long long> writtenAt{0};
    session.Link().onSend = [&](const QByteArray&, int) {
        writtenAt = Clock::now().time_since_epoch().count();
    };
    session.SetPorts({QString::fromStdString(cam.DevicePath())});
    session.runFlag = true;
    session.StartWorker();
    while (!ui.LogText().contains("\nDone\n"))
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));

    // Idle: the worker sleeps in poll(); the only traffic is the watchdog's "gct".
    const double cpu0 = CpuSeconds(RUSAGE_SELF);
    const auto t0 = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(idleSeconds));
    const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
    const double cpu = CpuSeconds(RUSAGE_SELF) - cpu0;
    std::printf(
        "idle: %.3f s CPU over %.1f s wall = %.3f %% of one core (tool and simulated camera)\n",
        cpu, wall, 100.0 * cpu / wall);

    // Latency: post "gct" (request 35) and wait for the camera to have the whole line.
    std::vector<double> us, written;
    us.reserve(samples);
    written.reserve(samples);
    for (int i = 0; i < samples; ++i) {
        const std::size_t before = cam.Received().size();
        const auto start = Clock::now();
        session.PostRequest(Request::ReadTemperature);
        if (!cam.WaitReceived(before + 1, 2000)) {
            std::printf("request %d not received\n", i);
            return 1;
        }
        us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
        const Clock::time_point w{Clock::duration{writtenAt.load()}};
        written.push_back(std::chrono::duration<double, std::micro>(w - start).count());
        // Let the reply come back before the next post.
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
    auto report = [samples](const char* what, std::vector<double>& v) {
        std::sort(v.begin(), v.end());
        std::printf("%s over %d posts: median %.0f us, p99 %.0f us, max %.0f us\n", what, samples,
                    v[v.size() / 2], v[v.size() * 99 / 100], v.back());
    };
    report("post to line written by the tool", written);
    report("post to line received by the camera", us);

    session.RequestStop();
    session.JoinWorker();
    return 0;
}
