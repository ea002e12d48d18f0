#include "app/command_line_aids.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStandardItemModel>
#include <algorithm>
#include <vector>

#include "engine/camera_command_table.h"
#include "pages/page.h"

namespace tarnel {

namespace {

// The text a completion puts into the line: the command word alone, which the popup shows with
// its operands.
constexpr int kWordRole = Qt::UserRole;

QString Text(std::string_view text) {
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// The camera's commands in alphabetical order, as the popup lists them.
QStandardItemModel* CommandModel(QObject* parent) {
    std::vector<const CameraCommandRow*> rows;
    for (const CameraCommandRow& row : CameraCommandTable()) rows.push_back(&row);
    std::sort(rows.begin(), rows.end(), [](const CameraCommandRow* a, const CameraCommandRow* b) {
        return Text(CommandWord(*a)).compare(Text(CommandWord(*b)), Qt::CaseInsensitive) < 0;
    });
    auto* model = new QStandardItemModel(parent);
    for (const CameraCommandRow* row : rows) {
        auto* item = new QStandardItem(Text(row->syntax));
        item->setData(Text(CommandWord(*row)), kWordRole);
        item->setToolTip(
            QStringLiteral("%1\nFor example: %2 \u2192 %3")
                .arg(Text(row->description), Text(row->example),
                     Text(row->reply).replace(QLatin1Char('\n'), QLatin1String(" / "))));
        item->setEditable(false);
        model->appendRow(item);
    }
    return model;
}

}  // namespace

CommandLineAids::CommandLineAids(QLineEdit* edit, CommandHistory* history)
    : QObject(edit), m_edit(edit), m_history(history ? history : &m_ownHistory) {
    if (!history) m_ownHistory.Load();
    m_edit->installEventFilter(this);

    m_completer = new QCompleter(CommandModel(this), this);
    m_completer->setCompletionRole(kWordRole);
    m_completer->setCaseSensitivity(Qt::CaseInsensitive);
    m_completer->setFilterMode(Qt::MatchStartsWith);
    m_edit->setCompleter(m_completer);
    m_completer->popup()->setAccessibleName(QStringLiteral("Camera commands"));
    // After the completer's own filter, so this one sees the popup's keys first.
    m_completer->popup()->installEventFilter(this);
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

// Keys typed while the popup is open go to the popup. Until a command is chosen in it (Down),
// Enter and Up act on the line as they would without it: Enter sends what is typed, Up recalls
// history. The completer would take Enter to close the popup only, and Up to choose its last
// command.
bool CommandLineAids::PopupKey(QKeyEvent* key) {
    if (m_completer->popup()->currentIndex().isValid()) return false;
    if (!IsEnterKey(key->key()) && key->key() != Qt::Key_Up) return false;
    m_completer->popup()->hide();
    QCoreApplication::sendEvent(m_edit, key);
    return true;
}

bool CommandLineAids::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (watched == m_completer->popup())
        return type == QEvent::KeyPress && PopupKey(static_cast<QKeyEvent*>(event));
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
