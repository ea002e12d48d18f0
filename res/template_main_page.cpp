// Controls of dialog 129 (CDlg_1st, the "Main" tab): child page, 332 x 340 dialog units.
#include "res/ids.h"
#include "res/templates.h"

namespace tarnel::res {

namespace {
namespace m = idc::mainpage;

// Rows: {id, Kind, "text", x, y, w, h, style}, in creation order. The version box is filled by
// the configuration read-back; the other controls come with the page's own work.
constexpr ControlTemplate kControls[] = {
    {kNoId, Kind::Group, "Version Info.", 7, 190, 88, 41},
    {kNoId, Kind::Label, "FPGA", 21, 203, 18, 8},
    {kNoId, Kind::Label, "MCU", 21, 216, 16, 8},
    {m::FpgaVersion, Kind::Label, "---", 43, 203, 31, 10, AlignCenter},
    {m::McuVersion, Kind::Label, "---", 43, 216, 31, 10, AlignCenter},
};
}  // namespace

const DialogTemplate kMainPageTemplate{dlg::MainPage, nullptr, 332, 340, kControls};

}  // namespace tarnel::res
