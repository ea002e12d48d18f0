// What a port's name says about it: its kind and where it leads. The forms are those users know
// from pyserial's URLs and the GenICam CLProtocol port ids:
//   "/dev/ttyUSB0", "ttyUSB0", "pts/3"   a tty (a name without "/" lies under /dev); on Windows
//   "COM5", "com5", "\\.\COM5"          a COM port (always opened as "\\.\COM5": COM10 and up
//                                        need that form)
//   "Manufacturer#Port"                  a port of a frame grabber's Camera Link serial library
//   "rfc2217://HOST:PORT", "tcp://HOST:PORT"   a serial device server on the network
//   "sim:", "sim:NAME"                   a simulated camera served inside the program (NAME of
//                                        letters, digits, '-', '_' and '.')
#pragma once

#include <string>

namespace tarnel {

enum class PortKind { Invalid, Tty, ClSerial, Rfc2217, Tcp, Sim };

struct PortName {
    PortKind kind = PortKind::Invalid;
    std::string device;        // Tty: the device path ("/dev/ttyUSB0", "\\.\COM5")
    std::string manufacturer;  // ClSerial: the library's manufacturer (or file) and its port id
    std::string portId;
    std::string host;  // Rfc2217, Tcp: host name or address (IPv6 without brackets), TCP port
    int tcpPort = 0;
    std::string camera;  // Sim: the simulated camera's name ("" for "sim:")
    bool operator==(const PortName&) const = default;
};

PortName ParsePortName(const std::string& name);

// The kind as the port list and `tarnel camera list` show it: "tty" ("COM port" on Windows),
// "Camera Link", "RFC 2217", "TCP", "simulated"; "" for Invalid.
const char* PortKindText(PortKind kind);

// The device a tty's name stands for: the name itself when it starts with '/', else
// "/dev/<name>". On Windows "\\.\<NAME>" (upper case) for "<name>" or "\\.\<name>"; empty
// for a name no device can have there (a path, a drive).
std::string DevicePath(const std::string& name);

// Whether the name is a device's path whatever it holds ("/..."; on Windows "\\.\..."), so a
// device named with "#" or "://" still opens.
bool IsDevicePath(const std::string& name);

}  // namespace tarnel
