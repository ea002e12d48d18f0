// `tarnel access-code ...`: changes the factory-mode access code, which the window and
// `tarnel camera --factory` ask for, without a display.
#pragma once

#include <QString>
#include <QStringList>

#include "app/usage_exit.h"

namespace tarnel {

enum AccessCodeExit : int {
    AccessCodeExitOk = 0,
    AccessCodeExitNotWritable = 4,     // the settings could not be written
    AccessCodeExitUsage = kUsageExit,  // wrong usage, an unsuitable code, two codes that differ
    AccessCodeExitInterrupted = 130,   // Ctrl-C at the prompt, as `tarnel camera` says it
};

QString AccessCodeHelpText();
// `arguments` starts with the program and "access-code". Returns the process's exit status.
int RunAccessCodeCommand(const QStringList& arguments);

}  // namespace tarnel
