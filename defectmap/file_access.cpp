#include "defectmap/file_access.h"

#include <unistd.h>

#include <QFileInfo>
#include <algorithm>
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
    // In pieces a 32-bit count holds: Windows' write() takes no more at once.
    constexpr std::size_t kMaxPiece = std::size_t{1} << 30;
    while (size > 0) {
        const auto n = ::write(fd, data, static_cast<unsigned>(std::min(size, kMaxPiece)));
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
