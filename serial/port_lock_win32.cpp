// The lock is a named mutex in the Global namespace, so tarnel in another user's session sees it
// too. Only its existence counts (a mutex's ownership belongs to a thread, and the port is opened
// and closed on different ones). Another user's object is not ours to open: denied is busy too.
#include <windows.h>

#include <cerrno>
#include <cstdlib>

#include "serial/port_lock.h"
#include "serial/system_win32.h"
#include "serial/windows_errors.h"

namespace tarnel {

namespace {

// $TARNEL_LOCK_DIR keeps programs apart that must not see each other's locks (tests side by
// side), as it does for the lock files on POSIX.
std::string Scope() {
    const char* dir = std::getenv("TARNEL_LOCK_DIR");
    if (dir == nullptr || *dir == '\0') return {};
    std::string scope = dir;
    for (char& c : scope)
        if (c == '\\' || c == ':' || c == '/') c = '_';
    return scope + "-";
}

}  // namespace

int PortLock::Take(const std::string& name, std::string& why) {
    Release();
    m_where = "Global\\" + Scope() + name;
    HANDLE object = ::CreateMutexW(nullptr, FALSE, Wide(m_where).c_str());
    const DWORD error = ::GetLastError();
    if (object != nullptr && error == ERROR_ALREADY_EXISTS) {
        ::CloseHandle(object);
        return EBUSY;
    }
    if (object == nullptr) {
        if (error == ERROR_ACCESS_DENIED) return EBUSY;
        why = Win32ErrorText(error);
        return ErrnoOfWindowsError(error, ComStep::Open);
    }
    m_object = object;
    return 0;
}

void PortLock::Release() {
    if (m_object == nullptr) return;
    ::CloseHandle(m_object);
    m_object = nullptr;
}

}  // namespace tarnel
