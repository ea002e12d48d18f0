// The facts about a device that failed to open, gathered from the system: /proc for the programs
// holding it, the device's group.
#include <dirent.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include "serial/port_hint.h"

namespace tarnel {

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
    f.wasOpen = DeviceWasOpened(devicePath);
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

}  // namespace tarnel
