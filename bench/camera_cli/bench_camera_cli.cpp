// `tarnel camera show` from process start to exit against the simulated camera on a pty, split
// where the camera sees the tool's lines:
//   start-up:   process start -> "gmn" arrives (program load, options, port list, port open)
//   discovery:  "gmn" -> "GetParameter" arrives (model check, port reopened, "gci")
//   read-back:  "GetParameter" -> process ended (report, versions, printing, exit)
// The simulated camera answers at once; a real one adds its reply time and 19200 baud on the wire.
//
// `fleet`: `show` and `download` of a 5,000-entry map on 1, 4 and 8 cameras at once, each paced
// at 19200 baud as the real link is: the wall time against one camera's, and the tool's CPU time
// (user + system, from wait4) per camera.
// Usage: bench_camera_cli [runs] | bench_camera_cli fleet
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "defectmap/map_files.h"
#include "sim/pty_camera.h"

extern char** environ;

using Clock = std::chrono::steady_clock;

namespace {

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Waits, polling every 50 us, until the camera has received `line`; its arrival time.
Clock::time_point Arrival(const tarnel::sim::PtyCamera& cam, const std::string& line, pid_t pid) {
    for (;;) {
        for (const auto& l : cam.Received())
            if (l == line) return Clock::now();
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid) {
            std::fprintf(stderr, "tarnel ended before \"%s\"\n", line.c_str());
            std::exit(1);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
}

struct Run {
    double wallMs;
    double cpuMs;  // the tool's user + system time
};

// `tarnel camera --port P... ARGS` to its end, with stdout and stderr dropped.
Run Spawn(const std::vector<std::string>& ports, const std::vector<std::string>& args) {
    std::vector<const char*> argv{TARNEL_BINARY, "camera"};
    for (const std::string& p : ports) {
        argv.push_back("--port");
        argv.push_back(p.c_str());
    }
    for (const std::string& a : args) argv.push_back(a.c_str());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const auto t0 = Clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, TARNEL_BINARY, &actions, nullptr, const_cast<char**>(argv.data()),
                    environ) != 0) {
        std::perror("posix_spawn");
        std::exit(1);
    }
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    const double wall = Ms(Clock::now() - t0);
    posix_spawn_file_actions_destroy(&actions);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "tarnel failed (status %d)\n", status);
        std::exit(1);
    }
    const auto ms = [](const timeval& t) { return t.tv_sec * 1000.0 + t.tv_usec / 1000.0; };
    return {wall, ms(usage.ru_utime) + ms(usage.ru_stime)};
}

int Fleet() {
    using tarnel::sim::CameraModel;
    constexpr int kEntries = 5000;
    const auto entries = CameraModel::GenerateEntries(kEntries, 11);
    const QString csv = QDir::temp().filePath(QStringLiteral("bench_fleet.csv"));
    {
        QFile f(csv);
        if (!f.open(QIODevice::WriteOnly)) return 1;
        f.write(tarnel::defectmap::CsvText(tarnel::defectmap::HeaderText(kEntries).toLatin1(),
                                           entries, kEntries));
    }
    // The intermediate files of the import go to the current folder.
    QDir::setCurrent(QDir::tempPath());
    std::printf("cameras  command    wall s  vs one  CPU ms/camera\n");
    for (const char* command : {"show", "download"}) {
        double oneWall = 0;
        for (const int count : {1, 4, 8}) {
            tarnel::sim::Knobs knobs;
            knobs.baud = 19200;
            knobs.mdtDelayMs = 0;
            std::vector<std::unique_ptr<tarnel::sim::PtyCamera>> cams;
            std::vector<std::string> ports;
            for (int i = 0; i < count; ++i) {
                cams.push_back(std::make_unique<tarnel::sim::PtyCamera>(knobs));
                // A user set is active: the download needs no access code.
                cams.back()->WithModel([i](CameraModel& m) {
                    m.configSet = 1;
                    m.params["DeviceSerialNo"] = "VZ1605" + std::to_string(1000 + i);
                });
                ports.push_back(cams.back()->DevicePath());
            }
            std::vector<std::string> args{command};
            if (std::string(command) == "download") args.push_back(csv.toStdString());
            const Run run = Spawn(ports, args);
            if (count == 1) oneWall = run.wallMs;
            std::printf("%7d  %-8s  %7.2f  %6.2f  %13.1f\n", count, command, run.wallMs / 1000,
                        run.wallMs / oneWall, run.cpuMs / count);
            std::fflush(stdout);
        }
    }
    QFile::remove(csv);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == "fleet") return Fleet();
    const int runs = argc > 1 ? std::atoi(argv[1]) : 20;
    tarnel::sim::PtyCamera cam;
    const std::string dev = cam.DevicePath();
    std::vector<double> startup, discovery, readback, total;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);

    for (int i = 0; i < runs; ++i) {
        cam.ClearReceived();
        const char* args[] = {TARNEL_BINARY, "camera", "--port", dev.c_str(), "show", nullptr};
        const auto t0 = Clock::now();
        pid_t pid = 0;
        if (posix_spawn(&pid, TARNEL_BINARY, &actions, nullptr, const_cast<char**>(args),
                        environ) != 0) {
            std::perror("posix_spawn");
            return 1;
        }
        const auto t1 = Arrival(cam, "gmn", pid);
        const auto t2 = Arrival(cam, "GetParameter", pid);
        int status = 0;
        ::waitpid(pid, &status, 0);
        const auto t3 = Clock::now();
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            std::fprintf(stderr, "run %d: tarnel failed (status %d)\n", i, status);
            return 1;
        }
        startup.push_back(Ms(t1 - t0));
        discovery.push_back(Ms(t2 - t1));
        readback.push_back(Ms(t3 - t2));
        total.push_back(Ms(t3 - t0));
    }
    posix_spawn_file_actions_destroy(&actions);
    std::printf("tarnel camera show, %d runs, median ms:\n", runs);
    std::printf("  start-up   %7.1f\n", Median(startup));
    std::printf("  discovery  %7.1f\n", Median(discovery));
    std::printf("  read-back  %7.1f\n", Median(readback));
    std::printf("  total      %7.1f  (max %.1f)\n", Median(total),
                *std::max_element(total.begin(), total.end()));
    return 0;
}
