// Control gating: the operator controls that a running request disables, kept as data.
#include "engine/gating.h"

#include "engine/session.h"
#include "res/ids.h"

namespace tarnel {

namespace {

struct Gated {
    int dlg;
    int id;
};

// Taken to the argument's state, in this order.
constexpr Gated kGated[] = {
    {dlg::Main, idc::main::ConfigSelector},
    {dlg::Main, idc::main::Load},
    {dlg::Main, idc::main::Reflash},
    {dlg::Main, idc::main::Save},
    {dlg::Main, idc::main::Reset},
    {dlg::Main, idc::main::Tabs},
    {dlg::Main, idc::main::CommandLine},

    {dlg::MainPage, idc::mainpage::Normal},
    {dlg::MainPage, idc::mainpage::Roi},
    {dlg::MainPage, idc::mainpage::Pattern1},
    {dlg::MainPage, idc::mainpage::Pattern2},
    {dlg::MainPage, idc::mainpage::Pattern3},
    {dlg::MainPage, idc::mainpage::Dpc},
    {dlg::MainPage, idc::mainpage::Prnu},

    {dlg::Trigger, idc::trigger::FreeRun},
    {dlg::Trigger, idc::trigger::TrigMaster},
    {dlg::Trigger, idc::trigger::TrigSlave},
    {dlg::Trigger, idc::trigger::CameraLink},
    {dlg::Trigger, idc::trigger::External},
    {dlg::Trigger, idc::trigger::ActiveLow},
    {dlg::Trigger, idc::trigger::ActiveHigh},
    {dlg::Trigger, idc::trigger::ExposureSlider},
    {dlg::Trigger, idc::trigger::ExposureEdit},
    {dlg::Trigger, idc::trigger::ExposureSpin},

    {dlg::Gain, idc::gain::BlackOffset},
    {dlg::Gain, idc::gain::AnalogGain},
    {dlg::Gain, idc::gain::DigitalGain},

    {dlg::Isp, idc::isp::DarkLevel},
    {dlg::Isp, idc::isp::HotLevel},
    {dlg::Isp, idc::isp::GetDefectCount},
    {dlg::Isp, idc::isp::MakeDefectMap},
    {dlg::Isp, idc::isp::BackupToCsv},
    {dlg::Isp, idc::isp::PreviewDark},
    {dlg::Isp, idc::isp::PreviewHot},
    {dlg::Isp, idc::isp::PrnuCorrection},
    {dlg::Isp, idc::isp::DpcCorrection},
};

// ISP controls that write the camera's stored data: usable only in factory mode or for the two
// user sets, so the factory set cannot be overwritten from normal mode.
constexpr int kRestrictedIsp[] = {
    idc::isp::SetList,         idc::isp::GenerateGray, idc::isp::WriteDefect,
    idc::isp::SaveDefectFlash, idc::isp::LoadCsv,      idc::isp::Download,
    idc::isp::SavePrnuFlash,   idc::isp::Restore,      idc::isp::PrnuLevel,
    idc::isp::PrnuGain,        idc::isp::PixelX,       idc::isp::LineY,
    idc::isp::PrnuGainSpin,
};

}  // namespace

void CSession::EnableControls(bool enable) {
    IControls& ui = Ui();
    for (const Gated& g : kGated) ui.Enable(g.dlg, g.id, enable);

    const int set = configSet.load();
    const bool open = factoryMode.load() || set == 1 || set == 2;
    for (int id : kRestrictedIsp) {
        if (!open) {
            ui.Enable(dlg::Isp, id, false);
        } else if (id != idc::isp::Download || mapLoaded.load()) {
            // The download needs a loaded map; without one the button keeps its state.
            ui.Enable(dlg::Isp, id, enable);
        }
    }
}

ControlsGate::ControlsGate(CSession& session, bool active) : m_session(session), m_active(active) {
    if (m_active) m_session.EnableControls(false);
}

ControlsGate::~ControlsGate() {
    if (m_active) m_session.EnableControls(true);
}

}  // namespace tarnel
