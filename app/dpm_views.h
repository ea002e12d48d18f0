// `tarnel dpm stats`, `diff` and `render`: what a map file says, how two differ, and its
// picture, read with the import's rules and messages. Each takes its parsed arguments and
// returns the process's exit status.
#pragma once

#include "app/dpm_arguments.h"

namespace tarnel {

// Exit status of `dpm diff`, as diff(1) has them.
enum DpmDiffStatus : int {
    DpmDiffEqual = 0,
    DpmDiffDiffer = 1,
    DpmDiffError = 2,
};

// Exit status of `dpm render` when the picture cannot be written (a map file refused has the
// import's status, a file name asking for no format Qt writes is wrong usage).
constexpr int kDpmCannotWritePicture = 9;

int RunDpmStats(const DpmArguments& args);
int RunDpmDiff(const DpmArguments& args);
int RunDpmRender(const DpmArguments& args);

}  // namespace tarnel
