// Round trip of one short command ("gct") and its one-line reply through the port, SendCommand
// and ReadLine, for each kind of port: a tty (a pty against the simulated camera on its own
// thread), the Camera Link test library (its camera in process), RFC 2217 and raw TCP through
// ser2net on loopback in front of the pty, and the simulated camera inside the program ("sim:").
// Reports per kind the median and 99th percentile round trip, the CPU time per exchange of the
// calling thread (the tool's side), and the CPU time the port takes while connected and idle
// (WaitReadable in a loop, as the idle worker waits). Then a fleet on one Camera Link library:
// four threads, each with its own port of the library, against one thread on one port, by wall
// time.
//
//   bench_serial [exchanges] [idle seconds] [kind...]   default 2000, 3 and every kind
//
// The Camera Link kind needs the test library's folder (TARNEL_CLSIM_DIR, else the build's
// sim/); the network kinds need ser2net. A kind that cannot run is reported as left out.
#include <dlfcn.h>
#include <sys/resource.h>

#include <QCoreApplication>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/recording_controls.h"
#include "engine/session.h"
#include "ser2net.h"
#include "serial/clserial_library.h"
#include "sim/pty_camera.h"
#include "sim/sim_camera.h"

namespace {

constexpr double kTargetCpuMs = 0.1;       // per exchange, the tool's thread
constexpr double kTargetIdleMsPerS = 2.0;  // while idle: 0.2 % of a core, every kind

struct Kind {
    const char* name;
    enum { Tty, ClSerial, Rfc2217, Tcp, Sim } port;
};
constexpr Kind kKinds[] = {{"tty", Kind::Tty},
                           {"Camera Link", Kind::ClSerial},
                           {"RFC 2217", Kind::Rfc2217},
                           {"TCP", Kind::Tcp},
                           {"simulated", Kind::Sim}};
// Four cameras on one library against one: its ports must not wait for each other.
constexpr int kFleetPorts = 4;
constexpr double kTargetFleetRatio = 1.1;

double CpuMs(int who) {
    rusage ru{};
    ::getrusage(who, &ru);
    return (ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) * 1e3 +
           (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e3;
}

struct Figures {
    double medianUs = 0;
    double p99Us = 0;
    double cpuMs = 0;       // per exchange
    double idleMsPerS = 0;  // per second idle
};

// Measures an open port; false when an exchange fails.
bool Measure(tarnel::CSession& session, int exchanges, int idleSeconds, Figures& f) {
    char line[tarnel::CSession::kReadLineBuffer];
    int length = 0;
    auto exchange = [&] {
        session.SendCommand(false, 500, "gct");
        return session.ReadLine(line, length) == 0 && std::strcmp(line, "Temperature 43.5C") == 0;
    };
    for (int i = 0; i < 100; ++i)
        if (!exchange()) return false;  // warm-up

    std::vector<double> us;
    us.reserve(static_cast<std::size_t>(exchanges));
    const double cpu0 = CpuMs(RUSAGE_THREAD);
    for (int i = 0; i < exchanges; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        if (!exchange()) return false;
        us.push_back(
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0)
                .count());
    }
    f.cpuMs = (CpuMs(RUSAGE_THREAD) - cpu0) / exchanges;
    std::sort(us.begin(), us.end());
    auto pct = [&us](double p) {
        return us[std::min(us.size() - 1, static_cast<std::size_t>(p * (us.size() - 1) + 0.5))];
    };
    f.medianUs = pct(0.5);
    f.p99Us = pct(0.99);

    // Idle: the worker's wait between passes, with the watchdog's period as its limit.
    const double idle0 = CpuMs(RUSAGE_THREAD);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(idleSeconds);
    while (std::chrono::steady_clock::now() < until) {
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(until - std::chrono::steady_clock::now())
                .count();
        session.Port().WaitReadable(static_cast<int>(std::min<long long>(left, 2000)));
    }
    f.idleMsPerS = (CpuMs(RUSAGE_THREAD) - idle0) / idleSeconds;
    return true;
}

bool Exchange(tarnel::CSession& session) {
    char line[tarnel::CSession::kReadLineBuffer];
    int length = 0;
    session.SendCommand(false, 500, "gct");
    return session.ReadLine(line, length) == 0 && std::strcmp(line, "Temperature 43.5C") == 0;
}

// Wall time of `ports` threads, each doing `exchanges` on its own port of the test library, from
// a common start; negative when a port fails.
double FleetSeconds(int ports, int exchanges) {
    std::atomic<int> ready{0};
    std::atomic<bool> go{false};
    std::atomic<bool> failed{false};
    std::vector<std::thread> threads;
    for (int i = 0; i < ports; ++i) {
        threads.emplace_back([&, i] {
            tarnel::RecordingControls ui;
            tarnel::CSession session(ui);
            session.Port().Open("tarnelsim#port" + std::to_string(i));
            bool ok = session.Port().IsOpen();
            for (int k = 0; ok && k < 20; ++k) ok = Exchange(session);  // warm-up
            ++ready;
            while (!go.load()) std::this_thread::yield();
            for (int k = 0; ok && k < exchanges; ++k) ok = Exchange(session);
            if (!ok) failed = true;
            session.Port().Close();
        });
    }
    while (ready.load() < ports) std::this_thread::yield();
    const auto t0 = std::chrono::steady_clock::now();
    go = true;
    for (std::thread& t : threads) t.join();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    return failed ? -1 : seconds;
}

std::string ClSimFolder() {
    if (const char* dir = std::getenv("TARNEL_CLSIM_DIR"); dir && *dir) return dir;
    return TARNEL_BENCH_CLSIM_DIR;
}

}  // namespace

int main(int argc, char** argv) {
    // The test library's ports: one for the kinds, one per camera of the fleet.
    ::setenv("TARNEL_CLSIM", ("ports=" + std::to_string(kFleetPorts)).c_str(), 1);
    QCoreApplication app(argc, argv);  // for ser2net's process
    const int exchanges = argc > 1 ? std::max(1, std::atoi(argv[1])) : 2000;
    const int idleSeconds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;

    std::printf("%d exchanges (\"gct\" -> \"Temperature 43.5C\") per kind, %d s idle\n", exchanges,
                idleSeconds);
    std::printf("%-12s %12s %12s %16s %16s\n", "kind", "median us", "p99 us", "CPU/exchange ms",
                "idle CPU ms/s");
    std::vector<std::string> chosen(argv + std::min(argc, 3), argv + argc);
    bool met = true;
    for (const Kind& k : kKinds) {
        const char* kind = k.name;
        if (!chosen.empty() && std::find(chosen.begin(), chosen.end(), kind) == chosen.end())
            continue;
        const bool network = k.port == Kind::Rfc2217 || k.port == Kind::Tcp;
        std::unique_ptr<tarnel::sim::ServedCamera> camera;
        std::unique_ptr<tarnel::test::Ser2Net> server;
        std::string name;
        if (k.port == Kind::ClSerial) {
            tarnel::SetClSerialFolders({ClSimFolder()});
            name = "tarnelsim#port0";
        } else if (k.port == Kind::Sim) {
            camera = std::make_unique<tarnel::sim::SimCamera>();
            name = camera->PortName();
        } else {
            camera = std::make_unique<tarnel::sim::PtyCamera>();
            name = camera->PortName();
            if (network) {
                if (!tarnel::test::Ser2Net::Available()) {
                    std::printf("%-12s left out: ser2net is not installed\n", kind);
                    continue;
                }
                server = std::make_unique<tarnel::test::Ser2Net>(name, k.port == Kind::Rfc2217);
                name = server->Url();
            }
        }
        tarnel::RecordingControls ui;
        tarnel::CSession session(ui);
        session.Port().Open(name);
        if (!session.Port().IsOpen()) {
            std::printf("%-12s left out: cannot open %s\n%s", kind, name.c_str(),
                        session.Port().OpenHint().c_str());
            continue;
        }
        Figures f;
        if (!Measure(session, exchanges, idleSeconds, f)) {
            std::fprintf(stderr, "%s: bad or missing reply\n", kind);
            return 1;
        }
        session.Port().Close();
        const bool ok = f.cpuMs <= kTargetCpuMs && f.idleMsPerS <= kTargetIdleMsPerS;
        met = met && ok;
        std::printf("%-12s %12.1f %12.1f %16.4f %16.3f%s\n", kind, f.medianUs, f.p99Us, f.cpuMs,
                    f.idleMsPerS, ok ? "" : "  TARGET MISSED");
    }

    // The fleet, against cameras that take a real one's time: a reply line comes 10 ms after its
    // command.
    tarnel::SetClSerialFolders({ClSimFolder()});
    const std::string library = ClSimFolder() + "/libclsertarnelsim.so";
    void* handle = ::dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    auto configure =
        handle ? reinterpret_cast<void (*)(const char*)>(::dlsym(handle, "tarnelsimConfigure"))
               : nullptr;
    if (configure == nullptr) {
        std::fprintf(stderr, "cannot load %s\n", library.c_str());
        return 1;
    }
    // Libraries that count the bytes waiting, and those that cannot (read byte by byte).
    const int fleetExchanges = std::max(exchanges / 20, 1);
    for (const char* library : {"", ",nocount"}) {
        configure(("ports=" + std::to_string(kFleetPorts) + ",latency=10" + library).c_str());
        const double one = FleetSeconds(1, fleetExchanges);
        const double fleet = FleetSeconds(kFleetPorts, fleetExchanges);
        if (one <= 0 || fleet < 0) {
            std::fprintf(stderr, "Camera Link fleet: a port failed\n");
            return 1;
        }
        const bool fleetOk = fleet / one <= kTargetFleetRatio;
        met = met && fleetOk;
        std::printf(
            "Camera Link fleet%s, %d exchanges each: 1 port %.3f s, %d ports of one "
            "library %.3f s: %.2fx%s\n",
            *library ? " (no count of bytes waiting)" : "", fleetExchanges, one, kFleetPorts, fleet,
            fleet / one, fleetOk ? "" : "  TARGET MISSED");
    }
    std::printf(
        "targets: CPU/exchange <= %.1f ms (the tool's thread), idle <= %.1f ms/s, a fleet of %d on "
        "one library <= %.1fx one\n",
        kTargetCpuMs, kTargetIdleMsPerS, kFleetPorts, kTargetFleetRatio);
    std::printf("%s\n", met ? "targets met" : "TARGET MISSED");
    return met ? 0 : 2;
}
