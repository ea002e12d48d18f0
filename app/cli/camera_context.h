// What every `tarnel camera` operation works with: the parsed command line, the session on the
// console controls, and the two output streams.
#pragma once

#include <QString>
#include <QStringList>

#include "app/cli/console_controls.h"
#include "engine/session.h"

namespace tarnel::cli {

struct CameraOptions {
    QStringList ports;          // --port, repeatable: only these are probed
    bool all = false;           // --all: every camera discovery finds
    QStringList clserialPaths;  // --clserial-path, repeatable
    bool json = false;
    bool factory = false;
    bool verbose = false;
    bool force = false;   // load: a file from another model
    bool check = false;   // load: send nothing, tell what would change
    bool diff = false;    // load: each change with the value before and after
    bool verify = false;  // download: back the map up again and compare
    bool save = false;    // config: store the current settings into the active set
    QString command;
    QStringList args;
};

struct CameraContext {
    const CameraOptions& options;
    ConsoleControls& ui;
    CSession& session;

    // A result on stdout.
    void Out(const QString& text) const;
    // A message on stderr, on a line of its own.
    void Err(const QString& text) const;
};

// The session as a command without a window wants it.
void SetUpSession(CSession& session, const CameraOptions& o);

// The ports a command probes: those named with --port, or every port of the machine as the
// window lists them, in the port list's order.
QStringList PortsToProbe(const CameraOptions& o);

// The messages that say why discovery found no camera in `scan`: "no camera answers" for the
// silent ports, then one line per port that could not be opened or answered otherwise, so that
// the last line is a cause. `namePorts`: each line names its ports (else the lines are prefixed
// with the port elsewhere).
QStringList WhyNoCamera(const QList<CSession::ProbedPort>& scan, bool namePorts);

// The grabbers' libraries that cannot be used, as messages: without --verbose the log that
// names them is not shown.
void WarnOfPortListNotes(const CameraContext& c);

// Probes the ports and prints what answers on each; needs no camera connected.
int RunList(const CameraContext& c);

// The operations; each returns the exit status. Run after the camera is connected.
int RunInfo(const CameraContext& c);
int RunShow(const CameraContext& c);
int RunSend(const CameraContext& c);
int RunSet(const CameraContext& c);
int RunConfig(const CameraContext& c);
int RunSave(const CameraContext& c);
int RunLoad(const CameraContext& c);
int RunBackup(const CameraContext& c);
int RunDownload(const CameraContext& c);

// save and backup: whether the output file `path` can be written, checked before anything of
// the command is sent; -1 when it can, else the exit status, with the message said.
int CheckOutputFile(const CameraContext& c, const QString& path);

// Before the camera is asked: the settings file is read, the CSV map imported.
int PrepareLoad(const CameraContext& c);
int PrepareDownload(const CameraContext& c);

// Checks of the arguments that need no camera (usage, keys, values, files); the exit status or
// -1 when they pass.
int CheckSetArguments(const CameraOptions& o, QString& error);
int CheckConfigArguments(const CameraOptions& o, QString& error);

}  // namespace tarnel::cli
