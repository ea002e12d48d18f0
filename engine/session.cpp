/*
 * Runs the worker thread that carries on the serial dialogue with the camera while other threads
 * leave work for it. A request code travels through an atomic slot, a job and the shared texts
 * through m_textMutex, and waking the port ends the worker's idle wait. WorkerMain looks for the
 * camera and then repeats LoopPass, which checks the link, reads waiting input and serves one
 * piece of work per pass. Shutdown sets m_stopping, wakes the port and joins; a wait cut short
 * this way leaves the loop as CSerialCancelled.
 */
#include "engine/session.h"

#include <QByteArray>
#include <algorithm>
#include <chrono>
#include <cstdarg>

#include "engine/settings.h"
#include "engine/thread_priority.h"
#include "res/ids.h"

namespace tarnel {

namespace {
// What one log call may show: the console's format buffer held 510 characters.
constexpr int kMaxLogText = 510;
}  // namespace

std::uint32_t TickMs() {
    using namespace std::chrono;
    return static_cast<std::uint32_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// A poll is due after strictly more than periodMs of silence, hence the + 1. With a period of
// 2000, a reply 500 ms old gives 1501, one 2000 ms old gives 1 and one 2001 ms old gives 0. A
// reply stamped just after `now` was read makes `since` negative, and the clamp then holds the
// wait at 2001.
int WatchdogWaitMs(std::uint32_t now, std::uint32_t lastReply, int periodMs) {
    // Signed, so the tick's wrap-around does not matter.
    const auto since = static_cast<std::int32_t>(now - lastReply);
    return std::clamp(periodMs + 1 - since, 0, periodMs + 1);
}

CSession::CSession(IControls& ui) : m_ui(ui) {
    // Done in the body because m_stopping is declared after m_port and so is constructed later.
    m_port.SetCancelFlag(&m_stopping);
}

CSession::~CSession() {
    // The worker uses m_port, so it has to end before the port closes. A std::thread still
    // joinable when it is destroyed would terminate the process.
    RequestStop();
    JoinWorker();
    m_port.Close();
}

void CSession::SetCommandText(const QString& text) {
    std::lock_guard lock(m_textMutex);
    m_commandText = text;
}

QString CSession::CommandText() const {
    std::lock_guard lock(m_textMutex);
    return m_commandText;
}

void CSession::SetPorts(const QStringList& sortedNames) {
    std::lock_guard lock(m_textMutex);
    m_ports = sortedNames.mid(0, kMaxPorts);
}

QStringList CSession::Ports() const {
    std::lock_guard lock(m_textMutex);
    return m_ports;
}

void CSession::SetLastMapFile(const QString& path) {
    std::lock_guard lock(m_textMutex);
    m_lastMapFile = path;
}

QString CSession::LastMapFile() const {
    std::lock_guard lock(m_textMutex);
    return m_lastMapFile;
}

void CSession::SetMapRecordsFile(const QString& path) {
    std::lock_guard lock(m_textMutex);
    m_mapRecordsFile = path;
}

QString CSession::MapRecordsFile() const {
    std::lock_guard lock(m_textMutex);
    return m_mapRecordsFile;
}

void CSession::PostCode(int code) {
    m_requestSlot.store(code, std::memory_order_release);
    Wake();
}

void CSession::PostJob(Job job) {
    {
        std::lock_guard lock(m_textMutex);
        m_job = std::move(job);
    }
    Wake();
}

CSession::ConfigReport CSession::LastReport() const {
    std::lock_guard lock(m_textMutex);
    return m_report;
}

void CSession::Wake() {
    m_port.Wake();
}

int CSession::LogPrint(int type, const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    QString text = QString::vasprintf(format, ap);
    va_end(ap);
    if (text.size() > kMaxLogText) {
        // What follows starts on a line of its own even when a long line is cut.
        const bool lineEnds = text.endsWith(QLatin1Char('\n'));
        // A 600-character line with a closing break is shown as its first 509 characters plus the
        // break.
        text.truncate(kMaxLogText);
        if (lineEnds) text[kMaxLogText - 1] = QLatin1Char('\n');
    }
    m_ui.Log(type, text);
    return 0;
}

int CSession::SendCommand(bool echo, int timeoutMs, const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    QString text = QString::vasprintf(format, ap);
    va_end(ap);
    return m_link.SendCommand(echo, timeoutMs, std::move(text));
}

void CSession::ShowCommand(const QString& text) {
    m_ui.SetText(dlg::Main, idc::main::CommandLine, text);
}

void CSession::LogSentCommand(const QString& text) {
    // The text goes in as an argument, so a percent sign in it is not read as a format.
    LogPrint(LogCommand, "%s\n", text.toUtf8().constData());
}

void CSession::LogNote(const QString& text) {
    LogPrint(LogTool, "%s", text.toUtf8().constData());
}

// ---- worker ------------------------------------------------------------------------------------

bool CSession::StartWorker() {
    bool expected = false;
    if (!m_workerRunning.compare_exchange_strong(expected, true)) return false;
    // Assigning to a std::thread that is still joinable calls std::terminate, so the old one is
    // joined first.
    if (m_worker.joinable()) m_worker.join();  // the previous worker has already ended
    m_stopping = false;
    m_worker = std::thread(&CSession::WorkerMain, this);
    return true;
}

void CSession::RequestStop() {
    m_stopping = true;
    runFlag = false;
    Wake();
}

void CSession::JoinWorker() {
    // The id test keeps the worker from joining itself, which could never finish.
    if (m_worker.joinable() && m_worker.get_id() != std::this_thread::get_id()) m_worker.join();
}

void CSession::LeaveWorkerBehind() {
    if (m_worker.joinable()) m_worker.detach();
}

void CSession::Pause(int ms) {
    // RequestStop wakes the port, so shutdown ends the pause at once.
    m_port.Pause(ms);
}

void CSession::WorkerMain() {
    RaiseThreadPriority();
    try {
        EnsureLogSetting();
        Pause(startPauseMs);
        LogPrint(LogTool, "Camera Scan\n");
        Pause(startPauseMs);
        if (FindCamera()) {
            TakeRequest();  // whatever was posted during discovery is stale
            while (runFlag && !m_stopping) LoopPass();
        }
    } catch (const CSerialCancelled&) {
        // Shutdown: leave quietly, the window closes the port.
    } catch (const CSerialException& e) {
        if (!m_stopping) {
            LogPrint(LogTool, "Serial Port Error - %s\n", e.what());
            EnterNotFoundState();
        }
    }
    // Cleared last, since from here on StartWorker may join this thread and begin another.
    m_workerRunning = false;
}

void CSession::EnterNotFoundState() {
    m_port.Close();
    runFlag = false;
    m_ui.StopTimer(0);
    m_ui.Enable(dlg::Main, idc::main::Scan, true);
    m_ui.SelectText(dlg::Main, idc::main::PortSelector, QStringLiteral("NA"));
    EnableControls(false);
}

bool CSession::RunLinkWatchdog() {
    if (WatchdogWaitMs(TickMs(), lastReplyTime.load(), linkWatchdogMs) > 0) return true;
    const bool echo = factoryMode;
    SendCommand(echo, 500, "gct");
    // A time-out (-1) is what counts as a lost link; an empty line (0) still shows that something
    // answers.
    if (ReadReply(echo, "gct") >= 0) return true;
    const char* text = "Serial Port Link Error - Timeout";
    LogPrint(LogTool, "%s\n", text);
    m_ui.LinkErrorBox(QString::fromLatin1(text));
    m_ui.Quit();
    runFlag = false;
    return false;
}

void CSession::LoopPass() {
    if (!m_port.IsOpen()) {
        Pause(100);  // nothing to serve; do not spin
        return;
    }
    if (!factoryMode && !RunLinkWatchdog()) return;
    // Waiting input is read before anything is sent, so that it is not taken for the answer to a
    // command of this pass.
    if (m_port.GetStatus() > 0) ReadReply(true, "");
    // A request and a due frame-rate poll take turns, so a stream of requests cannot starve the
    // polling, nor a poll that outlasts its period the requests.
    if (m_pollTurn && TakeFrameRatePoll()) {
        m_pollTurn = false;
        PollFrameRates();
        return;
    }
    // Taking the code empties the slot, so a code outside 1..67 is dropped and still uses up the
    // pass.
    if (const int code = TakeRequest(); code != 0) {
        m_pollTurn = true;
        if (IsRequest(code)) Execute(static_cast<Request>(code));
        return;
    }
    Job job;
    {
        // The job is moved out under the lock but runs without it: it receives the session, whose
        // methods such as SetLastMapFile lock the same non-recursive mutex.
        std::lock_guard lock(m_textMutex);
        job.swap(m_job);
    }
    if (job) {
        m_pollTurn = true;
        job(*this);
        return;
    }
    if (TakeFrameRatePoll()) {
        m_pollTurn = false;
        PollFrameRates();
        return;
    }
    // Idle: sleep until a byte arrives, a request is posted, or the watchdog is due.
    const int timeout =
        factoryMode ? 1000 : WatchdogWaitMs(TickMs(), lastReplyTime.load(), linkWatchdogMs);
    m_port.WaitReadable(timeout);
}

// ---- progress ticker ---------------------------------------------------------------------------

void CSession::StartTicker(int periodMs) {
    tickerCount = 0;
    m_ui.StartTimer(0, periodMs);
}

void CSession::StopTicker() {
    m_ui.StopTimer(0);
}

void CSession::OnTickerTick() {
    // Ticks 1 to 9 print dots and tick 10 prints "10", so the count can be read off the line.
    const int n = ++tickerCount;
    if (n % 10 != 0)
        LogPrint(LogTool, ".");
    else
        LogPrint(LogTool, "%d", n);
}

}  // namespace tarnel
