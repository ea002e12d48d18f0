// The one narrow interface through which the engine reaches the user interface. Controls are
// addressed by (dialog id, control id) from res/ids.h. The Qt implementation runs every call on
// the GUI thread; tests use RecordingControls, which records every call.
#pragma once

#include <QString>
#include <QStringList>

namespace tarnel {

enum class Transfer { Download, Backup };

// Colour of a log line: message type of LogPrint.
enum LogType : int { LogTool = 0, LogCommand = 1, LogReply = 2 };

class IControls {
public:
    virtual ~IControls() = default;

    // Appends text at the end of the log console in the colour of its type (no line break added).
    virtual void Log(int type, const QString& text) = 0;

    virtual void SetText(int dlg, int id, const QString& text) = 0;
    // Text of an edit, label or button; empty when the control does not exist.
    virtual QString Text(int dlg, int id) = 0;
    virtual void SetCheck(int dlg, int id, bool checked) = 0;
    // False when the control does not exist.
    virtual bool IsChecked(int dlg, int id) = 0;
    // Selects row `index` of a list or drop-down list, the position of a slider or up-down
    // control, or the page of a tab control. An index out of range clears a list's selection.
    virtual void Select(int dlg, int id, int index) = 0;
    // Selects the row showing exactly `text`; nothing changes when there is none.
    virtual void SelectText(int dlg, int id, const QString& text) = 0;
    // The selected row or position; -1 when nothing is selected or the control does not exist.
    virtual int Selection(int dlg, int id) = 0;
    virtual void Enable(int dlg, int id, bool enabled) = 0;
    virtual void Show(int dlg, int id, bool visible) = 0;
    // Redraws a control; id 0 redraws the whole dialog (a page's preview drawing).
    static constexpr int kWholeDialog = 0;
    virtual void Repaint(int dlg, int id) = 0;

    // Modal questions. AskPort returns the chosen candidate's index, or -1 for no choice.
    virtual int AskPort(const QStringList& candidates) = 0;
    // Save dialog for a CSV file; empty when cancelled.
    virtual QString AskSaveFile(const QString& suggestedName) = 0;
    // The link-error box: shown modally; returns when the operator has closed it.
    virtual void LinkErrorBox(const QString& text) = 0;

    // Main-window timers: 0 the progress ticker, 1 the frame-rate polling.
    virtual void StartTimer(int timer, int periodMs) = 0;
    virtual void StopTimer(int timer) = 0;
    // Transfer progress: `done` records of `total` (0 while the total is unknown). Worker thread.
    virtual void TransferProgress(int done, int total) { (void)done, (void)total; }
    // True once the operator has asked to cancel the running backup. Polled by the worker.
    virtual bool TransferCancelled() { return false; }
    // True once the operator insists on stopping a running download halfway, leaving the
    // camera's map incomplete. The window never does (a download cannot be stopped there); the
    // command line does on a second Ctrl-C. Polled by the worker between two records.
    virtual bool DownloadStopForced() { return false; }
    // Which transfer runs (a download cannot be stopped, a backup can), told before its first
    // figures; a cancel asked earlier no longer counts. TransferEnds follows the final figures,
    // failures included. Worker thread.
    virtual void TransferBegins(Transfer kind) { (void)kind; }
    virtual void TransferEnds() {}

    // Ends the application (asynchronously: it returns before the window closes).
    virtual void Quit() = 0;
};

}  // namespace tarnel
