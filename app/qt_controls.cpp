/*
 * Lets worker threads drive the GUI's widgets, dialogs and timers. A call made on the GUI thread
 * runs at once; one from another thread goes into m_calls, and DrainCalls runs it on the GUI
 * thread after m_wake has signalled. OnGui makes its caller wait for the result, while Post and
 * Log return as soon as the entry is queued. m_callMutex guards the queue and the state of each
 * waited-for call. Once m_closing is set, OnGui answers with its fallback, so no worker stays
 * blocked on a call that has not begun.
 */
#include "app/qt_controls.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QButtonGroup>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTabBar>
#include <QThread>

#include "app/select_com.h"
#include "app/wake_notifier.h"

namespace tarnel {

QtControls::QtControls(res::ControlRegistry& registry, QObject* parent)
    : QObject(parent), m_registry(registry) {
    for (int t = 0; t < 2; ++t) {
        // The hook is looked up at each tick, so it can be set or replaced while the timer runs; a
        // tick without a hook does nothing.
        connect(&m_timers[t], &QTimer::timeout, this, [this, t] {
            if (m_hooks[t] && !m_closing.load()) m_hooks[t]();
        });
    }
    m_wakeNotifier = new WakeNotifier(m_wake, this);
    connect(m_wakeNotifier, &WakeNotifier::Woken, this, &QtControls::DrainCalls);
}

QtControls::~QtControls() {
    SetClosing(true);
    for (QTimer& t : m_timers) t.stop();
    // A window with a parent is left to that parent; one made without m_window has no other owner.
    if (m_transferWindow && !m_transferWindow->parent()) delete m_transferWindow;
    // Deleted here and not left to QObject's child cleanup, which runs only after this class's
    // members, m_wake among them, are gone.
    delete m_wakeNotifier;
}

void QtControls::SetClosing(bool closing) {
    {
        // Without the lock, a waiter in OnGui could test the old value, miss the notify below and
        // then sleep on.
        std::lock_guard lock(m_callMutex);
        m_closing.store(closing);
    }
    m_callDone.notify_all();  // waiting callers whose call has not begun return now
}

void QtControls::SetTimerHook(int timer, std::function<void()> hook) {
    if (timer == 0 || timer == 1) m_hooks[timer] = std::move(hook);
}

bool QtControls::TimerActive(int timer) const {
    return (timer == 0 || timer == 1) && m_timers[timer].isActive();
}

// ---- the call queue ----------------------------------------------------------------------------

void QtControls::Enqueue(Call call) {
    bool first = false;
    {
        std::lock_guard lock(m_callMutex);
        first = m_calls.empty();
        m_calls.push_back(std::move(call));
    }
    // One byte per burst: the GUI thread empties the whole queue when it wakes.
    if (first) m_wake.Wake();
}

void QtControls::DrainLogs() {
    QList<LogConsole::Entry> logs;
    {
        std::lock_guard lock(m_callMutex);
        // Takes just the run of log entries at the front, so logs and calls keep their order: from
        // log, log, call, log it takes two and leaves the call and the last log.
        while (!m_calls.empty() && m_calls.front().isLog) {
            logs.append(std::move(m_calls.front().log));
            m_calls.pop_front();
        }
    }
    // Appended with the mutex released, so threads that log meanwhile are not held up by the
    // console. Without a console the entries are dropped.
    if (!logs.isEmpty() && m_console) m_console->Append(logs);
}

void QtControls::DrainCalls() {
    // The wake is drained before the queue is emptied. In the other order, a call queued just
    // after the queue ran empty could have its wake swallowed and would lie there until something
    // else woke the GUI thread.
    m_wake.Drain();
    for (;;) {
        DrainLogs();
        Call call;
        {
            std::lock_guard lock(m_callMutex);
            if (m_calls.empty()) return;
            if (m_calls.front().isLog) continue;  // logged while the previous ones were appended
            call = std::move(m_calls.front());
            m_calls.pop_front();
            // Only OnGui's calls have a state. An abandoned one must not run, since its closure
            // refers to a stack frame that is gone. Testing abandoned and setting started under
            // one lock means the caller either gives up first or sees that it has to wait.
            if (call.state) {
                if (call.state->abandoned) continue;
                call.state->started = true;
            }
        }
        // Run with the mutex released: the call may itself log, and DrainLogs takes the same
        // mutex.
        call.run();
        if (call.state) {
            {
                std::lock_guard lock(m_callMutex);
                call.state->done = true;
            }
            // Several threads may wait on this one condition, each for its own state, so all are
            // woken.
            m_callDone.notify_all();
        }
    }
}

// Runs f on the GUI thread and returns its result, or `fallback` when closing has begun. On the
// GUI thread f is called directly, because waiting there for the queue would block the very thread
// that empties it.
template <typename R, typename F>
R QtControls::OnGui(R fallback, F&& f) {
    if (m_closing.load()) return fallback;
    if (QThread::currentThread() == thread()) return f();
    R result = fallback;
    Call call;
    call.state = std::make_shared<CallState>();
    // Refers to this stack frame: the wait below lasts until it has run, or it never runs.
    call.run = [&] {
        // Closing may begin while the call is queued; it then counts as done, and the caller gets
        // the fallback still held in result.
        if (!m_closing.load()) result = f();
    };
    const std::shared_ptr<CallState> state = call.state;
    Enqueue(std::move(call));
    std::unique_lock lock(m_callMutex);
    // Closing ends the wait only for a call that has not started. If it is still queued, it is
    // abandoned and the fallback returned; if f is already running, the wait goes on until done,
    // because f writes into this frame.
    m_callDone.wait(lock, [&] { return state->done || (m_closing.load() && !state->started); });
    if (!state->done) {
        state->abandoned = true;
        return fallback;
    }
    return result;
}

template <typename F>
void QtControls::OnGui(F&& f) {
    // Goes through the form above with a dummy int, so calls without a result wait and give up by
    // the same rules.
    OnGui(0, [&] {
        f();
        return 0;
    });
}

// ---- log ---------------------------------------------------------------------------------------

void QtControls::Log(int type, const QString& text) {
    if (QThread::currentThread() == thread()) {
        DrainLogs();  // what other threads logged before comes first
        if (m_console) m_console->Append(type, text);
        return;
    }
    // Queued without a state, so the logging thread does not wait for the console.
    Call call;
    call.isLog = true;
    call.log = {type, text, m_console ? m_console->Now() : QDateTime()};  // stamped as logged
    Enqueue(std::move(call));
}

// ---- controls ----------------------------------------------------------------------------------

namespace {

// The radio group a button belongs to (exclusive groups refuse to uncheck their checked button).
QButtonGroup* GroupOf(QAbstractButton* b) {
    return b ? b->group() : nullptr;
}

}  // namespace

void QtControls::SetText(int dlg, int id, const QString& text) {
    OnGui([&] {
        QWidget* w = Find(dlg, id);
        if (auto* e = qobject_cast<QLineEdit*>(w))
            e->setText(text);
        else if (auto* l = qobject_cast<QLabel*>(w))
            l->setText(text);
        else if (auto* b = qobject_cast<QAbstractButton*>(w))
            b->setText(text);
        else if (auto* g = qobject_cast<QGroupBox*>(w))
            g->setTitle(text);
        else if (auto* p = qobject_cast<QPlainTextEdit*>(w))
            p->setPlainText(text);
        else if (auto* c = qobject_cast<QComboBox*>(w); c && c->isEditable())
            c->setEditText(text);
        // Told of the text even when no widget with this id took it.
        if (m_textObserver) m_textObserver(dlg, id, text);
    });
}

QString QtControls::Text(int dlg, int id) {
    return OnGui(QString(), [&]() -> QString {
        QWidget* w = Find(dlg, id);
        if (auto* e = qobject_cast<QLineEdit*>(w))
            // A masked field (the access code) never gives its text away.
            return e->echoMode() == QLineEdit::Normal ? e->text() : QString();
        if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
        if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->text();
        if (auto* g = qobject_cast<QGroupBox*>(w)) return g->title();
        if (auto* p = qobject_cast<QPlainTextEdit*>(w)) return p->toPlainText();
        if (auto* c = qobject_cast<QComboBox*>(w)) return c->currentText();
        if (auto* l = qobject_cast<QListWidget*>(w))
            return l->currentItem() ? l->currentItem()->text() : QString();
        // An unknown id or kind of widget also reads as empty, as does a masked field or a call
        // while closing, so callers cannot tell these apart.
        return QString();
    });
}

void QtControls::SetCheck(int dlg, int id, bool checked) {
    OnGui([&] {
        auto* b = qobject_cast<QAbstractButton*>(Find(dlg, id));
        if (!b || !b->isCheckable()) return;
        QButtonGroup* group = GroupOf(b);
        // Signals stay blocked so that a change made by the program does not reach the handlers as
        // if the user had clicked. QSignalBlocker accepts the null group of a button that has
        // none.
        const QSignalBlocker blockButton(b);
        const QSignalBlocker blockGroup(group);
        const bool exclusive = group && group->exclusive();
        // An exclusive group would refuse to uncheck its checked button. With exclusivity lifted,
        // SetCheck(false) can leave the group with none checked, but checking no longer clears the
        // others, so the loop below does it.
        if (exclusive) group->setExclusive(false);
        if (exclusive && checked) {
            // An automatic radio button in its group: checking it clears the others.
            for (QAbstractButton* other : group->buttons())
                if (other != b) {
                    const QSignalBlocker blockOther(other);
                    other->setChecked(false);
                }
        }
        b->setChecked(checked);
        if (exclusive) group->setExclusive(true);
    });
}

bool QtControls::IsChecked(int dlg, int id) {
    return OnGui(false, [&] {
        auto* b = qobject_cast<QAbstractButton*>(Find(dlg, id));
        return b && b->isChecked();
    });
}

void QtControls::Select(int dlg, int id, int index) {
    OnGui([&] {
        QWidget* w = Find(dlg, id);
        const QSignalBlocker block(w);
        if (auto* c = qobject_cast<QComboBox*>(w)) {
            // An index out of range clears the selection: with 3 items, 2 picks the last one and 3
            // becomes -1. A list does the same, a slider clamps the value to its range, and a tab
            // control ignores it.
            c->setCurrentIndex(index >= 0 && index < c->count() ? index : -1);
        } else if (auto* l = qobject_cast<QListWidget*>(w)) {
            if (index >= 0 && index < l->count()) {
                l->setCurrentRow(index);
            } else {
                // Both are cleared because Selection looks at the selected items while Text reads
                // the current one.
                l->clearSelection();
                l->setCurrentRow(-1);
            }
        } else if (auto* s = qobject_cast<QAbstractSlider*>(w)) {
            s->setValue(index);
        } else if (auto* t = qobject_cast<res::TabControl*>(w)) {
            // The bar is an object with signals of its own, which blocking the tab control does
            // not stop.
            const QSignalBlocker blockBar(t->Bar());
            if (index >= 0 && index < t->Bar()->count()) t->Bar()->setCurrentIndex(index);
        }
    });
}

void QtControls::SelectText(int dlg, int id, const QString& text) {
    OnGui([&] {
        QWidget* w = Find(dlg, id);
        const QSignalBlocker block(w);
        if (auto* c = qobject_cast<QComboBox*>(w)) {
            const int row = c->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
            // Unlike Select with a bad index, a text that is not found leaves the selection as it
            // was. Of equal texts the first is taken.
            if (row >= 0) c->setCurrentIndex(row);
        } else if (auto* l = qobject_cast<QListWidget*>(w)) {
            const QList<QListWidgetItem*> items =
                l->findItems(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
            if (!items.isEmpty()) l->setCurrentItem(items.first());
        }
    });
}

int QtControls::Selection(int dlg, int id) {
    return OnGui(-1, [&] {
        QWidget* w = Find(dlg, id);
        if (auto* c = qobject_cast<QComboBox*>(w)) return c->currentIndex();
        // A list can keep a current row with nothing selected, so the selection is tested before
        // the row is reported.
        if (auto* l = qobject_cast<QListWidget*>(w))
            return l->selectedItems().isEmpty() ? -1 : l->currentRow();
        if (auto* s = qobject_cast<QAbstractSlider*>(w)) return s->value();
        if (auto* t = qobject_cast<res::TabControl*>(w)) return t->Bar()->currentIndex();
        return -1;
    });
}

void QtControls::Enable(int dlg, int id, bool enabled) {
    OnGui([&] {
        if (QWidget* w = Find(dlg, id)) w->setEnabled(enabled);
    });
}

void QtControls::Show(int dlg, int id, bool visible) {
    OnGui([&] {
        if (QWidget* w = Find(dlg, id)) w->setVisible(visible);
    });
}

void QtControls::Repaint(int dlg, int id) {
    OnGui([&] {
        QWidget* w = id == kWholeDialog ? m_registry.Dialog(dlg) : Find(dlg, id);
        // update() only schedules the painting, so several requests before the next paint become
        // one.
        if (w) w->update();
    });
}

// ---- modal boxes -------------------------------------------------------------------------------

int QtControls::RunModal(QDialog* dialog) {
    // exec() runs its own event loop, from which CancelModal reaches the dialog through this
    // pointer. It is cleared afterwards because the dialogs live on their callers' stacks.
    m_modal = dialog;
    const int result = dialog->exec();
    m_modal = nullptr;
    return result;
}

void QtControls::CancelModal() {
    // Rejecting ends exec(), so AskPort returns -1 and AskSaveFile an empty string. The dialog is
    // touched directly, so this belongs on the GUI thread.
    if (m_modal) m_modal->reject();
}

int QtControls::AskPort(const QStringList& candidates) {
    return OnGui(-1, [&] {
        CDlg_Select_Com dialog(candidates, m_window, &m_registry);
        // Closing may have begun while the dialog was open; even an accepted choice then counts as
        // cancelled.
        if (RunModal(&dialog) != QDialog::Accepted || m_closing.load()) return -1;
        return dialog.SelectedIndex();
    });
}

QString QtControls::AskSaveFile(const QString& suggestedName) {
    return OnGui(QString(), [&] {
        QFileDialog dialog(m_window);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setNameFilters(
            {QStringLiteral("csv file (*.csv)"), QStringLiteral("All Files (*)")});
        // Added to a name typed without a suffix: "run1" becomes "run1.csv".
        dialog.setDefaultSuffix(QStringLiteral("csv"));
        dialog.selectFile(suggestedName);
        if (RunModal(&dialog) != QDialog::Accepted || m_closing.load()) return QString();
        const QStringList files = dialog.selectedFiles();
        return files.isEmpty() ? QString() : files.first();
    });
}

void QtControls::LinkErrorBox(const QString& text) {
    OnGui([&] {
        QMessageBox box(QMessageBox::Critical, QStringLiteral("tarnel"), text, QMessageBox::Ok,
                        m_window);
        // A worker that reports an error here waits in OnGui until the box is dismissed.
        RunModal(&box);
    });
}

// ---- timers and quitting -----------------------------------------------------------------------

void QtControls::StartTimer(int timer, int periodMs) {
    if (timer != 0 && timer != 1) return;
    // A QTimer has to be started on its own thread. While closing, OnGui drops the call, so no
    // timer is started again.
    OnGui([&] { m_timers[timer].start(periodMs); });
}

void QtControls::StopTimer(int timer) {
    if (timer != 0 && timer != 1) return;
    // Stopping is allowed while closing: a timer must not outlive the window.
    if (QThread::currentThread() == thread()) {
        m_timers[timer].stop();
        return;
    }
    OnGui([&] { m_timers[timer].stop(); });
}

// ---- map transfers -----------------------------------------------------------------------------

void QtControls::Post(std::function<void()> f) {
    if (QThread::currentThread() == thread()) {
        f();
        return;
    }
    Call call;
    // Without a state this call is never abandoned and runs even while closing, so posted
    // functions test m_closing themselves where it matters.
    call.run = std::move(f);
    Enqueue(std::move(call));
}

void QtControls::TransferBegins(Transfer kind) {
    // Cleared on the caller's thread before posting, so TransferCancelled is right as soon as this
    // returns, even if the window is not up yet.
    m_transferCancel = false;  // a cancel meant for an earlier backup
    Post([this, kind] {
        if (m_closing.load()) return;
        if (m_transferWindow) m_transferWindow->deleteLater();
        m_transferWindow = new CTransferProgressDlg(kind, m_window);
        connect(m_transferWindow, &CTransferProgressDlg::cancelRequested, this,
                [this] { m_transferCancel = true; });
        m_transferWindow->show();
    });
}

void QtControls::TransferProgress(int done, int total) {
    Post([this, done, total] {
        // Progress that arrives with no window up is dropped.
        if (m_transferWindow && !m_closing.load()) m_transferWindow->SetProgress(done, total);
    });
}

bool QtControls::TransferCancelled() {
    // Reads the atomic flag without the queue, so a transfer can poll it often without waiting for
    // the GUI thread.
    return m_transferCancel.load();
}

void QtControls::TransferEnds() {
    Post([this] {
        if (!m_transferWindow) return;
        m_transferWindow->hide();
        m_transferWindow->deleteLater();
        // Progress that runs after this finds no window and does nothing.
        m_transferWindow = nullptr;
    });
}

void QtControls::Quit() {
    if (m_closing.load()) return;
    // Always posted: the worker may be inside a blocking call that the close has to wait for.
    Call call;
    call.run = [this] {
        if (m_window)
            m_window->close();
        else
            QCoreApplication::quit();
    };
    // On the GUI thread, Qt's event queue puts the close off until the handler that asked for it
    // has returned.
    if (QThread::currentThread() == thread())
        QMetaObject::invokeMethod(this, call.run, Qt::QueuedConnection);
    else
        Enqueue(std::move(call));
}

}  // namespace tarnel
