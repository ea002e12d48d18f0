// In-memory IControls: keeps the state of every control it is told about and records every call,
// for tests and for running the engine without a window. Thread-safe.
#pragma once

#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>
#include <atomic>
#include <functional>
#include <mutex>

#include "engine/controls.h"

namespace tarnel {

class RecordingControls : public IControls {
public:
    struct Control {
        QString text;
        bool checked = false;
        int selection = -1;
        bool enabled = true;
        bool visible = true;
        int repaints = 0;
    };
    struct LogEntry {
        int type;
        QString text;
    };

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
    bool DownloadStopForced() override { return downloadStop.load(); }
    void TransferBegins(Transfer kind) override;
    void TransferEnds() override;
    void Quit() override;

    // ---- test side ----
    // Rows of a list control, used by SelectText (e.g. the port selector).
    void SetRows(int dlg, int id, const QStringList& rows);
    Control Get(int dlg, int id) const;
    bool Has(int dlg, int id) const;
    // Everything logged, concatenated; and the entries one by one.
    QString LogText() const;
    QVector<LogEntry> LogEntries() const;
    // Every call as a line such as "Enable 102 1004 1" or "Log 2 abc\n".
    QStringList Calls() const;
    void ClearRecord();

    // Answers of the modal questions.
    std::function<int(const QStringList&)> onAskPort = [](const QStringList&) { return 0; };
    std::function<QString(const QString&)> onAskSaveFile = [](const QString&) { return QString(); };
    std::function<void(int, int)> onStartTimer;        // (timer, period) hook, e.g. to drive ticks
    std::function<void(int, int)> onTransferProgress;  // (done, total) hook, e.g. to cancel
    // What TransferCancelled answers: the operator's cancel.
    std::atomic<bool> transferCancel{false};
    // What DownloadStopForced answers.
    std::atomic<bool> downloadStop{false};
    // The (done, total) pairs reported, in order.
    QVector<QPair<int, int>> TransferFigures() const;
    int quitCount() const;
    QStringList errorBoxes() const;

private:
    void Record(const QString& call);
    mutable std::mutex m_mutex;
    QMap<QPair<int, int>, Control> m_controls;
    QMap<QPair<int, int>, QStringList> m_rows;
    QVector<LogEntry> m_log;
    QStringList m_calls;
    QStringList m_errorBoxes;
    QVector<QPair<int, int>> m_figures;
    int m_quits = 0;
};

}  // namespace tarnel
