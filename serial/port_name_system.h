// The system's part of port names (serial/port_name.h): which names are its serial devices and
// what it calls them. port_name_posix.cpp: ttys under /dev; port_name_win32.cpp: COM ports.
#pragma once

namespace tarnel {

// The kind of the system's serial devices as its users know it.
extern const char kSystemPortKindText[];

}  // namespace tarnel
