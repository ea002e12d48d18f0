// CDlg_Select_Com (dialog 134): lets the operator pick one of several ports where the camera
// answered. The selected index starts at 0, so "OK" without a click takes the first candidate.
// A row whose device has a stable name (/dev/serial/by-id/...) shows it as its tooltip, so the
// operator can tell two adapters apart.
#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

#include "serial/ports.h"

class QListWidget;

namespace tarnel {
namespace res {
class ControlRegistry;
}

class CDlg_Select_Com : public QDialog {
    Q_OBJECT
public:
    explicit CDlg_Select_Com(const QStringList& candidates, QWidget* parent = nullptr,
                             res::ControlRegistry* registry = nullptr,
                             const QString& stableNames = QLatin1String(kStableNamesById));

    // The row chosen last (-1 when the selection was cleared); 0 until the operator chooses.
    int SelectedIndex() const { return m_selected; }
    QListWidget* List() const { return m_list; }
    // SelectedIndex() after "OK", -1 after "Cancel" or closing.
    static int Ask(const QStringList& candidates, QWidget* parent,
                   res::ControlRegistry* registry = nullptr);

private:
    QListWidget* m_list = nullptr;
    int m_selected = 0;
};

}  // namespace tarnel
