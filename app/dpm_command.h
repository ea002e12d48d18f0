// `tarnel dpm ...`: the defect-map file operations from the command line, without a window.
#pragma once

#include <QStringList>

#include "app/usage_exit.h"

namespace tarnel {

QString DpmHelpText();
// `arguments` starts with the program and "dpm". Returns the process's exit status.
int RunDpmCommand(const QStringList& arguments);

}  // namespace tarnel
