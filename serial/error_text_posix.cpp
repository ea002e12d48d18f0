#include <cstring>

#include "serial/error_text.h"

namespace tarnel {

std::string ErrnoText(int code) {
    char buf[256];
    // GNU strerror_r: returns the text, which may or may not live in buf.
    const char* text = strerror_r(code, buf, sizeof buf);
    return text ? std::string(text) : std::string();
}

bool IsKnownErrno(int code) {
    return strerrordesc_np(code) != nullptr;
}

}  // namespace tarnel
