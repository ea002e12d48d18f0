// tarnel: control tool for the Brenlow VZ-701R-HB camera.
#include <cstdio>

#include "app/tarnel_app.h"

int main(int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments.append(QString::fromLocal8Bit(argv[i]));
    // Parsed before the application object, so --help works without a display.
    const tarnel::AppOptions options = tarnel::ParseCommandLine(arguments);
    if (options.help) {
        std::fputs(tarnel::HelpText().toLocal8Bit().constData(), stdout);
        return 0;
    }
    if (!options.error.isEmpty()) {
        std::fprintf(stderr, "tarnel: %s\n%s", options.error.toLocal8Bit().constData(),
                     tarnel::HelpText().toLocal8Bit().constData());
        return 2;
    }
    tarnel::CtarnelApp app(argc, argv);
    return app.Run(options);
}
