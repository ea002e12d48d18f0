// CSession: everything the main window and the worker thread share — the serial port, the request
// slot, the flags, the camera parameter record — and the worker thread itself. The main window
// owns one; pages receive it when they are built. It reaches the user interface only through
// IControls.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

#include "base/printf_format.h"
#include "engine/config_report.h"
#include "engine/controls.h"
#include "engine/frame_rate.h"
#include "engine/outcome.h"
#include "engine/params.h"
#include "engine/port_probe.h"
#include "engine/requests.h"
#include "serial/line_link.h"
#include "serial/named_port.h"
#include "serial/ports.h"
#include "serial/serial_port.h"

namespace tarnel {

// Milliseconds of a steady clock, wrapping like a 32-bit tick counter.
std::uint32_t TickMs();

// Milliseconds from `now` until the link watchdog polls, given the tick of the last reply: it
// polls once more than `periodMs` have passed, so 0 means due and `periodMs` itself is not.
int WatchdogWaitMs(std::uint32_t now, std::uint32_t lastReply, int periodMs);

// Token table of the reply tokenizer: fixed storage, so parsing a line allocates nothing.
struct TokenTable {
    static constexpr int kSlots = 256;
    static constexpr int kSlotSize = 256;
    char token[kSlots][kSlotSize];
    int count = 0;
};

// Splits on single spaces: leading spaces skipped, two spaces give an empty token, a trailing
// empty token is not counted.
void Tokenize(const char* line, TokenTable& table);

class CSession : private ILinkSink {
public:
    static constexpr int kReadLineBuffer = CLineLink::kReadLineBuffer;

    explicit CSession(IControls& ui);
    ~CSession() override;
    CSession(const CSession&) = delete;
    CSession& operator=(const CSession&) = delete;

    IControls& Ui() { return m_ui; }
    CSerialPort& Port() { return m_port; }
    CLineLink& Link() { return m_link; }
    CameraParams params;

    // ---- shared members -------------------------------------------------------------------
    std::atomic<bool> runFlag{false};
    std::atomic<bool> factoryMode{false};
    std::atomic<int> configSet{0};  // 0 "Factory", 1 "User 1", 2 "User 2"
    std::atomic<std::uint32_t> lastReplyTime{0};
    std::atomic<bool> mapLoaded{false};  // set by a CSV import, required by the download
    std::atomic<int> tickerCount{0};

    void SetCommandText(const QString& text);
    QString CommandText() const;

    // The port table, in the order the port selector shows it (sorted).
    void SetPorts(const QStringList& sortedNames);
    QStringList Ports() const;

    // The defect-map CSV last loaded on the ISP page or saved by a backup (empty: none yet), so
    // that the map viewer opens on it.
    void SetLastMapFile(const QString& path);
    QString LastMapFile() const;
    // The S-record file the last CSV import made, which the download sends (empty: the one in
    // the current folder).
    void SetMapRecordsFile(const QString& path);
    QString MapRecordsFile() const;

    // ---- request slot ---------------------------------------------------------------------
    // Stores the code (last write wins) and wakes the worker.
    void PostRequest(Request request) { PostCode(Code(request)); }
    // Stores a raw slot value; the worker ignores one that names no request.
    void PostCode(int code);
    // Takes the pending code and leaves 0, in one exchange.
    int TakeRequest() { return m_requestSlot.exchange(0, std::memory_order_acq_rel); }
    int PendingRequest() const { return m_requestSlot.load(std::memory_order_acquire); }
    // Wakes the worker's idle wait (a request, a mode change, shutdown).
    void Wake();

    // ---- log console and serial primitives -------------------------------------------------
    // printf-style; %s takes UTF-8. At most 510 characters are shown; a text cut there keeps
    // its closing line break. Always returns 0.
    TARNEL_PRINTF_FORMAT(3, 4) int LogPrint(int type, const char* format, ...);
    // Formats one command line and sends it through the link (CLineLink::SendCommand): echo in
    // edit 1001 and a blue log line when `echo`. -1 when the port is closed; raises
    // CSerialCancelled once shutdown has begun.
    TARNEL_PRINTF_FORMAT(4, 5) int SendCommand(bool echo, int timeoutMs, const char* format, ...);
    // One reply line into buf (at least kReadLineBuffer bytes). 0 with the line, 1 on time-out.
    int ReadLine(char* buf, int& length) { return m_link.ReadLine(buf, length); }
    // The reply reader: -1 time-out, 0 empty line, else the length. Logs, copies (cut to
    // copySize - 1 characters and terminated) and parses by command name.
    int ReadReply(bool echo, const char* name, char* copy = nullptr, std::size_t copySize = 0);
    // Key/value parser of one line (exactly two tokens).
    void ParseKeyValue(const char* line);
    TokenTable& Tokens() { return m_tokens; }

    // ---- gating -----------------------------------------------------------------------------
    void EnableControls(bool enable);

    // ---- worker -----------------------------------------------------------------------------
    // Starts a worker unless one is running. Returns false when one already runs.
    bool StartWorker();
    bool WorkerRunning() const { return m_workerRunning.load(); }
    // Shutdown: ends every wait of the worker within about 100 ms.
    void RequestStop();
    bool Stopping() const { return m_stopping.load(); }
    // Joins a worker that has ended (returns at once when none was started).
    void JoinWorker();
    // Lets go of a worker that does not end (stuck in a call it cannot leave): its thread is
    // never joined, and the session must outlive it.
    void LeaveWorkerBehind();

    // Sleeps; shutdown ends it at once (throws CSerialCancelled).
    void Pause(int ms);

    // The model discovery looks for in the answer to "gmn".
    static constexpr const char* kExpectedModel = "VZ-701R-HB";
    // Discovery: probes every port with "gmn", connects to the camera. Worker thread.
    bool FindCamera();
    // What discovery's last scan found on each port, in the order probed. Worker thread.
    struct ProbedPort {
        QString name;
        PortProbe probe;
    };
    QList<ProbedPort> LastScan() const { return m_lastScan; }
    // One pass of the request loop. Worker thread.
    void LoopPass();
    // Runs the operation of one request code. Worker thread.
    void Execute(Request request);
    // Request 49: map generation, then the reception. Execute runs it for the window, which
    // ignores the outcome. Worker thread.
    Outcome BackupDefectMap();
    // Second half of request 49: uploads the camera's defect map after a successful map
    // generation and saves it. Worker thread.
    Outcome ReceiveDefectMap();
    // Request 50: sends the S-record file of the last CSV import to the camera. A forced stop
    // (DownloadStopForced, the command line's only) ends it after the record under way, leaving
    // the camera's map incomplete. Worker thread.
    Outcome DownloadDefectMap();

    // Configuration read-back and camera restart. Worker thread.
    void ReadBackConfiguration();
    // The parameter report of the last read-back.
    using ConfigReport = tarnel::ConfigReport;
    ConfigReport LastReport() const;
    void RestartCamera();

    // A job for the worker beyond the request codes (a settings file saved or loaded). The loop
    // runs it after the pending request; like the slot, a newer post replaces one not started.
    using Job = std::function<void(CSession&)>;
    void PostJob(Job job);

    // Progress ticker tick (timer 0), on the GUI thread.
    void OnTickerTick();
    void StartTicker(int periodMs);
    void StopTicker();

    // Frame-rate polling (timer 1). The tick (GUI thread) only marks a poll as due and wakes the
    // worker, which runs it between requests, so its exchanges never mix with a request's lines
    // and a silent camera never blocks the window.
    void StartFrameRatePolling();
    void StopFrameRatePolling();
    void OnFrameRateTick();
    // Takes a due poll, in one exchange. Worker thread.
    bool TakeFrameRatePoll();
    // Reads the four frame counters and shows them with their rates. Worker thread.
    void PollFrameRates();

    // Delays of the start-up and discovery sequence, and the silence after which the link
    // watchdog polls (ms). Fixed in the product; tests may shorten.
    int startPauseMs = 500;
    int discoveryPauseMs = 500;
    int linkWatchdogMs = 2000;
    // Period of the frame-rate polling (ms).
    int frameRatePollMs = 1000;

private:
    // ILinkSink: the link's echo and notes.
    void ShowCommand(const QString& text) override;
    void LogSentCommand(const QString& text) override;
    void LogNote(const QString& text) override;

    void WorkerMain();
    void EnterNotFoundState();
    bool RunLinkWatchdog();

    IControls& m_ui;
    CNamedPort m_port;  // its wake-up ends the idle wait: a request, a mode change, shutdown
    std::atomic<bool> m_stopping{false};
    CLineLink m_link{m_port, *this, m_stopping};
    std::atomic<int> m_requestSlot{0};
    std::atomic<bool> m_workerRunning{false};
    std::thread m_worker;

    mutable std::mutex m_textMutex;
    QString m_commandText;
    QStringList m_ports;
    QList<ProbedPort> m_lastScan;  // worker thread
    QString m_lastMapFile;
    QString m_mapRecordsFile;

    TokenTable m_tokens;
    ConfigReport m_report;  // under m_textMutex
    Job m_job;              // under m_textMutex

    std::atomic<bool> m_frameRatePoll{false};
    // Worker only: the counts of the last poll, and whether a due poll goes before the next
    // request (it does after a request).
    FrameCounts m_frameCounts{};
    bool m_pollTurn = false;
};

}  // namespace tarnel
