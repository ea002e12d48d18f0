// CDlg_3rd, the "Gain" tab (dialog 131): black offset, analog gain and digital gain.
#pragma once

#include "pages/page.h"

namespace tarnel {

class CDlg_3rd : public CPage {
    Q_OBJECT
public:
    CDlg_3rd(CSession& session, res::ControlRegistry& registry, QWidget* parent);

    // The analog gain steps, in list order: the row is the value of Vita25kAnalogGain.
    static constexpr const char* kAnalogGains[] = {"1.00x", "1.39x", "1.94x", "2.72x"};

protected:
    void OnEnter(int id) override;

private:
    void ApplyBlackOffset();
    void ApplyDigitalGain();
};

}  // namespace tarnel
