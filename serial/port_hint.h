// Why a serial device could not be opened, in one line the operator can act on: the group to join,
// the program that holds the device, that there is no such device (or no longer), or that it is
// no serial device at all.
#pragma once

#include <string>
#include <vector>

#include "serial/net_socket.h"
#include "serial/port_name.h"

namespace tarnel {

enum class PortTrouble { None, Permission, Busy, Gone, NotATty, Other };

// The kind of trouble an errno of a failed open stands for.
PortTrouble TroubleOf(int error);

struct PortHolder {
    int pid = 0;
    std::string name;  // the program's name as /proc/<pid>/comm gives it
    bool operator==(const PortHolder&) const = default;
};

// What is known about a device that failed to open.
struct PortFacts {
    int error = 0;
    std::string device;               // the path that was opened, e.g. "/dev/ttyUSB0"
    std::string group;                // the device's group name (or number); empty when unknown
    bool groupMayUse = false;         // the device's mode lets its group read and write
    std::vector<PortHolder> holders;  // other processes that have the device open
    std::string reason;               // the system's words for Other trouble; errno's when empty
    // Gone: a device that was open earlier in this run has disappeared (unplugged?); one that
    // never was is no device at all (a name mistyped, an adapter not plugged in).
    bool wasOpen = false;
    PortKind kind = PortKind::Tty;  // ClSerial: `device` names a frame grabber's port
    bool comPort = false;           // a Windows COM port: other programs hold those
    // ClSerial, Gone: the folders searched for Camera Link serial libraries.
    std::vector<std::string> libraryFolders;
};

// Devices (as PortFacts name them) this process has had open; any thread.
void NoteDeviceOpened(const std::string& device);
bool DeviceWasOpened(const std::string& device);

// The hint line for `facts` (two spaces, the hint, "\n"); empty when there is no error.
std::string PortHintText(const PortFacts& facts);

// Processes other than `selfPid` (-1: this process) that have `devicePath` open, by pid. Only the
// processes whose descriptors this user may read are seen (another user's, as ModemManager's, are
// not). None on Windows, which has no /proc: there a busy port names no holder.
std::vector<PortHolder> PortHolders(const std::string& devicePath,
                                    const std::string& procRoot = "/proc", int selfPid = -1);

// Gathers the facts for `error` on `devicePath` and words them.
std::string PortHint(int error, const std::string& devicePath);

// The hint line for a network port `name` whose server at `host`:`port` could not be reached
// within `timeoutMs`; empty for NetFailure::None. `error` words NetFailure::Other.
std::string ConnectHint(NetFailure failure, int error, const std::string& name,
                        const std::string& host, int port, int timeoutMs);

}  // namespace tarnel
