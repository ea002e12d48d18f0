// Round trip of one short command ("gct") and its one-line reply through CSerialPort,
// SendCommand and ReadLine on a pty against the simulated camera (in this process, on its own
// thread). Reports the median and 99th percentile round trip, and the CPU time per exchange of
// the calling thread (the tool's side) and of the whole process (tool plus simulator).
//
//   bench_serial [exchanges]      default 2000
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/recording_controls.h"
#include "engine/session.h"
#include "sim/pty_camera.h"

namespace {

double CpuMs(int who) {
    rusage ru{};
    ::getrusage(who, &ru);
    return (ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) * 1e3 +
           (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e3;
}

}  // namespace

int main(int argc, char** argv) {
    const int exchanges = argc > 1 ? std::max(1, std::atoi(argv[1])) : 2000;
    constexpr double kTargetCpuMs = 0.2;

    tarnel::sim::PtyCamera camera;
    tarnel::RecordingControls ui;
    tarnel::CSession session(ui);
    session.Port().Open(camera.DevicePath());
    if (!session.Port().IsOpen()) {
        std::fprintf(stderr, "cannot open %s\n", camera.DevicePath().c_str());
        return 1;
    }

    char line[tarnel::CSession::kReadLineBuffer];
    int length = 0;
    auto exchange = [&] {
        session.SendCommand(false, 500, "gct");
        if (session.ReadLine(line, length) != 0 || std::strcmp(line, "Temperature 43.5C") != 0) {
            std::fprintf(stderr, "bad or missing reply\n");
            std::exit(1);
        }
    };
    for (int i = 0; i < 100; ++i) exchange();  // warm-up

    std::vector<double> us;
    us.reserve(static_cast<std::size_t>(exchanges));
    const double threadCpu0 = CpuMs(RUSAGE_THREAD);
    const double processCpu0 = CpuMs(RUSAGE_SELF);
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < exchanges; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        exchange();
        us.push_back(
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0)
                .count());
    }
    const double wallMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    const double threadCpu = (CpuMs(RUSAGE_THREAD) - threadCpu0) / exchanges;
    const double processCpu = (CpuMs(RUSAGE_SELF) - processCpu0) / exchanges;

    std::sort(us.begin(), us.end());
    auto pct = [&us](double p) {
        return us[std::min(us.size() - 1, static_cast<std::size_t>(p * (us.size() - 1) + 0.5))];
    };
    std::printf("exchanges              %d (\"gct\" -> \"Temperature 43.5C\")\n", exchanges);
    std::printf("round trip median      %.1f us\n", pct(0.5));
    std::printf("round trip p99         %.1f us\n", pct(0.99));
    std::printf("round trip max         %.1f us\n", us.back());
    std::printf("wall time              %.1f ms\n", wallMs);
    std::printf("tool CPU / exchange    %.4f ms (calling thread; target < %.1f ms)\n", threadCpu,
                kTargetCpuMs);
    std::printf("process CPU / exchange %.4f ms (tool + simulator)\n", processCpu);
    std::printf("%s\n", threadCpu < kTargetCpuMs ? "target met" : "TARGET MISSED");
    return threadCpu < kTargetCpuMs ? 0 : 2;
}
