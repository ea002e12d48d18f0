// The page of each page dialog id. Pages whose controls are not built yet are plain CPages
// holding their dialog table.
#include "pages/fpn_page.h"
#include "pages/gain_page.h"
#include "pages/isp_page.h"
#include "pages/main_page.h"
#include "pages/placeholder_pages.h"
#include "pages/sensor_page.h"
#include "pages/trigger_page.h"
#include "res/ids.h"

namespace tarnel {

CPage* CreatePage(int dlgId, CSession& session, res::ControlRegistry& registry, QWidget* parent) {
    switch (dlgId) {
        case dlg::MainPage:
            return new CDlg_1st(session, registry, parent);
        case dlg::Trigger:
            return new CDlg_2nd(session, registry, parent);
        case dlg::Gain:
            return new CDlg_3rd(session, registry, parent);
        case dlg::Isp:
            return new CDlg_5th(session, registry, parent);
        case dlg::SensorReg:
            return new CDlg_6th(session, registry, parent);
        case dlg::Fpn:
            return new CDlg_7th(session, registry, parent);
        case dlg::Blank:
            return new CDlg_8th(session, registry, parent);
        default:
            return new CPage(dlgId, session, registry, parent);
    }
}

}  // namespace tarnel
