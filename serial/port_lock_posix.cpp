#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "serial/error_text.h"
#include "serial/port_lock.h"

namespace tarnel {

std::string PortLock::Folder() {
    if (const char* dir = std::getenv("TARNEL_LOCK_DIR"); dir && *dir) return dir;
    return ::access("/run/lock", W_OK) == 0 ? "/run/lock" : "/tmp";
}

int PortLock::Take(const std::string& name, std::string& why) {
    Release();
    m_where = Folder() + "/" + name;
    const int fd = ::open(m_where.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) {
        const int error = errno;
        why = ErrnoText(error);
        return error;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return EBUSY;
    }
    m_fd = fd;
    return 0;
}

void PortLock::Release() {
    if (m_fd < 0) return;
    ::close(m_fd);  // releases the lock; the file stays, unlinking it would race a locker
    m_fd = -1;
}

}  // namespace tarnel
