#include "defectmap/file_access.h"

#include <QFileInfo>
#include <cerrno>

namespace tarnel::defectmap {

int CheckOperatorFile(const QString& path) {
    const QFileInfo file(path);
    if (file.exists()) {
        if (file.isDir()) return EISDIR;
        return file.isWritable() ? 0 : EACCES;
    }
    // A new file: its folder must be there and take it.
    const QFileInfo folder(file.absolutePath());
    if (!folder.exists()) return ENOENT;
    if (!folder.isDir()) return ENOTDIR;
    return folder.isWritable() ? 0 : EACCES;
}

bool WriteFully(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const auto n = WriteSome(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace tarnel::defectmap
