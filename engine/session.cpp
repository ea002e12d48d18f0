#include "engine/session.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QByteArray>
#include <algorithm>
#include <chrono>
#include <cstdarg>

#include "engine/settings.h"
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

int WatchdogWaitMs(std::uint32_t now, std::uint32_t lastReply, int periodMs) {
    // Signed, so the tick's wrap-around does not matter.
    const auto since = static_cast<std::int32_t>(now - lastReply);
    return std::clamp(periodMs + 1 - since, 0, periodMs + 1);
}

CSession::CSession(IControls& ui) : m_ui(ui) {
    // The wake-up pipe lets a posted request or shutdown end the worker's idle wait at once.
    if (::pipe2(m_wakeFd, O_NONBLOCK | O_CLOEXEC) != 0) m_wakeFd[0] = m_wakeFd[1] = -1;
    m_port.SetCancelFlag(&m_stopping);
}

CSession::~CSession() {
    RequestStop();
    JoinWorker();
    m_port.Close();
    for (int fd : m_wakeFd)
        if (fd >= 0) ::close(fd);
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

void CSession::PostCode(int code) {
    m_requestSlot.store(code, std::memory_order_release);
    Wake();
}

void CSession::Wake() {
    if (m_wakeFd[1] < 0) return;
    const char b = 1;
    // A full pipe already wakes the worker, so a failed write loses nothing.
    [[maybe_unused]] ssize_t n = ::write(m_wakeFd[1], &b, 1);
}

int CSession::LogPrint(int type, const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    QString text = QString::vasprintf(format, ap);
    va_end(ap);
    if (text.size() > kMaxLogText) text.truncate(kMaxLogText);
    m_ui.Log(type, text);
    return 0;
}

// ---- worker ------------------------------------------------------------------------------------

bool CSession::StartWorker() {
    bool expected = false;
    if (!m_workerRunning.compare_exchange_strong(expected, true)) return false;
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
    if (m_worker.joinable() && m_worker.get_id() != std::this_thread::get_id()) m_worker.join();
}

void CSession::Pause(int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        if (m_stopping) throw CSerialCancelled();
        const auto now = std::chrono::steady_clock::now();
        if (now >= end) return;
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
            end - now, std::chrono::milliseconds(50)));
    }
}

void CSession::WorkerMain() {
    // The worker runs above normal priority so a request goes out at once even while the GUI
    // is busy; without the privilege to raise it, normal priority is fine.
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), -2);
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
    if (m_port.GetStatus() > 0) ReadReply(true, "");
    if (const int code = TakeRequest(); code != 0) {
        if (IsRequest(code)) Execute(static_cast<Request>(code));
        return;
    }
    // Idle: sleep until a byte arrives, a request is posted, or the watchdog is due.
    const int timeout =
        factoryMode ? 1000 : WatchdogWaitMs(TickMs(), lastReplyTime.load(), linkWatchdogMs);
    if (m_port.WaitReadable(m_wakeFd[0], timeout) == CSerialPort::Wait::Woken) {
        char buf[64];
        while (::read(m_wakeFd[0], buf, sizeof buf) > 0) {
        }
    }
}

// ---- progress ticker ---------------------------------------------------------------------------

void CSession::StartTicker(int periodMs) {
    tickerCount = 0;
    m_ui.StartTimer(0, periodMs);
}

void CSession::StopTicker() { m_ui.StopTimer(0); }

void CSession::OnTickerTick() {
    const int n = ++tickerCount;
    if (n % 10 != 0)
        LogPrint(LogTool, ".");
    else
        LogPrint(LogTool, "%d", n);
}

}  // namespace tarnel
