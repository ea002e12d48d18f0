// `tarnel camera ...`: the camera from the command line, through the same engine as the window,
// without a display.
#pragma once

#include <QString>
#include <QStringList>

#include "app/usage_exit.h"

namespace tarnel {

enum CameraExit : int {
    CameraExitOk = 0,
    CameraExitUsage = kUsageExit,  // wrong usage, an unknown key, a value out of range, a
                                   // region against the rules, a wrong code
    CameraExitNoCamera = 2,        // no camera, several without --port, or the port failed
    CameraExitCamera = 3,          // the camera answered, but not as expected (or not in time)
    CameraExitFile = 4,            // a file could not be read or written, or does not fit
    CameraExitInterrupted = 130,   // Ctrl-C stopped a transfer (128 + SIGINT, as a shell says)
};

QString CameraHelpText();
// `arguments` starts with the program and "camera". Returns the process's exit status.
int RunCameraCommand(const QStringList& arguments);

}  // namespace tarnel
