#include <QCoreApplication>
#include <QFileInfo>
#include <string>

#include "app/process.h"

// <shellapi.h> needs what <windows.h> declares.
// clang-format off
#include <io.h>
#include <windows.h>
#include <shellapi.h>
// clang-format on

namespace tarnel {

namespace {

// The folder tarnel.exe is in, with '/' separators as Qt writes paths; empty when unknown.
QString ProgramFolder() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0) return {};
        if (n < path.size()) {
            path.resize(n);
            break;
        }
        path.resize(path.size() * 2);
    }
    return QFileInfo(QString::fromStdWString(path)).absolutePath();
}

}  // namespace

void HardenLibrarySearch() {
    // An empty name takes the current folder out of the search for every later load, ours and
    // those of a grabber's library's own imports.
    ::SetDllDirectoryW(L"");
    const QString folder = ProgramFolder();
    if (folder.isEmpty() || !QFileInfo::exists(folder + QStringLiteral("/platforms/qwindows.dll")))
        return;  // the build folder: the plugins are where the developer's variables say
    // Set before the application object, this list replaces Qt's own: QT_PLUGIN_PATH (which
    // another program's installer may have set for all) first, then the Qt build's plugin folder.
    QCoreApplication::setLibraryPaths({folder});
}

QStringList CommandLineArguments(int argc, char** argv) {
    int count = 0;
    LPWSTR* wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    QStringList arguments;
    if (!wide) {
        for (int i = 0; i < argc; ++i) arguments.append(QString::fromLocal8Bit(argv[i]));
        return arguments;
    }
    for (int i = 0; i < count; ++i) arguments.append(QString::fromWCharArray(wide[i]));
    ::LocalFree(wide);
    return arguments;
}

namespace {

// A standard stream and how it is reopened onto a console.
struct StandardStream {
    DWORD id;
    std::FILE* stream;
    const wchar_t* console;
    const wchar_t* mode;
};

// True when the handle a stream was given leads somewhere already (a file, a pipe, NUL or another
// device): the starter chose where that stream goes. A console handle or none at all does not.
bool Redirected(HANDLE handle) {
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return false;
    DWORD mode = 0;
    switch (::GetFileType(handle)) {
        case FILE_TYPE_DISK:
        case FILE_TYPE_PIPE:
            return true;
        case FILE_TYPE_CHAR:
            return ::GetConsoleMode(handle, &mode) == 0;
        default:
            return false;
    }
}

// The window program is a GUI program: started from cmd or PowerShell it has no console, and what
// it prints would be lost. It attaches to the one it was started from. A console program already
// has one, and the attaching fails harmlessly.
void PrintIntoParentConsole() {
    const StandardStream streams[] = {
        {STD_INPUT_HANDLE, stdin, L"CONIN$", L"r"},
        {STD_OUTPUT_HANDLE, stdout, L"CONOUT$", L"w"},
        {STD_ERROR_HANDLE, stderr, L"CONOUT$", L"w"},
    };
    if (!::AttachConsole(ATTACH_PARENT_PROCESS)) return;
    // Looked at once attached, when a console handle answers as one.
    for (const StandardStream& s : streams) {
        if (Redirected(::GetStdHandle(s.id))) continue;
        if (!::_wfreopen(s.console, s.mode, s.stream)) continue;
        // For code that writes through the handle rather than the C stream.
        ::SetStdHandle(s.id, reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(s.stream))));
    }
}

// A console that only this process uses is one the system made for it (a console program started
// from Explorer or the Start menu): a window does not need it.
void LeaveOwnConsole() {
    DWORD processes[2];
    if (::GetConsoleProcessList(processes, 2) == 1) ::FreeConsole();
}

}  // namespace

void SettleConsole(bool prints) {
    if (prints)
        PrintIntoParentConsole();
    else
        LeaveOwnConsole();
}

bool RedrawsInPlace(std::FILE* stream) {
    const HANDLE handle = reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(stream)));
    DWORD mode = 0;
    if (handle == INVALID_HANDLE_VALUE || !::GetConsoleMode(handle, &mode)) return false;
    return (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0 ||
           ::SetConsoleMode(handle, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

}  // namespace tarnel
