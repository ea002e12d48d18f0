// Controls of dialog 131 (CDlg_3rd, the "Gain" tab): child page, 332 x 340 dialog units.
#include "res/ids.h"
#include "res/templates.h"

namespace tarnel::res {

namespace {
namespace g = idc::gain;

// Rows: {id, Kind, "text", x, y, w, h, style, accessible name}, in creation order.
constexpr ControlTemplate kControls[] = {
    {kNoId, Kind::Group, "Black Offset (0 ~ 255)", 7, 7, 98, 32},
    // Wider than drawn (43) so the text is whole in our font; the edit starts at 60.
    {kNoId, Kind::Label, "Black Offset", 12, 22, 47, 8},
    {g::BlackOffset, Kind::Edit, nullptr, 60, 19, 40, 14, AlignRight, "Black Offset"},
    {kNoId, Kind::Group, "Analog Gain", 7, 42, 98, 32},
    {g::AnalogGain, Kind::DropList, nullptr, 29, 54, 48, 30, Sorted | VScroll, "Analog Gain"},
    {kNoId, Kind::Group, "Digital Gain (0.1 ~ 32.0)", 109, 42, 98, 32},
    {g::DigitalGain, Kind::Edit, nullptr, 136, 54, 40, 14, AlignRight, "Digital Gain"},
};
}  // namespace

const DialogTemplate kGainTemplate{dlg::Gain, nullptr, 332, 340, kControls};

}  // namespace tarnel::res
