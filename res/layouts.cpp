// Layout tables of the main window (dialog 102). Pixels of the reference font (8-point Tahoma),
// scaled to the dialog font when applied: the outer window sizes 528 x 704 and 1024 x 704 less an
// 8-pixel border and a 30-pixel caption give the client sizes below.
#include "res/layouts.h"

#include "res/ids.h"

namespace tarnel::res::layout {

namespace {

namespace m = idc::main;
namespace t = idc::trigger;

// The selectors and the access-code field sit a pixel or two above their template places in both
// modes. Buttons keep their template size (0 x 0); hidden controls stay at their template places.
const Placement kNormalControls[] = {
    {m::PortSelector, {11, 12, 0, 0}, Shown::Keep},
    {m::ConfigSelector, {158, 12, 0, 0}, Shown::Keep},
    {m::AccessCode, {11, 34, 0, 0}, Shown::Keep},
    {m::Tabs, {11, 55, 491, 406}, Shown::Yes},
    {m::LogConsole, {11, 466, 491, 159}, Shown::Yes},
    {m::Load, {239, 11, 0, 0}, Shown::No},
    {m::Reflash, {296, 11, 0, 0}, Shown::No},
    {m::Save, {239, 11, 0, 0}, Shown::Yes},
    {m::Reset, {295, 11, 0, 0}, Shown::Yes},
    {m::PadUp, {476, 11, 0, 0}, Shown::No},
    {m::PadDown, {476, 28, 0, 0}, Shown::No},
    {m::PadLeft, {467, 20, 0, 0}, Shown::No},
    {m::PadRight, {485, 20, 0, 0}, Shown::No},
};

// Wider: the log console moves to the right of a taller tab control, and "Load" and "Reflash"
// push "Save" and "Reset" to the right.
const Placement kFactoryControls[] = {
    {m::PortSelector, {11, 12, 0, 0}, Shown::Keep},
    {m::ConfigSelector, {158, 12, 0, 0}, Shown::Keep},
    {m::AccessCode, {11, 34, 0, 0}, Shown::Keep},
    {m::Tabs, {11, 55, 491, 566}, Shown::Yes},
    {m::LogConsole, {506, 11, 489, 644}, Shown::Yes},
    {m::Load, {239, 11, 0, 0}, Shown::Yes},
    {m::Reflash, {295, 11, 0, 0}, Shown::Yes},
    {m::Save, {351, 11, 0, 0}, Shown::Yes},
    {m::Reset, {407, 11, 0, 0}, Shown::Yes},
    {m::PadUp, {476, 11, 0, 0}, Shown::Yes},
    {m::PadDown, {476, 28, 0, 0}, Shown::Yes},
    {m::PadLeft, {467, 20, 0, 0}, Shown::Yes},
    {m::PadRight, {485, 20, 0, 0}, Shown::Yes},
};

// The trigger-input test group and "Normal Mode".
const int kTriggerFactoryControls[] = {
    t::NormalMode,        t::TestGroup,       t::TestCc1,        t::TestStrobeIn,
    t::TestHighTimeLabel, t::TestPeriodLabel, t::FrameRateLabel, t::TestHighTimeText,
    t::TestFrequencyText, t::TestHighTime,    t::TestPeriod,     t::FrameRate,
};

}  // namespace

const WindowLayout kNormal{512, 666, kNormalControls};
const WindowLayout kFactory{1008, 666, kFactoryControls};
const std::span<const int> kTriggerFactoryOnly = kTriggerFactoryControls;

}  // namespace tarnel::res::layout
