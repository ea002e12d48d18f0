// The system's words for an error code. Error codes in serial/ are errno values on every system
// (CSerialException, OpenError, the hints): the Win32 files turn GetLastError's codes into them
// where they arise (serial/windows_errors.h) and keep the system's text beside them
// (serial/system_win32.h).
#pragma once

#include <string>

namespace tarnel {

// The system's text for errno `code` (strerror's: "Unknown error N" for a code it does not know).
std::string ErrnoText(int code);
// Whether the system has a text of its own for `code`.
bool IsKnownErrno(int code);

}  // namespace tarnel
