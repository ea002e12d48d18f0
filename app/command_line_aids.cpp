#include "app/command_line_aids.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

namespace tarnel {

CommandLineAids::CommandLineAids(QLineEdit* edit, CommandHistory* history)
    : QObject(edit), m_edit(edit), m_history(history ? history : &m_ownHistory) {
    if (!history) m_ownHistory.Load();
    m_edit->installEventFilter(this);
}

CommandLineAids::~CommandLineAids() {
    SetPending(false);
}

void CommandLineAids::Sent(const QString& command) {
    m_history->Add(command);
    if (m_history == &m_ownHistory) m_ownHistory.Save();
    SetPending(true);
}

void CommandLineAids::SetPending(bool pending) {
    if (pending == m_pending) return;
    m_pending = pending;
    // Watching every click and key of the application only while a focus return is due.
    if (pending)
        qApp->installEventFilter(this);
    else
        qApp->removeEventFilter(this);
}

void CommandLineAids::Recall(bool older) {
    const std::optional<QString> text =
        older ? m_history->Older(m_edit->text()) : m_history->Newer();
    if (text) m_edit->setText(*text);  // the cursor goes to the end, as in a shell
}

bool CommandLineAids::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (watched == m_edit) {
        if (type == QEvent::EnabledChange && m_pending && m_edit->isEnabled()) {
            SetPending(false);
            m_edit->setFocus(Qt::OtherFocusReason);
            m_edit->selectAll();
        } else if (type == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (key->modifiers() == Qt::NoModifier || key->modifiers() == Qt::KeypadModifier) {
                if (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) {
                    Recall(key->key() == Qt::Key_Up);
                    return true;
                }
            }
        }
        return false;
    }
    // The operator went on elsewhere in this window while the request ran: leave the focus there.
    if (m_pending && (type == QEvent::MouseButtonPress || type == QEvent::KeyPress)) {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget && widget->window() == m_edit->window()) SetPending(false);
    }
    return false;
}

}  // namespace tarnel
