// How the defect-map tools reach their files, below the formats: whole writes to a descriptor
// and the operator's CSV file written as what it is.
#pragma once

#include <QByteArray>
#include <QString>
#include <cerrno>
#include <cstddef>
#include <cstdio>

namespace tarnel::defectmap {

// The system's read, write and close of a descriptor, one way on every system: the count
// (0 at the end) or -1 with errno set; CloseFile 0 or -1. At most 1 GiB a call.
long long ReadSome(int fd, char* data, std::size_t size);
long long WriteSome(int fd, const char* data, std::size_t size);
int CloseFile(int fd);
// In pieces a 32-bit count holds: Windows' calls take no more at once.
constexpr std::size_t kMaxCall = std::size_t{1} << 30;

// Opens `path` to read in binary mode, as fopen does: nullptr with errno set. On Windows through
// its UTF-16 name, so names outside the ANSI code page and long ones open too.
std::FILE* OpenForReading(const QString& path);

// Writes all `size` bytes, through interruptions and short writes. False with errno set.
bool WriteFully(int fd, const char* data, std::size_t size);

// The operator's export file: see ExportCsv for what each kind of target becomes. 0 when
// `text` is written, else the errno: kHeldElsewhere when another program keeps the file open
// so that it cannot be replaced (on Windows, a CSV open in a spreadsheet).
int WriteOperatorFile(const QString& path, const QByteArray& text);
// Linux's own word for a file busy in another program's hands.
constexpr int kHeldElsewhere = ETXTBSY;

// The message for a file that could not be written: "cannot write "PATH": REASON", or what to do
// when another program holds it.
QString WriteFailureText(const QString& path, int error);
// Its REASON alone, for a message that names the file itself.
QString WriteFailureReason(int error);

// Whether WriteOperatorFile could write `path`, as far as can be told without writing: 0, or the
// errno its write would fail with (a folder there, no such folder, no permission, kHeldElsewhere).
// Nothing is created or changed, so it may be asked before a long transfer.
int CheckOperatorFile(const QString& path);

// A full Windows path (C:\data\map.csv, \\server\share\map.csv) as the Win32 calls take it:
// one too long for the classic limit (with room for the temporary file's suffix) in the form
// that lifts the limit, \\?\C:\... or \\?\UNC\server\share\... for a share; a shorter one, or
// one in that form or the device namespace (\\.\COM5) already, as it is.
QString ExtendedLengthPath(const QString& fullPath);
// The length from which ExtendedLengthPath gives the long form.
constexpr qsizetype kLongPath = 260 - 12 - 1;

// Whether another program keeps the existing file `path` open so that it cannot be replaced
// (Windows' sharing modes; never so elsewhere). A moment's hold is waited out.
bool HeldByAnotherProgram(const QString& path);

}  // namespace tarnel::defectmap
