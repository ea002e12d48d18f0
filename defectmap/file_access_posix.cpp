#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QSaveFile>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <ctime>

#include "defectmap/file_access.h"
#include "defectmap/map_files.h"

namespace tarnel::defectmap {

namespace {

// A pipe or FIFO whose reader has gone answers EPIPE instead of ending the program: SIGPIPE is
// held on this thread while it writes, and one it raised is taken back before it is let go.
class PipeSignalHeld {
public:
    PipeSignalHeld() {
        sigemptyset(&m_pipe);
        sigaddset(&m_pipe, SIGPIPE);
        sigset_t pending;
        sigpending(&pending);
        m_wasPending = sigismember(&pending, SIGPIPE) == 1;
        pthread_sigmask(SIG_BLOCK, &m_pipe, &m_old);
    }
    ~PipeSignalHeld() {
        if (!m_wasPending) {
            const int saved = errno;
            const timespec none{0, 0};
            while (sigtimedwait(&m_pipe, nullptr, &none) == SIGPIPE) {
            }
            errno = saved;
        }
        pthread_sigmask(SIG_SETMASK, &m_old, nullptr);
    }
    PipeSignalHeld(const PipeSignalHeld&) = delete;
    PipeSignalHeld& operator=(const PipeSignalHeld&) = delete;

private:
    sigset_t m_pipe{};
    sigset_t m_old{};
    bool m_wasPending = false;
};

// True when `path`, through its links, is an entry of /proc/<pid>/fd, as /dev/stdout and
// /dev/fd/N are: a descriptor already open, whose file is written, never replaced.
bool NamesOpenDescriptor(QByteArray path) {
    for (int hop = 0; hop < 40; ++hop) {
        const qsizetype slash = path.lastIndexOf('/');
        const QByteArray folder = slash < 0    ? QByteArray(".")
                                  : slash == 0 ? QByteArray("/")
                                               : path.left(slash);
        char real[PATH_MAX];
        if (!::realpath(folder.constData(), real)) return false;
        const QByteArray resolved(real);
        if (resolved.startsWith("/proc/") && resolved.endsWith("/fd")) return true;
        char target[PATH_MAX];
        const ssize_t n = ::readlink(path.constData(), target, sizeof target - 1);
        if (n < 0) return false;  // not a link: the end of the chain
        const QByteArray link(target, n);
        path = link.startsWith('/') ? link : resolved + '/' + link;
    }
    return false;
}

// Writes into what exists under the name, as `>` in a shell does.
int WriteInPlace(const QByteArray& path, const QByteArray& text) {
    const PipeSignalHeld held;
    const int fd = ::open(path.constData(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return errno;
    const bool written = WriteFully(fd, text.constData(), static_cast<std::size_t>(text.size()));
    const int error = written ? 0 : errno;
    if (::close(fd) != 0 && written) return errno;
    return error;
}

// The new file takes the old one's place: same permission bits, same owner and group where the
// process may give them (root may; others may keep a group they belong to).
void KeepAttributes(int fd, const struct stat& old) {
    struct stat now {};
    if (::fstat(fd, &now) != 0) return;
    if (now.st_uid != old.st_uid || now.st_gid != old.st_gid) {
        // Best effort: a file we may not give away stays ours, which is no reason to fail.
        if (::fchown(fd, old.st_uid, old.st_gid) != 0 &&
            ::fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0) {
        }
    }
    (void)::fchmod(fd, old.st_mode & 0777);
}

int ReplaceAtomically(const QString& path, const struct stat* old, const QByteArray& text) {
    QSaveFile file(path);
    // A folder that takes no new entry still lets a writable file be written where it is.
    file.setDirectWriteFallback(true);
    errno = 0;
    if (!file.open(QIODevice::WriteOnly)) return errno ? errno : EACCES;
    if (old) KeepAttributes(file.handle(), *old);
    errno = 0;
    if (file.write(text) != text.size()) {
        const int error = errno ? errno : EIO;
        file.cancelWriting();
        return error;
    }
    errno = 0;
    if (!file.commit()) return errno ? errno : EIO;
    return 0;
}

}  // namespace

long long ReadSome(int fd, char* data, std::size_t size) {
    return ::read(fd, data, std::min(size, kMaxCall));
}

long long WriteSome(int fd, const char* data, std::size_t size) {
    return ::write(fd, data, std::min(size, kMaxCall));
}

std::FILE* OpenForReading(const QString& path) {
    return std::fopen(QFile::encodeName(path).constData(), "rb");
}

int CloseFile(int fd) {
    return ::close(fd);
}

int WriteOperatorFile(const QString& path, const QByteArray& text) {
    const QByteArray name = QFile::encodeName(path);
    struct stat target {};
    const bool exists = ::stat(name.constData(), &target) == 0;
    if (exists && S_ISDIR(target.st_mode)) return EISDIR;
    if (exists && (!S_ISREG(target.st_mode) || NamesOpenDescriptor(name)))
        return WriteInPlace(name, text);
    return ReplaceAtomically(path, exists ? &target : nullptr, text);
}

bool HeldByAnotherProgram(const QString&) {
    return false;  // a rename replaces a file whoever has it open
}

int OpenIntermediateFile(const QString& path, bool forWriting) {
    const QByteArray name = QFile::encodeName(path);
    const auto refuse = [](int fd, int error) {
        if (fd >= 0) ::close(fd);
        errno = error;
        return -1;
    };
    // Looked at before it is opened, so that not even the open of a device planted there
    // happens; checked again on the descriptor, which is what is used.
    struct stat st {};
    if (::lstat(name.constData(), &st) == 0 && !S_ISREG(st.st_mode))
        return refuse(-1, S_ISLNK(st.st_mode) ? ELOOP : S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
    // Non-blocking for the open alone: a FIFO put there in between must not hold the caller.
    const int flags = (forWriting ? O_WRONLY | O_CREAT : O_RDONLY) | O_NOFOLLOW | O_NONBLOCK |
                      O_CLOEXEC | O_NOCTTY;
    const int fd = ::open(name.constData(), flags, 0666);
    if (fd < 0) return -1;
    if (::fstat(fd, &st) != 0) return refuse(fd, errno);
    if (!S_ISREG(st.st_mode)) return refuse(fd, S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
    if (::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) return refuse(fd, errno);
    // Truncated only once it is known to be a regular file.
    if (forWriting && ::ftruncate(fd, 0) != 0) return refuse(fd, errno);
    return fd;
}

}  // namespace tarnel::defectmap
