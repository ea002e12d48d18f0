#include "app/select_com.h"

#include <QListWidget>
#include <QPushButton>

#include "res/builder_ui.h"
#include "res/ids.h"
#include "serial/port_name.h"

namespace tarnel {

CDlg_Select_Com::CDlg_Select_Com(const QStringList& candidates, QWidget* parent,
                                 res::ControlRegistry* registry, const QString& stableNames)
    : QDialog(parent) {
    const res::DialogTemplate& t = *res::FindTemplate(dlg::SelectCom);
    setWindowTitle(QString::fromUtf8(t.caption));
    setFixedSize(res::DluX(t.w), res::DluY(t.h));
    res::BuildControls(t, this, registry);

    m_list = findChild<QListWidget*>(QString::number(idc::selectcom::List));
    m_list->addItems(candidates);
    for (int row = 0; row < m_list->count(); ++row) {
        // Every row says what kind of port it is: a tty by its stable name where it has one, a
        // grabber's port by the library that serves it; above that, the system's own name for
        // the device where it has one ("USB Serial Port (COM5)").
        const bool tty = ParsePortName(candidates[row].toStdString()).kind == PortKind::Tty;
        const QString stable = tty ? StableName(candidates[row], stableNames) : QString();
        const QString tip = stable.isEmpty() ? PortKindTip(candidates[row]) : stable;
        const QString description = tty ? PortDescription(candidates[row]) : QString();
        m_list->item(row)->setToolTip(
            description.isEmpty() ? tip : description + QLatin1Char('\n') + tip);
    }
    connect(m_list, &QListWidget::itemSelectionChanged, this, [this] {
        const QList<QListWidgetItem*> items = m_list->selectedItems();
        m_selected = items.isEmpty() ? -1 : m_list->row(items.first());
    });
    connect(findChild<QPushButton*>(QString::number(idc::Ok)), &QPushButton::clicked, this,
            &QDialog::accept);
    connect(findChild<QPushButton*>(QString::number(idc::Cancel)), &QPushButton::clicked, this,
            &QDialog::reject);
}

int CDlg_Select_Com::Ask(const QStringList& candidates, QWidget* parent,
                         res::ControlRegistry* registry) {
    CDlg_Select_Com dialog(candidates, parent, registry);
    return dialog.exec() == QDialog::Accepted ? dialog.SelectedIndex() : -1;
}

}  // namespace tarnel
