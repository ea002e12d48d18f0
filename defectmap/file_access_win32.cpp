#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <iterator>
#include <span>
#include <string>
#include <utility>

#include "defectmap/file_access.h"
#include "defectmap/map_files.h"

namespace tarnel::defectmap {

namespace {

// The errno each Windows error is reported as, so that callers and their messages stay those
// of the other platforms. Anything else is EIO.
struct ErrnoOfError {
    DWORD error;
    int errnoValue;
};
constexpr ErrnoOfError kErrnos[] = {
    {ERROR_FILE_NOT_FOUND, ENOENT},
    {ERROR_PATH_NOT_FOUND, ENOENT},
    {ERROR_INVALID_NAME, ENOENT},
    {ERROR_BAD_NETPATH, ENOENT},
    {ERROR_INVALID_DRIVE, ENOENT},
    {ERROR_ACCESS_DENIED, EACCES},
    {ERROR_SHARING_VIOLATION, EACCES},
    {ERROR_LOCK_VIOLATION, EACCES},
    {ERROR_WRITE_PROTECT, EROFS},
    {ERROR_DISK_FULL, ENOSPC},
    {ERROR_HANDLE_DISK_FULL, ENOSPC},
    {ERROR_FILE_TOO_LARGE, EFBIG},
    {ERROR_BROKEN_PIPE, EPIPE},
    {ERROR_NO_DATA, EPIPE},
    {ERROR_FILE_EXISTS, EEXIST},
    {ERROR_ALREADY_EXISTS, EEXIST},
    {ERROR_FILENAME_EXCED_RANGE, ENAMETOOLONG},
    {ERROR_CANT_RESOLVE_FILENAME, ELOOP},
    {ERROR_DIRECTORY, ENOTDIR},
    {ERROR_TOO_MANY_OPEN_FILES, EMFILE},
    {ERROR_NOT_ENOUGH_MEMORY, ENOMEM},
    {ERROR_OUTOFMEMORY, ENOMEM},
};

int ErrnoOf(DWORD error) {
    for (const ErrnoOfError& e : kErrnos)
        if (e.error == error) return e.errnoValue;
    return EIO;
}

int LastErrno() {
    return ErrnoOf(::GetLastError());
}

// The one place file names become what the W functions take. A name whose full form reaches
// MAX_PATH (a relative one counts with the folder it is taken from) takes the \\?\ form, made
// absolute and cleaned first as the system does with a name before it looks it up; shorter ones
// stay as given, so that a device's name (NUL, COM3) keeps naming the device.
std::wstring Wide(const QString& path) {
    const QString native = QDir::toNativeSeparators(path);
    if (native.startsWith(QLatin1String(R"(\\?\)")) || native.startsWith(QLatin1String(R"(\\.\)")))
        return native.toStdWString();
    const QString full = QDir::toNativeSeparators(QDir::cleanPath(QDir().absoluteFilePath(path)));
    if (full.size() < kLongPath) return native.toStdWString();
    return ExtendedLengthPath(full).toStdWString();
}

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

class Handle {
public:
    explicit Handle(HANDLE h) : m_h(h) {}
    ~Handle() { Close(); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    bool Valid() const { return m_h != INVALID_HANDLE_VALUE; }
    HANDLE Get() const { return m_h; }
    HANDLE Release() { return std::exchange(m_h, INVALID_HANDLE_VALUE); }
    void Reset(HANDLE h) {
        Close();
        m_h = h;
    }
    // False with the error when closing lost data.
    bool Close() { return !Valid() || ::CloseHandle(Release()); }

private:
    HANDLE m_h;
};

// 0 when the whole text went out, else the errno. A pipe whose reader has gone answers EPIPE:
// Windows raises no signal for it.
int WriteAll(HANDLE h, const QByteArray& text) {
    const char* data = text.constData();
    auto left = static_cast<std::size_t>(text.size());
    while (left > 0) {
        DWORD written = 0;
        const DWORD piece = left > (DWORD{1} << 30) ? (DWORD{1} << 30) : static_cast<DWORD>(left);
        if (!::WriteFile(h, data, piece, &written, nullptr)) return LastErrno();
        if (written == 0) return EIO;
        data += written;
        left -= written;
    }
    return 0;
}

// What a folder entry is refused as, from its attributes; 0 for a file. A symbolic link or a
// junction is a name-surrogate reparse point; other reparse points (cloud and deduplicated
// files) are the file itself.
int RefusalOf(DWORD attributes, DWORD reparseTag) {
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) && IsReparseTagNameSurrogate(reparseTag))
        return ELOOP;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return EISDIR;
    return 0;
}

// The entry under `name` itself, link or not, without opening it: ENOENT when there is none.
int LookWithoutOpening(const std::wstring& name) {
    WIN32_FIND_DATAW found{};
    const HANDLE search = ::FindFirstFileW(name.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return ENOENT;
    ::FindClose(search);
    return RefusalOf(found.dwFileAttributes, found.dwReserved0);
}

// Writes into what exists under the name through `h`, as `>` in a shell does.
int WriteInPlace(Handle& h, const QByteArray& text) {
    const int error = WriteAll(h.Get(), text);
    if (!h.Close() && error == 0) return LastErrno();
    return error;
}

// The full name the handle's file has, links resolved: a link keeps pointing at the file it
// names, which is what is replaced. `given` where the system cannot tell (some network and
// virtual file systems cannot).
std::wstring FinalName(HANDLE h, const std::wstring& given) {
    std::wstring name(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = ::GetFinalPathNameByHandleW(h, name.data(), static_cast<DWORD>(name.size()),
                                                    FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (n == 0) return given;
        if (n < name.size()) {
            name.resize(n);
            return name;
        }
        name.resize(n);
    }
}

// What another program's handle on a file answers to an open of ours, and also to a replace;
// the virus scanner and the indexer hold a new file so for a moment after it is written.
constexpr DWORD kHeldErrors[] = {ERROR_SHARING_VIOLATION, ERROR_LOCK_VIOLATION};
constexpr DWORD kReplaceRefused[] = {ERROR_SHARING_VIOLATION, ERROR_LOCK_VIOLATION,
                                     ERROR_ACCESS_DENIED};
// The pauses between tries: about a second in all before the failure is taken as lasting.
constexpr DWORD kRetryPausesMs[] = {50, 100, 200, 400};

bool Among(std::span<const DWORD> errors, DWORD error) {
    return std::find(errors.begin(), errors.end(), error) != errors.end();
}

// Runs `attempt` (true: done) until it succeeds, fails with an error outside `transient`, or the
// pauses are spent. 0, or the last failure's GetLastError.
template <typename Attempt>
DWORD Retrying(std::span<const DWORD> transient, Attempt attempt) {
    for (std::size_t i = 0;; ++i) {
        if (attempt()) return 0;
        const DWORD error = ::GetLastError();
        if (i == std::size(kRetryPausesMs) || !Among(transient, error)) return error;
        ::Sleep(kRetryPausesMs[i]);
    }
}

// Whether a replace of `name` that failed with `error` failed for a handle another program
// keeps on it. A denied replace is asked again: an open for deletion that the file's sharing
// refuses, or that is let through (so the right to replace it is there), means its holder is in
// the way; one denied means no permission.
bool HeldOpen(const std::wstring& name, DWORD error) {
    if (Among(kHeldErrors, error) || error == ERROR_UNABLE_TO_REMOVE_REPLACED) return true;
    if (error != ERROR_ACCESS_DENIED) return false;
    const Handle probe(
        ::CreateFileW(name.c_str(), DELETE, kShareAll, nullptr, OPEN_EXISTING, 0, nullptr));
    return probe.Valid() || ::GetLastError() != ERROR_ACCESS_DENIED;
}

// Written beside the file and moved over it: a failure leaves the old file as it was.
// ReplaceFileW keeps the old file's attributes, security descriptor and creation time, as the
// other platforms keep its mode and owner.
int ReplaceAtomically(const std::wstring& name, bool exists, const QByteArray& text) {
    std::wstring temporary;
    Handle out(INVALID_HANDLE_VALUE);
    for (int attempt = 0; attempt < 16 && !out.Valid(); ++attempt) {
        temporary = name + L'.' +
                    QString::number(QRandomGenerator::global()->generate(), 36).toStdWString() +
                    L".tmp";
        out.Reset(::CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!out.Valid() && ::GetLastError() != ERROR_FILE_EXISTS) break;
    }
    if (!out.Valid()) {
        const DWORD error = ::GetLastError();
        // A folder that takes no new entry still lets a writable file be written where it is.
        if (exists && error == ERROR_ACCESS_DENIED) {
            Handle file(::CreateFileW(name.c_str(), GENERIC_WRITE, kShareAll, nullptr,
                                      TRUNCATE_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
            if (!file.Valid()) return LastErrno();
            return WriteInPlace(file, text);
        }
        return ErrnoOf(error);
    }
    int error = WriteAll(out.Get(), text);
    if (error == 0 && !::FlushFileBuffers(out.Get())) error = LastErrno();
    if (!out.Close() && error == 0) error = LastErrno();
    if (error == 0) {
        const DWORD failure = Retrying(kReplaceRefused, [&] {
            return (exists && ::ReplaceFileW(name.c_str(), temporary.c_str(), nullptr,
                                             REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)) ||
                   ::MoveFileExW(temporary.c_str(), name.c_str(),
                                 MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
        });
        if (failure != 0)
            error = exists && HeldOpen(name, failure) ? kHeldElsewhere : ErrnoOf(failure);
    }
    if (error != 0) ::DeleteFileW(temporary.c_str());
    return error;
}

}  // namespace

long long ReadSome(int fd, char* data, std::size_t size) {
    return ::_read(fd, data, static_cast<unsigned>(std::min(size, kMaxCall)));
}

long long WriteSome(int fd, const char* data, std::size_t size) {
    return ::_write(fd, data, static_cast<unsigned>(std::min(size, kMaxCall)));
}

std::FILE* OpenForReading(const QString& path) {
    return ::_wfopen(Wide(path).c_str(), L"rb");
}

int CloseFile(int fd) {
    return ::_close(fd);
}

int WriteOperatorFile(const QString& path, const QByteArray& text) {
    const std::wstring name = Wide(path);
    const DWORD attributes = ::GetFileAttributesW(name.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return EISDIR;
    // Through links, as the export writes what a link names.
    Handle target(INVALID_HANDLE_VALUE);
    const DWORD error = Retrying(kHeldErrors, [&] {
        target.Reset(::CreateFileW(name.c_str(), GENERIC_WRITE, kShareAll, nullptr, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL, nullptr));
        return target.Valid();
    });
    if (!target.Valid()) {
        if (error == ERROR_FILE_NOT_FOUND) return ReplaceAtomically(name, false, text);
        return Among(kHeldErrors, error) ? kHeldElsewhere : ErrnoOf(error);
    }
    // A device (NUL, CON, a COM port) or a pipe is written in place, never replaced.
    if (::GetFileType(target.Get()) != FILE_TYPE_DISK) return WriteInPlace(target, text);
    // A read-only file stays as it is, for administrators too (whom the open above may let by).
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(target.Get(), &info)) return LastErrno();
    if (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) return EACCES;
    const std::wstring real = FinalName(target.Get(), name);
    target.Close();
    return ReplaceAtomically(real, true, text);
}

bool HeldByAnotherProgram(const QString& path) {
    const std::wstring name = Wide(path);
    Handle probe(INVALID_HANDLE_VALUE);
    // Opened as the replace needs it, and let go at once.
    const DWORD error = Retrying(kHeldErrors, [&] {
        probe.Reset(::CreateFileW(name.c_str(), GENERIC_WRITE | DELETE, kShareAll, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        return probe.Valid();
    });
    return Among(kHeldErrors, error);
}

int OpenIntermediateFile(const QString& path, bool forWriting) {
    const std::wstring name = Wide(path);
    const auto refuse = [](int error) {
        errno = error;
        return -1;
    };
    // Looked at before it is opened, so that not even the open of a device planted there
    // happens; checked again on the handle, which is what is used.
    if (const int refusal = LookWithoutOpening(name); refusal != 0 && refusal != ENOENT)
        return refuse(refusal);
    Handle file(::CreateFileW(name.c_str(), forWriting ? GENERIC_WRITE : GENERIC_READ, kShareAll,
                              nullptr, forWriting ? OPEN_ALWAYS : OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file.Valid()) return refuse(LastErrno());
    if (::GetFileType(file.Get()) != FILE_TYPE_DISK) return refuse(EINVAL);
    FILE_ATTRIBUTE_TAG_INFO info{};
    if (!::GetFileInformationByHandleEx(file.Get(), FileAttributeTagInfo, &info, sizeof info))
        return refuse(LastErrno());
    if (const int refusal = RefusalOf(info.FileAttributes, info.ReparseTag)) return refuse(refusal);
    // Truncated only once it is known to be a regular file.
    if (forWriting && !::SetEndOfFile(file.Get())) return refuse(LastErrno());
    // A C runtime descriptor, as the callers read and write descriptors; without _O_TEXT it is
    // in binary mode.
    const int fd =
        ::_open_osfhandle(reinterpret_cast<std::intptr_t>(file.Get()), forWriting ? 0 : _O_RDONLY);
    if (fd < 0) return refuse(EMFILE);
    file.Release();
    return fd;
}

}  // namespace tarnel::defectmap
