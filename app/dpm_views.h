// `tarnel dpm stats`, `diff` and `render`: what a map file says, how two differ, and its
// picture, read with the import's rules and messages. Each takes the arguments after its command
// word and returns the process's exit status.
#pragma once

#include <QStringList>

namespace tarnel {

// Exit status of `dpm diff`, as diff(1) has them.
enum DpmDiffStatus : int {
    DpmDiffEqual = 0,
    DpmDiffDiffer = 1,
    DpmDiffError = 2,
};

// Exit status of `dpm render` when the picture cannot be written (a map file refused has the
// import's status).
constexpr int kDpmCannotWritePicture = 9;

int RunDpmStats(const QStringList& args, bool verbose);
int RunDpmDiff(const QStringList& args, bool verbose);
int RunDpmRender(const QStringList& args, bool verbose);

}  // namespace tarnel
