// CSV import and export of defect maps: every import result, the refusals of inputs larger than
// the buffers, the atomic export and the proposed file name.
#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>
#endif

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <new>
#include <thread>
#include <utility>

#include "decimal_comma.h"
#include "defectmap/file_access.h"
#include "defectmap/map_file_folder.h"
#include "defectmap/map_files.h"

using namespace tarnel::defectmap;

namespace {

const QByteArray kCaption = "(Horizental Pixel Number, Vertical Line Number)\n";

// A file that cannot be opened gives "<missing>", which a data row can expect like any other
// contents. That keeps "no file was written" apart from "an empty file was written", which reads
// as an empty array.
QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Truncates what is there. A failed check in here marks the running test as failed but returns
// from this helper only, so the calling test goes on to its own checks.
void WriteAll(const QString& path, const QByteArray& data) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(data), data.size());
}

// Builds the expected binary map: four bytes an entry, lowest byte first, whatever the byte order
// of the machine. An entry of 0x01020304 becomes 04 03 02 01.
QByteArray Le(std::initializer_list<std::uint32_t> entries) {
    QByteArray out;
    for (std::uint32_t e : entries)
        for (int s = 0; s < 32; s += 8) out += char((e >> s) & 0xFF);
    return out;
}

#ifndef _WIN32
// Reads everything a FIFO gets until its writer closes it.
QByteArray Drain(const QByteArray& fifo) {
    // The open waits until somebody opens the FIFO for writing, so this has to run in a thread of
    // its own beside the export. A read of 0 bytes means the last writer has closed, which ends
    // the loop; a failed open skips it and gives an empty array.
    QByteArray got;
    const int fd = ::open(fifo.constData(), O_RDONLY);
    char buf[4096];
    for (ssize_t n; fd >= 0 && (n = ::read(fd, buf, sizeof buf)) > 0;) got.append(buf, n);
    if (fd >= 0) ::close(fd);
    return got;
}

// Looks at the name itself and follows no link, so a test can see whether the thing under that
// name was swapped. When lstat fails the struct stays zeroed, and checks such as S_ISFIFO then
// come out false.
struct stat Stat(const QString& path) {
    struct stat st {};
    ::lstat(QFile::encodeName(path).constData(), &st);
    return st;
}

// Exports to a FIFO in a scratch folder, held open at both ends by the test: true when the FIFO
// is still one and passed the CSV on, i.e. what is no regular file is written in place.
bool ExportWritesAFifoInPlace() {
    QTemporaryDir dir;
    const QByteArray fifo = QFile::encodeName(dir.filePath("gate"));
    if (!dir.isValid() || ::mkfifo(fifo.constData(), 0600) != 0) return false;
    // With both ends held on one descriptor, the export finds a reader at once and its open does
    // not wait. O_NONBLOCK serves the read below: this descriptor also counts as a writer, so with
    // nothing written a blocking read would wait forever.
    const int both = ::open(fifo.constData(), O_RDWR | O_NONBLOCK);
    if (both < 0) return false;
    const int result =
        ExportCsv(QFile::decodeName(fifo), "a b c d e 0", {}, false, [](const QString&) {});
    char buf[256];
    // The whole CSV fits: 12 bytes of header and 48 of caption. Nothing arriving gives -1 here,
    // and the test for n > 0 must come before the buffer is used with that length.
    const ssize_t n = ::read(both, buf, sizeof buf);
    ::close(both);
    return result == 0 && S_ISFIFO(Stat(QFile::decodeName(fifo)).st_mode) && n > 0 &&
           QByteArray(buf, n).startsWith("a b c d e 0\n");
}

#endif

#ifdef _WIN32
// The wide Windows calls below take backslashes and UTF-16, while Qt hands out paths with forward
// slashes.
std::wstring Native(const QString& path) {
    return QDir::toNativeSeparators(path).toStdWString();
}

// False where the system does not let the test make one: Windows without developer mode, or
// Wine, which answers that it made one and makes none.
bool SymbolicLink(const QString& target, const QString& link) {
    if (!::CreateSymbolicLinkW(Native(link).c_str(), Native(target).c_str(),
                               SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE))
        return false;
    // Success of the call above is not enough, so the link is looked up again. GetFileAttributesW
    // describes the link and not its target, so a dangling link passes this check too.
    const DWORD attributes = ::GetFileAttributesW(Native(link).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// Wine's ntdll exports wine_get_version and that of Windows does not. GetModuleHandleW takes no
// reference on the module, so there is nothing to release.
bool UnderWine() {
    const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    return ntdll && ::GetProcAddress(ntdll, "wine_get_version");
}

// A file's attributes and its identity on its volume, which changes when it is replaced.
struct FileIdentity {
    DWORD attributes = 0;
    quint64 index = 0;
};
// Asks for no access rights, which is enough to read the metadata, and shares everything so that
// it does not get in the way of other handles. If the file cannot be opened, both fields stay 0.
FileIdentity Identity(const QString& path) {
    const HANDLE h = ::CreateFileW(Native(path).c_str(), 0,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, 0, nullptr);
    BY_HANDLE_FILE_INFORMATION info{};
    if (h != INVALID_HANDLE_VALUE) {
        ::GetFileInformationByHandle(h, &info);
        ::CloseHandle(h);
    }
    // The volume's file index comes in two 32-bit halves. The high one is widened before the
    // shift, as shifting a 32-bit value by 32 is undefined; halves 1 and 2 give 0x100000002.
    return {info.dwFileAttributes, (quint64(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}
#endif

// While set, every allocation of a map buffer's size or more fails, as on a machine out of
// memory.
std::atomic<bool> g_failLargeAllocations{false};

}  // namespace

// Replaces the global operator new of the whole test program, so the code under test meets a
// failing allocation without being changed. Requests below kMapBytes still succeed while the flag
// is set, which leaves room for small objects such as those the import needs to report its
// failure.
void* operator new(std::size_t size) {
    if (g_failLargeAllocations && size >= std::size_t(kMapBytes)) throw std::bad_alloc();
    // malloc(0) may return null, but operator new must return a valid pointer even for size 0, so
    // one byte is asked for instead.
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
// Must be replaced together with operator new: the memory comes from malloc and has to go back
// through free.
void operator delete(void* p) noexcept {
    std::free(p);
}
// The compiler may call this sized form instead of the plain one, so it has to pair with malloc as
// well.
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

class TstCsvMap : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    QString Path(const QString& name) const { return dir_.filePath(name); }

    // What one import gave back: its return value, the count it stored through its reference
    // parameter, and one list element for each call of the log callback, so that tests can compare
    // line by line.
    struct Run {
        int result;
        int entries;
        QStringList log;
    };
    Run Import(const QByteArray& csv, bool verbose = true) {
        const QString csvPath = Path("in.csv");
        // The binary of an earlier row would otherwise pass for this one's, and rows that expect
        // "<missing>" would fail.
        QFile::remove(Path("map.bin"));
        WriteAll(csvPath, csv);
        Run run{};
        run.result = ImportCsv(csvPath, Path("map.bin"), run.entries, verbose,
                               [&](const QString& t) { run.log << t; });
        return run;
    }

private slots:
    void initTestCase() {
        // A check that fails in initTestCase makes Qt Test leave out the test functions, so a
        // missing locale or scratch folder stops the run here instead of failing test after test.
        tarnel::test::VerifyDecimalCommaLocale();
        QVERIFY(dir_.isValid());
    }

    // The entries column is 0 for each row that fails, even where a binary is left behind. A wrong
    // count (-3) is only known once the lines are read, and the file then holds the entries that
    // were found; the out-of-range (-2) and header (-6) rows leave no file.
    void importResults_data() {
        QTest::addColumn<QByteArray>("csv");
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("entries");
        QTest::addColumn<QByteArray>("binary");  // "<missing>" when none is written
        QTest::addColumn<QString>("message");    // one line the log must hold
        const QByteArray h2 = "VZ-700 CMOS Camera Defective Pixels 2\n" + kCaption;
        // 5119 is the highest coordinate a row here accepts; 5120 as x is refused further down.
        QTest::newRow("exported file") << h2 + "12,34\n5119,5119\n"
                                       << 0 << 2 << Le({Entry(12, 34), Entry(5119, 5119)})
                                       << "BIN File Name : [Defective Pixels Map.bin]\n";
        // Shows what is tolerated: no caption, CR LF, empty lines, one comma after the second
        // number, a last line without a newline, and text after the digits, so that "12x,7" is
        // read as (12, 7).
        QTest::newRow("CR LF, empty lines, trailing comma, 12x")
            << QByteArray("VZ-700 CMOS Camera Defective Pixels 2\r\n\r\n12,34,\r\n\r\n12x,7") << 0
            << 2 << Le({Entry(12, 34), Entry(12, 7)}) << QString();
        // The first six data lines are skipped: a third number, a leading space, no digit in
        // front, an empty first field, no comma, and nothing after the comma. They do not count
        // against the header, whose 2 is met by "1,2" and "3,4".
        QTest::newRow("skipped shapes")
            << h2 + "12,34,5\n 1,2\nx,1\n,5\n7\n7,\n1,2\n3,4\n"
            << 0 << 2 << Le({Entry(1, 2), Entry(3, 4)}) << "skip \"12,34,5\"\n";
        // An empty binary file is written here and not none, hence the empty array instead of
        // "<missing>".
        QTest::newRow("zero entries") << QByteArray("VZ-700 CMOS Camera Defective Pixels 0\n") << 0
                                      << 0 << QByteArray() << QString();
        // One coordinate out of range refuses the whole file. The good "1,2" after it does not
        // save it, and no binary appears.
        QTest::newRow("x out of range")
            << h2 + "5120,0\n1,2\n"
            << -2 << 0 << QByteArray("<missing>") << "out of range : \"5120,0\"\n";
        QTest::newRow("y negative")
            << h2 + "1,-1\n1,2\n"
            << -2 << 0 << QByteArray("<missing>") << "out of range : \"1,-1\"\n";
        // Nine entries against an announced ten: the result is -3, yet the binary holds all nine,
        // 36 bytes.
        QTest::newRow("fewer lines than header")
            << QByteArray("VZ-700 CMOS Camera Defective Pixels 10\n") +
                   QByteArray("1,1\n").repeated(9)
            << -3 << 0 << Le({Entry(1, 1)}).repeated(9) << "Defective Pixel count error - 10, 9\n";
        QTest::newRow("more lines than header")
            << h2 + "1,1\n2,2\n3,3\n"
            << -3 << 0 << Le({Entry(1, 1), Entry(2, 2), Entry(3, 3)})
            << "Defective Pixel count error - 2, 3\n";
        QTest::newRow("lower-case token")
            << QByteArray("VZ-700 CMOS Camera defective Pixels 0\n") << -6 << 0
            << QByteArray("<missing>") << "Incompatible file format\n";
        // A doubled space inside the header breaks its six-token form, while spaces in front of
        // the first token are accepted in a row below.
        QTest::newRow("two spaces") << QByteArray("VZ-700 CMOS  Camera Defective Pixels 0\n") << -6
                                    << 0 << QByteArray("<missing>") << "Incompatible file format\n";
        QTest::newRow("seven tokens")
            << QByteArray("VZ-700 CMOS Camera Defective Pixels 0 x\n") << -6 << 0
            << QByteArray("<missing>") << "Incompatible file format\n";
        // The sixth token only has to be there: "none" has no digits and reads as a count of 0,
        // which fits a file without data lines.
        QTest::newRow("leading spaces, count without digits")
            << QByteArray("  VZ-700 CMOS Camera Defective Pixels none\n") << 0 << 0 << QByteArray()
            << QString();
        QTest::newRow("empty first line")
            << QByteArray("\nVZ-700 CMOS Camera Defective Pixels 0\n") << -6 << 0
            << QByteArray("<missing>") << "Incompatible file format\n";
        QTest::newRow("empty file")
            << QByteArray() << -6 << 0 << QByteArray("<missing>") << "Incompatible file format\n";
        // A NUL byte would end the number early: "3<NUL>4,5" is no (3,5).
        QTest::newRow("NUL in a data line") << QByteArray(
                                                   "VZ-700 CMOS Camera Defective Pixels 1\n3\0"
                                                   "4,5\n1,2\n",
                                                   47)
                                            << 0 << 1 << Le({Entry(1, 2)}) << "skip \"3\\04,5\"\n";
        // The length is spelled out because a QByteArray made from a plain literal ends at the
        // first NUL. The text would then stop after the 0 and the row would lose the very bytes it
        // is about.
        QTest::newRow("NUL in the header")
            << QByteArray("VZ-700 CMOS Camera Defective Pixels 0\0x\n", 41) << -6 << 0
            << QByteArray("<missing>") << "Incompatible file format\n";
    }
    void importResults() {
        QFETCH(QByteArray, csv);
        QFETCH(int, result);
        QFETCH(int, entries);
        QFETCH(QByteArray, binary);
        QFETCH(QString, message);
        const Run run = Import(csv);
        QCOMPARE(run.result, result);
        QCOMPARE(run.entries, entries);
        QCOMPARE(ReadAll(Path("map.bin")), binary);
        // The path is logged before anything is decided, so it comes first in failing runs too.
        QCOMPARE(run.log.first(), Path("in.csv") + "\n");
        // The message is only looked for somewhere in the log, since the factory mode these rows
        // run in puts other lines around it. An empty message means the row expects no particular
        // line.
        if (!message.isEmpty()) QVERIFY2(run.log.contains(message), qPrintable(run.log.join('|')));
        // This line has to appear exactly when the import fails: the comparison also catches it
        // after a success.
        QCOMPARE(run.log.contains("Failed to load *.csv\n"), result != 0);
    }

    // Factory-mode messages stay out of the normal log; the failure's own message does not.
    void importQuietOutsideFactoryMode() {
        const Run run =
            Import("VZ-700 CMOS Camera Defective Pixels 1\n" + kCaption + "9999,1\n", false);
        // Outside the factory mode an out-of-range coordinate shows in the result alone, and the
        // log holds just the path. The wrong count below keeps its line.
        QCOMPARE(run.result, int(ImportOutOfRange));
        QCOMPARE(run.log, QStringList{Path("in.csv") + "\n"});
        const Run mismatch = Import("VZ-700 CMOS Camera Defective Pixels 2\n1,1\n", false);
        QCOMPARE(mismatch.log,
                 QStringList({Path("in.csv") + "\n", "Defective Pixel count error - 2, 1\n"}));
    }

    // Lines not of the form x,y are told about in every mode, once the file is read through:
    // how many and the first, where the count's error would follow. The caption on line 2 and
    // empty lines are expected and never told about.
    void importTellsOfSkippedLines_data() {
        QTest::addColumn<QByteArray>("csv");  // after the header "... Pixels 2"
        QTest::addColumn<bool>("verbose");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("told");  // the log line after the path, %1 the path; none
        QTest::addColumn<QString>("next");  // the log line after it
        QTest::newRow("caption and empty lines") << kCaption + "\r\n1,2\n\n3,4\n"
                                                 << false << 0 << QString() << QString();
        QTest::newRow("one line") << kCaption + "1,2\n2;2\n3,4\n"
                                  << false << 0
                                  << "%1:4: a line skipped, not of the form x,y: \"2;2\"\n"
                                  << QString();
        QTest::newRow("three, the first named")
            << kCaption + "1,2\n 3,4\n3,4\nx\n1,2,3\r\n"
            << false << 0 << "%1:4: 3 lines skipped, not of the form x,y; the first: \" 3,4\"\n"
            << QString();
        QTest::newRow("without a caption, line 2 itself")
            << QByteArray("2;2\n1,2\n3,4\n") << false << 0
            << "%1:2: a line skipped, not of the form x,y: \"2;2\"\n"
            << QString();
        QTest::newRow("the caption elsewhere than line 2")
            << "\n" + kCaption + "1,2\n3,4\n"
            << false << 0
            << "%1:3: a line skipped, not of the form x,y: \"(Horizental Pixel Number, Vertical "
               "Line Number)\"\n"
            << QString();
        // The quoted text stops after 60 characters of the line, counted before the control
        // characters are spelled out: tab, "1;2" and 0x7f make 5, then 55 of the 100 x follow.
        QTest::newRow("control characters shown, a long line cut")
            << kCaption + "\t1;2\x7f" + QByteArray(100, 'x') + "\n1,2\n3,4\n"
            << false << 0
            << "%1:3: a line skipped, not of the form x,y: \"\\x091;2\\x7f" + QString(55, 'x') +
                   "...\"\n"
            << QString();
        // "3.4" is skipped, which leaves one entry against the announced two. The skipped line is
        // told first because it is the likely reason for the count error.
        QTest::newRow("before the count's error it may explain")
            << kCaption + "1,2\n3.4\n"
            << false << -3 << "%1:4: a line skipped, not of the form x,y: \"3.4\"\n"
            << "Defective Pixel count error - 2, 1\n";
        QTest::newRow("factory mode: each line, and then how many")
            << kCaption + "1,2\n2;2\n3,4\n"
            << true << 0 << "%1:4: a line skipped, not of the form x,y: \"2;2\"\n"
            << "BIN File Name : [Defective Pixels Map.bin]\n";
        QTest::newRow("not when a refusal ends the reading")
            << kCaption + "2;2\n5120,1\n1,2\n"
            << false << -2 << QString() << QString();
    }
    void importTellsOfSkippedLines() {
        QFETCH(QByteArray, csv);
        QFETCH(bool, verbose);
        QFETCH(int, result);
        QFETCH(QString, told);
        QFETCH(QString, next);
        const Run run = Import("VZ-700 CMOS Camera Defective Pixels 2\n" + csv, verbose);
        QCOMPARE(run.result, result);
        QStringList expected{Path("in.csv") + "\n"};
        QStringList got = run.log;
        // The factory mode's own "skip" lines stay as they were, each line's before the count.
        if (verbose) got.removeIf([](const QString& t) { return t.startsWith("skip \""); });
        if (!told.isEmpty()) expected << told.arg(Path("in.csv"));
        if (!next.isEmpty()) expected << next;
        // Compares the start of the log only, so lines after the ones a row names do not matter.
        // With nothing told, the check below searches the whole log instead.
        QCOMPARE(got.mid(0, expected.size()), expected);
        if (told.isEmpty())
            QVERIFY2(!run.log.join("").contains("skipped"), qPrintable(run.log.join("|")));
        // Looks in the unfiltered log, since the lines starting with skip were taken out of the
        // copy above.
        if (verbose) QVERIFY(run.log.contains("skip \"2;2\"\n"));
    }

    // A caller that says so itself gets the lines skipped instead of their log line.
    void importHandsSkippedLinesBack() {
        WriteAll(Path("in.csv"),
                 "VZ-700 CMOS Camera Defective Pixels 1\n" + kCaption + "1,2\n" + "1;2\n\n1 2\n");
        int entries = -1;
        ImportRefusal refusal;
        SkippedLines skipped;
        QStringList log;
        QCOMPARE(ImportCsvWithReason(
                     Path("in.csv"), Path("map.bin"), entries, false,
                     [&](const QString& t) { log << t; }, refusal, &skipped),
                 int(ImportOk));
        // No summary line follows the path, because the skipped lines went to the struct that was
        // passed in.
        QCOMPARE(log, QStringList{Path("in.csv") + "\n"});
        QCOMPARE(skipped.count, 2);
        QCOMPARE(skipped.firstLine, 4);
        QCOMPARE(skipped.firstText, QByteArray("1;2"));
        // The text carries the name given by the caller and, unlike the log line, ends without a
        // newline.
        QCOMPARE(
            SkippedLinesText("a.csv", skipped),
            QStringLiteral("a.csv:4: 2 lines skipped, not of the form x,y; the first: \"1;2\""));
    }

    void importCannotOpen() {
        int entries = -1;
        QStringList log;
        const QString missing = Path("no such.csv");
        QCOMPARE(
            ImportCsv(missing, Path("map.bin"), entries, true, [&](const QString& t) { log << t; }),
            int(ImportCannotOpen));
        // value(1) gives an empty string when the log is too short, so a missing message fails the
        // comparison instead of reading past the end. The number in the message is the errno
        // value.
        QCOMPARE(log.value(1),
                 QStringLiteral("Open failed - \"%1(%2)\"\n").arg(missing).arg(ENOENT));
        QCOMPARE(log.last(), QStringLiteral("Failed to load *.csv\n"));
    }

    // The CSV is valid and announces no entries, so the missing folder is the one thing that can
    // stop this import.
    void importCannotCreateBinary() {
        WriteAll(Path("in.csv"), "VZ-700 CMOS Camera Defective Pixels 0\n");
        const QString binary = Path("missing dir/map.bin");
        int entries = -1;
        QStringList log;
        QCOMPARE(
            ImportCsv(Path("in.csv"), binary, entries, true, [&](const QString& t) { log << t; }),
            int(ImportCannotCreateBinary));
        QVERIFY(log.contains(QStringLiteral("Open failed - \"%1(%2)\"\n").arg(binary).arg(ENOENT)));
    }

#ifndef _WIN32
    // The import stops at its first decisive error, never reading on to the end: an endless
    // input ends it as soon as a line is too long, and one with a wrong header after line 1.
    void importStopsAtTheFirstDecisiveError() {
        int entries = -1;
        QStringList log;
        QCOMPARE(ImportCsv("/dev/zero", Path("zero.bin"), entries, false,
                           [&](const QString& t) { log << t; }),
                 int(ImportOutOfRange));
        QCOMPARE(log.last(), QStringLiteral("line too long : line 1, more than 1023 characters\n"));
        QVERIFY(!QFile::exists(Path("zero.bin")));

        // A writer with far more to say than a pipe holds: it learns that nobody reads on.
        const QByteArray fifo = QFile::encodeName(Path("endless.csv"));
        QVERIFY(::mkfifo(fifo.constData(), 0600) == 0);
        std::atomic<bool> wroteAll{false};
        // The writer needs its own thread: opening a FIFO for writing waits for a reader, and that
        // reader is the import called further down on the test's thread.
        std::thread writer([&] {
            // EPIPE rather than the signal, which would end the test (it dies with the thread).
            sigset_t pipe;
            sigemptyset(&pipe);
            sigaddset(&pipe, SIGPIPE);
            // The mask holds for this thread alone. With SIGPIPE blocked, a write after the import
            // has closed its end returns -1 and the loop stops.
            pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
            const int fd = ::open(fifo.constData(), O_WRONLY);
            bool ok = fd >= 0 && ::write(fd, "VZ-700 CMOS Camera Defective Pixelz 1\n", 38) == 38;
            // One block is 65536 lines of 4 bytes, 256 KiB, and 64 of them make 16 MiB. That is
            // far more than a pipe buffers, so the loop can only finish if somebody reads it all.
            const QByteArray lines = QByteArray("1,1\n").repeated(65536);
            for (int i = 0; ok && i < 64; ++i)
                ok = ::write(fd, lines.constData(), lines.size()) > 0;
            wroteAll = ok;
            if (fd >= 0) ::close(fd);
        });
        log.clear();
        const int result = ImportCsv(QFile::decodeName(fifo), Path("fifo.bin"), entries, false,
                                     [&](const QString& t) { log << t; });
        // Joined before the first check. A failing QCOMPARE returns from the function, and
        // destroying a thread that is still joinable ends the program; wroteAll is also final only
        // after the join.
        writer.join();
        QCOMPARE(result, int(ImportBadHeader));
        QCOMPARE(log.last(), QStringLiteral("Incompatible file format\n"));
        // Still false only if a write failed, which proves that the import closed the FIFO after
        // the wrong header, before the data was through.
        QVERIFY(!wroteAll);
    }

#endif

    void importWithoutMemory() {
        WriteAll(Path("in.csv"), "VZ-700 CMOS Camera Defective Pixels 1\n1,2\n");
        QFile::remove(Path("map.bin"));
        int entries = -1;
        QStringList log;
        // The flag covers this one call and is lowered before any check, because a check that
        // fails returns at once and would leave later tests without large allocations.
        g_failLargeAllocations = true;
        const int result = ImportCsv(Path("in.csv"), Path("map.bin"), entries, true,
                                     [&](const QString& t) { log << t; });
        g_failLargeAllocations = false;
        QCOMPARE(result, int(ImportNoMemory));
        // The path in element 0 is left out; the two lines after it must be the complete rest of
        // the log.
        QCOMPARE(log.mid(1), QStringList({"Memory Allocation Failed\n", "Failed to load *.csv\n"}));
        QVERIFY(!QFile::exists(Path("map.bin")));
    }

#ifndef _WIN32
    // Nothing planted under the binary map file's name is followed or fed.
    void importRefusesAPlantedBinaryFile_data() {
        // The error column is the errno value the import must put in its message. It differs by
        // kind: a link gives ELOOP whether or not its target exists.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("error");
        QTest::newRow("link to a file") << "link" << ELOOP;
        QTest::newRow("dangling link") << "dangling" << ELOOP;
        QTest::newRow("FIFO") << "fifo" << EINVAL;
        QTest::newRow("folder") << "folder" << EISDIR;
    }
    void importRefusesAPlantedBinaryFile() {
        QFETCH(QString, kind);
        QFETCH(int, error);
        QTemporaryDir dir;
        const QString bin = dir.filePath("planted.bin");
        const QByteArray name = QFile::encodeName(bin);
        WriteAll(dir.filePath("victim"), "precious\n");
        // The link text is relative, so it resolves inside the temporary folder, to the victim
        // file next to it.
        if (kind == "link") QVERIFY(::symlink("victim", name.constData()) == 0);
        if (kind == "dangling") QVERIFY(::symlink("elsewhere", name.constData()) == 0);
        // Nobody reads this FIFO, so an import that opened it for writing in the ordinary blocking
        // way would hang here instead of failing.
        if (kind == "fifo") QVERIFY(::mkfifo(name.constData(), 0600) == 0);
        if (kind == "folder") QVERIFY(QDir().mkdir(bin));
        WriteAll(Path("in.csv"), "VZ-700 CMOS Camera Defective Pixels 1\n1,2\n");
        int entries = -1;
        QStringList log;
        QCOMPARE(
            ImportCsv(Path("in.csv"), bin, entries, false, [&](const QString& t) { log << t; }),
            int(ImportCannotCreateBinary));
        QCOMPARE(log.last(), QStringLiteral("Open failed - \"%1(%2)\"\n").arg(bin).arg(error));
        // Proves that the link was not followed: the file it points to keeps its contents. The
        // next check does the same for the dangling link, whose target must not have come into
        // being.
        QCOMPARE(ReadAll(dir.filePath("victim")), QByteArray("precious\n"));
        QVERIFY(!QFileInfo::exists(dir.filePath("elsewhere")));
    }

#endif

    // Inputs larger than the buffers are refused without a binary file.
    void importRefusesBeyondBuffers_data() {
        QTest::addColumn<QByteArray>("csv");
        QTest::addColumn<int>("result");
        // As many lines as the buffer takes. The headers below spell the number out as 50000, so
        // they have to change together with kMaxEntries.
        const QByteArray full = QByteArray("1,1\n").repeated(kMaxEntries);
        QTest::newRow("50000 entries") << "VZ-700 CMOS Camera Defective Pixels 50000\n" + full << 0;
        QTest::newRow("50001 entries")
            << "VZ-700 CMOS Camera Defective Pixels 50001\n" + full + "1,1\n"
            << -2;
        // Lines that are skipped take no room in the buffer, so a full map with further unusable
        // lines still imports.
        QTest::newRow("50000 entries and skipped lines")
            << "VZ-700 CMOS Camera Defective Pixels 50000\n" + full + "x\n\n"
            << 0;
        const QByteArray header = "VZ-700 CMOS Camera Defective Pixels 1\n";
        // 4 characters and 1019 commas make 1023, the longest line that is read. It is no entry
        // because of the extra commas, so the "1,1" after it supplies the single one announced.
        QTest::newRow("1023 characters") << header + "1,1," + QByteArray(1019, ',') + "\n1,1\n"
                                         << 0;
        // 3 characters and 1021 spaces make 1024, one too many. The next row has 1020 spaces and
        // passes, which also shows that spaces after the second number are accepted and the CR is
        // left out of the length.
        QTest::newRow("1024 characters") << header + "1,1" + QByteArray(1021, ' ') + "\n" << -2;
        QTest::newRow("1024 characters, CR LF not counted")
            << header + "1,1" + QByteArray(1020, ' ') + "\r\n"
            << 0;
        QTest::newRow("long header") << QByteArray(2000, 'V') + "\n" << -2;
    }
    void importRefusesBeyondBuffers() {
        QFETCH(QByteArray, csv);
        QFETCH(int, result);
        const Run run = Import(csv);
        QCOMPARE(run.result, result);
        QCOMPARE(QFile::exists(Path("map.bin")), result == 0);
        // Four bytes for each entry, so the size proves that the reported count and the written
        // file agree.
        if (result == 0) QCOMPARE(ReadAll(Path("map.bin")).size(), 4 * run.entries);
    }

    // The last header token says how many entries to write, and given is how many are handed over.
    // Extra ones are ignored (given 3, written 2), too few are refused with -2, and a header
    // without six tokens or a usable count gives -1.
    void exportLayout_data() {
        QTest::addColumn<QByteArray>("header");
        QTest::addColumn<int>("given");
        QTest::addColumn<int>("result");
        QTest::addColumn<QByteArray>("csv");
        const QByteArray h = "VZ-700 CMOS Camera Defective Pixels 2";
        // 65535 is the largest 16-bit value and goes out unchanged, so a coordinate treated as
        // signed or cut short would show here.
        QTest::newRow("two") << h << 3 << 0 << h + "\n" + kCaption + "0,65535\n5119,7\n";
        QTest::newRow("exactly given") << h << 2 << 0 << h + "\n" + kCaption + "0,65535\n5119,7\n";
        QTest::newRow("zero") << QByteArray("a b c d e 0") << 0 << 0 << "a b c d e 0\n" + kCaption;
        QTest::newRow("more than given") << h << 1 << -2 << QByteArray("<missing>");
        QTest::newRow("five tokens")
            << QByteArray("a b c d 2") << 3 << -1 << QByteArray("<missing>");
        QTest::newRow("no number")
            << QByteArray("a b c d e x") << 3 << -1 << QByteArray("<missing>");
        QTest::newRow("negative") << QByteArray("a b c d e -1") << 3 << -1
                                  << QByteArray("<missing>");
    }
    void exportLayout() {
        QFETCH(QByteArray, header);
        QFETCH(int, given);
        QFETCH(int, result);
        QFETCH(QByteArray, csv);
        const std::vector<std::uint32_t> all = {Entry(0, 65535), Entry(5119, 7), Entry(1, 1)};
        // Takes the first given entries; the third, (1, 1), must not turn up in a file whose
        // header says 2.
        const std::vector<std::uint32_t> entries(all.begin(), all.begin() + given);
        const QString path = Path("out.csv");
        QFile::remove(path);
        QStringList log;
        QCOMPARE(ExportCsv(path, header, entries, true, [&](const QString& t) { log << t; }),
                 result);
        QCOMPARE(ReadAll(path), csv);
        QCOMPARE(log.first(), QString::fromLatin1(header) + "\n");
        // The closing message names the file on success and says no more than that the save was
        // canceled otherwise. The header is logged first in both cases.
        QCOMPARE(log.last(), result == 0 ? "\nSave Done\n" + path + "\n" : "\nSave Canceled\n");
    }

#ifndef _WIN32
    // In a folder that takes no new entry, a writable file is written where it is; a file that
    // is not writable either is left whole: nothing truncated, nothing destroyed.
    void exportIntoReadOnlyFolder_data() {
        // Both rows use the same read-only folder. Only the file's own mode decides whether
        // writing in place is possible.
        QTest::addColumn<int>("fileMode");
        QTest::addColumn<int>("result");
        QTest::newRow("writable file") << 0644 << 0;
        QTest::newRow("read-only file") << 0444 << int(CsvExportCannotCreate);
    }
    void exportIntoReadOnlyFolder() {
        QFETCH(int, fileMode);
        QFETCH(int, result);
        if (::geteuid() == 0) QSKIP("root writes into read-only folders and files");
        QTemporaryDir dir;
        const QString path = dir.filePath("map.csv");
        WriteAll(path, "old contents\n");
        QVERIFY(::chmod(QFile::encodeName(path).constData(), mode_t(fileMode)) == 0);
        // Without write permission on the folder no second file can be created next to the target
        // and nothing can be renamed over it.
        QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), 0555) == 0);
        QStringList log;
        int error = 0;
        // The result is kept and the folder made writable again before it is checked. A failing
        // check would otherwise return with a folder that QTemporaryDir cannot empty.
        const int got = ExportCsv(
            path, "a b c d e 1", {Entry(1, 2)}, false, [&](const QString& t) { log << t; }, &error);
        ::chmod(QFile::encodeName(dir.path()).constData(), 0755);
        QCOMPARE(got, result);
        if (result == 0) {
            QCOMPARE(ReadAll(path), "a b c d e 1\n" + kCaption + "1,2\n");
        } else {
            QCOMPARE(error, EACCES);
            QCOMPARE(ReadAll(path), QByteArray("old contents\n"));
            QCOMPARE(log,
                     QStringList({"\nFile open failed \"" + path + "\"", "\nSave Canceled\n"}));
        }
        // Hidden files are listed as well, so a temporary file with a leading dot would not go
        // unnoticed.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"map.csv"});
    }

    // What the export does to each kind of target: a device, a FIFO or an open descriptor is
    // written in place and stays what it was; a regular file is replaced and keeps its mode and
    // owner; a link keeps pointing where it did; a folder is refused.
    void exportTargets_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("/dev/null") << "null";
        QTest::newRow("FIFO") << "fifo";
        QTest::newRow("pseudo-terminal") << "pty";
        QTest::newRow("/dev/fd/N of a regular file") << "descriptor";
        QTest::newRow("link to a regular file") << "link";
        QTest::newRow("regular file with its mode and owner") << "regular";
        QTest::newRow("folder") << "folder";
    }
    void exportTargets() {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        const QByteArray csv = "a b c d e 1\n" + kCaption + "1,2\n";
        QString target = dir.filePath("target.csv");
        const QByteArray name = QFile::encodeName(target);
        QByteArray received;
        std::thread reader;
        int fd = -1;
        int master = -1;
        struct stat before {};
        if (kind == "null") {
            // Only once a FIFO in a scratch folder is known to be written in place: run as root,
            // an export that replaced what it writes would replace /dev/null itself.
            QVERIFY2(ExportWritesAFifoInPlace(), "what is no regular file is replaced");
            target = "/dev/null";
        }
        if (kind == "fifo") {
            QVERIFY(::mkfifo(name.constData(), 0600) == 0);
            // The export's own open waits for a reader, so the reading end must already be on its
            // way in another thread.
            reader = std::thread([&] { received = Drain(name); });
        }
        if (kind == "pty") {
            // O_NOCTTY keeps the new terminal from becoming the test's controlling terminal. The
            // master is made non-blocking next, so that reading it later returns even if the
            // export wrote nothing.
            master = ::posix_openpt(O_RDWR | O_NOCTTY);
            QVERIFY(master >= 0 && ::grantpt(master) == 0 && ::unlockpt(master) == 0);
            ::fcntl(master, F_SETFL, O_NONBLOCK);
            target = QFile::decodeName(::ptsname(master));
            // Held open, so the terminal keeps what was written until it is read.
            fd = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
            termios raw{};
            // In its normal mode a terminal turns each newline on output into CR LF, and what
            // arrives would differ from the CSV. Raw mode passes the bytes through as written.
            QVERIFY(fd >= 0 && ::tcgetattr(fd, &raw) == 0);
            ::cfmakeraw(&raw);
            QVERIFY(::tcsetattr(fd, TCSANOW, &raw) == 0);
        }
        if (kind == "descriptor") {
            WriteAll(target, "old\n");
            // The export gets this open descriptor under its /dev/fd name. The inode is noted
            // first, to show later that the same file was written.
            fd = ::open(name.constData(), O_WRONLY);
            QVERIFY(fd >= 0);
            before = Stat(target);
            target = QStringLiteral("/dev/fd/%1").arg(fd);
        }
        if (kind == "link") {
            WriteAll(dir.filePath("real.csv"), "old\n");
            QVERIFY(::symlink("real.csv", name.constData()) == 0);
        }
        if (kind == "regular") {
            WriteAll(target, "old\n");
            // The mode is set explicitly so that there is something to preserve: a fresh file made
            // under the usual umask of 022 would get 0644.
            QVERIFY(::chmod(name.constData(), 0640) == 0);
            // Root may give the file back to its owner; others keep their own.
            if (::geteuid() == 0) QVERIFY(::chown(name.constData(), 65534, 65534) == 0);
            before = Stat(target);
        }
        if (kind == "folder") QVERIFY(QDir().mkdir(target));
        // Taken only now that target has been switched to the device.
        if (kind == "null") before = Stat(target);

        int error = 0;
        QStringList log;
        const int result = ExportCsv(
            target, "a b c d e 1", {Entry(1, 2)}, false, [&](const QString& t) { log << t; },
            &error);
        // Waits until the FIFO's writer has closed, which makes received complete, and comes
        // before the checks because they may return.
        if (reader.joinable()) reader.join();
        if (kind == "pty") {
            char buf[256];
            const ssize_t n = ::read(master, buf, sizeof buf);
            // A failed read gives -1, and QByteArray takes a negative length to mean text up to a
            // NUL, which this buffer need not hold. It is turned into 0 instead.
            received = QByteArray(buf, n > 0 ? n : 0);
            ::close(master);
        }
        if (fd >= 0) ::close(fd);

        if (kind == "folder") {
            QCOMPARE(result, int(CsvExportCannotCreate));
            QCOMPARE(error, EISDIR);
            QCOMPARE(log,
                     QStringList({"\nFile open failed \"" + target + "\"", "\nSave Canceled\n"}));
            QVERIFY(QFileInfo(target).isDir());
            // The remaining checks are about a finished export and do not apply to a refused one.
            return;
        }
        QCOMPARE(result, 0);
        QCOMPARE(log.last(), "\nSave Done\n" + target + "\n");
        // For the descriptor row the /dev/fd name is gone by now, as fd has been closed, so the
        // file is looked up under its real name.
        const struct stat after = Stat(kind == "descriptor" ? dir.filePath("target.csv") : target);
        if (kind == "null") {
            QVERIFY(S_ISCHR(after.st_mode));
            // The device number shows that it is still the null device and not just some character
            // device.
            QCOMPARE(after.st_rdev, before.st_rdev);
        }
        if (kind == "fifo") {
            QVERIFY(S_ISFIFO(after.st_mode));
            QCOMPARE(received, csv);
        }
        if (kind == "pty") QCOMPARE(received, csv);
        if (kind == "descriptor") {
            QCOMPARE(after.st_ino, before.st_ino);  // the same file, written where it is
            QCOMPARE(ReadAll(dir.filePath("target.csv")), csv);
        }
        if (kind == "link") {
            // The link must still point to real.csv, and the new contents must have arrived there:
            // the export replaces the file behind the link, not the link.
            QCOMPARE(QFileInfo(target).symLinkTarget(), dir.filePath("real.csv"));
            QCOMPARE(ReadAll(dir.filePath("real.csv")), csv);
        }
        if (kind == "regular") {
            QVERIFY(after.st_ino != before.st_ino);  // replaced, not written over
            QCOMPARE(after.st_mode & 0777, mode_t(0640));
            QCOMPARE(after.st_uid, before.st_uid);
            QCOMPARE(after.st_gid, before.st_gid);
            QCOMPARE(ReadAll(target), csv);
        }
    }
    // A write that fails halfway (here: the file size limit, which also binds root) keeps the
    // old file; writing in place would have left it truncated.
    void exportFailingWriteKeepsOldFile() {
        const QString path = Path("limited.csv");
        // 700 times 4 bytes is 2800, which fits under the limit of 4096 set below. The new file
        // needs 3000 lines of 10 bytes, so its writing breaks off partway.
        const QByteArray old = QByteArray("old\n").repeated(700);
        WriteAll(path, old);
        std::vector<std::uint32_t> entries(3000, Entry(5000, 5000));
        rlimit saved{};
        QVERIFY(::getrlimit(RLIMIT_FSIZE, &saved) == 0);
        // By default SIGXFSZ ends the process when a write passes the limit. Ignored, it leaves
        // the write to fail with an error that the export can handle.
        const auto previous = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = saved;
        // Only the soft limit is lowered, so the process may raise it again afterwards. That
        // happens before the checks, since a failing one would leave the limit on for later tests.
        limited.rlim_cur = 4096;
        QVERIFY(::setrlimit(RLIMIT_FSIZE, &limited) == 0);
        QStringList log;
        const int result =
            ExportCsv(path, "a b c d e 3000", entries, false, [&](const QString& t) { log << t; });
        ::setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previous);
        QCOMPARE(result, int(CsvExportCannotCreate));
        QCOMPARE(ReadAll(path), old);
        QCOMPARE(log, QStringList({"\nFile open failed \"" + path + "\"", "\nSave Canceled\n"}));
        // The old file alone may match: an unfinished temporary file named after the target would
        // show up here.
        QCOMPARE(QDir(dir_.path()).entryList({"limited*"}, QDir::Files | QDir::Hidden),
                 QStringList{"limited.csv"});
    }
#endif
#ifdef _WIN32
    // Nothing planted under the binary map file's name is followed or fed: a link, a device, a
    // folder.
    void importRefusesAPlantedBinaryFile_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("error");
        QTest::newRow("link to a file") << "link" << ELOOP;
        QTest::newRow("dangling link") << "dangling" << ELOOP;
        QTest::newRow("NUL device") << "device" << EINVAL;
        QTest::newRow("folder") << "folder" << EISDIR;
    }
    void importRefusesAPlantedBinaryFile() {
        QFETCH(QString, kind);
        QFETCH(int, error);
        QTemporaryDir dir;
        QString bin = dir.filePath("planted.bin");
        WriteAll(dir.filePath("victim"), "precious\n");
        if ((kind == "link" && !SymbolicLink("victim", bin)) ||
            (kind == "dangling" && !SymbolicLink("elsewhere", bin)))
            QSKIP("no symbolic links without the privilege to make them");
        // NUL names the device in whatever folder it is used, so no path is put in front of it.
        if (kind == "device") bin = "NUL";
        if (kind == "folder") QVERIFY(QDir().mkdir(bin));
        WriteAll(Path("in.csv"), "VZ-700 CMOS Camera Defective Pixels 1\n1,2\n");
        int entries = -1;
        QStringList log;
        QCOMPARE(
            ImportCsv(Path("in.csv"), bin, entries, false, [&](const QString& t) { log << t; }),
            int(ImportCannotCreateBinary));
        QCOMPARE(log.last(), QStringLiteral("Open failed - \"%1(%2)\"\n").arg(bin).arg(error));
        QCOMPARE(ReadAll(dir.filePath("victim")), QByteArray("precious\n"));
        QVERIFY(!QFileInfo::exists(dir.filePath("elsewhere")));
    }

    // What the export does to each kind of target: a device is written in place; a regular file
    // is replaced and keeps its attributes; a link keeps pointing where it did; a read-only file
    // and a folder are refused.
    void exportTargets_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("NUL device") << "null";
        QTest::newRow("link to a regular file") << "link";
        QTest::newRow("regular file with its attributes") << "regular";
        QTest::newRow("read-only file") << "read-only";
        QTest::newRow("folder") << "folder";
    }
    void exportTargets() {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        const QByteArray csv = "a b c d e 1\n" + kCaption + "1,2\n";
        QString target = dir.filePath("target.csv");
        FileIdentity before;
        if (kind == "null") target = "NUL";
        if (kind == "link") {
            WriteAll(dir.filePath("real.csv"), "old\n");
            if (!SymbolicLink("real.csv", target))
                QSKIP("no symbolic links without the privilege to make them");
        }
        if (kind == "regular" || kind == "read-only") {
            WriteAll(target, "old\n");
            // Each row sets the attribute it is about: hidden must survive the replacement,
            // read-only must prevent it.
            const DWORD kept = kind == "regular" ? FILE_ATTRIBUTE_HIDDEN : FILE_ATTRIBUTE_READONLY;
            QVERIFY(::SetFileAttributesW(Native(target).c_str(), kept));
            before = Identity(target);
            // Makes sure that the attribute really was set, as the checks after the export would
            // prove nothing without it.
            QVERIFY(before.attributes & kept);
        }
        if (kind == "folder") QVERIFY(QDir().mkdir(target));

        int error = 0;
        QStringList log;
        const int result = ExportCsv(
            target, "a b c d e 1", {Entry(1, 2)}, false, [&](const QString& t) { log << t; },
            &error);
        if (kind == "folder" || kind == "read-only") {
            QCOMPARE(result, int(CsvExportCannotCreate));
            // The error distinguishes the two refusals even on Windows: EISDIR for the folder,
            // EACCES for the read-only file.
            QCOMPARE(error, kind == "folder" ? EISDIR : EACCES);
            QCOMPARE(log,
                     QStringList({"\nFile open failed \"" + target + "\"", "\nSave Canceled\n"}));
            if (kind == "folder") QVERIFY(QFileInfo(target).isDir());
            if (kind == "read-only") QCOMPARE(ReadAll(target), QByteArray("old\n"));
            return;
        }
        QCOMPARE(result, 0);
        QCOMPARE(log.last(), "\nSave Done\n" + target + "\n");
        if (kind == "link") {
            QVERIFY(QFileInfo(target).isSymLink());
            QCOMPARE(ReadAll(dir.filePath("real.csv")), csv);
        }
        if (kind == "regular") {
            const FileIdentity after = Identity(target);
            QVERIFY(after.index != before.index);  // replaced, not written over
            if (UnderWine())
                QEXPECT_FAIL("", "Wine's ReplaceFileW replaces the file without its attributes",
                             Continue);
            // The expected failure declared above applies to the next check, so this comparison
            // has to stay directly after it.
            QCOMPARE(after.attributes & FILE_ATTRIBUTE_HIDDEN, DWORD(FILE_ATTRIBUTE_HIDDEN));
            QCOMPARE(ReadAll(target), csv);
        }
        // Nothing left beside it.
        const QStringList names = kind == "null"   ? QStringList()
                                  : kind == "link" ? QStringList{"real.csv", "target.csv"}
                                                   : QStringList{"target.csv"};
        // Hidden and system files are listed on request only. Without those filters the hidden
        // target of the "regular" row would be missing from the list.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System), names);
    }

    // A target another program keeps open without letting it be deleted (a spreadsheet does):
    // held throughout, the export says so and leaves the old file and nothing beside it; let go
    // within a moment (a virus scanner's look), the export goes through. A name past the classic
    // length limit is written all the same.
    void exportAroundAHolder_data() {
        QTest::addColumn<int>("heldMs");  // -1: held until the export is over
        QTest::addColumn<int>("depth");   // folders of 60 characters on the way to the target
        QTest::newRow("held throughout") << -1 << 0;
        QTest::newRow("held for a moment") << 200 << 0;
        QTest::newRow("name over 260 characters") << 0 << 4;
    }
    void exportAroundAHolder() {
        QFETCH(int, heldMs);
        QFETCH(int, depth);
        QTemporaryDir dir;
        QString folder = dir.path();
        // Each level adds a slash and 60 equal letters, a different letter for each level. Four
        // levels make 244 characters and "/target.csv" adds 11, so with the temporary folder in
        // front the name passes 260, which is checked below.
        for (int i = 0; i < depth; ++i) folder += '/' + QString(60, QChar('a' + i));
        QVERIFY(QDir().mkpath(folder));
        const QString target = folder + "/target.csv";
        QVERIFY(target.size() > 260 || depth == 0);
        WriteAll(target, "old\n");
        HANDLE holder = INVALID_HANDLE_VALUE;
        std::thread release;
        if (heldMs != 0) {
            // FILE_SHARE_DELETE is left out on purpose: as long as this handle is open, others may
            // read and write the file but not delete or replace it.
            holder = ::CreateFileW(Native(target).c_str(), GENERIC_READ,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
            QVERIFY(holder != INVALID_HANDLE_VALUE);
        }
        if (heldMs > 0)
            release = std::thread([&] {
                ::Sleep(DWORD(heldMs));
                ::CloseHandle(std::exchange(holder, INVALID_HANDLE_VALUE));
            });
        // Asked before a transfer, so that no map is received for a file that cannot take it.
        if (heldMs <= 0) QCOMPARE(CheckOperatorFile(target), heldMs < 0 ? kHeldElsewhere : 0);
        int error = 0;
        const int result =
            ExportCsv(target, "a b c d e 1", {Entry(1, 2)}, false, [](const QString&){}, &error);
        // The thread closes the handle and resets holder, so it must have finished before holder
        // is looked at. The exchange in the thread keeps the line below from closing the same
        // handle twice.
        if (release.joinable()) release.join();
        if (holder != INVALID_HANDLE_VALUE) ::CloseHandle(holder);
        if (heldMs < 0) {
            QCOMPARE(result, int(CsvExportCannotCreate));
            // The same error is worded in two ways: with the file's name for a message that stands
            // alone, and as the bare reason for a caller that names the file itself.
            QCOMPARE(WriteFailureText(target, error),
                     '"' + target + "\" is open in another program: close it and try again");
            QCOMPARE(WriteFailureReason(error),
                     QString("open in another program: close it and try again"));
            QCOMPARE(ReadAll(target), QByteArray("old\n"));
        } else {
            QCOMPARE(result, 0);
            QCOMPARE(ReadAll(target), "a b c d e 1\n" + kCaption + "1,2\n");
        }
        // Wine's ReplaceFileW leaves an empty rf*.tmp of its own each time it fails.
        QStringList left = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
        // The negative lookahead keeps the names that do not match, so rf1a2b.tmp is dropped while
        // a leftover of the export would stay in the list and fail the test.
        if (UnderWine()) left = left.filter(QRegularExpression("^(?!rf[0-9a-f]+\\.tmp$)"));
        QCOMPARE(left, QStringList{"target.csv"});
    }
#endif

    // Windows' names past the classic length limit, in the form that lifts it; the rest as given.
    void extendedLengthPath_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected");
        // The folder part alone reaches the limit, so each path built with this tail is too long
        // whatever stands in front of it.
        const QString tail = QString(kLongPath, 'a') + R"(\map.csv)";
        QTest::newRow("short") << R"(C:\data\map.csv)"
                               << R"(C:\data\map.csv)";
        QTest::newRow("just short enough")
            << QString(kLongPath - 1, 'a') << QString(kLongPath - 1, 'a');
        // 3 characters of drive and kLongPath - 3 letters make exactly kLongPath. That length
        // already gets the prefix, and the row above, one character shorter, does not.
        const QString atTheLimit = R"(C:\)" + QString(kLongPath - 3, 'a');
        QTest::newRow("at the limit") << atTheLimit << R"(\\?\)" + atTheLimit;
        QTest::newRow("on a drive") << R"(C:\)" + tail << R"(\\?\C:\)" + tail;
        // A share needs a form of its own: its two leading backslashes give way to the UNC prefix.
        // Paths already in the long or the device form, in the rows below, must come back
        // unchanged.
        QTest::newRow("on a share")
            << R"(\\server\share\)" + tail << R"(\\?\UNC\server\share\)" + tail;
        QTest::newRow("in the long form already") << R"(\\?\C:\)" + tail << R"(\\?\C:\)" + tail;
        QTest::newRow("a device") << R"(\\.\)" + tail << R"(\\.\)" + tail;
    }
    void extendedLengthPath() {
        QFETCH(QString, path);
        QFETCH(QString, expected);
        QCOMPARE(ExtendedLengthPath(path), expected);
    }

    // The export reports the missing folder as a failure and does not make it.
    void exportIntoMissingFolder() {
        const QString path = Path("nowhere/map.csv");
        QStringList log;
        QCOMPARE(ExportCsv(path, "a b c d e 0", {}, false, [&](const QString& t) { log << t; }),
                 int(CsvExportCannotCreate));
        QVERIFY(!QFile::exists(path));
    }
    void exportReplacesOldFile() {
        const QString path = Path("replace.csv");
        // The old file is much longer than the new one, so anything left of it after the new text
        // would show in the comparison.
        WriteAll(path, QByteArray(5000, 'x'));
        QCOMPARE(ExportCsv(path, "a b c d e 1", {Entry(3, 4)}, false, [](const QString&) {}), 0);
        QCOMPARE(ReadAll(path), "a b c d e 1\n" + kCaption + "3,4\n");
    }

    // CSV -> binary -> entries -> CSV gives the same file.
    void importThenExportRoundTrip() {
        QByteArray csv = HeaderText(4).toLatin1() + "\n" + kCaption;
        csv += "0,0\n5119,5119\n17,4000\n4000,17\n";
        const Run run = Import(csv);
        QCOMPARE(run.result, 0);
        const QByteArray bin = ReadAll(Path("map.bin"));
        std::vector<std::uint32_t> entries;
        // Puts each entry together again from its four bytes, lowest first, the reverse of Le. The
        // cast to an unsigned byte comes first because char may be signed: 0xFF would otherwise
        // widen to 0xFFFFFFFF and overwrite the higher bytes.
        for (int i = 0; i + 3 < bin.size(); i += 4)
            entries.push_back(std::uint32_t(std::uint8_t(bin[i])) |
                              std::uint32_t(std::uint8_t(bin[i + 1])) << 8 |
                              std::uint32_t(std::uint8_t(bin[i + 2])) << 16 |
                              std::uint32_t(std::uint8_t(bin[i + 3])) << 24);
        // The entries are in the order of the file and not sorted, so the comparison also shows
        // that both directions keep that order.
        QCOMPARE(CsvText(HeaderText(run.entries).toLatin1(), entries, run.entries), csv);
    }

    void proposedName_data() {
        QTest::addColumn<QString>("serial");
        QTest::addColumn<int>("set");
        QTest::addColumn<QString>("name");
        QTest::newRow("factory") << "SN123" << 0 << "DPM_SN123_Factory.csv";
        QTest::newRow("user 1") << "SN123" << 1 << "DPM_SN123_User1.csv";
        QTest::newRow("user 2") << "SN123" << 2 << "DPM_SN123_User2.csv";
        // Sets 0, 1 and 2 have names of their own; the numbers on either side of them get NA.
        QTest::newRow("other set") << "SN123" << 3 << "DPM_SN123_NA.csv";
        QTest::newRow("negative set") << "SN123" << -1 << "DPM_SN123_NA.csv";
        // Each dot pair and each separator becomes underscores of the same number: "../../" gives
        // six, after the one that follows DPM. The name therefore cannot lead out of the chosen
        // folder.
        QTest::newRow("separators") << "../../etc/x\\y" << 0 << "DPM_______etc_x_y_Factory.csv";
        // Dots are replaced in pairs from the left. Of three, the first two become underscores and
        // the third stays, as a single dot does in "v1.2".
        QTest::newRow("dots") << "a...b" << 1 << "DPM_a__.b_User1.csv";
        QTest::newRow("control") << QString("a\nb\tc") + QChar(0x7F) << 1 << "DPM_a_b_c__User1.csv";
        QTest::newRow("reserved") << "a:b*c?d\"e<f>g|h" << 2 << "DPM_a_b_c_d_e_f_g_h_User2.csv";
        QTest::newRow("single dot kept") << "v1.2" << 0 << "DPM_v1.2_Factory.csv";
    }
    void proposedName() {
        QFETCH(QString, serial);
        QFETCH(int, set);
        QFETCH(QString, name);
        QCOMPARE(ProposedExportName(serial, set), name);
        QVERIFY(!name.contains('/'));
    }
    void proposedNameWithoutSet() {
        // Without a set the name ends in NA, just as for an unknown one.
        QCOMPARE(ProposedExportName("S/N"), QStringLiteral("DPM_S_N_NA.csv"));
    }

    // The intermediate files stay in a folder that takes files, under their bare names in the
    // current one; any other folder gives way to the per-user data folder, made if missing. Each
    // unwritable row holds for root too.
    void mapFileFolder_data() {
        QTest::addColumn<QString>("folder");  // relative to a fresh temporary folder
        QTest::addColumn<bool>("moved");
        QTest::newRow("writable") << "." << false;
        QTest::newRow("a file's name") << "file" << true;
        QTest::newRow("missing") << "missing" << true;
#ifndef _WIN32
        // Even root cannot create files in /proc, so this row holds where permission bits would
        // not stop the test.
        QTest::newRow("/proc/self") << "/proc/self" << true;
#endif
    }
    void mapFileFolder() {
        QFETCH(QString, folder);
        QFETCH(bool, moved);
        // Must come before the location is asked for: test mode leads to a separate folder, and
        // the one found here is deleted with all its contents below.
        QStandardPaths::setTestModeEnabled(true);
        const QString data = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
        // Also guards the removal, since a QDir made from an empty path stands for the current
        // directory.
        QVERIFY(!data.isEmpty());
        // Starts without the data folder, so that the rows with moved set show that it is made
        // when missing.
        QDir(data).removeRecursively();
        QTemporaryDir dir;
        WriteAll(dir.filePath("file"), "not a folder\n");
        // filePath joins relative names to the temporary folder but returns an absolute one such
        // as /proc/self as it is.
        const QString asked = QDir(dir.path()).filePath(folder);

        const MapFolder got = MapFileFolder(asked);
        QCOMPARE(got.moved, moved);
        QCOMPARE(got.path, moved ? data : asked);
        QCOMPARE(QFileInfo(got.path).isDir(), true);
        QCOMPARE(MapFilePath(got, SRecordFile()), got.path + "/Defective Pixels Map.srec");
        // The probe is gone again.
        QCOMPARE(QDir(got.path).entryList(QDir::Files | QDir::Hidden),
                 moved ? QStringList() : QStringList{"file"});
    }
    void mapFileFolderKeepsBareNamesInTheCurrentOne() {
        const QString previous = QDir::currentPath();
        QTemporaryDir dir;
        QDir::setCurrent(dir.path());
        const MapFolder got = MapFileFolder();
        // Set back before the checks, so that a failing one cannot leave later tests in a folder
        // that is deleted when this function returns.
        QDir::setCurrent(previous);
        QCOMPARE(got.moved, false);
        QCOMPARE(MapFilePath(got, BinaryMapFile()), QStringLiteral("Defective Pixels Map.bin"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    }
};

// Creates a QCoreApplication, so the tests need no display. It exists before initTestCase runs, as
// the locale check there requires.
QTEST_GUILESS_MAIN(TstCsvMap)
#include "tst_csv_map.moc"
