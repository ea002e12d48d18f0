// CtarnelDlg, the main window (dialog 102): port and configuration selectors, the tab control
// with the pages, the log console, the command line and factory mode. It owns the session that
// the worker thread shares, and the Qt side of the control interface.
#pragma once

#include <QDialog>
#include <QStringList>
#include <QWidget>
#include <array>
#include <cstdio>
#include <memory>

#include "app/port_listing.h"
#include "app/qt_controls.h"
#include "engine/session.h"
#include "res/builder_ui.h"
#include "res/ids.h"

class QAction;

namespace tarnel {

class CommandLineAids;
class LogConsole;
class TrendWindows;

struct DlgOptions {
    // false: no discovery at start (tests); "Scan" still starts a worker.
    bool startWorker = true;
    // false: the machine's serial devices are not listed, only `extraPorts`.
    bool systemPorts = true;
    // Devices added to the port list: --port arguments and the simulated camera's "sim:".
    QStringList extraPorts;
    // Every log text is also written here (flushed), e.g. stdout for --log-stdout.
    std::FILE* logMirror = nullptr;
    // How long closing waits for the worker before it closes without it (a worker stuck in a
    // Camera Link library never ends).
    int workerWaitMs = 5000;
};

// CAboutDlg (dialog 100).
class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget* parent = nullptr, res::ControlRegistry* registry = nullptr);
};

// A dialog to assistive technology and automation (role and name from the title). Enter and Esc
// never close it; done() and accept() close it through the close event, so every way out runs the
// shutdown.
class CtarnelDlg : public QDialog {
    Q_OBJECT
public:
    explicit CtarnelDlg(const DlgOptions& options = DlgOptions(), QWidget* parent = nullptr);
    ~CtarnelDlg() override;

    // "Brenlow VZ-700R-HB  V0.5a (May 25 2016)".
    static QString Title();
    // The hot spot that reveals the access-code field (client coordinates, ends included).
    static bool InHotSpot(QPoint p);
    // Tab index -> page dialog id.
    static constexpr std::array<int, 7> kPageOfTab = {129, 130, 131, 133, 136, 137, 138};

    CSession& Session() { return *m_session; }
    QtControls& Controls() { return m_controls; }
    res::ControlRegistry& Registry() { return m_registry; }
    LogConsole& Console() { return *m_console; }
    // The command line's history and focus return.
    CommandLineAids& CommandAids() { return *m_commandLine; }
    // A control of this window (dialog 102), or nullptr.
    QWidget* Control(int id) const { return m_registry.Find(dlg::Main, id); }
    template <typename T>
    T* Control(int id) const {
        return qobject_cast<T*>(Control(id));
    }
    // The page widget of a page dialog id (129 ... 138); nullptr for 132, which is never created.
    QWidget* Page(int dlg) const { return m_registry.Dialog(dlg); }
    res::TabControl* Tabs() const;
    QAction* AboutAction() const { return m_aboutAction; }
    TrendWindows& Trends() { return *m_trends; }

    // Rebuilds the window for normal or factory mode: layout, tabs, pages, then the gating.
    void SetFactoryMode(bool on);
    bool FactoryMode() const { return m_session->factoryMode.load(); }
    void ShowAbout();
    // Context menu: a camera settings file chosen here, saved or loaded by the worker.
    void SaveCameraSettings();
    void LoadCameraSettings();
    QPoint PadPosition() const { return {m_padX, m_padY}; }

public slots:
    void done(int result) override;
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void InitMainWindow();
    void CreatePages();
    void ConnectHandlers();
    void ShowPageOfTab(int index);
    void OnCommandLineEnter();
    void OnAccessCodeEnter();
    void MovePad(int dx, int dy);
    // Stops the session's traffic, then lets the controls refuse the worker's calls.
    void BeginClosing();
    // Stops the worker while serving events, then closes the port. Runs once.
    void Shutdown();
    // The list of ports in the port selector and the session.
    void ShowPorts(const QStringList& ports);
    // Lists the machine's ports off this thread; shows them, then starts the worker.
    void ListPortsInBackground(const QStringList& extra);
    // Closing without a worker that has not ended: says so in the log and on stderr.
    void LeaveWorkerBehind();

    // Logs each Camera Link library that goes out of use (a call into it hangs).
    void WatchClSerialLibraries();

    static constexpr int kPortListPollMs = 50;
    static constexpr int kClSerialWatchMs = 1000;

    DlgOptions m_options;
    res::ControlRegistry m_registry;
    QtControls m_controls;
    std::unique_ptr<CSession> m_session;  // after m_controls: it calls them until it ends
    LogConsole* m_console = nullptr;
    CommandLineAids* m_commandLine = nullptr;
    TrendWindows* m_trends = nullptr;
    QAction* m_aboutAction = nullptr;
    int m_padX = 0;
    int m_padY = 0;
    bool m_shutdownStarted = false;
    bool m_shutdownDone = false;
    bool m_workerLeftBehind = false;
    std::unique_ptr<PortListing> m_portListing;
};

}  // namespace tarnel
