// CtarnelApp: starts the toolkit, runs the main window until it closes, then ends.
#pragma once

#include <QApplication>
#include <QString>
#include <QStringList>

namespace tarnel {

struct AppOptions {
    bool simulate = false;      // --simulate: a simulated camera on the port "sim:"
    QStringList ports;          // --port DEVICE, repeatable
    bool logStdout = false;     // --log-stdout: mirror the log console to stdout
    QStringList clserialPaths;  // --clserial-path DIR, repeatable
    QString logDir;             // --log-dir DIR: write this run's log to a file there
    bool help = false;          // --help
    bool version = false;       // --version
    QString error;              // wrong usage: the line for stderr, or empty
};

// Parses the command line (argv[0] first). Needs no application object.
AppOptions ParseCommandLine(const QStringList& arguments);
QString HelpText();
// "tarnel <version>", a line.
QString VersionText();

class CtarnelApp : public QApplication {
    Q_OBJECT
public:
    CtarnelApp(int& argc, char** argv);
    // Shows the main window and serves it until it closes. Returns the exit code.
    int Run(const AppOptions& options);
};

}  // namespace tarnel
