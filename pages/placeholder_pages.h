// CDlg_8th, the "..." tab (dialog 138): an empty page with one hidden label. Its sibling
// CDlg_4th (dialog 132, gamma) is never created, so it has no class here.
#pragma once

#include "pages/page.h"

namespace tarnel {

class CDlg_8th : public CPage {
    Q_OBJECT
public:
    CDlg_8th(CSession& session, res::ControlRegistry& registry, QWidget* parent)
        : CPage(dlg::Blank, session, registry, parent) {}
};

}  // namespace tarnel
