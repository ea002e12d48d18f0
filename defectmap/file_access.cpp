/*
 * Checks a target before writing, words the failures, lengthens Windows paths and loops over
 * partial writes, leaving the system calls to the platform's WriteSome and HeldByAnotherProgram.
 * Errno values join the parts: a result of CheckOperatorFile other than 0 can go straight to
 * WriteFailureText. Nothing here keeps state between calls.
 */
#include "defectmap/file_access.h"

#include <QFileInfo>
#include <cerrno>
#include <cstring>

#include "base/console_text.h"
#include "serial/error_text.h"

namespace tarnel::defectmap {

int CheckOperatorFile(const QString& path) {
    const QFileInfo file(path);
    if (file.exists()) {
        if (file.isDir()) return EISDIR;
        if (!file.isWritable()) return EACCES;
        return HeldByAnotherProgram(path) ? kHeldElsewhere : 0;
    }
    // A new file: its folder must be there and take it.
    const QFileInfo folder(file.absolutePath());
    // absolutePath drops the last name, so a bare map.csv is judged by the current folder.
    if (!folder.exists()) return ENOENT;
    if (!folder.isDir()) return ENOTDIR;
    return folder.isWritable() ? 0 : EACCES;
}

QString WriteFailureText(const QString& path, int error) {
    if (error == kHeldElsewhere)
        return QStringLiteral("\"%1\" is open in another program: close it and try again")
            .arg(path);
    return QStringLiteral("cannot write \"%1\": %2").arg(path, WriteFailureReason(error));
}

QString WriteFailureReason(int error) {
    // The system's words for it are Linux's alone ("Text file busy").
    if (error == kHeldElsewhere)
        return QStringLiteral("open in another program: close it and try again");
    return SystemText(ErrnoText(error));
}

QString ExtendedLengthPath(const QString& fullPath) {
    const QString extended = QStringLiteral(R"(\\?\)");
    const QString share = QStringLiteral(R"(\\)");
    // Tested before the share case: both prefixes also start with two backslashes and would
    // otherwise gain a second prefix with UNC.
    if (fullPath.size() < kLongPath || fullPath.startsWith(extended) ||
        fullPath.startsWith(QLatin1String(R"(\\.\)")))
        return fullPath;
    if (fullPath.startsWith(share))
        return extended + QStringLiteral(R"(UNC\)") + fullPath.mid(share.size());
    return extended + fullPath;
}

bool WriteFully(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const auto n = WriteSome(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // After a short write, say 4 of 10 bytes, the next call starts at byte 4 with 6 left.
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace tarnel::defectmap
