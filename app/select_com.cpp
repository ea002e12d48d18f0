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
        // A tty shows its stable name; a grabber's port says which library serves it.
        const QString stable = StableName(candidates[row], stableNames);
        const QString tip = ParsePortName(candidates[row].toStdString()).kind == PortKind::Tty
                                ? stable
                                : PortKindTip(candidates[row]);
        if (!tip.isEmpty()) m_list->item(row)->setToolTip(tip);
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
