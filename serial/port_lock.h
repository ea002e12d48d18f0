// Keeps a second tarnel off a port the system does not guard (a frame grabber's Camera Link
// port): a lock the system drops when its holder ends, however it ends. POSIX: flock on a file in
// the lock folder (port_lock_posix.cpp). Windows: a named kernel object (port_lock_win32.cpp):
// it needs no folder every user may write, spans the users' sessions and goes with its last
// handle.
#pragma once

#include <string>

namespace tarnel {

class PortLock {
public:
    PortLock() = default;
    ~PortLock() { Release(); }
    PortLock(const PortLock&) = delete;
    PortLock& operator=(const PortLock&) = delete;

    // Takes the lock `name` (a file name). 0 when taken; EBUSY when another holds it; else the
    // errno of the failure, with the system's words in `why`.
    int Take(const std::string& name, std::string& why);
    void Release();
    // Where the lock lives (the file; on Windows the object's name), from the last Take on.
    const std::string& Where() const { return m_where; }

#ifndef _WIN32
    // The folder of the lock files: $TARNEL_LOCK_DIR, else /run/lock, else /tmp.
    static std::string Folder();
#endif

private:
#ifdef _WIN32
    void* m_object = nullptr;
#else
    int m_fd = -1;
#endif
    std::string m_where;
};

}  // namespace tarnel
