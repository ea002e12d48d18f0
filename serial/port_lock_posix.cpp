// The lock file is shared by every user: one who finds it must be able to open it whoever made
// it, so it is made 0666 and an existing one is opened without O_CREAT (in a sticky folder such as
// /run/lock, fs.protected_regular refuses O_CREAT on another user's file even when it could be
// written). It is opened read-only (enough for flock), never through a symbolic link, and only
// when it is a regular file: the folder is world-writable, and what someone planted there is
// neither created nor followed.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "serial/error_text.h"
#include "serial/port_lock.h"

namespace tarnel {

namespace {

constexpr int kOpenFlags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;

// The lock file at `path`, opened, or -1 with the errno and the words for it.
int OpenLockFile(const std::string& path, int& error, std::string& why) {
    // A creator racing us makes the file between our two opens: then it exists, try again.
    for (int attempt = 0; attempt < 4; ++attempt) {
        int fd = ::open(path.c_str(), kOpenFlags);
        if (fd < 0 && errno == ENOENT) {
            fd = ::open(path.c_str(), kOpenFlags | O_CREAT | O_EXCL, 0666);
            if (fd < 0 && errno == EEXIST) continue;
            if (fd >= 0) (void)::fchmod(fd, 0666);  // the umask cut the mode
        }
        if (fd < 0) {
            error = errno;
            why = error == ELOOP ? "it is a symbolic link" : ErrnoText(error);
            return -1;
        }
        struct stat st {};
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(fd);
            error = EINVAL;
            why = "it is no regular file";
            return -1;
        }
        return fd;
    }
    error = EEXIST;
    why = ErrnoText(error);
    return -1;
}

}  // namespace

std::string PortLock::Folder() {
    if (const char* dir = std::getenv("TARNEL_LOCK_DIR"); dir && *dir) return dir;
    return ::access("/run/lock", W_OK) == 0 ? "/run/lock" : "/tmp";
}

int PortLock::Take(const std::string& name, std::string& why) {
    Release();
    m_where = Folder() + "/" + name;
    int error = 0;
    const int fd = OpenLockFile(m_where, error, why);
    if (fd < 0) return error;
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
