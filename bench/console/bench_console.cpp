// Log console costs as the document grows: time per appended line at 0, 100k and 200k lines,
// appended on the GUI thread and posted from a worker thread through QtControls; the scroll to
// the bottom and a repaint at 200k, clearing 200k lines, and memory per line.
// Lines look like a defect-map transfer's log: a blue command, a green S-record reply and now
// and then a violet progress dot that continues the line.
//
//   build/bench/console/bench_console [lines]     (offscreen unless QT_QPA_PLATFORM says otherwise)
// Give more than 250000 lines to measure appends that drop the oldest line.
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <atomic>
#include <cstdio>
#include <thread>

#include "app/log_console.h"
#include "app/qt_controls.h"

namespace {

long RssKb() {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toLong();
    return 0;
}

void AppendLine(tarnel::LogConsole& console, int i) {
    static const QString record =
        QStringLiteral("S3150001F4A0%1000A0B0C0D0E0F1011121314151617E3\n");
    switch (i % 3) {
        case 0:
            console.Append(1, QStringLiteral("rdt %1\n").arg(i));
            break;
        case 1:
            console.Append(2, record.arg(i % 10000, 4, 16, QChar('0')));
            break;
        default:
            console.Append(0, QStringLiteral("."));
            console.Append(0, QStringLiteral("%1\n").arg(i));
    }
}

// Appends `count` lines, letting the event loop run every 100 lines as it would between the
// worker's posted log calls. Returns microseconds per line.
double TimeAppends(tarnel::LogConsole& console, int from, int count) {
    QElapsedTimer t;
    t.start();
    for (int i = from; i < from + count; ++i) {
        AppendLine(console, i);
        if (i % 100 == 99) QCoreApplication::processEvents();
    }
    QCoreApplication::processEvents();
    return double(t.nsecsElapsed()) / 1000.0 / count;
}

// The worker's path: `count` lines logged by another thread, as fast as it can, until the GUI
// thread has shown them all. Returns microseconds per line.
double TimePosted(tarnel::QtControls& ui, QPlainTextEdit& view, int count) {
    const QString last = QStringLiteral("posted %1").arg(count - 1);
    QElapsedTimer t;
    t.start();
    std::thread worker([&] {
        for (int i = 0; i < count; ++i) ui.Log(i % 3, QStringLiteral("posted %1\n").arg(i));
    });
    // Done when the last line is in (the line count stops growing at the console's limit).
    while (view.document()->lastBlock().previous().text() != last)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    worker.join();
    QCoreApplication::processEvents();
    return double(t.nsecsElapsed()) / 1000.0 / count;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    const int total = argc > 1 ? std::atoi(argv[1]) : 200000;
    // Past the console's line limit the oldest lines are dropped on every append.
    const int sample = 2000;

    QPlainTextEdit view;
    view.resize(491, 159);
    auto* consolePtr = new tarnel::LogConsole(&view);
    tarnel::LogConsole& console = *consolePtr;
    tarnel::res::ControlRegistry registry;
    tarnel::QtControls ui(registry);
    ui.SetConsole(&console);
    view.show();
    QCoreApplication::processEvents();

    const long rss0 = RssKb();
    int appended = 0;
    std::printf("lines_appended  lines_in_console  us_per_line_gui_thread  us_per_line_posted\n");
    for (int mark : {0, total / 2, total}) {
        if (mark > appended) {
            TimeAppends(console, appended, mark - appended);
            appended = mark;
        }
        const int inConsole = view.document()->blockCount() - 1;
        const double us = TimeAppends(console, appended, sample);
        const double posted = TimePosted(ui, view, sample);
        appended += 2 * sample;
        std::printf("%14d  %16d  %22.2f  %18.2f\n", mark, inConsole, us, posted);
        std::fflush(stdout);
    }
    const long rss1 = RssKb();
    const int lines = view.document()->blockCount() - 1;
    std::printf("memory: %.0f bytes per line (RSS +%ld kB for %d lines in the console)\n",
                double(rss1 - rss0) * 1024.0 / lines, rss1 - rss0, lines);

    QElapsedTimer t;
    t.start();
    view.verticalScrollBar()->setValue(0);
    QCoreApplication::processEvents();
    view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum());
    view.repaint();
    std::printf("scroll top->bottom and repaint at %d lines: %.2f ms\n", lines,
                t.nsecsElapsed() / 1e6);

    t.restart();
    console.Clear();
    QCoreApplication::processEvents();
    view.repaint();
    std::printf("clear at %d lines: %.2f ms\n", lines, t.nsecsElapsed() / 1e6);
    std::printf("after clear: %d blocks, RSS %ld kB (start %ld kB)\n",
                view.document()->blockCount(), RssKb(), rss0);
    return 0;
}
