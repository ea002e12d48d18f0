// IControls on Qt widgets: finds each control by (dialog id, control id) in the registry that
// the template builder fills.
//
// Threads: a call from the GUI thread runs directly; a call from another thread (the worker)
// runs on the GUI thread and waits for it, like a synchronous window message. Log is only posted,
// so the worker is not slowed by the console. Calls from other threads go through one queue, so
// they run in the order they were made; a pipe wakes the GUI thread's event loop. All hand-over
// is by std::mutex, std::condition_variable and the pipe, which ThreadSanitizer can follow.
// The map transfers' figures are posted too, to the transfer window that QtControls opens on
// TransferBegins and closes on TransferEnds; TransferCancelled reads a flag that the window's
// Cancel sets, without a round trip.
// Once closing has started (SetClosing(true)) every call returns at once with a default, and a
// call already waiting returns unless the GUI thread has begun to run it, so a worker can never
// block the window's shutdown.
//
// Programmatic changes (Select, SelectText, SetCheck) do not emit the widgets' change signals:
// as with a window message that changes a control, only the operator's actions reach handlers.
#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

#include "app/log_console.h"
#include "app/transfer_progress_ui.h"
#include "engine/controls.h"
#include "res/builder_ui.h"
#include "serial/wake_pipe.h"

class QDialog;

namespace tarnel {

class WakeNotifier;

class QtControls : public QObject, public IControls {
    Q_OBJECT
public:
    explicit QtControls(res::ControlRegistry& registry, QObject* parent = nullptr);
    ~QtControls() override;

    void SetConsole(LogConsole* console) { m_console = console; }
    // Parent of the modal boxes; Quit closes it.
    void SetWindow(QWidget* window) { m_window = window; }
    // Called on the GUI thread at every tick of timer 0 (progress ticker) or 1 (frame-rate poll).
    void SetTimerHook(int timer, std::function<void()> hook);
    bool TimerActive(int timer) const;
    // Called on the GUI thread with every text that SetText gives a control (the trend readings).
    void SetTextObserver(std::function<void(int dlg, int id, const QString& text)> observer) {
        m_textObserver = std::move(observer);
    }

    void SetClosing(bool closing);
    bool Closing() const { return m_closing.load(); }
    // A modal box opened for the worker is showing (GUI thread).
    bool ModalActive() const { return !m_modal.isNull(); }
    // Rejects that box, so the worker waiting for it returns.
    void CancelModal();
    // The window of the running map transfer, or nullptr (GUI thread).
    CTransferProgressDlg* TransferWindow() const { return m_transferWindow; }
    // A map download is under way: stopping it would leave a partial map (GUI thread).
    bool DownloadRunning() const {
        return m_transferWindow && m_transferWindow->Kind() == Transfer::Download;
    }

    // ---- IControls ----
    void Log(int type, const QString& text) override;
    void SetText(int dlg, int id, const QString& text) override;
    QString Text(int dlg, int id) override;
    void SetCheck(int dlg, int id, bool checked) override;
    bool IsChecked(int dlg, int id) override;
    void Select(int dlg, int id, int index) override;
    void SelectText(int dlg, int id, const QString& text) override;
    int Selection(int dlg, int id) override;
    void Enable(int dlg, int id, bool enabled) override;
    void Show(int dlg, int id, bool visible) override;
    void Repaint(int dlg, int id) override;
    int AskPort(const QStringList& candidates) override;
    QString AskSaveFile(const QString& suggestedName) override;
    void LinkErrorBox(const QString& text) override;
    void StartTimer(int timer, int periodMs) override;
    void StopTimer(int timer) override;
    void TransferProgress(int done, int total) override;
    bool TransferCancelled() override;
    void Quit() override;

    void TransferBegins(Transfer kind) override;
    void TransferEnds() override;

private:
    QWidget* Find(int dlg, int id) const { return m_registry.Find(dlg, id); }
    template <typename R, typename F>
    R OnGui(R fallback, F&& f);
    template <typename F>
    void OnGui(F&& f);
    int RunModal(QDialog* dialog);
    // Runs f on the GUI thread without waiting for it (at once when called there).
    void Post(std::function<void()> f);

    // A queued call: a log text, or a function (with the state of a waiting caller, if any).
    struct CallState {
        bool started = false;
        bool done = false;
        bool abandoned = false;
    };
    struct Call {
        bool isLog = false;
        LogConsole::Entry log;
        std::function<void()> run;
        std::shared_ptr<CallState> state;
    };
    void Enqueue(Call call);
    // Runs the queued calls on the GUI thread, consecutive log texts as one append.
    void DrainCalls();
    // Appends the log texts at the head of the queue (before a GUI-thread log text).
    void DrainLogs();

    res::ControlRegistry& m_registry;
    LogConsole* m_console = nullptr;
    QPointer<QWidget> m_window;
    std::atomic<bool> m_closing{false};
    QTimer m_timers[2];
    std::function<void()> m_hooks[2];
    std::function<void(int, int, const QString&)> m_textObserver;
    QPointer<QDialog> m_modal;
    QPointer<CTransferProgressDlg> m_transferWindow;
    std::atomic<bool> m_transferCancel{false};

    std::mutex m_callMutex;
    std::condition_variable m_callDone;
    std::deque<Call> m_calls;
    WakePipe m_wake;  // wakes the GUI thread's event loop for queued calls
    WakeNotifier* m_wakeNotifier = nullptr;
};

}  // namespace tarnel
