// `tarnel camera show` from process start to exit against the simulated camera on a pty, split
// where the camera sees the tool's lines:
//   start-up:   process start -> "gmn" arrives (program load, options, port list, port open)
//   discovery:  "gmn" -> "GetParameter" arrives (model check, port reopened, "gci")
//   read-back:  "GetParameter" -> process ended (report, versions, printing, exit)
// The simulated camera answers at once; a real one adds its reply time and 19200 baud on the wire.
// Usage: bench_camera_cli [runs]
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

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

}  // namespace

int main(int argc, char** argv) {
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
