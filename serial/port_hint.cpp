#include "serial/port_hint.h"

#include <cerrno>

#include "serial/error_text.h"

namespace tarnel {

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

std::string PermissionHint(const PortFacts& f) {
    // Joining the group only helps when the group may use the device; "root" is never the answer.
    if (f.group.empty() || !f.groupMayUse || f.group == "root")
        return "no permission to open " + f.device + ", and no group grants it";
    return "no permission to open " + f.device + ": join its group \"" + f.group +
           "\" with: sudo usermod -aG " + f.group + " $USER, then log out and in";
}

}  // namespace

std::string PortHintText(const PortFacts& f) {
    std::string hint;
    switch (TroubleOf(f.error)) {
        case PortTrouble::None:
            return {};
        case PortTrouble::Permission:
            hint = PermissionHint(f);
            break;
        case PortTrouble::Busy:
            hint = f.holders.empty()
                       ? f.device +
                             " is in use by another program (ModemManager, for example, "
                             "probes a newly plugged USB adapter for a while)"
                       : f.device + " is in use by " + Holders(f.holders);
            break;
        case PortTrouble::Gone:
            hint = f.device + " is gone: the device disappeared (unplugged?)";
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
