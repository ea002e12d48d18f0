// Controls of dialog 130 (CDlg_2nd, the "Trigger" tab): child page, 332 x 340 dialog units.
#include "res/ids.h"
#include "res/templates.h"

namespace tarnel::res {

namespace {
namespace t = idc::trigger;

// Rows: {id, Kind, "text", x, y, w, h, style, accessible name}, in creation order.
// The layout was drawn for a narrower dialog font than Linux's 8-point sans. Where a text would
// not fit and nothing stands beside the control, the control is wider: the radio buttons and
// "Enable" (up to their group's frame), "Normal Mode", "Strobe-In", the scale texts and the
// right-aligned duration and frequency texts, and the frame-rate box (up to its frame, so
// "1000.00fps" shows whole). The exposure box (into the room its group leaves on the right) and
// the three delay boxes (up to the duration texts) are wider so that their widest value,
// "10000000", shows whole beside the spin arrows or the frame. The field labels of the delay and
// test rows cannot grow; the page gives them a smaller font.
constexpr ControlTemplate kControls[] = {
    {t::ModeGroup, Kind::Group, "Trigger Mode", 7, 6, 84, 59},
    {t::FreeRun, Kind::Radio, "Free-Run", 17, 23, 72, 10, GroupStart},
    {t::TrigMaster, Kind::Radio, "Trigger / Master", 17, 36, 72, 10},
    {t::TrigSlave, Kind::Radio, "Trigger / Slave", 17, 49, 72, 10},
    {t::NormalMode, Kind::Check, "Normal Mode", 18, 70, 66, 10, Hidden},
    {t::SourceGroup, Kind::Group, "Trigger Source", 95, 6, 70, 59},
    {t::CameraLink, Kind::Radio, "Camera link", 106, 36, 58, 10, GroupStart},
    {t::External, Kind::Radio, "External", 106, 49, 58, 10},
    {t::PolarityGroup, Kind::Group, "Trigger Polarity", 169, 6, 70, 59},
    {t::ActiveLow, Kind::Radio, "Active-Low", 179, 36, 58, 10, GroupStart},
    {t::ActiveHigh, Kind::Radio, "Active-High", 179, 49, 58, 10},
    {t::StrobeGroup, Kind::Group, "Strobe-Out", 243, 6, 71, 59},
    {t::StrobeEnable, Kind::Check, "Enable", 253, 23, 58, 10},
    {t::StrobeActiveLow, Kind::Radio, "Active-Low", 253, 36, 58, 10, GroupStart},
    {t::StrobeActiveHigh, Kind::Radio, "Active-High", 253, 49, 58, 10},
    {t::ExposureGroup, Kind::Group, "Exposure Time (1 usec ~ 10 sec )", 7, 83, 308, 76},
    {t::ExposureSlider, Kind::Slider, nullptr, 12, 96, 298, 18, Ticks, "Exposure Time"},
    {t::Scale1us, Kind::Label, "1us", 15, 118, 28, 8},
    {t::Scale100us, Kind::Label, "100us", 71, 118, 28, 8},
    {t::Scale1ms, Kind::Label, "1ms", 128, 118, 28, 8},
    {t::Scale100ms, Kind::Label, "100ms", 185, 118, 28, 8},
    {t::Scale1s, Kind::Label, "1s", 244, 118, 28, 8},
    {t::Scale10s, Kind::Label, "10s", 285, 118, 21, 8, AlignRight},
    {t::ExposureUnit, Kind::Label, "msec", 191, 136, 60, 13, AlignRight},
    {t::ExposureEdit, Kind::Edit, nullptr, 255, 136, 54, 14, AlignRight, "Exposure Time"},
    {t::ExposureSpin, Kind::UpDown, nullptr, 297, 135, 12, 14, Buddy, "Exposure Time"},
    {t::DelayGroup, Kind::Group, "Delay Functions ( 1 usec ~ 10 usec )", 7, 175, 308, 56},
    {t::ExposureDelayLabel, Kind::Label, "Exposure Delay", 18, 191, 57, 13},
    {t::ExposureDelay, Kind::Edit, nullptr, 78, 190, 42, 14, AlignRight, "Exposure Delay"},
    {t::ExposureDelayText, Kind::Label, "999 msec", 121, 191, 37, 13, AlignRight},
    {t::StrobeDelayLabel, Kind::Label, "Strobe-Out Delay", 163, 191, 57, 13},
    {t::StrobeDelay, Kind::Edit, nullptr, 224, 190, 42, 14, AlignRight, "Strobe-Out Delay"},
    {t::StrobeDelayText, Kind::Label, "999 msec", 267, 191, 37, 13, AlignRight},
    {t::StrobeWidthLabel, Kind::Label, "Strobe-Out Width", 163, 208, 57, 13},
    {t::StrobeWidth, Kind::Edit, nullptr, 224, 208, 42, 14, AlignRight, "Strobe-Out Width"},
    {t::StrobeWidthText, Kind::Label, "999 msec", 267, 209, 37, 13, AlignRight},
    // Factory mode only: the main window shows them.
    {t::TestGroup, Kind::Group, "Trigger Input Test", 7, 236, 308, 47, Hidden},
    {t::TestCc1, Kind::Check, "CC1", 18, 250, 29, 10, Hidden},
    {t::TestHighTimeLabel, Kind::Label, "Trigger High Time", 73, 250, 56, 8, Hidden},
    {t::TestHighTime, Kind::Edit, nullptr, 133, 247, 40, 14, AlignRight | Hidden,
     "Trigger High Time"},
    {t::TestHighTimeText, Kind::Label, "999 msec", 175, 250, 37, 8, AlignRight | Hidden},
    {t::TestStrobeIn, Kind::Check, "Strobe-In", 18, 267, 52, 10, Hidden},
    {t::TestPeriodLabel, Kind::Label, "Trigger Period", 73, 267, 56, 8, Hidden},
    {t::TestPeriod, Kind::Edit, nullptr, 133, 264, 40, 14, AlignRight | Hidden, "Trigger Period"},
    {t::TestFrequencyText, Kind::Label, "999 MHz", 175, 267, 37, 8, AlignRight | Hidden},
    {t::FrameRateLabel, Kind::Label, "Frame Rate", 224, 267, 39, 8, Hidden},
    {t::FrameRate, Kind::Edit, nullptr, 267, 264, 46, 14, AlignRight | ReadOnly | Hidden,
     "Frame Rate"},
};
}  // namespace

const DialogTemplate kTriggerTemplate{dlg::Trigger, nullptr, 332, 340, kControls};

}  // namespace tarnel::res
