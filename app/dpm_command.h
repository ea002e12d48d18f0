// `tarnel dpm ...`: the defect-map file operations from the command line, without a window.
#pragma once

#include <QStringList>

namespace tarnel {

// Exit status for a usage error, apart from the operations' own codes (1..6).
constexpr int kDpmUsageError = 64;

QString DpmHelpText();
// `arguments` starts with the program and "dpm". Returns the process's exit status.
int RunDpmCommand(const QStringList& arguments);

}  // namespace tarnel
