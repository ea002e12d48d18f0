// Controls of dialog 136 (CDlg_6th, the "Vita25k Reg." tab): child page, 332 x 340 dialog units.
#include "res/ids.h"
#include "res/templates.h"

namespace tarnel::res {

// Rows are added with the page: {id, Kind, "text", x, y, w, h, style}, in creation order.
const DialogTemplate kSensorTemplate{dlg::SensorReg, nullptr, 332, 340, {}};

}  // namespace tarnel::res
