#include <io.h>
#include <windows.h>

#include <algorithm>

#include "base/console_text.h"

namespace tarnel {

namespace {

HANDLE HandleOf(std::FILE* stream) {
    return reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(stream)));
}

}  // namespace

// Bytes written to a console are read in its code page (OEM: 437, 850, 866...), which holds
// neither UTF-8 nor most of the world's letters; WriteConsoleW's UTF-16 shows them all.
bool TakesWideText(std::FILE* stream) {
    const HANDLE handle = HandleOf(stream);
    DWORD mode = 0;
    return handle != INVALID_HANDLE_VALUE && ::GetConsoleMode(handle, &mode) != 0;
}

bool WriteWideText(std::FILE* stream, const QString& text) {
    // Whatever went through the C stream before comes first.
    std::fflush(stream);
    const HANDLE handle = HandleOf(stream);
    const auto* data = reinterpret_cast<const wchar_t*>(text.utf16());
    qsizetype left = text.size();
    while (left > 0) {
        // Older consoles refuse very long writes; a chunk never ends inside a surrogate pair.
        qsizetype chunk = std::min<qsizetype>(left, 8192);
        if (chunk < left && QChar::isHighSurrogate(data[chunk - 1])) --chunk;
        DWORD written = 0;
        if (!::WriteConsoleW(handle, data, static_cast<DWORD>(chunk), &written, nullptr) ||
            written == 0)
            return left < text.size();  // what was shown stays; never twice
        data += written;
        left -= written;
    }
    return true;
}

}  // namespace tarnel
