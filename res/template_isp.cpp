// Controls of dialog 133 (CDlg_5th, the "ISP" tab): child page, 332 x 340 dialog units.
#include "res/ids.h"
#include "res/templates.h"

namespace tarnel::res {

namespace {
namespace i = idc::isp;

// Rows: {id, Kind, "text", x, y, w, h, style, accessible name}, in creation order (also the
// focus order). The layout was drawn for a narrower dialog font than Linux's 8-point sans. Where
// a text would not fit and nothing stands beside the control, the control is wider: "Generate
// Gray Data", the check boxes, "Horizontal Pixel No.", the restore button (up to its frame) and
// the two buttons at the bottom. The field labels before their edits, the restore button and the
// preview boxes still need a smaller font, which the page gives them.
constexpr ControlTemplate kControls[] = {
    {i::PrnuGroup, Kind::Group, "PRNU Correction Data", 7, 7, 308, 74},
    {i::GenerateGray, Kind::Button, "Generate Gray Data", 16, 19, 84, 14},
    {i::PrnuLevelLabel, Kind::Label, "PRNU Reference Level\n(0~255)", 16, 37, 75, 17},
    {i::PrnuLevel, Kind::Edit, nullptr, 92, 38, 40, 14, AlignRight, "PRNU Reference Level"},
    {i::PrnuCorrection, Kind::Check, "PRNU Correction", 141, 40, 80, 10},
    {i::PrnuGainLabel, Kind::Label, "PRNU Formula Gain (1.00~1.999)", 16, 57, 72, 17, WordWrap},
    {i::PrnuGain, Kind::Edit, nullptr, 92, 58, 40, 14, AlignRight, "PRNU Formula Gain"},
    {i::PrnuGainSpin, Kind::UpDown, nullptr, 136, 58, 12, 14, Buddy, "PRNU Formula Gain"},
    {i::SavePrnuFlash, Kind::Button, "Save to Flash", 226, 38, 80, 14},
    {i::DefectGroup, Kind::Group, "Defective Pixel Correction Data", 7, 85, 308, 123},
    {i::PointGroup, Kind::Group, "Defective Pixel Point", 46, 97, 112, 69, AlignCenter},
    {i::PixelXLabel, Kind::Label, "Horizontal\nPixel No.", 64, 109, 40, 18},
    {i::PixelX, Kind::Edit, nullptr, 64, 128, 33, 12, AlignRight, "Horizontal Pixel No."},
    {i::CommaLabel, Kind::Label, ",", 97, 130, 8, 9},
    {i::LineYLabel, Kind::Label, "Vertical\nLine No.", 106, 109, 33, 18},
    {i::LineY, Kind::Edit, nullptr, 106, 128, 33, 12, AlignRight, "Vertical Line No."},
    {i::WriteDefect, Kind::Button, "Write Defective Pixel", 57, 145, 90, 14},
    {i::MapGroup, Kind::Group, "Defective Pixels Map", 163, 97, 112, 69, AlignCenter},
    {i::LoadCsv, Kind::Button, "Load from *.csv File", 174, 120, 90, 14},
    {i::Download, Kind::Button, "Download to Camera", 174, 137, 90, 14, Disabled},
    {i::DpcCorrection, Kind::Check, "Defective Pixel\nCorrection", 16, 177, 80, 18},
    {i::SaveDefectFlash, Kind::Button, "Save to Flash", 105, 170, 110, 14},
    {i::BackupToCsv, Kind::Button, "Backup from Flash to *.csv", 105, 188, 110, 14},
    {i::SetList, Kind::DropList, nullptr, 33, 215, 50, 30, Sorted, "User set"},
    {i::Restore, Kind::Button, "Restore and Save PRNU and DPC Data from Factory Default", 87, 214,
     222, 14},
    {i::LevelGroup, Kind::Group, "Defective Pixel Correction", 7, 244, 308, 88},
    {i::DarkLevelLabel, Kind::Label, "Dark Pixel Level", 16, 259, 54, 8},
    {i::DarkLevel, Kind::Edit, nullptr, 71, 256, 40, 14, AlignRight, "Dark Pixel Level"},
    {i::PreviewDark, Kind::Check, "preview dark pixels", 119, 258, 80, 10},
    {i::DarkCount, Kind::Edit, nullptr, 200, 256, 48, 14, AlignRight | ReadOnly,
     "Dark pixel count"},
    {i::HotLevelLabel, Kind::Label, "Hot Pixel Level", 16, 277, 54, 8},
    {i::HotLevel, Kind::Edit, nullptr, 71, 274, 40, 14, AlignRight, "Hot Pixel Level"},
    {i::PreviewHot, Kind::Check, "preview hot pixels", 119, 276, 80, 10},
    {i::HotCount, Kind::Edit, nullptr, 200, 274, 48, 14, AlignRight | ReadOnly, "Hot pixel count"},
    {i::TotalCount, Kind::Edit, nullptr, 251, 274, 48, 14, AlignRight | ReadOnly,
     "Total pixel count"},
    {i::MakeDefectMap, Kind::Button, "Make Defect Map Table", 16, 292, 96, 14},
    {i::GetDefectCount, Kind::Button, "Get Defect Pixel Count", 200, 292, 96, 14},
    {i::PreviewTables, Kind::Check, "preview dpc luts", 119, 294, 80, 10},
};
}  // namespace

const DialogTemplate kIspTemplate{dlg::Isp, nullptr, 332, 340, kControls};

}  // namespace tarnel::res
