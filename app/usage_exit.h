// The exit status of wrong usage, the same for `tarnel`, `tarnel camera` and `tarnel dpm`:
// EX_USAGE of sysexits.h, a number none of them uses for anything else.
#pragma once

namespace tarnel {

constexpr int kUsageExit = 64;

}  // namespace tarnel
