/*
 * Turns the command line into AppOptions and runs the main window with them. ParseCommandLine
 * works on plain strings and reports wrong usage through the error field, so it neither prints nor
 * exits. Run prepares what the window depends on first, the library folders and the simulated
 * camera's port, then builds the window, attaches the log file and the watcher for end requests,
 * and enters the event loop. Scopes undo this in reverse order.
 */
#include "app/tarnel_app.h"

#include <QCommandLineParser>
#include <QFont>
#include <cstdio>
#include <exception>
#include <memory>

#include "app/end_requests.h"
#include "app/log_console.h"
#include "app/log_file.h"
#include "app/tarnel_dlg.h"
#include "app/usage_error.h"
#include "app/wake_notifier.h"
#include "base/console_text.h"
#include "base/version.h"
#include "engine/settings.h"
#include "res/builder_ui.h"
#include "serial/wake_pipe.h"
#include "sim/sim_camera.h"

namespace tarnel {

namespace {

// The options are members so that ParseCommandLine looks values up by object, not by repeated
// strings. A new option also has to go into addOptions, kOptionNames and HelpText.
struct Parser {
    QCommandLineParser parser;
    QCommandLineOption simulate{QStringLiteral("simulate")};
    QCommandLineOption port{QStringLiteral("port"), QString(), QStringLiteral("DEVICE")};
    QCommandLineOption logStdout{QStringLiteral("log-stdout")};
    QCommandLineOption logDir{QStringLiteral("log-dir"), QString(), QStringLiteral("DIR")};
    QCommandLineOption clserialPath{QStringLiteral("clserial-path"), QString(),
                                    QStringLiteral("DIR")};
    QCommandLineOption help{{QStringLiteral("h"), QStringLiteral("help")}};
    QCommandLineOption version{QStringLiteral("version")};
    Parser() {
        // Makes "-port X" mean "--port X"; Qt's default would read it as the short options p, o, r
        // and t.
        parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
        parser.addOptions({simulate, port, logStdout, logDir, clserialPath, help, version});
    }
};

// The options as --help names them.
const QStringList kOptionNames{QStringLiteral("--simulate"),      QStringLiteral("--port"),
                               QStringLiteral("--log-stdout"),    QStringLiteral("--log-dir"),
                               QStringLiteral("--clserial-path"), QStringLiteral("--help"),
                               QStringLiteral("--version")};

// A request from outside to end the program closes the window the ordinary way. The pipe is
// created once and never destroyed: a request may arrive at any time until the process ends.
std::unique_ptr<WakeNotifier> CloseOnEndRequests(QWidget& window) {
    // Static, so a later call reuses the pipe and does not register it again; only the notifier is
    // made anew for each window.
    static const WakePipe* pipe = nullptr;
    if (!pipe) {
        pipe = new WakePipe;
        WakeOnEndRequests(*pipe);
    }
    auto notifier = std::make_unique<WakeNotifier>(*pipe);
    QObject::connect(notifier.get(), &WakeNotifier::Woken, &window, [&window] {
        // Drained before close(), which can run a nested event loop for the question box or the
        // wait for the worker.
        pipe->Drain();
        window.close();
    });
    return notifier;
}

// With --log-dir or the setting "log_dir", the run's log goes to a file there as well; what the
// console shows already (the title) goes first. A file that cannot be made is reported in the log.
void StartLogFile(LogConsole& console, LogFile& file, const QString& optionDir) {
    const QString folder = optionDir.isEmpty() ? LogDirSetting() : optionDir;
    // A limit below 1 turns the file off even when --log-dir names a folder.
    const int maxFiles = MaxLogFiles();
    if (folder.isEmpty() || maxFiles < 1) return;
    QString error;
    // The console gets the file only once it is open. In the failure text, arg() fills both places
    // in one pass, so a folder named "a%2" is printed as it is.
    if (file.Open(folder, maxFiles, console.Now(), &error))
        console.SetLogFile(&file);
    else
        console.Append(0,
                       QStringLiteral("Log file not written in \"%1\": %2\n").arg(folder, error));
}

}  // namespace

QString HelpText() {
    return QStringLiteral(
        "Usage: tarnel [--simulate] [--port DEVICE]... [--log-stdout] [--log-dir DIR]\n"
        "              [--clserial-path DIR]...\n"
        "Finds the Brenlow VZ-701R-HB camera on a serial port and controls it.\n"
        "\n"
        "  --simulate      add a simulated camera, the port sim:, to the port list\n"
        "  --port DEVICE   add DEVICE (a path such as /dev/pts/3, or a name under /dev)\n"
        "                  to the port list; may be given several times\n"
        "  --log-stdout    also print everything the log console shows to stdout\n"
        "  --log-dir DIR   write this run's log to a time-stamped file in DIR, keeping\n"
        "                  at most max_log_files of them (setting log_dir does the same)\n"
        "  --clserial-path DIR  also look in DIR for frame grabbers' Camera Link serial\n"
        "                  libraries (clser*.so), whose ports join the port list; may be\n"
        "                  given several times (CLSERIALPATH and clserial_path too)\n"
        "  --help          show this text\n"
        "  --version       print the version\n"
        "\n"
        "Without a window: tarnel camera --help (the camera from the command line),\n"
        "tarnel dpm --help (defect-map files), tarnel access-code --help (the access\n"
        "code of factory mode).\n"
        "Exit status: 0 when the window was closed, 64 for wrong usage (the same for\n"
        "tarnel camera and tarnel dpm).\n");
}

QString VersionText() {
    return QStringLiteral("tarnel %1\n").arg(ToolVersion());
}

AppOptions ParseCommandLine(const QStringList& arguments) {
    AppOptions options;
    Parser p;
    // parse() only reports failure, whereas process() would print and exit by itself. On an error
    // the other fields keep their defaults.
    if (!p.parser.parse(arguments)) {
        options.error = ParserUsageLine(QStringLiteral("tarnel"), p.parser, kOptionNames);
        return options;
    }
    if (!p.parser.positionalArguments().isEmpty()) {
        // A slip in a command word: "tarnel camra list".
        const QString word = p.parser.positionalArguments().first();
        options.error =
            UsageLine(QStringLiteral("tarnel"), QStringLiteral("Unexpected argument: ") + word,
                      NearestWord(word, {QStringLiteral("camera"), QStringLiteral("dpm")}));
        return options;
    }
    options.simulate = p.parser.isSet(p.simulate);
    // values() keeps every occurrence in order, while value() below takes the last: "--log-dir a
    // --log-dir b" writes to b.
    options.ports = p.parser.values(p.port);
    options.logStdout = p.parser.isSet(p.logStdout);
    options.logDir = p.parser.value(p.logDir);
    options.clserialPaths = p.parser.values(p.clserialPath);
    options.help = p.parser.isSet(p.help);
    options.version = p.parser.isSet(p.version);
    return options;
}

// QApplication keeps the reference to argc, so argc and argv must outlive this object.
CtarnelApp::CtarnelApp(int& argc, char** argv) : QApplication(argc, argv) {
    setOrganizationName(QStringLiteral("Brenlow Corporation"));
    setApplicationName(QStringLiteral("tarnel"));
    setWindowIcon(res::AppIcon());
    // Comes before any window is built, because the layouts are scaled to the font.
    res::UseDialogFont();
}

int CtarnelApp::Run(const AppOptions& options) {
    std::unique_ptr<sim::SimCamera> camera;
    DlgOptions dlgOptions;
    dlgOptions.extraPorts = options.ports;
    // Set before the window exists, since its constructor may already start listing ports. The
    // warnings wait here until there is a console to show them.
    const QStringList folderWarnings = UseClSerialFolders(options.clserialPaths);
    dlgOptions.logMirror = options.logStdout ? stdout : nullptr;
    if (options.simulate) {
        try {
            camera = std::make_unique<sim::SimCamera>();
        } catch (const std::exception& e) {
            // No console exists yet, so the failure goes to stderr and Run ends without a window.
            WriteText(stderr, QStringLiteral("tarnel: cannot start the simulated camera: %1\n")
                                  .arg(SystemText(e)));
            return 1;
        }
        // Goes after the --port names: "--port /dev/pts/3 --simulate" gives /dev/pts/3, then the
        // simulated port.
        dlgOptions.extraPorts.append(QString::fromStdString(camera->PortName()));
    }
    int result = 0;
    LogFile logFile;  // outlives the window, whose console writes to it until the end
    {
        CtarnelDlg window(dlgOptions);
        // Attached before the warnings are appended, so that they reach the file too.
        StartLogFile(window.Console(), logFile, options.logDir);
        for (const QString& warning : folderWarnings)
            window.Console().Append(0, QStringLiteral("Warning: %1\n").arg(warning));
        // Declared after the window and so destroyed before it; its handler holds a reference to
        // the window.
        const auto endWatch = CloseOnEndRequests(window);
        window.show();
        result = exec();
    }  // the window (and its worker) end before the simulated camera
    return result;
}

}  // namespace tarnel
