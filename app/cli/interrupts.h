// Ctrl-C while `tarnel camera` moves a defect map: SIGINT is caught instead of ending the
// program, and each press is counted with its time, for the transfer to look at between two
// records. Outside a transfer Ctrl-C ends the program as usual.
#pragma once

#include <cstdint>

namespace tarnel::cli {

struct Presses {
    int count = 0;              // since Catch()
    std::int64_t lastMs = 0;    // steady clock, of the latest press
    std::int64_t beforeMs = 0;  // of the press before it (count >= 2)
};

// Starts catching, with no press counted; nested calls (several cameras' transfers) keep
// counting.
void CatchInterrupts();
// Ctrl-C ends the program again once every Catch is released.
void ReleaseInterrupts();
Presses InterruptPresses();

}  // namespace tarnel::cli
