// Controls of dialog 130 (CDlg_2nd, the "Trigger" tab): child page, 332 x 340 dialog units.
#include "res/ids.h"
#include "res/templates.h"

namespace tarnel::res {

// Rows are added with the page: {id, Kind, "text", x, y, w, h, style}, in creation order.
const DialogTemplate kTriggerTemplate{dlg::Trigger, nullptr, 332, 340, {}};

}  // namespace tarnel::res
