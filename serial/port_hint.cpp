#include "serial/port_hint.h"

#include <dirent.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>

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
            hint = f.device + ": " + std::strerror(f.error);
            break;
    }
    return "  " + hint + "\n";
}

namespace {

bool SameFile(const struct stat& a, const struct stat& b) {
    // A device node and the descriptor's file are the same device even through another node
    // (a by-id link, a second node of the same number).
    if (S_ISCHR(a.st_mode) && S_ISCHR(b.st_mode)) return a.st_rdev == b.st_rdev;
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool IsPid(const char* name) {
    if (*name == '\0') return false;
    for (const char* c = name; *c; ++c)
        if (*c < '0' || *c > '9') return false;
    return true;
}

std::string ProcessName(const std::string& procDir) {
    std::ifstream comm(procDir + "/comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

// True when one of the process's descriptors is the device.
bool HasOpen(const std::string& procDir, const struct stat& device) {
    const std::string fdDir = procDir + "/fd";
    DIR* dir = ::opendir(fdDir.c_str());
    if (dir == nullptr) return false;  // gone meanwhile, or another user's
    bool found = false;
    while (const dirent* e = ::readdir(dir)) {
        if (!IsPid(e->d_name)) continue;  // descriptor numbers, as pids are numbers
        struct stat st {};
        if (::stat((fdDir + "/" + e->d_name).c_str(), &st) == 0 && SameFile(st, device)) {
            found = true;
            break;
        }
    }
    ::closedir(dir);
    return found;
}

}  // namespace

std::vector<PortHolder> PortHolders(const std::string& devicePath, const std::string& procRoot,
                                    int selfPid) {
    std::vector<PortHolder> holders;
    struct stat device {};
    if (::stat(devicePath.c_str(), &device) != 0) return holders;
    if (selfPid < 0) selfPid = static_cast<int>(::getpid());
    DIR* proc = ::opendir(procRoot.c_str());
    if (proc == nullptr) return holders;
    while (const dirent* e = ::readdir(proc)) {
        if (!IsPid(e->d_name)) continue;
        const int pid = std::atoi(e->d_name);
        if (pid == selfPid) continue;
        const std::string procDir = procRoot + "/" + e->d_name;
        if (HasOpen(procDir, device)) holders.push_back({pid, ProcessName(procDir)});
    }
    ::closedir(proc);
    std::sort(holders.begin(), holders.end(),
              [](const PortHolder& a, const PortHolder& b) { return a.pid < b.pid; });
    return holders;
}

std::string PortHint(int error, const std::string& devicePath) {
    PortFacts f;
    f.error = error;
    f.device = devicePath;
    switch (TroubleOf(error)) {
        case PortTrouble::Permission: {
            struct stat st {};
            if (::stat(devicePath.c_str(), &st) == 0) {
                // The worker asks: the reentrant form, with a buffer large enough for any entry.
                group entry{};
                group* g = nullptr;
                std::vector<char> buf(16384);
                ::getgrgid_r(st.st_gid, &entry, buf.data(), buf.size(), &g);
                f.group = g != nullptr ? std::string(g->gr_name) : std::to_string(st.st_gid);
                f.groupMayUse = (st.st_mode & (S_IRGRP | S_IWGRP)) == (S_IRGRP | S_IWGRP);
            }
            break;
        }
        case PortTrouble::Busy:
            f.holders = PortHolders(devicePath);
            break;
        default:
            break;
    }
    return PortHintText(f);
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
            hint = where + ": " + std::strerror(error);
            break;
    }
    return "  " + name + ": " + hint + "\n";
}

}  // namespace tarnel
