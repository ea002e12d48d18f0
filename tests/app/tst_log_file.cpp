// The run's log file: lines stamped when they were logged (a clock injected into the console),
// written and flushed as they arrive, what the console showed before the file was attached, the
// names, the rotation at the limit with other files left alone, the settings and the option,
// and the program end to end with --log-dir.
#include <QDir>
#include <QPlainTextEdit>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>

#include "app/log_console.h"
#include "app/log_file.h"
#include "app/tarnel_app.h"
#include "engine/settings.h"

using namespace tarnel;

namespace {

// 2024-05-01 12:00:00 at UTC+02:00, plus `ms`.
QDateTime At(qint64 ms) {
    return QDateTime(QDate(2024, 5, 1), QTime(12, 0), Qt::OffsetFromUTC, 7200).addMSecs(ms);
}

QString Read(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QStringLiteral("<none>");
}

void Touch(const QString& path, const QByteArray& data = "old\n") {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(data);
}

QStringList Names(const QString& folder) {
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    names.sort();
    return names;
}

// A console whose clock the test sets.
struct ClockedConsole {
    QPlainTextEdit view;
    LogConsole console{&view};
    QDateTime now = At(0);
    ClockedConsole() {
        console.SetClock([this] { return now; });
    }
};

}  // namespace

class TestLogFile : public QObject {
    Q_OBJECT

    QSettings Profile() {
        return QSettings(QStringLiteral("Brenlow Corporation"), QStringLiteral("tarnel"));
    }

private slots:
    void init() { Profile().clear(); }

    void stamp() {
        QCOMPARE(LogStamp(At(7)), QString("2024-05-01T12:00:00.007+02:00"));
        QCOMPARE(LogStamp(QDateTime(QDate(2024, 12, 31), QTime(23, 59, 59, 999), Qt::UTC)),
                 QString("2024-12-31T23:59:59.999Z"));
    }

    // Pieces logged at clock times (ms after At(0)); the file's text while it is still open.
    void linesStampedWhenLogged_data() {
        QTest::addColumn<QList<int>>("times");
        QTest::addColumn<QStringList>("pieces");
        QTest::addColumn<QString>("file");
        const QString t0 = LogStamp(At(0)) + ' ';
        const QString t1 = LogStamp(At(1500)) + ' ';
        const QString t2 = LogStamp(At(2750)) + ' ';
        QTest::newRow("one line") << QList<int>{0} << QStringList{"Camera Scan\n"}
                                  << t0 + "Camera Scan\n";
        QTest::newRow("continued line keeps its first time")
            << QList<int>{0, 1500} << QStringList{"\"COM3\" - ", "VZ-701R-HB\n"}
            << t0 + "\"COM3\" - VZ-701R-HB\n";
        QTest::newRow("each line its own time")
            << QList<int>{0, 1500, 2750} << QStringList{"a\n", "b\n", "c\n"}
            << t0 + "a\n" + t1 + "b\n" + t2 + "c\n";
        QTest::newRow("a line begins with its first character, not the break before it")
            << QList<int>{0, 1500, 2750} << QStringList{"a\n", "\n", "c"}
            << t0 + "a\n" + t1 + "\n" + t2 + "c";
        QTest::newRow("several lines in one piece")
            << QList<int>{0, 1500} << QStringList{"a\nb\nc", "d\n"}
            << t0 + "a\n" + t0 + "b\n" + t0 + "cd\n";
        QTest::newRow("empty piece writes nothing")
            << QList<int>{0, 1500, 2750} << QStringList{"", "x", "\n"} << t1 + "x\n";
        QTest::newRow("not ASCII")
            << QList<int>{0} << QStringList{"H\u00e9 \u2103\n"} << t0 + "H\u00e9 \u2103\n";
    }
    void linesStampedWhenLogged() {
        QFETCH(QList<int>, times);
        QFETCH(QStringList, pieces);
        QFETCH(QString, file);
        QTemporaryDir dir;
        ClockedConsole c;
        LogFile log;
        QVERIFY(log.Open(dir.path(), 5, At(0), nullptr));
        c.console.SetLogFile(&log);
        for (int i = 0; i < pieces.size(); ++i) {
            c.now = At(times[i]);
            c.console.Append(i % 3, pieces[i]);
        }
        c.now = At(60000);                 // read later: the times are those of logging
        QCOMPARE(Read(log.Path()), file);  // flushed: the file is still open
        QCOMPARE(c.console.StampedText().left(file.size()), file.left(file.size()));
        c.console.SetLogFile(nullptr);
    }

    // A worker's text carries the time it was logged, not the time the window took it.
    void batchKeepsTheLoggedTimes() {
        QTemporaryDir dir;
        ClockedConsole c;
        LogFile log;
        QVERIFY(log.Open(dir.path(), 5, At(0), nullptr));
        c.console.SetLogFile(&log);
        c.now = At(9000);
        c.console.Append({{1, "gct\n", At(100)}, {2, "25.00C", At(200)}, {2, "\n", At(300)}});
        c.console.Append({{0, "x\n"}});  // no time: stamped as it arrives
        const QString expected = LogStamp(At(100)) + " gct\n" + LogStamp(At(200)) + " 25.00C\n" +
                                 LogStamp(At(9000)) + " x\n";
        QCOMPARE(Read(log.Path()), expected);
        QCOMPARE(c.console.StampedText(), expected);
        c.console.SetLogFile(nullptr);
    }

    // The title is shown before the file is opened; it goes first, with its own time.
    void linesShownBeforeComeFirst() {
        QTemporaryDir dir;
        ClockedConsole c;
        c.console.Append(0, "Brenlow VZ-700R-HB  V0.5a (May 25 2016)\n");
        c.now = At(250);
        c.console.Append(0, "Camera ");
        c.now = At(5000);
        LogFile log;
        QVERIFY(log.Open(dir.path(), 5, c.now, nullptr));
        c.console.SetLogFile(&log);
        c.now = At(6000);
        c.console.Append(0, "Scan\nnext\n");
        QCOMPARE(Read(log.Path()), LogStamp(At(0)) + " Brenlow VZ-700R-HB  V0.5a (May 25 2016)\n" +
                                       LogStamp(At(250)) + " Camera Scan\n" + LogStamp(At(6000)) +
                                       " next\n");
        c.console.SetLogFile(nullptr);
    }

    void names_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("own");
        QTest::newRow("own") << LogFile::FileName(At(7)) << true;
        QTest::newRow("literal") << "tarnel-20240501-100000-007.log" << true;
        QTest::newRow("backup") << "tarnel-20240501-100000-007.log.bak" << false;
        QTest::newRow("notes") << "tarnel-notes.log" << false;
        QTest::newRow("short") << "tarnel-20240501-100000.log" << false;
        QTest::newRow("prefix") << "xtarnel-20240501-100000-007.log" << false;
        QTest::newRow("other tool") << "camera-20240501-100000-007.log" << false;
        QTest::newRow("saved log") << "tarnel-20240501-100000.log" << false;
    }
    void names() {
        QFETCH(QString, name);
        QFETCH(bool, own);
        QCOMPARE(LogFile::IsLogFileName(name), own);
        // The start in UTC, so the names sort in time order.
        QCOMPARE(LogFile::FileName(At(7)), QString("tarnel-20240501-100000-007.log"));
    }

    // Own files present before the run (minutes after At(0), oldest first), the limit, and the
    // own files left afterwards. Foreign files and folders are always there and never touched.
    void rotation_data() {
        QTest::addColumn<int>("limit");
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("kept");  // the newest `kept` of the old ones remain
        QTest::addColumn<bool>("written");
        QTest::newRow("limit 0, none") << 0 << 0 << 0 << false;
        QTest::newRow("limit 0, three old: nothing written, nothing deleted")
            << 0 << 3 << 3 << false;
        QTest::newRow("limit 1, none") << 1 << 0 << 0 << true;
        QTest::newRow("limit 1, one old") << 1 << 1 << 0 << true;
        QTest::newRow("limit 1, four old") << 1 << 4 << 0 << true;
        QTest::newRow("limit 3, one old") << 3 << 1 << 1 << true;
        QTest::newRow("limit 3, two old: at the limit") << 3 << 2 << 2 << true;
        QTest::newRow("limit 3, three old") << 3 << 3 << 2 << true;
        QTest::newRow("limit 3, six old") << 3 << 6 << 2 << true;
    }
    void rotation() {
        QFETCH(int, limit);
        QFETCH(int, before);
        QFETCH(int, kept);
        QFETCH(bool, written);
        QTemporaryDir dir;
        QStringList old;
        // Written newest first, so the files' own times say the opposite of their names.
        for (int i = before - 1; i >= 0; --i) {
            old.prepend(LogFile::FileName(At(i * 60000)));
            Touch(dir.filePath(old.first()));
        }
        const QStringList foreign{"camera.log", "notes.txt", "tarnel-notes.log",
                                  "tarnel-20200101-000000-000.log.bak",
                                  "tarnel-20200101-000000.log"};
        for (const QString& name : foreign) Touch(dir.filePath(name));
        QVERIFY(QDir(dir.path()).mkdir("tarnel-20190101-000000-000.log"));  // a folder

        LogFile log;
        QCOMPARE(log.Open(dir.path(), limit, At(3600000), nullptr), written);
        QStringList expected = foreign + QStringList{"tarnel-20190101-000000-000.log"};
        expected += old.mid(old.size() - kept);
        if (written) expected << LogFile::FileName(At(3600000));
        expected.sort();
        QCOMPARE(Names(dir.path()), expected);
        for (const QString& name : foreign) QCOMPARE(Read(dir.filePath(name)), QString("old\n"));
        QCOMPARE(log.IsOpen(), written);
    }

    // Another run started in the same millisecond: its file stays whole, this run takes the
    // next millisecond's name, and the other file counts towards the limit.
    void sameMillisecond() {
        QTemporaryDir dir;
        Touch(dir.filePath(LogFile::FileName(At(0))), "other run\n");
        Touch(dir.filePath(LogFile::FileName(At(-60000))));
        LogFile log;
        QVERIFY(log.Open(dir.path(), 2, At(0), nullptr));
        QCOMPARE(QFileInfo(log.Path()).fileName(), LogFile::FileName(At(1)));
        QCOMPARE(Read(dir.filePath(LogFile::FileName(At(0)))), QString("other run\n"));
        QCOMPARE(Names(dir.path()),
                 (QStringList{LogFile::FileName(At(0)), LogFile::FileName(At(1))}));
    }

    void folderMadeOrRefused() {
        QTemporaryDir dir;
        LogFile made;
        QVERIFY(made.Open(dir.filePath("a/b"), 3, At(0), nullptr));
        QVERIFY(QFileInfo::exists(dir.filePath("a/b/") + LogFile::FileName(At(0))));
        Touch(dir.filePath("plain"));
        LogFile refused;
        QString error;
        QVERIFY(!refused.Open(dir.filePath("plain"), 3, At(0), &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(!refused.IsOpen());
        refused.Write(At(0), "nothing\n");  // harmless when not open
    }

    void maxLogFilesSetting_data() {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<int>("limit");
        QTest::newRow("missing") << QVariant() << 100;
        QTest::newRow("default") << QVariant("100") << 100;
        QTest::newRow("3") << QVariant("3") << 3;
        QTest::newRow("blanks") << QVariant(" 7 ") << 7;
        QTest::newRow("0") << QVariant("0") << 0;
        QTest::newRow("empty") << QVariant("") << 100;
        QTest::newRow("negative") << QVariant("-1") << 100;
        QTest::newRow("text") << QVariant("many") << 100;
    }
    void maxLogFilesSetting() {
        QFETCH(QVariant, stored);
        QFETCH(int, limit);
        if (stored.isValid()) Profile().setValue("Setting/max_log_files", stored);
        QCOMPARE(MaxLogFiles(), limit);
    }

    void logDirSettingAndOption() {
        QCOMPARE(LogDirSetting(), QString());
        Profile().setValue("Setting/log_dir", "  ");
        QCOMPARE(LogDirSetting(), QString());
        Profile().setValue("Setting/log_dir", "/var/log/tarnel");
        QCOMPARE(LogDirSetting(), QString("/var/log/tarnel"));
        QCOMPARE(ParseCommandLine({"tarnel", "--log-dir", "/tmp/x"}).logDir, QString("/tmp/x"));
        QCOMPARE(ParseCommandLine({"tarnel", "--log-dir=logs"}).logDir, QString("logs"));
        QCOMPARE(ParseCommandLine({"tarnel"}).logDir, QString());
        QVERIFY(!ParseCommandLine({"tarnel", "--log-dir"}).error.isEmpty());
        QVERIFY(HelpText().contains("--log-dir DIR"));
    }

    // The program itself: which folder it writes to, and that it writes nothing without one.
    void programWritesItsLog_data() {
        QTest::addColumn<bool>("option");
        QTest::addColumn<bool>("setting");
        QTest::addColumn<QString>("expectedIn");  // "", "option" or "setting"
        QTest::newRow("neither") << false << false << "";
        QTest::newRow("option") << true << false << "option";
        QTest::newRow("setting") << false << true << "setting";
        QTest::newRow("option wins") << true << true << "option";
    }
    void programWritesItsLog() {
        QFETCH(bool, option);
        QFETCH(bool, setting);
        QFETCH(QString, expectedIn);
        QTemporaryDir home;
        const QString optionDir = home.filePath("option");
        const QString settingDir = home.filePath("setting");
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_CONFIG_HOME", home.filePath("config"));
        env.insert("QT_QPA_PLATFORM", "offscreen");
        if (setting) {
            QSettings s(home.filePath("config/Brenlow Corporation/tarnel.conf"),
                        QSettings::IniFormat);
            s.setValue("Setting/log_dir", settingDir);
        }
        QProcess p;
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(home.path());
        QStringList args{"--port", home.filePath("no-such-port"), "--log-stdout"};
        if (option) args << "--log-dir" << optionDir;
        p.start(QStringLiteral(TARNEL_BINARY), args);
        QVERIFY(p.waitForStarted());
        // Discovery of the one (missing) port ends with this line. Only then is the program
        // surely up and its stop signal handled (a slow start, e.g. under a sanitizer, takes
        // seconds).
        QByteArray shown;
        QTRY_VERIFY_WITH_TIMEOUT((shown += p.readAllStandardOutput()).contains("Camera not found"),
                                 20000);
        const QString folder = expectedIn == "option" ? optionDir : settingDir;
        auto logText = [&] {
            const QStringList files = QDir(folder).entryList({"tarnel-*.log"}, QDir::Files);
            return files.size() == 1 ? Read(QDir(folder).filePath(files.first())) : QString();
        };
        if (!expectedIn.isEmpty())
            QTRY_VERIFY_WITH_TIMEOUT(logText().contains("Camera not found"), 20000);
        ::kill(static_cast<pid_t>(p.processId()), SIGTERM);
        QVERIFY(p.waitForFinished(10000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(QFileInfo::exists(optionDir), expectedIn == "option");
        QCOMPARE(QFileInfo::exists(settingDir), expectedIn == "setting");
        if (expectedIn.isEmpty()) return;
        const QStringList lines = logText().split('\n', Qt::SkipEmptyParts);
        QVERIFY(lines.size() >= 3);
        QVERIFY2(lines.first().endsWith(" Brenlow VZ-700R-HB  V0.5a (May 25 2016)"),
                 qPrintable(lines.first()));
        QVERIFY(lines.contains(QRegularExpression("^\\S+ Camera Scan$")));
        const QRegularExpression stamped(
            "^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}(Z|[+-]\\d\\d:\\d\\d) ");
        for (const QString& line : lines)
            QVERIFY2(stamped.match(line).hasMatch(), qPrintable(line));
        // Times in logging order.
        QStringList times;
        for (const QString& line : lines)
            times << QDateTime::fromString(line.section(' ', 0, 0), Qt::ISODateWithMs)
                         .toUTC()
                         .toString(Qt::ISODateWithMs);
        QStringList sorted = times;
        sorted.sort();
        QCOMPARE(times, sorted);
    }

    // A grabbers' library folder that is not there, named by the option or the setting, is
    // warned of in the log (and its file) before the scan; folders that are there are not.
    void programWarnsOfAMissingLibraryFolder_data() {
        QTest::addColumn<bool>("option");
        QTest::addColumn<QString>("warning");  // empty: none
        QTest::newRow("option") << true
                                << "Warning: --clserial-path \"/nonexistent\": no such folder";
        QTest::newRow("setting")
            << false << "Warning: the setting clserial_path names \"/nonexistent\": no such folder";
    }
    void programWarnsOfAMissingLibraryFolder() {
        QFETCH(bool, option);
        QFETCH(QString, warning);
        QTemporaryDir home;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_CONFIG_HOME", home.filePath("config"));
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.remove("CLSERIALPATH");
        QSettings s(home.filePath("config/Brenlow Corporation/tarnel.conf"), QSettings::IniFormat);
        s.setValue("Setting/clserial_path", option ? home.path() : "/nonexistent:" + home.path());
        s.sync();
        QProcess p;
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(home.path());
        QStringList args{"--port", home.filePath("no-such-port"), "--log-stdout", "--clserial-path",
                         home.path()};
        if (option)
            args << "--clserial-path"
                 << "/nonexistent";
        p.start(QStringLiteral(TARNEL_BINARY), args);
        QVERIFY(p.waitForStarted());
        QByteArray shown;
        QTRY_VERIFY_WITH_TIMEOUT((shown += p.readAllStandardOutput()).contains("Camera not found"),
                                 20000);
        ::kill(static_cast<pid_t>(p.processId()), SIGTERM);
        QVERIFY(p.waitForFinished(10000));
        const QStringList lines = QString::fromUtf8(shown).split('\n');
        QCOMPARE(lines.filter("Warning:"), QStringList{warning});
        // Said before the scan starts.
        QVERIFY(lines.indexOf(warning) < lines.indexOf("Camera Scan"));
    }
};

QTEST_MAIN(TestLogFile)
#include "tst_log_file.moc"
