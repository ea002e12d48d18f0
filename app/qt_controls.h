// IControls on Qt widgets: finds each control by (dialog id, control id) in the registry that
// the template builder fills.
//
// Threads: a call from the GUI thread runs directly; a call from another thread (the worker)
// runs on the GUI thread and waits for it, like a synchronous window message. Log is only posted,
// so the worker is not slowed by the console; the event queue keeps its order with the other
// calls. Once closing has started (SetClosing(true)) every call returns at once with a default,
// so a worker can never block the window's shutdown.
//
// Programmatic changes (Select, SelectText, SetCheck) do not emit the widgets' change signals:
// as with a window message that changes a control, only the operator's actions reach handlers.
#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QList>
#include <atomic>
#include <functional>
#include <mutex>

#include "app/log_console.h"
#include "engine/controls.h"
#include "res/builder_ui.h"

class QDialog;

namespace tarnel {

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

    void SetClosing(bool closing) { m_closing.store(closing); }
    bool Closing() const { return m_closing.load(); }
    // A modal box opened for the worker is showing (GUI thread).
    bool ModalActive() const { return !m_modal.isNull(); }
    // Rejects that box, so the worker waiting for it returns.
    void CancelModal();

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
    void Quit() override;

private:
    QWidget* Find(int dlg, int id) const { return m_registry.Find(dlg, id); }
    template <typename R, typename F>
    R OnGui(R fallback, F&& f);
    template <typename F>
    void OnGui(F&& f);
    int RunModal(QDialog* dialog);
    void DrainLog();

    res::ControlRegistry& m_registry;
    LogConsole* m_console = nullptr;
    QPointer<QWidget> m_window;
    std::atomic<bool> m_closing{false};
    QTimer m_timers[2];
    std::function<void()> m_hooks[2];
    QPointer<QDialog> m_modal;

    // Log texts posted by other threads, appended in one go by the GUI thread. One drain call is
    // queued at a time; it sits in the event queue where the first waiting text was posted, so
    // the texts keep their order with the worker's other calls.
    std::mutex m_logMutex;
    QList<LogConsole::Entry> m_pendingLog;
};

}  // namespace tarnel
