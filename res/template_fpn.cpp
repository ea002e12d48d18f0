// Controls of dialog 137 (CDlg_7th, the "FPNC" tab): child page, 332 x 340 dialog units.
#include "res/ids.h"
#include "res/templates.h"

namespace tarnel::res {

namespace {
namespace f = idc::fpn;

// Rows: {id, Kind, "text", x, y, w, h, style, accessible name}, in creation order (also the
// focus order). Edits are right-aligned; the eight boxes of the frame-rate check are read-only.
// The layout was drawn for a narrower dialog font than Linux's 8-point sans. Where a text would
// not fit and nothing stands beside the control, the control is wider: the two "msec" units, the
// check boxes and the rate boxes (up to their frame, so "1000.00fps" shows whole). The labels
// before edits cannot grow; the page gives them a smaller font.
// The vertical-line edit and its label exist but are never shown: the edit holds the operand of
// "mflvdl".
constexpr ControlTemplate kControls[] = {
    {f::FpnGroup, Kind::Group, "Fixed Pattern Noise Correction", 7, 7, 307, 72},
    {f::LowExposureLabel, Kind::Label, "Lower Exposure Time", 15, 26, 72, 8},
    {f::LowExposure, Kind::Edit, nullptr, 88, 23, 40, 14, AlignRight, "Lower Exposure Time"},
    {f::LowExposureUnit, Kind::Label, "msec", 131, 26, 24, 8},
    {f::HighExposureLabel, Kind::Label, "Higher Exposure Time", 15, 43, 72, 8},
    {f::HighExposure, Kind::Edit, nullptr, 88, 40, 40, 14, AlignRight, "Higher Exposure Time"},
    {f::HighExposureUnit, Kind::Label, "msec", 131, 43, 24, 8},
    {f::MakeLuts, Kind::Button, "Make FPN LUTs", 15, 58, 75, 14},
    {f::SaveLuts, Kind::Button, "Save FPN LUTs", 94, 58, 75, 14},
    {f::FpnEnable, Kind::Check, "FPN Correction Enable", 190, 20, 110, 10},
    {f::VerticalDefectLineLabel, Kind::Label, "Vertical Defected Line\n(0 ~ 5119)", 190, 38, 72, 16,
     Hidden},
    {f::VerticalDefectLine, Kind::Edit, nullptr, 263, 40, 40, 14, AlignRight | Hidden,
     "Vertical Defected Line"},
    {f::FrameRateGroup, Kind::Group, "Frame Rate", 7, 209, 155, 116},
    {f::CheckFrameRate, Kind::Check, "Check Frame Rate", 12, 220, 90, 10},
    {f::LvdsClockLabel, Kind::Label, "VITA25K LVDS Ref Clock Freq.", 12, 236, 98, 8},
    {f::LvdsClock, Kind::Edit, nullptr, 114, 233, 40, 14, AlignRight,
     "VITA25K LVDS Ref Clock Freq."},
    {f::BeforeFmtLabel, Kind::Label, "Before Fmt", 23, 254, 42, 8},
    {f::CountC1, Kind::Edit, nullptr, 70, 250, 40, 14, AlignRight | ReadOnly, "Before Fmt count"},
    {f::RateC1, Kind::Edit, nullptr, 114, 250, 46, 14, AlignRight | ReadOnly, "Before Fmt rate"},
    {f::AfterFmtLabel, Kind::Label, "After Fmt", 23, 271, 42, 8},
    {f::CountC9, Kind::Edit, nullptr, 70, 268, 40, 14, AlignRight | ReadOnly, "After Fmt count"},
    {f::RateC9, Kind::Edit, nullptr, 114, 268, 46, 14, AlignRight | ReadOnly, "After Fmt rate"},
    {f::CameraLinkLabel, Kind::Label, "Camera-Link", 23, 289, 42, 8},
    {f::CountD1, Kind::Edit, nullptr, 70, 287, 40, 14, AlignRight | ReadOnly, "Camera-Link count"},
    {f::RateD1, Kind::Edit, nullptr, 114, 287, 46, 14, AlignRight | ReadOnly, "Camera-Link rate"},
    {f::CountD3, Kind::Edit, nullptr, 70, 305, 40, 14, AlignRight | ReadOnly, "Counter d3"},
    {f::RatioD3, Kind::Edit, nullptr, 114, 305, 46, 14, AlignRight | ReadOnly,
     "Counter d3 in percent of Camera-Link"},
    {f::DebugTriggerGroup, Kind::Group, "Frame Debug Trigger Pulse", 167, 209, 147, 54},
    {f::TrigPixelLabel, Kind::Label, "Pixel Number", 176, 225, 42, 8},
    {f::TrigPixel, Kind::Edit, nullptr, 224, 223, 40, 14, AlignRight, "Pixel Number"},
    {f::TrigPixelSpin, Kind::UpDown, nullptr, 267, 223, 11, 14, None, "Pixel Number"},
    {f::TrigLineLabel, Kind::Label, "Line Number", 176, 244, 42, 8},
    {f::TrigLine, Kind::Edit, nullptr, 224, 241, 40, 14, AlignRight, "Line Number"},
    {f::TrigLineSpin, Kind::UpDown, nullptr, 267, 241, 11, 14, None, "Line Number"},
    {f::LvdsDataAlign, Kind::Button, "lvds data align", 168, 267, 70, 14},
    {f::LvdsCtrlAlign, Kind::Button, "lvds ctrl align", 242, 267, 70, 14},
};
}  // namespace

const DialogTemplate kFpnTemplate{dlg::Fpn, nullptr, 332, 340, kControls};

}  // namespace tarnel::res
