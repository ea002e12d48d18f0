// `tarnel access-code`, run as a program on a settings folder of its own: the code it stores is
// the one `tarnel camera --factory` then takes (and no other), what it refuses leaves the stored
// code alone, the code itself is never written down, and at a terminal it is typed unseen.
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include "engine/settings.h"
#include "sim/pty_camera.h"

using namespace tarnel;

namespace {

// The code the command accepts while no other is stored. factoryTakesTheCodeSetAndNoOther tries it
// on a new profile, after another code was set and after a reset, so it must equal the one
// compiled into the program.
const QString kBuiltIn = QStringLiteral("8526");

// A file that cannot be opened reads as empty, so a test that the code is not in the settings
// holds for a missing file too. The callers therefore compare StoredHash first, which needs the
// file to be there.
QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A pseudo-terminal with a terminal's line discipline (echo on), for a program to be typed at.
struct Terminal {
    // O_NOCTTY keeps the new terminal from becoming the test's own controlling one, and O_CLOEXEC
    // keeps the master side out of the programs started, which should see only the slave side.
    int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    QByteArray slave;
    QByteArray shown;  // everything the program wrote to it, and every echo

    // The slave side can be opened only after grantpt and unlockpt have both succeeded. A
    // constructor cannot report a failure, so it leaves `slave` empty and each test checks that
    // first. The master is made non-blocking for Take, which reads until nothing is left.
    Terminal() {
        if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return;
        slave = ::ptsname(master);
        ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    }
    ~Terminal() {
        if (master >= 0) ::close(master);
    }
    // Moves what is waiting into `shown` and returns at once: the non-blocking read gives -1 when
    // the terminal is drained, and also once no one holds the slave side open. It can therefore be
    // called again after the program has ended, to collect its last output.
    void Take() {
        char buf[256];
        ssize_t n = 0;
        while ((n = ::read(master, buf, sizeof buf)) > 0) shown.append(buf, n);
    }
    // Asked on the master side, which on Linux reports the settings of the pair, so the test sees
    // what the program set on its standard input. A call that fails counts as no echo.
    bool Echoes() const {
        termios t{};
        return ::tcgetattr(master, &t) == 0 && (t.c_lflag & ECHO);
    }
    // Types `line` once the program shows `prompt` and has switched echo off; typed earlier it
    // would be echoed or flushed.
    bool TypeAfter(const QByteArray& prompt, const QByteArray& line) {
        // Both conditions are polled together because the program may show the prompt and switch
        // echo off in either order. The comparison is with the end of what was shown, and it tells
        // the two prompts apart: the second ends in "new access code: " with a small n.
        const bool ready = QTest::qWaitFor(
            [&] {
                Take();
                return shown.endsWith(prompt) && !Echoes();
            },
            10000);
        // A short write counts as a failure too, since half a line would leave the program waiting
        // for its end.
        return ready && ::write(master, line.constData(), line.size()) == line.size();
    }
};

}  // namespace

// Each test starts the real program with its settings under m_home and then reads the settings
// file directly. init() deletes that file before every test and every data row, so a row begins
// without a stored code unless it stores one itself.
class TstAccessCodeCommand : public QObject {
    Q_OBJECT

    struct Result {
        // -1 stands for a program that did not finish in time and -2 for one that crashed; neither
        // is an exit code a test expects, so both fail the comparison.
        int status = -1;
        QByteArray out, err;
    };

    QTemporaryDir m_home;  // the programs' XDG_CONFIG_HOME

    QString ConfFile() const { return m_home.filePath("Brenlow Corporation/tarnel.conf"); }
    // Gives an empty string when the file or the key is not there, which is what
    // ctrlCAtAPromptCancels compares with to see that nothing was stored.
    QString StoredHash() const {
        return QSettings(ConfFile(), QSettings::IniFormat)
            .value("Setting/access_code_sha256")
            .toString();
    }

    // `extraEnv`: VAR=value words.
    void Start(QProcess& p, const QStringList& args, const QStringList& extraEnv = {}) {
        // The program inherits the environment of the test run, less the access code: one set
        // there would answer in place of what the test types or passes.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("TARNEL_ACCESS_CODE"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.path());
        // The name ends at the first "=", and the value is everything after it, so a value may
        // hold "=" itself. These words come last and win over the lines above; settingsNotWritable
        // replaces XDG_CONFIG_HOME in this way.
        for (const QString& word : extraEnv)
            env.insert(word.section('=', 0, 0), word.section('=', 1));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(TARNEL_BINARY), args);
    }
    static Result Finish(QProcess& p) {
        if (!p.waitForFinished(60000)) {
            p.kill();
            p.waitForFinished();
            return {};
        }
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2,
                p.readAllStandardOutput(), p.readAllStandardError()};
    }
    // Closing the write channel gives the program an end of file after `input`. With an empty
    // input it sees the end at once, as the row "no input" needs; left open, a program that asks
    // for a second line would wait for ever.
    Result Run(const QStringList& args, const QByteArray& input = {},
               const QStringList& extraEnv = {}) {
        QProcess p;
        Start(p, args, extraEnv);
        p.write(input);
        p.closeWriteChannel();
        return Finish(p);
    }
    // `tarnel camera --factory info` with TARNEL_ACCESS_CODE=code: its exit status.
    int Factory(const sim::PtyCamera& cam, const QString& code) {
        // Exit status 64 covers every kind of wrong usage, so a 64 without the message about the
        // code becomes -1. A test that expects 64 then passes only when the code itself was
        // refused.
        const Result r =
            Run({"camera", "--port", QString::fromStdString(cam.DevicePath()), "--factory", "info"},
                {}, {"TARNEL_ACCESS_CODE=" + code});
        if (r.status == 64 && !r.err.contains("wrong access code")) return -1;
        return r.status;
    }

private slots:
    void initTestCase() { QVERIFY(m_home.isValid()); }
    void init() { QFile::remove(ConfFile()); }

    void factoryTakesTheCodeSetAndNoOther() {
        sim::Knobs quick;
        quick.mdtDelayMs = 0;
        sim::PtyCamera cam(quick);
        QCOMPARE(Factory(cam, kBuiltIn), 0);  // a new profile has the built-in code

        // Blanks and a letter outside ASCII: the code arrives as UTF-8 on standard input here and
        // through the environment in Factory, and both ways must lead to the same hash.
        const QString code = QStringLiteral("Zugang für 7");
        Result r = Run({"access-code", "set"}, (code + "\n" + code + "\n").toUtf8());
        QCOMPARE(r.status, 0);
        QCOMPARE(r.out, QByteArray("access code changed\n"));
        QCOMPARE(r.err, QByteArray());
        QCOMPARE(StoredHash(), AccessCodeHash(code));
        QVERIFY(!ReadAll(ConfFile()).contains(code.toUtf8()));
        QCOMPARE(Factory(cam, code), 0);
        QCOMPARE(Factory(cam, kBuiltIn), 64);

        r = Run({"access-code", "reset"});
        QCOMPARE(r.status, 0);
        QCOMPARE(r.out, QByteArray("access code back to the built-in one\n"));
        QCOMPARE(Factory(cam, kBuiltIn), 0);
        QCOMPARE(Factory(cam, code), 64);
    }

    // What a script may give on standard input, and the code that is then stored.
    void setReadsTwoLines_data() {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QString>("code");
        QTest::newRow("LF") << QByteArray("Kx-41\nKx-41\n") << "Kx-41";
        // The carriage return belongs to the line end. Kept as part of the code it would change
        // the hash, and the same code typed at a terminal would no longer match.
        QTest::newRow("CR LF, as from Windows") << QByteArray("Kx-41\r\nKx-41\r\n") << "Kx-41";
        QTest::newRow("no line end at the end") << QByteArray("Kx-41\nKx-41") << "Kx-41";
        QTest::newRow("blanks inside kept") << QByteArray("a  b\na  b\n") << "a  b";
        QTest::newRow("what follows is not read") << QByteArray("Kx-41\nKx-41\nother\n") << "Kx-41";
    }
    void setReadsTwoLines() {
        QFETCH(QByteArray, input);
        QFETCH(QString, code);
        const Result r = Run({"access-code", "set"}, input);
        QCOMPARE(r.status, 0);
        QCOMPARE(StoredHash(), AccessCodeHash(code));
    }

    // Each refusal says why, exits with 64 and leaves the stored code as it was.
    void refusals_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QByteArray>("message");
        const QStringList set{"access-code", "set"};
        QTest::newRow("two codes differ") << set << QByteArray("Kx-41\nKx-42\n")
                                          << QByteArray(
                                                 "the two codes differ; nothing was "
                                                 "changed\n");
        // The second line is not empty, so the two differ as well; the message shows that
        // emptiness is reported ahead of the comparison.
        QTest::newRow("empty") << set << QByteArray("\nKx-41\n")
                               << QByteArray("the access code must not be empty");
        QTest::newRow("empty twice")
            << set << QByteArray("\n\n") << QByteArray("the access code must not be empty");
        QTest::newRow("no input") << set << QByteArray() << QByteArray("no access code given");
        QTest::newRow("given once")
            << set << QByteArray("Kx-41\n") << QByteArray("the access code was given once");
        QTest::newRow("white space at the end")
            << set << QByteArray("Kx-41 \nKx-41 \n")
            << QByteArray("must not begin or end with white space");
        QTest::newRow("white space at the start")
            << set << QByteArray("\tKx-41\n\tKx-41\n")
            << QByteArray("must not begin or end with white space");
        // Standard input holds a code that set would accept, so the refusal can come only from the
        // extra argument. The next row does the same for an option.
        QTest::newRow("the code as an argument")
            << QStringList{"access-code", "set", "Kx-41"} << QByteArray("Kx-41\nKx-41\n")
            << QByteArray("set takes no code on the command line");
        QTest::newRow("an option set does not have")
            << QStringList{"access-code", "set", "--quiet"} << QByteArray("Kx-41\nKx-41\n")
            << QByteArray("wrong arguments\nUsage:");
        QTest::newRow("no command") << QStringList{"access-code"} << QByteArray()
                                    << QByteArray("no command given\nUsage: tarnel access-code");
        QTest::newRow("unknown command") << QStringList{"access-code", "show"} << QByteArray()
                                         << QByteArray("wrong arguments\nUsage:");
        QTest::newRow("reset with an argument")
            << QStringList{"access-code", "reset", "now"} << QByteArray()
            << QByteArray("wrong arguments\nUsage:");
    }
    void refusals() {
        QFETCH(QStringList, args);
        QFETCH(QByteArray, input);
        QFETCH(QByteArray, message);
        // Stored straight into the file, so that the comparison below has a known code that a
        // refused command must leave in place.
        QVERIFY(SetAccessCodeIn(QStringLiteral("before")));
        const Result r = Run(args, input);
        QCOMPARE(r.status, 64);
        QVERIFY2(r.err.startsWith("tarnel access-code: ") && r.err.contains(message),
                 r.err.constData());
        QCOMPARE(r.out, QByteArray());
        QCOMPARE(StoredHash(), AccessCodeHash("before"));
        // "Kx-4" begins both Kx-41 and Kx-42, so one search finds either of the codes given in the
        // rows.
        QVERIFY(!ReadAll(ConfFile()).contains("Kx-4"));
    }

    void settingsNotWritable_data() {
        QTest::addColumn<QString>("command");
        QTest::newRow("set") << "set";
        QTest::newRow("reset") << "reset";
    }
    void settingsNotWritable() {
        QFETCH(QString, command);
        // A file where the settings folder should be: no one, root included, can write there.
        const QString blocked = m_home.filePath("blocked");
        QFile f(blocked);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        const Result r =
            Run({"access-code", command}, "Kx-41\nKx-41\n", {"XDG_CONFIG_HOME=" + blocked});
        QCOMPARE(r.status, 4);
        QCOMPARE(r.out, QByteArray());
        QCOMPARE(r.err, "tarnel access-code: cannot write the settings (" + blocked.toUtf8() +
                            "/Brenlow Corporation/tarnel.conf); nothing was changed\n");
    }

    void help() {
        const Result r = Run({"access-code", "--help"});
        QCOMPARE(r.status, 0);
        QVERIFY(r.out.startsWith("Usage: tarnel access-code set\n"));
        QVERIFY(r.out.contains("| tarnel access-code set\n"));
        QCOMPARE(r.err, QByteArray());
        QVERIFY(Run({"--help"}).out.contains("tarnel access-code --help"));
    }

    // At a terminal the code is asked for twice and never shown, and the terminal echoes again
    // afterwards.
    void terminalAsksTwiceWithoutEcho() {
        Terminal tty;
        QVERIFY(!tty.slave.isEmpty());
        // Echo is on before the start, so finding it on at the end means that the program put it
        // back.
        QVERIFY(tty.Echoes());
        QProcess p;
        // Standard input is the terminal, the program's controlling one, as in a login shell.
        const QByteArray slave = tty.slave;
        // Runs in the child between fork and exec. setsid gives it a session without a controlling
        // terminal, and the terminal it then opens becomes that one. Only standard input is
        // replaced; standard output and error stay the pipes that Finish reads.
        p.setChildProcessModifier([slave] {
            ::setsid();
            const int fd = ::open(slave.constData(), O_RDWR);
            if (fd >= 0) ::dup2(fd, STDIN_FILENO);
        });
        Start(p, {"access-code", "set"});
        QVERIFY(tty.TypeAfter("New access code: ", "Sesam 9\n"));
        QVERIFY(tty.TypeAfter("Repeat the new access code: ", "Sesam 9\n"));
        const Result r = Finish(p);
        tty.Take();
        QCOMPARE(r.status, 0);
        // The line discipline turns each "\n" the program writes into "\r\n". Nothing stands
        // between a prompt and its line end, so no typed character was echoed.
        QCOMPARE(tty.shown, QByteArray("New access code: \r\nRepeat the new access code: \r\n"));
        QVERIFY(tty.Echoes());
        QCOMPARE(StoredHash(), AccessCodeHash("Sesam 9"));
    }

    // Ctrl-C at any of the hidden prompts ends the command as an interrupted transfer does:
    // nothing stored, and the terminal echoes again.
    void ctrlCAtAPromptCancels_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QByteArray>("typedFirst");  // at "New access code: ", when given
        QTest::addColumn<QByteArray>("prompt");      // where Ctrl-C is pressed
        QTest::newRow("set, first prompt")
            << QStringList{"access-code", "set"} << QByteArray() << QByteArray("New access code: ");
        QTest::newRow("set, repeat prompt")
            << QStringList{"access-code", "set"} << QByteArray("Sesam 9\n")
            << QByteArray("Repeat the new access code: ");
        // The port does not exist, yet the expected end is the Ctrl-C: the code is asked for
        // before the port is looked at.
        QTest::newRow("camera --factory")
            << QStringList{"camera", "--port", "nowhere", "--factory", "info"} << QByteArray()
            << QByteArray("Access code: ");
    }
    void ctrlCAtAPromptCancels() {
        QFETCH(QStringList, args);
        QFETCH(QByteArray, typedFirst);
        QFETCH(QByteArray, prompt);
        Terminal tty;
        QVERIFY(!tty.slave.isEmpty());
        QProcess p;
        const QByteArray slave = tty.slave;
        p.setChildProcessModifier([slave] {
            ::setsid();
            const int fd = ::open(slave.constData(), O_RDWR);
            if (fd >= 0) ::dup2(fd, STDIN_FILENO);
        });
        Start(p, args);
        QByteArray expected;
        if (!typedFirst.isEmpty()) {
            QVERIFY(tty.TypeAfter("New access code: ", typedFirst));
            expected = "New access code: \r\n";
        }
        // The byte 3 is the terminal's interrupt character. The line discipline turns it into
        // SIGINT for the foreground processes of the terminal's session, which is why the child
        // had to make this its controlling terminal. The two letters before it are an unfinished
        // line that must not be stored.
        QVERIFY(tty.TypeAfter(prompt, "Kx\x03"));
        const Result r = Finish(p);
        tty.Take();
        // 128 + 2, the shell's usual status for a program ended by SIGINT.
        QCOMPARE(r.status, 130);
        QCOMPARE(tty.shown, expected + prompt + "\r\n");
        QVERIFY(tty.Echoes());
        QCOMPARE(StoredHash(), QString());
        QCOMPARE(r.out, QByteArray());
    }

private:
    // Writes to the programs' settings file by its path. The sync puts the value on disk before a
    // program is started, and the status tells the caller whether that worked.
    bool SetAccessCodeIn(const QString& code) {
        QSettings settings(ConfFile(), QSettings::IniFormat);
        settings.setValue("Setting/access_code_sha256", AccessCodeHash(code));
        settings.sync();
        return settings.status() == QSettings::NoError;
    }
};

QTEST_GUILESS_MAIN(TstAccessCodeCommand)
#include "tst_access_code_command.moc"
