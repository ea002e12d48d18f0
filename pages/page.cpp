#include "pages/page.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalBlocker>

namespace tarnel {

bool IsEnterKey(int key) {
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

CPage::CPage(int dlgId, CSession& session, res::ControlRegistry& registry, QWidget* parent)
    : QWidget(parent), m_dlg(dlgId), m_session(session), m_registry(registry) {
    res::BuildPage(*res::FindTemplate(dlgId), this, &registry);
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        child->installEventFilter(this);
}

QString CPage::Text(int id) const {
    auto* edit = Control<QLineEdit>(id);
    return edit ? edit->text() : QString();
}

void CPage::SetText(int id, const QString& text) const {
    if (auto* edit = Control<QLineEdit>(id)) edit->setText(text);
}

void CPage::OnOperatorChange(int id, std::function<void(bool)> changed) {
    auto* button = Control<QAbstractButton>(id);
    // `toggled`, not `clicked`: the accessible toggle action changes the state without a click.
    // Every change the program makes goes through SetChecked or IControls::SetCheck, which block
    // the button's signals, so what arrives here is the operator's.
    const bool radio = qobject_cast<QRadioButton*>(button) != nullptr;
    connect(button, &QAbstractButton::toggled, this,
            [radio, changed = std::move(changed)](bool on) {
                if (on || !radio) changed(on);
            });
}

void CPage::SetChecked(int id, bool checked) const {
    auto* b = Control<QAbstractButton>(id);
    if (!b) return;
    const QSignalBlocker block(b);
    b->setChecked(checked);
}

bool CPage::eventFilter(QObject* watched, QEvent* event) {
    auto* control = qobject_cast<QWidget*>(watched);
    // A disabled control takes no input; Qt drops it after the filters, so the page must too.
    if (!control || control->parentWidget() != this || !control->isEnabled())
        return QWidget::eventFilter(watched, event);
    const int id = control->property("ctrlId").toInt();
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (IsEnterKey(key)) {
            OnEnter(id);
            return true;
        }
        if (key == Qt::Key_Escape) return true;
    }
    return OnControlEvent(id, event);
}

void CPage::keyPressEvent(QKeyEvent* event) {
    // Enter and Esc on the page itself end here too.
    if (IsEnterKey(event->key()) || event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

}  // namespace tarnel
