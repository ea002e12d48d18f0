// tarnel-camsim: the simulated camera on a pseudo-terminal, for use without hardware.
// Prints the device path (one line) and serves until SIGINT or SIGTERM.
#include <pthread.h>
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "sim/pty_camera.h"

namespace {

// Turns the options into Knobs, blocks the stop signals, starts a PtyCamera and then sleeps until
// one of those signals arrives. The serial number and the dropped keys belong to the camera model,
// not to Knobs, so they are collected apart and applied through WithModel. This happens before the
// device path is printed, so whoever reads the path finds the camera already set up. Wrong usage
// exits during parsing, before a camera exists.
void Usage(FILE* out) {
    std::fputs(
        "Usage: tarnel-camsim [options]\n"
        "Serves a simulated camera on a pseudo-terminal and prints its device path.\n"
        "Send commands ending in CR, e.g.: socat - FILE:/dev/pts/N,raw,echo=0,crlf\n"
        "\n"
        "  --model TEXT        answer to \"gmn\" (default VZ-701R-HB)\n"
        "  --serial TEXT       the device serial number (default VZ16050123)\n"
        "  --latency MS        delay before each reply line\n"
        "  --silent            answer nothing\n"
        "  --no-gct            leave \"gct\" unanswered\n"
        "  --mdt-delay MS      map generation time (default 1500)\n"
        "  --flash-delay MS    time of flash writes and table builds (default 0)\n"
        "  --garbage TEXT      bytes sent before each reply line\n"
        "  --hangup-after N    answer N lines, then hang up on the next\n"
        "  --chatter MS        send a line of its own every MS milliseconds, whatever it is asked\n"
        "  --chatter-line TEXT the line --chatter sends (default \"Debug heartbeat\")\n"
        "  --baud N            carry bytes at N baud, both ways, as the real link (19200)\n"
        "  --refuse KEY        acknowledge a change of KEY with its old value and keep it\n"
        "  --drop KEY          leave KEY's line out of the parameter report (\"debug_mode\": its\n"
        "                      closing line), as a device server that lost it; may be given\n"
        "                      more than once\n"
        "  --help              this text\n"
        "\n"
        "Exit status: 0 when stopped (SIGINT, SIGTERM), 1 when the pseudo-terminal cannot\n"
        "be set up, 64 for wrong usage (as tarnel's).\n",
        out);
}

// Wrong usage: one line, the status tarnel gives it (EX_USAGE).
constexpr int kUsageExit = 64;

// Never returns, so callers need no fallback value after it. std::exit skips the destructors of
// main's locals, which is harmless while options are still being read.
[[noreturn]] void UsageError(const std::string& text) {
    std::fprintf(stderr, "tarnel-camsim: %s (see tarnel-camsim --help)\n", text.c_str());
    std::exit(kUsageExit);
}

// Accepts a whole decimal number from -1, the "never" of --hangup-after, to 100000000, which fits
// an int. Text such as "12ms" is refused, and a number too large for long is caught by the range
// check because strtol returns its limit. On failure v is left alone.
bool ToInt(const char* s, int& v) {
    char* end = nullptr;
    const long n = std::strtol(s, &end, 10);
    if (end == s || *end != '\0' || n < -1 || n > 100000000) return false;
    v = static_cast<int>(n);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    tarnel::sim::Knobs knobs;
    std::string serial;
    std::set<std::string> dropped;
    for (int i = 1; i < argc; ++i) {
        const std::string opt = argv[i];
        // Moves i past the value so the loop does not read it as an option. The next word is taken
        // whatever it looks like, even if it begins with dashes.
        auto value = [&]() -> const char* {
            if (i + 1 >= argc) UsageError(opt + " needs a value");
            return argv[++i];
        };
        auto number = [&]() {
            const char* s = value();
            int v = 0;
            if (!ToInt(s, v)) UsageError(opt + ": not a number: " + s);
            return v;
        };
        if (opt == "--model")
            knobs.model = value();
        else if (opt == "--serial")
            serial = value();
        else if (opt == "--latency")
            knobs.latencyMs = number();
        else if (opt == "--silent")
            knobs.silent = true;
        else if (opt == "--no-gct")
            knobs.answerGct = false;
        else if (opt == "--mdt-delay")
            knobs.mdtDelayMs = number();
        else if (opt == "--flash-delay")
            knobs.flashDelayMs = number();
        else if (opt == "--garbage")
            knobs.garbage = value();
        else if (opt == "--hangup-after")
            knobs.hangUpAfterLines = number();
        else if (opt == "--chatter")
            knobs.chatterMs = number();
        else if (opt == "--chatter-line")
            knobs.chatterLine = value();
        else if (opt == "--baud")
            knobs.baud = number();
        else if (opt == "--refuse")
            knobs.refusedKey = value();
        else if (opt == "--drop")
            dropped.insert(value());
        else if (opt == "--help" || opt == "-h") {
            // Ends at once with success; options after --help are not looked at.
            Usage(stdout);
            return 0;
        } else {
            UsageError("unknown option " + opt);
        }
    }

    // Block the signals before the server thread starts, so only sigwait below sees them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // Threads inherit the mask of the thread that creates them, so this has to stay ahead of the
    // PtyCamera constructor.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    try {
        tarnel::sim::PtyCamera camera(knobs);
        camera.WithModel([&](tarnel::sim::CameraModel& m) {
            if (!serial.empty()) m.params["DeviceSerialNo"] = serial;
            m.droppedReportKeys = dropped;
        });
        std::printf("%s\n", camera.DevicePath().c_str());
        // Output to a pipe is buffered in full, so without the flush a script waiting for the path
        // would get nothing while main sleeps in sigwait.
        std::fflush(stdout);
        int sig = 0;
        // A signal that came in after the blocking stays pending and is taken here, so an early
        // stop is not lost. Leaving the block then destroys the camera before main returns 0.
        sigwait(&stopSignals, &sig);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tarnel-camsim: %s\n", e.what());
        return 1;
    }
    return 0;
}
