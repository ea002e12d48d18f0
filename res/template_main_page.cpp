// Controls of dialog 129 (CDlg_1st, the "Main" tab): child page, 332 x 340 dialog units.
#include "res/ids.h"
#include "res/templates.h"

namespace tarnel::res {

namespace {
namespace m = idc::mainpage;

// Rows: {id, Kind, "text", x, y, w, h, style, accessible name}, in creation order (also the
// focus order). The empty middle of the page, between the groups on the left and the region
// column on the right, is where the page draws its region preview. The radio buttons, check
// boxes, the two version captions and the "Image Signal Processing" box are wider than the
// product's layout: its sizes clip these texts in the 8-point font at 1.5 x 1.625 pixels per
// unit, and nothing stands to their right.
constexpr ControlTemplate kControls[] = {
    {kNoId, Kind::Group, "Readout  Mode", 7, 7, 88, 78},
    {m::Normal, Kind::Radio, "Normal", 16, 23, 62, 10, GroupStart | Disabled},
    {m::Roi, Kind::Radio, "ROI", 16, 37, 62, 10, Disabled},
    {m::Subsampling, Kind::Radio, "Subsampling", 16, 51, 62, 10, Hidden | Disabled},
    {m::Binning, Kind::Radio, "Binning(2x2)", 16, 65, 62, 10, Hidden | Disabled},
    {kNoId, Kind::Group, "Test Pattern", 7, 88, 88, 64},
    {m::Pattern1, Kind::Check, "Pattern #1", 16, 104, 56, 10},
    {m::Pattern2, Kind::Check, "Pattern #2", 16, 118, 56, 10},
    {m::Pattern3, Kind::Check, "Pattern #3", 16, 132, 56, 10},
    {kNoId, Kind::Group, "Version Info.", 7, 190, 88, 41},
    {kNoId, Kind::Label, "FPGA", 21, 203, 20, 8},
    {kNoId, Kind::Label, "MCU", 21, 216, 20, 8},
    {m::FpgaVersion, Kind::Label, "---", 43, 203, 31, 10, AlignCenter},
    {m::McuVersion, Kind::Label, "---", 43, 216, 31, 10, AlignCenter},
    {kNoId, Kind::Group, "Image Signal Processing", 103, 190, 124, 41},
    {m::Dpc, Kind::Check, "Defective Pixel Correction", 112, 203, 110, 10},
    {m::Prnu, Kind::Check, "PRNU Correction", 112, 217, 76, 10},
    {m::RoiStartY, Kind::Edit, nullptr, 280, 11, 36, 14, AlignCenter | Disabled, "Vertical Start"},
    {m::RoiStartYSpin, Kind::UpDown, nullptr, 304, 27, 11, 14, Buddy | Disabled,
     "Vertical Start spin"},
    {m::RoiHeight, Kind::Edit, nullptr, 280, 83, 36, 14, AlignCenter | Disabled, "Height"},
    {m::RoiHeightSpin, Kind::UpDown, nullptr, 304, 99, 11, 14, Buddy | Disabled, "Height spin"},
    {m::RoiEndYLabel, Kind::Label, "5120", 280, 154, 24, 14, AlignCenter},
    {m::RoiStartX, Kind::Edit, nullptr, 106, 171, 36, 14, AlignCenter | Disabled,
     "Horizontal Start"},
    {m::RoiStartXSpin, Kind::UpDown, nullptr, 146, 171, 12, 14, Buddy | Disabled,
     "Horizontal Start spin"},
    {m::RoiWidth, Kind::Edit, nullptr, 177, 171, 36, 14, AlignCenter | Disabled, "Width"},
    {m::RoiWidthSpin, Kind::UpDown, nullptr, 217, 171, 12, 14, Buddy | Disabled, "Width spin"},
    {m::RoiEndXLabel, Kind::Label, "5120", 253, 171, 24, 14, AlignCenter},
    {m::FullArea, Kind::Button, "Full Area", 279, 171, 38, 14, Disabled},
    {m::SpareLabel, Kind::Label, "---", 301, 319, 24, 14, AlignCenter | Hidden},
};
}  // namespace

const DialogTemplate kMainPageTemplate{dlg::MainPage, nullptr, 332, 340, kControls};

}  // namespace tarnel::res
