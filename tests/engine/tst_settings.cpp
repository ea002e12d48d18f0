// The per-user settings: the log setting written when missing, the Camera Link folders' list,
// and the access code kept only as a hash.
#include <QDir>
#include <QSettings>
#include <QtTest>

#include "engine/settings.h"
#include "serial/clserial_library.h"

using namespace tarnel;

namespace {
// Tests that involve the store put a value there or leave it empty, call one settings function,
// and compare what it returns or what is stored afterwards. Profile() opens the store anew on each
// call, so the tests and the code under test share the stored keys and no object. init() empties
// the store before each data row, which keeps a row's result independent of the rows before it.
// The folder search test works on the list set through UseClSerialFolders() instead and empties it
// at its end.
QSettings Profile() {
    // QSettings can be neither copied nor moved; returning the unnamed object works because C++17
    // builds it directly in the caller.
    return QSettings(QStringLiteral("Brenlow Corporation"), QStringLiteral("tarnel"));
}
}  // namespace

class TestSettings : public QObject {
    Q_OBJECT

private slots:
    void init() { Profile().clear(); }

    void logSettingWrittenWhenMissingOrEmpty_data() {
        // A QVariant can tell a missing key (invalid) from an empty string (valid), which a
        // QString column could not.
        QTest::addColumn<QVariant>("before");
        QTest::addColumn<QString>("after");
        QTest::newRow("missing") << QVariant() << "100";
        QTest::newRow("empty") << QVariant(QString()) << "100";
        QTest::newRow("set") << QVariant(QString("7")) << "7";
        // Text that is no number survives, so only a missing or empty value gets the default.
        QTest::newRow("not a number") << QVariant(QString("many")) << "many";
    }
    void logSettingWrittenWhenMissingOrEmpty() {
        QFETCH(QVariant, before);
        QFETCH(QString, after);
        // QSettings objects with the same names see each other's changes at once within a process,
        // so no sync() is needed before the next call.
        if (before.isValid()) Profile().setValue("Setting/max_log_files", before);
        EnsureLogSetting();
        QSettings settings = Profile();
        QCOMPARE(settings.value("Setting/max_log_files").toString(), after);
        // Fails if a second top-level group appears, for example from a mistyped key.
        QCOMPARE(settings.childGroups(), QStringList{"Setting"});
    }

    // Folders are separated as in PATH, so a Windows drive's colon stays part of its folder.
    void clserialPathSplitAsPath_data() {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QStringList>("folders");
#ifdef Q_OS_WIN
        QTest::newRow("one drive folder") << "C:\\Grabber\\bin" << QStringList{"C:\\Grabber\\bin"};
        QTest::newRow("two drives")
            << "C:\\Grabber\\bin;D:\\SDK" << QStringList{"C:\\Grabber\\bin", "D:\\SDK"};
        QTest::newRow("blanks and empty entries")
            << " C:\\A ;;D:\\B; " << QStringList{"C:\\A", "D:\\B"};
#else
        QTest::newRow("one folder") << "/opt/grabber/lib" << QStringList{"/opt/grabber/lib"};
        // Only the colon separates here, so "/opt/b;c" stays one folder.
        QTest::newRow("two folders") << "/opt/a:/opt/b;c" << QStringList{"/opt/a", "/opt/b;c"};
        // Splitting gives " /opt/a ", "", "/opt/b" and " "; the last one is empty only once
        // trimmed, so blanks must go before empty entries are dropped.
        QTest::newRow("blanks and empty entries")
            << " /opt/a ::/opt/b: " << QStringList{"/opt/a", "/opt/b"};
#endif
        // No folders at all, not a list holding one empty string, which a plain QString::split()
        // would return.
        QTest::newRow("empty") << "" << QStringList{};
    }
    void clserialPathSplitAsPath() {
        QFETCH(QString, setting);
        QFETCH(QStringList, folders);
        Profile().setValue("Setting/clserial_path", setting);
        QCOMPARE(ClSerialPathSetting(), folders);
    }

    void accessCode_data() {
        QTest::addColumn<QString>("stored");  // code whose hash is stored; empty: none yet
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("built-in") << ""
                                  << "8526" << true;
        QTest::newRow("built-in, wrong") << ""
                                         << "8525" << false;
        QTest::newRow("built-in, prefix") << ""
                                          << "852" << false;
        // The typed code is compared as it stands, without trimming.
        QTest::newRow("built-in, blank after") << ""
                                               << "8526 " << false;
        QTest::newRow("built-in, empty") << ""
                                         << "" << false;
        QTest::newRow("changed") << "Open Sesame"
                                 << "Open Sesame" << true;
        QTest::newRow("changed, case") << "Open Sesame"
                                       << "open sesame" << false;
        QTest::newRow("changed, old code") << "Open Sesame"
                                           << "8526" << false;
        QTest::newRow("unicode") << "Zugang\u00e4"
                                 << "Zugang\u00e4" << true;
    }
    void accessCode() {
        QFETCH(QString, stored);
        QFETCH(QString, typed);
        QFETCH(bool, accepted);
        if (!stored.isEmpty()) SetAccessCode(stored);
        QCOMPARE(CheckAccessCode(typed), accepted);
        // Only a hash is ever stored.
        const QString value = Profile().value("Setting/access_code_sha256").toString();
        // SHA-256 gives 32 bytes, hence 64 hex digits. In the built-in rows nothing in the test
        // writes this key, so CheckAccessCode() itself must have stored the hash, even when it
        // refused the typed code.
        QCOMPARE(value.size(), 64);
        QCOMPARE(value, AccessCodeHash(stored.isEmpty() ? QString("8526") : stored));
    }

    void accessCodeHashIsSha256Hex() {
        QCOMPARE(AccessCodeHash("abc"),
                 QString("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
        // An administrator may paste the hash in capitals.
        Profile().setValue("Setting/access_code_sha256", AccessCodeHash("abc").toUpper());
        QVERIFY(CheckAccessCode("abc"));
    }

    // Frame grabbers' library folders reach the search in the UTF-8 serial/ takes, whatever the
    // code page: a folder named outside it is searched, not one of question marks.
    void clserialFoldersKeepTheirLetters() {
        const QString folder = QDir::tempPath() + QStringLiteral(u"/грабер_卡");
        // Written as escaped bytes, so the expected value does not depend on how the compiler
        // reads the source's letters.
        const std::string utf8 = QDir::tempPath().toStdString() +
                                 "/\xd0\xb3\xd1\x80\xd0\xb0\xd0\xb1\xd0\xb5\xd1\x80_\xe5\x8d\xa1";
        UseClSerialFolders({folder});
        const std::vector<std::string> folders = ClSerialFolders();
        // Looks for the folder anywhere in the list, so other entries and their order do not
        // matter.
        QVERIFY(std::find(folders.begin(), folders.end(), utf8) != folders.end());
        UseClSerialFolders({});
    }
};

QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
