// Where the Windows program's libraries come from once HardenLibrarySearch has run: never the
// current folder; and outside an installation (no platforms\qwindows.dll beside the program, as
// in the build folder) the Qt plugins the developer's variables name.
#include <windows.h>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include "app/process.h"

class TstLibrarySearch : public QObject {
    Q_OBJECT

private slots:
    // A DLL directory set before (by a library, say) is replaced by the empty one, which keeps
    // the current folder out of the search.
    void currentFolderLeavesTheSearch() {
        QVERIFY(::SetDllDirectoryW(L"C:\\windows"));
        tarnel::HardenLibrarySearch();
        wchar_t folder[MAX_PATH] = L"?";
        QCOMPARE(::GetDllDirectoryW(MAX_PATH, folder), DWORD(0));
        QCOMPARE(folder[0], L'\0');
    }

    void buildFolderKeepsPluginPath() {
        const QTemporaryDir plugins;
        QVERIFY(plugins.isValid());
        qputenv("QT_PLUGIN_PATH", QDir::toNativeSeparators(plugins.path()).toUtf8());
        tarnel::HardenLibrarySearch();
        const QStringList paths = QCoreApplication::libraryPaths();
        QVERIFY2(paths.contains(QDir(plugins.path()).canonicalPath()), qPrintable(paths.join(';')));
    }
};

QTEST_APPLESS_MAIN(TstLibrarySearch)
#include "tst_library_search_win32.moc"
