// tarnel: control tool for the Brenlow VZ-701R-HB camera.
#include <cstdio>

#include "app/cli/access_code_command.h"
#include "app/cli/camera_command.h"
#include "app/dpm_command.h"
#include "app/process.h"
#include "app/tarnel_app.h"
#include "app/usage_exit.h"
#include "base/console_text.h"
#include "serial/ports.h"

namespace {

// The command line's modes, named by the first argument. None makes an application object, so
// they run without a display.
struct Mode {
    const char* name;
    int (*run)(const QStringList& arguments);
};
constexpr Mode kModes[] = {
    {"dpm", tarnel::RunDpmCommand},
    {"camera", tarnel::RunCameraCommand},
    {"access-code", tarnel::RunAccessCodeCommand},
};

}  // namespace

int main(int argc, char** argv) {
    tarnel::HardenLibrarySearch();
    const QStringList arguments = tarnel::CommandLineArguments(argc, argv);
    for (const Mode& mode : kModes) {
        if (arguments.value(1) == QLatin1String(mode.name)) {
            tarnel::SettleConsole(true);
            return mode.run(arguments);
        }
    }
    // Parsed before the application object, so --help works without a display.
    tarnel::AppOptions options = tarnel::ParseCommandLine(arguments);
    tarnel::SettleConsole(options.help || options.version || !options.error.isEmpty() ||
                          options.logStdout);
    if (options.help) {
        tarnel::WriteText(stdout, tarnel::HelpText());
        return 0;
    }
    if (options.version) {
        tarnel::WriteText(stdout, tarnel::VersionText());
        return 0;
    }
    if (!options.error.isEmpty()) {
        tarnel::WriteText(stderr, options.error);
        return tarnel::kUsageExit;
    }
    // A stable name (/dev/serial/by-id/...) stands for the device it names today.
    for (QString& port : options.ports) port = tarnel::ResolvePortArgument(port);
    tarnel::CtarnelApp app(argc, argv);
    return app.Run(options);
}
