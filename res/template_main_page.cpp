// Controls of dialog 129 (CDlg_1st, the "Main" tab): child page, 332 x 340 dialog units.
#include "res/ids.h"
#include "res/templates.h"

namespace tarnel::res {

// Rows are added with the page: {id, Kind, "text", x, y, w, h, style}, in creation order.
const DialogTemplate kMainPageTemplate{dlg::MainPage, nullptr, 332, 340, {}};

}  // namespace tarnel::res
