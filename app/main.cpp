// tarnel: control tool for the Brenlow VZ-701R-HB camera.
#include <cstdio>

#include "app/cli/access_code_command.h"
#include "app/cli/camera_command.h"
#include "app/dpm_command.h"
#include "app/process.h"
#include "app/tarnel_app.h"
#include "app/usage_exit.h"
#include "serial/ports.h"

int main(int argc, char** argv) {
    tarnel::HardenLibrarySearch();
    const QStringList arguments = tarnel::CommandLineArguments(argc, argv);
    // File work only: no application object, so it runs without a display.
    if (arguments.size() > 1 && arguments[1] == QLatin1String("dpm"))
        return tarnel::RunDpmCommand(arguments);
    // The camera without a window: no application object either.
    if (arguments.size() > 1 && arguments[1] == QLatin1String("camera"))
        return tarnel::RunCameraCommand(arguments);
    // The settings only: no application object either.
    if (arguments.size() > 1 && arguments[1] == QLatin1String("access-code"))
        return tarnel::RunAccessCodeCommand(arguments);
    // Parsed before the application object, so --help works without a display.
    tarnel::AppOptions options = tarnel::ParseCommandLine(arguments);
    if (options.help) {
        std::fputs(tarnel::HelpText().toLocal8Bit().constData(), stdout);
        return 0;
    }
    if (options.version) {
        std::fputs(tarnel::VersionText().toLocal8Bit().constData(), stdout);
        return 0;
    }
    if (!options.error.isEmpty()) {
        std::fputs(options.error.toLocal8Bit().constData(), stderr);
        return tarnel::kUsageExit;
    }
    // A stable name (/dev/serial/by-id/...) stands for the device it names today.
    for (QString& port : options.ports) port = tarnel::ResolvePortArgument(port);
    if (!options.logStdout) tarnel::LeaveOwnConsole();
    tarnel::CtarnelApp app(argc, argv);
    return app.Run(options);
}
