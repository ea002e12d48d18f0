// Controls of dialog 133 (CDlg_5th, the "ISP" tab): child page, 332 x 340 dialog units.
#include "res/ids.h"
#include "res/templates.h"

namespace tarnel::res {

// Rows are added with the page: {id, Kind, "text", x, y, w, h, style}, in creation order.
const DialogTemplate kIspTemplate{dlg::Isp, nullptr, 332, 340, {}};

}  // namespace tarnel::res
