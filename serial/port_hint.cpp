/*
 * Words a failed open or a failed network connect as one indented line for the operator. For a
 * device, PortHintText sorts the errno with TroubleOf and passes the PortFacts to a wording
 * helper; it queries nothing from the system, so the facts must be filled in first, as PortHint
 * does. ConnectHint words a network failure from its arguments alone. The only shared state is a
 * locked set of device names opened in this process, which PortHint consults to tell a vanished
 * device from one never opened.
 */
#include "serial/port_hint.h"

#include <cerrno>
#include <mutex>
#include <set>

#include "serial/error_text.h"

namespace tarnel {

namespace {

std::mutex g_openedMutex;
// Names are only ever added, so closing or unplugging a device does not forget it. They are
// compared as plain strings: a link and the node it points to count as two devices.
std::set<std::string> g_opened;  // under g_openedMutex

}  // namespace

void NoteDeviceOpened(const std::string& device) {
    std::lock_guard lock(g_openedMutex);
    g_opened.insert(device);
}

bool DeviceWasOpened(const std::string& device) {
    std::lock_guard lock(g_openedMutex);
    return g_opened.count(device) != 0;
}

// The POSIX PortHint also switches on this result to decide which facts to gather, so moving an
// errno to another case changes both the lookup and the wording. EBUSY, for example, leads to the
// search for holders.
PortTrouble TroubleOf(int error) {
    switch (error) {
        case 0:
            return PortTrouble::None;
        case EACCES:
        case EPERM:
            return PortTrouble::Permission;
        case EBUSY:
            return PortTrouble::Busy;
        case ENOENT:
        case ENODEV:
        case ENXIO:
            return PortTrouble::Gone;
        case ENOTTY:
            return PortTrouble::NotATty;
        default:
            return PortTrouble::Other;
    }
}

namespace {

std::string Holders(const std::vector<PortHolder>& holders) {
    std::string text;
    for (const PortHolder& h : holders) {
        if (!text.empty()) text += ", ";
        text += h.name + " (pid " + std::to_string(h.pid) + ")";
    }
    return text;
}

// With PortFacts' defaults (empty group, groupMayUse false) the first answer is given, so a failed
// stat never yields a command with a blank group. A device of mode 0600 gets it too, since its
// group may neither read nor write.
std::string PermissionHint(const PortFacts& f) {
    // Joining the group only helps when the group may use the device; "root" is never the answer.
    if (f.group.empty() || !f.groupMayUse || f.group == "root")
        return "no permission to open " + f.device + ", and no group grants it";
    return "no permission to open " + f.device + ": join its group \"" + f.group +
           "\" with: sudo usermod -aG " + f.group + " $USER, then log out and in";
}

std::string Joined(const std::vector<std::string>& words) {
    std::string text;
    for (const std::string& w : words) text += (text.empty() ? "" : ", ") + w;
    return text;
}

// Who holds the device: the programs seen, else who usually does on the system.
std::string BusyHint(const PortFacts& f) {
    // An empty list does not prove that nobody holds the device, so the texts below still blame
    // another program.
    if (!f.holders.empty()) return f.device + " is in use by " + Holders(f.holders);
    if (f.comPort)
        return f.device +
               " is in use by another program (a terminal, another camera program or a frame "
               "grabber's own software, for example)";
    return f.device +
           " is in use by another program (ModemManager, for example, probes a newly plugged USB "
           "adapter for a while)";
}

// A device that is not there: gone when it was open before, else never there.
std::string GoneHint(const PortFacts& f) {
    const bool grabber = f.kind == PortKind::ClSerial;
    if (f.wasOpen)
        return f.device + (grabber ? " is gone: no Camera Link serial library offers it"
                                   : " is gone: the device disappeared (unplugged?)");
    const std::string list = " (tarnel camera list shows the ports there are)";
    if (!grabber) return f.device + ": no such device" + list;
    if (f.libraryFolders.empty())
        return f.device +
               ": no such device: no folder is searched for Camera Link serial libraries (name "
               "one with CLSERIALPATH, the setting clserial_path or --clserial-path DIR)";
    return f.device + ": no such device: no Camera Link serial library in " +
           Joined(f.libraryFolders) + " offers it" + list;
}

}  // namespace

std::string PortHintText(const PortFacts& f) {
    std::string hint;
    // There is no default label, so a compiler can warn here when PortTrouble gains a value;
    // unhandled, it would print a blank hint.
    switch (TroubleOf(f.error)) {
        case PortTrouble::None:
            return {};
        case PortTrouble::Permission:
            hint = PermissionHint(f);
            break;
        case PortTrouble::Busy:
            hint = BusyHint(f);
            break;
        case PortTrouble::Gone:
            hint = GoneHint(f);
            break;
        case PortTrouble::NotATty:
            hint = f.device + " is not a serial device";
            break;
        case PortTrouble::Other:
            hint = f.device + ": " + (f.reason.empty() ? ErrnoText(f.error) : f.reason);
            break;
    }
    return "  " + hint + "\n";
}

std::string ConnectHint(NetFailure failure, int error, const std::string& name,
                        const std::string& host, int port, int timeoutMs) {
    const std::string where = host + " port " + std::to_string(port);
    std::string hint;
    switch (failure) {
        case NetFailure::None:
            return {};
        case NetFailure::NameNotFound:
            hint = "the host name \"" + host + "\" is not found (mistyped, or no name service?)";
            break;
        case NetFailure::Refused:
            hint = "connection refused: nothing listens on " + where +
                   " (is the device server, ser2net for example, running?)";
            break;
        case NetFailure::Unreachable:
            hint = "no route to " + host + " (network down, or a wrong address?)";
            break;
        case NetFailure::TimedOut:
            // Integer division drops the fraction: 2500 ms reads as 2 s.
            hint = where + " did not answer within " + std::to_string(timeoutMs / 1000) +
                   " s (switched off, or a firewall drops the connection?)";
            break;
        case NetFailure::Other:
            hint = where + ": " + ErrnoText(error);
            break;
    }
    return "  " + name + ": " + hint + "\n";
}

}  // namespace tarnel
