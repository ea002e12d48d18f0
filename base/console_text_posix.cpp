#include "base/console_text.h"

namespace tarnel {

// A terminal here reads bytes in the locale's encoding, which Qt takes as UTF-8.
bool TakesWideText(std::FILE*) {
    return false;
}

bool WriteWideText(std::FILE*, const QString&) {
    return false;
}

}  // namespace tarnel
