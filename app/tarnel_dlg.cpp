#include "app/tarnel_dlg.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabBar>
#include <QTimer>
#include <cstdio>
#include <vector>

#include "app/command_line_aids.h"
#include "app/log_console.h"
#include "app/trends/trend_windows.h"
#include "app/viewer/map_viewer.h"
#include "base/console_text.h"
#include "base/version.h"
#include "engine/camera_settings_file.h"
#include "engine/config_sets.h"
#include "engine/settings.h"
#include "pages/page.h"
#include "res/layouts.h"
#include "serial/clserial_library.h"
#include "serial/ports.h"

namespace tarnel {

namespace m = idc::main;
namespace layout = res::layout;

namespace {

const char* const kNormalTabs[] = {"Main", "Trigger", "Gain", "ISP"};
const char* const kFactoryTabs[] = {"Main",         "Trigger", "Gain", "ISP",
                                    "Vita25k Reg.", "FPNC",    "..."};

// Sizes the window and places, shows or hides each control of the table, scaled to the font.
void ApplyLayout(CtarnelDlg& window, const layout::WindowLayout& l) {
    window.setFixedSize(res::ScaledX(l.width), res::ScaledY(l.height));
    for (const layout::Placement& p : l.controls) {
        QWidget* c = window.Control(p.id);
        const QPoint at(res::ScaledX(p.rect.x), res::ScaledY(p.rect.y));
        if (p.rect.w == 0 && p.rect.h == 0)
            c->move(at);
        else
            c->setGeometry(QRect(at, QSize(res::ScaledX(p.rect.w), res::ScaledY(p.rect.h))));
        if (p.shown != layout::Shown::Keep) c->setVisible(p.shown == layout::Shown::Yes);
    }
}

}  // namespace

// ---- About box ---------------------------------------------------------------------------------

CAboutDlg::CAboutDlg(QWidget* parent, res::ControlRegistry* registry) : QDialog(parent) {
    const res::DialogTemplate& t = *res::FindTemplate(dlg::About);
    setWindowTitle(QString::fromUtf8(t.caption));
    setWindowIcon(res::AppIcon());
    setFixedSize(res::DluX(t.w), res::DluY(t.h));
    res::BuildControls(t, this, registry);
    auto* version = findChild<QLabel*>(QString::number(idc::about::Version));
    version->setText(version->text().arg(ToolVersion()));
    connect(findChild<QPushButton*>(QString::number(idc::Ok)), &QPushButton::clicked, this,
            &QDialog::accept);
}

// ---- main window -------------------------------------------------------------------------------

QString CtarnelDlg::Title() {
    return QString::asprintf("%s  %s (%s)", "Brenlow VZ-700R-HB", "V0.5a", "May 25 2016");
}

bool CtarnelDlg::InHotSpot(QPoint p) {
    return p.x() >= res::ScaledX(12) && p.x() <= res::ScaledX(22) && p.y() >= res::ScaledY(41) &&
           p.y() <= res::ScaledY(51);
}

CtarnelDlg::CtarnelDlg(const DlgOptions& options, QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint),
      m_options(options),
      m_controls(m_registry) {
    setWindowIcon(res::AppIcon());
    const res::DialogTemplate& t = *res::FindTemplate(dlg::Main);
    setFixedSize(res::DluX(t.w), res::DluY(t.h));
    res::BuildControls(t, this, &m_registry);

    m_console = new LogConsole(Control<QPlainTextEdit>(m::LogConsole));
    m_console->SetMirror(options.logMirror);
    m_controls.SetConsole(m_console);
    m_controls.SetWindow(this);
    m_session = std::make_unique<CSession>(m_controls);
    m_controls.SetTimerHook(0, [this] { m_session->OnTickerTick(); });
    m_controls.SetTimerHook(1, [this] { m_session->OnFrameRateTick(); });
    m_trends = new TrendWindows(this);
    m_controls.SetTextObserver(
        [this](int dlg, int id, const QString& text) { m_trends->TakeText(dlg, id, text); });

    m_aboutAction = new QAction(tr("&About tarnel..."), this);
    m_aboutAction->setShortcut(QKeySequence(Qt::Key_F1));
    m_aboutAction->setShortcutContext(Qt::WindowShortcut);
    connect(m_aboutAction, &QAction::triggered, this, &CtarnelDlg::ShowAbout);
    addAction(m_aboutAction);

    Control(m::CommandLine)->installEventFilter(this);
    // Filters installed later see the keys first: Up and Down are its own, Enter stays ours.
    m_commandLine = new CommandLineAids(Control<QLineEdit>(m::CommandLine));
    Control(m::AccessCode)->installEventFilter(this);
    ConnectHandlers();
    m_trends->OpenOnDoubleClick(Control<QPushButton>(m::Temperature));
    InitMainWindow();
    WatchClSerialLibraries();
}

CtarnelDlg::~CtarnelDlg() {
    Shutdown();
    // The thread left behind still refers to the session: it is kept for it, never freed (its
    // thread is never joined). Should the call ever return, the worker finds its stop flag set
    // and ends quietly.
    static auto* const leftBehind = new std::vector<CSession*>;
    if (m_workerLeftBehind) {
        m_session->LeaveWorkerBehind();
        leftBehind->push_back(m_session.release());
    }
}

res::TabControl* CtarnelDlg::Tabs() const {
    return Control<res::TabControl>(m::Tabs);
}

void CtarnelDlg::InitMainWindow() {
    CSession& s = *m_session;
    s.factoryMode = false;

    setWindowTitle(Title());
    s.LogPrint(LogTool, "%s\n", Title().toUtf8().constData());
    EnsureAccessCodeSetting();

    // Network ports are listed only when named: on the command line or in the settings.
    const QStringList extra = m_options.extraPorts + ExtraPortsSetting();
    if (!m_options.systemPorts) ShowPorts(ArrangePorts({}, extra));

    CreatePages();

    s.configSet = 0;
    auto* sets = Control<QComboBox>(m::ConfigSelector);
    for (const char* name : {"Factory", "User 1", "User 2"})
        res::AddSortedRow(sets, QString::fromLatin1(name));
    sets->setCurrentIndex(0);

    SetFactoryMode(s.factoryMode);  // also places the selectors and the access-code field
    s.EnableControls(false);
    if (m_options.systemPorts)
        ListPortsInBackground(extra);
    else if (m_options.startWorker)
        s.StartWorker();
}

void CtarnelDlg::ShowPorts(const QStringList& ports) {
    if (!ports.isEmpty()) {
        auto* selector = Control<QComboBox>(m::PortSelector);
        for (const QString& name : ports) res::AddSortedRow(selector, name);
        res::AddSortedRow(selector, QStringLiteral("NA"));
        selector->setCurrentIndex(selector->findText(ports.first(), Qt::MatchExactly));
    }
    m_session->SetPorts(ports);
}

void CtarnelDlg::WatchClSerialLibraries() {
    // A worker stuck in a library call cannot say so itself.
    auto* watch = new QTimer(this);
    connect(watch, &QTimer::timeout, this, [this] {
        for (const std::string& text : ClSerialLibrariesGoneOutOfUse())
            m_session->LogPrint(LogTool, "%s\n", text.c_str());
    });
    watch->start(kClSerialWatchMs);
}

void CtarnelDlg::ListPortsInBackground(const QStringList& extra) {
    m_portListing = std::make_unique<PortListing>(extra);
    auto* poll = new QTimer(this);
    connect(poll, &QTimer::timeout, this, [this, poll] {
        QStringList ports;
        if (!m_shutdownStarted && !m_portListing->Take(ports)) return;
        poll->deleteLater();
        if (m_shutdownStarted) return;
        ShowPorts(ports);
        if (m_options.startWorker) m_session->StartWorker();
    });
    poll->start(kPortListPollMs);
}

void CtarnelDlg::CreatePages() {
    for (int id : kPageOfTab) {
        QWidget* page = CreatePage(id, *m_session, m_registry, Tabs());
        page->hide();
    }
    // Page 132 (gamma) is part of the product's resources but never created.
    // Pages start 21 pixels down, a little inside the tab bar: keep the bar clickable on top.
    Tabs()->Bar()->raise();
}

void CtarnelDlg::ConnectHandlers() {
    auto clicked = [this](int id, auto handler) {
        connect(Control<QPushButton>(id), &QPushButton::clicked, this, [this, handler] {
            if (!m_shutdownStarted) handler();
        });
    };
    CSession& s = *m_session;
    clicked(m::Clear, [this] { m_console->Clear(); });
    clicked(m::Scan, [&s] {
        s.runFlag = true;
        s.StartWorker();  // refuses while a worker still runs
    });
    clicked(m::Temperature, [&s] { s.PostRequest(Request::ReadTemperature); });
    clicked(m::Load, [&s] { s.PostRequest(Request::LoadConfigSet); });
    clicked(m::Reflash, [&s] { s.PostRequest(Request::ReadBack); });
    clicked(m::Save, [&s] { s.PostRequest(SaveRequest(s.factoryMode, s.configSet)); });
    clicked(m::Reset, [&s] { s.PostRequest(Request::Restart); });
    clicked(m::PadUp, [this] { MovePad(0, 1); });
    clicked(m::PadDown, [this] { MovePad(0, -1); });
    clicked(m::PadLeft, [this] { MovePad(-1, 0); });
    clicked(m::PadRight, [this] { MovePad(1, 0); });

    connect(Control<QComboBox>(m::ConfigSelector), &QComboBox::activated, this, [&s](int row) {
        if (row == s.configSet) return;
        s.configSet = row;
        s.PostRequest(Request::SelectConfigSet);
    });
    connect(Tabs()->Bar(), &QTabBar::currentChanged, this, &CtarnelDlg::ShowPageOfTab);
}

void CtarnelDlg::MovePad(int dx, int dy) {
    m_padX += dx;
    m_padY += dy;
    m_session->LogPrint(LogTool, "%d, %d\n", m_padX, m_padY);
}

void CtarnelDlg::ShowPageOfTab(int index) {
    if (index < 0 || index > 6) return;
    for (int i = 0; i < 7; ++i)
        if (QWidget* page = Page(kPageOfTab[i]); page && i != index) page->hide();
    if (QWidget* page = Page(kPageOfTab[index])) page->show();
}

void CtarnelDlg::SetFactoryMode(bool on) {
    m_session->factoryMode = on;
    m_session->Wake();  // the worker's idle wait depends on the mode (watchdog)
    if (!on) {
        // The check box that stops the polling is on a factory page, gone in normal mode.
        m_session->StopFrameRatePolling();
        m_controls.SetCheck(dlg::Fpn, idc::fpn::CheckFrameRate, false);
    }

    res::TabControl* tabs = Tabs();
    QTabBar* bar = tabs->Bar();
    int selected = bar->currentIndex();

    ApplyLayout(*this, layout::ForMode(on));

    {
        const QSignalBlocker block(bar);
        while (bar->count() > 0) bar->removeTab(0);
        if (on)
            for (const char* text : kFactoryTabs) bar->addTab(QString::fromLatin1(text));
        else
            for (const char* text : kNormalTabs) bar->addTab(QString::fromLatin1(text));
    }

    for (int i = 0; i < bar->count(); ++i) {
        if (QWidget* page = Page(kPageOfTab[i])) {
            page->setGeometry(tabs->PageRect());
            page->show();
        }
    }

    for (int id : layout::kTriggerFactoryOnly) m_controls.Show(dlg::Trigger, id, on);

    if (selected < 0 || selected > 3) selected = 0;
    {
        const QSignalBlocker block(bar);
        bar->setCurrentIndex(selected);
    }
    for (int id : kPageOfTab)
        if (QWidget* page = Page(id)) page->hide();
    ShowPageOfTab(selected);

    m_session->EnableControls(true);
}

void CtarnelDlg::OnCommandLineEnter() {
    const QString text = Control<QLineEdit>(m::CommandLine)->text();
    m_session->SetCommandText(text);
    if (text == QLatin1String("SaveConfig"))
        m_session->PostRequest(Request::SaveFactoryConfig);
    else if (!text.isEmpty())
        m_session->PostRequest(Request::SendTyped);
    if (!text.isEmpty()) m_commandLine->Sent(text);
}

void CtarnelDlg::OnAccessCodeEnter() {
    auto* field = Control<QLineEdit>(m::AccessCode);
    if (CheckAccessCode(field->text())) {
        SetFactoryMode(true);  // the field stays, showing its masked text
    } else {
        SetFactoryMode(false);
        field->clear();
        field->hide();
    }
}

void CtarnelDlg::ShowAbout() {
    CAboutDlg about(this, &m_registry);
    about.exec();
}

// ---- closing -----------------------------------------------------------------------------------

// QDialog's own done() hides the window without a close event, so it would skip the shutdown.
void CtarnelDlg::done(int result) {
    setResult(result);
    close();
}

// QDialog rejects on Esc (and the platform's other cancel keys); this window stays open.
void CtarnelDlg::reject() {}

// ---- events ------------------------------------------------------------------------------------

bool CtarnelDlg::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return QDialog::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (IsEnterKey(key)) {
        if (!m_shutdownStarted) {
            if (watched == Control(m::CommandLine)) OnCommandLineEnter();
            if (watched == Control(m::AccessCode)) OnAccessCodeEnter();
        }
        return true;
    }
    if (key == Qt::Key_Escape) return true;
    return QDialog::eventFilter(watched, event);
}

void CtarnelDlg::keyPressEvent(QKeyEvent* event) {
    // Enter and Esc that no control took end here: they never close the window or press a button.
    if (IsEnterKey(event->key()) || event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    // Not QDialog's: it presses a default button on Enter and rejects on the cancel keys.
    QWidget::keyPressEvent(event);
}

void CtarnelDlg::showEvent(QShowEvent* event) {
    // Not QDialog's, which centres the window at its normal width, so that factory mode widens
    // it past the right edge of a small screen. The window system places it, as any main window.
    QWidget::showEvent(event);
}

void CtarnelDlg::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && InHotSpot(event->position().toPoint())) {
        auto* field = Control<QLineEdit>(m::AccessCode);
        field->clear();
        field->show();
        field->setFocus();
    }
    QDialog::mouseDoubleClickEvent(event);
}

void CtarnelDlg::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    menu.addAction(m_aboutAction);
    // Camera settings files go through the worker like every request; only with a camera.
    const bool connected = m_session->runFlag && m_session->WorkerRunning();
    menu.addAction(tr("Save Camera Settings\u2026"), this, &CtarnelDlg::SaveCameraSettings)
        ->setEnabled(connected);
    menu.addAction(tr("Load Camera Settings\u2026"), this, &CtarnelDlg::LoadCameraSettings)
        ->setEnabled(connected);
    menu.addAction(tr("Defect Map Viewer\u2026"), this,
                   [this] { OpenMapViewer(this, m_session->LastMapFile()); });
    menu.addAction(tr("Temperature Trend\u2026"), m_trends, &TrendWindows::ShowTemperature);
    menu.addAction(tr("Frame Rate Trend\u2026"), m_trends, &TrendWindows::ShowFrameRates);
    menu.exec(event->globalPos());
}

void CtarnelDlg::SaveCameraSettings() {
    const QString path = QFileDialog::getSaveFileName(this, tr("Save Camera Settings"), QString(),
                                                      tr("Camera settings (*.ini);;All files (*)"));
    if (!path.isEmpty()) m_session->PostJob([path](CSession& s) { SaveSettingsJob(s, path); });
}

void CtarnelDlg::LoadCameraSettings() {
    const QString path = QFileDialog::getOpenFileName(this, tr("Load Camera Settings"), QString(),
                                                      tr("Camera settings (*.ini);;All files (*)"));
    if (!path.isEmpty()) m_session->PostJob([path](CSession& s) { LoadSettingsJob(s, path); });
}

void CtarnelDlg::closeEvent(QCloseEvent* event) {
    // Stopping a download halfway leaves a partial map in the camera: the operator decides.
    if (!m_shutdownStarted && !m_controls.Closing() && m_controls.DownloadRunning() &&
        QMessageBox::question(
            this, QStringLiteral("tarnel"),
            QStringLiteral("A defect map is being downloaded to the camera. Closing now stops it "
                           "halfway and leaves a partial map in the camera.\n\nClose anyway?"),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes) {
        event->ignore();
        return;
    }
    if (m_controls.ModalActive()) {
        // A box shown for the worker sits below this call on the stack: end it first, then
        // close again once it has returned.
        BeginClosing();
        m_controls.CancelModal();
        event->ignore();
        QTimer::singleShot(0, this, &QWidget::close);
        return;
    }
    if (m_shutdownStarted && !m_shutdownDone) {
        event->ignore();  // a second close while the first one waits for the worker
        return;
    }
    Shutdown();
    event->accept();
}

void CtarnelDlg::BeginClosing() {
    // The session stops first: by the time the controls answer with empty defaults it already
    // refuses to send, so no operand read as empty reaches the camera.
    m_session->RequestStop();
    m_controls.SetClosing(true);
}

void CtarnelDlg::Shutdown() {
    if (m_shutdownStarted) return;
    m_shutdownStarted = true;
    BeginClosing();
    m_controls.StopTimer(0);
    m_controls.StopTimer(1);
    // The worker may be waiting for a call that only this thread can serve: keep serving events
    // (but no operator input) until it has ended. The timer bounds each wait.
    QTimer wake;
    wake.start(10);
    QElapsedTimer waited;
    waited.start();
    while (m_session->WorkerRunning() && waited.elapsed() < m_options.workerWaitMs)
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents |
                                        QEventLoop::WaitForMoreEvents);
    if (m_session->WorkerRunning()) {
        LeaveWorkerBehind();
    } else {
        m_session->JoinWorker();
        if (m_session->Port().IsOpen()) m_session->Port().Close();
    }
    m_shutdownDone = true;
}

void CtarnelDlg::LeaveWorkerBehind() {
    // Nothing takes a thread back from a call that does not return: the window closes without
    // it, and says where it was left.
    QStringList calls;
    for (const std::string& call : ClSerialCallsInside()) calls << QString::fromStdString(call);
    QString text = QStringLiteral("The worker has not ended in %1 s; closing without it")
                       .arg(m_options.workerWaitMs / 1000.0);
    if (!calls.isEmpty())
        text += QStringLiteral(", left inside ") + calls.join(QStringLiteral(", "));
    m_session->LogPrint(LogTool, "%s\n", qUtf8Printable(text));
    WriteText(stderr, QStringLiteral("tarnel: ") + text + QLatin1Char('\n'));
    m_workerLeftBehind = true;
}

}  // namespace tarnel
