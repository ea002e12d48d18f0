#include "app/tarnel_app.h"

#include <QCommandLineParser>
#include <QFont>
#include <QSocketNotifier>
#include <csignal>
#include <cstdio>
#include <exception>
#include <memory>

#include "app/tarnel_dlg.h"
#include "res/builder_ui.h"
#include "serial/wake_pipe.h"
#include "sim/pty_camera.h"

namespace tarnel {

namespace {

struct Parser {
    QCommandLineParser parser;
    QCommandLineOption simulate{QStringLiteral("simulate")};
    QCommandLineOption port{QStringLiteral("port"), QString(), QStringLiteral("DEVICE")};
    QCommandLineOption logStdout{QStringLiteral("log-stdout")};
    QCommandLineOption help{{QStringLiteral("h"), QStringLiteral("help")}};
    Parser() {
        parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
        parser.addOptions({simulate, port, logStdout, help});
    }
};

// SIGINT, SIGTERM and SIGHUP close the window the ordinary way (worker ended, port closed) rather
// than killing the process in the middle of a camera exchange. The handler only wakes a pipe.
// Created once and never destroyed: a signal may arrive at any time until the process ends.
const WakePipe* g_signalPipe = nullptr;

void OnSignal(int) {
    g_signalPipe->Wake();
}

std::unique_ptr<QSocketNotifier> CloseOnSignals(QWidget& window) {
    if (!g_signalPipe) g_signalPipe = new WakePipe;
    auto notifier =
        std::make_unique<QSocketNotifier>(g_signalPipe->ReadFd(), QSocketNotifier::Read);
    QObject::connect(notifier.get(), &QSocketNotifier::activated, &window, [&window] {
        g_signalPipe->Drain();
        window.close();
    });
    struct sigaction sa {};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(sig, &sa, nullptr);
    return notifier;
}

}  // namespace

QString HelpText() {
    return QStringLiteral(
        "Usage: tarnel [--simulate] [--port DEVICE]... [--log-stdout]\n"
        "Finds the Brenlow VZ-701R-HB camera on a serial port and controls it.\n"
        "\n"
        "  --simulate      add a simulated camera on a pseudo-terminal to the port list\n"
        "  --port DEVICE   add DEVICE (a path such as /dev/pts/3, or a name under /dev)\n"
        "                  to the port list; may be given several times\n"
        "  --log-stdout    also print everything the log console shows to stdout\n"
        "  --help          show this text\n");
}

AppOptions ParseCommandLine(const QStringList& arguments) {
    AppOptions options;
    Parser p;
    if (!p.parser.parse(arguments)) {
        options.error = p.parser.errorText();
        return options;
    }
    if (!p.parser.positionalArguments().isEmpty()) {
        options.error =
            QStringLiteral("Unexpected argument: ") + p.parser.positionalArguments().first();
        return options;
    }
    options.simulate = p.parser.isSet(p.simulate);
    options.ports = p.parser.values(p.port);
    options.logStdout = p.parser.isSet(p.logStdout);
    options.help = p.parser.isSet(p.help);
    return options;
}

CtarnelApp::CtarnelApp(int& argc, char** argv) : QApplication(argc, argv) {
    setOrganizationName(QStringLiteral("Brenlow Corporation"));
    setApplicationName(QStringLiteral("tarnel"));
    setWindowIcon(res::AppIcon());
    res::UseDialogFont();
}

int CtarnelApp::Run(const AppOptions& options) {
    std::unique_ptr<sim::PtyCamera> camera;
    DlgOptions dlgOptions;
    dlgOptions.extraPorts = options.ports;
    dlgOptions.logMirror = options.logStdout ? stdout : nullptr;
    if (options.simulate) {
        try {
            camera = std::make_unique<sim::PtyCamera>();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "tarnel: cannot start the simulated camera: %s\n", e.what());
            return 1;
        }
        dlgOptions.extraPorts.append(QString::fromStdString(camera->DevicePath()));
    }
    int result = 0;
    {
        CtarnelDlg window(dlgOptions);
        const auto signalWatch = CloseOnSignals(window);
        window.show();
        result = exec();
    }  // the window (and its worker) end before the simulated camera
    return result;
}

}  // namespace tarnel
