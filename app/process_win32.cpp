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

void LeaveOwnConsole() {
    DWORD processes[2];
    // One process on the console: ours, which the system made for us alone.
    if (::GetConsoleProcessList(processes, 2) == 1) ::FreeConsole();
}

bool RedrawsInPlace(std::FILE* stream) {
    const HANDLE handle = reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(stream)));
    DWORD mode = 0;
    if (handle == INVALID_HANDLE_VALUE || !::GetConsoleMode(handle, &mode)) return false;
    return (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0 ||
           ::SetConsoleMode(handle, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

}  // namespace tarnel
