// clSerialInit that an open can leave: some libraries take seconds to set up a grabber, and the
// cancel flag must still end the open at once.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "serial/clserial_library.h"

namespace tarnel {

struct ClSerialInitResult {
    std::int32_t code = 0;
    clserial::SerRef ref = nullptr;
};

// Calls clSerialInit for port `index` on a thread of its own and waits for it, or until
// `*cancel` (null: no flag) is set: then throws CSerialCancelled, and a success that comes later
// is closed by that thread. Throws CSerialException when the library is out of use, also when
// it goes out of use while the call is inside.
ClSerialInitResult InitClSerialPort(const ClSerialLibrary& lib, std::uint32_t index,
                                    const std::atomic<bool>* cancel);

}  // namespace tarnel
