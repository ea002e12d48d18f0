// CDlg_7th, the "FPNC" tab (dialog 137), factory mode only: fixed-pattern-noise tables and
// their correction, the frame-rate check (starts and stops the frame-rate polling), the frame
// debug trigger pulse and the two LVDS alignment commands.
#pragma once

#include "pages/page.h"

class QLineEdit;

namespace tarnel {

class CDlg_7th : public CPage {
    Q_OBJECT
public:
    CDlg_7th(CSession& session, res::ControlRegistry& registry, QWidget* parent);

    // Enter accepts pixel numbers up to kMaxTrigPixel; the spin stops at kTrigPixelSpinLimit.
    static constexpr int kMaxTrigPixel = 639;
    static constexpr int kTrigPixelSpinLimit = 511;
    static constexpr int kMaxTrigLine = 5119;
    static constexpr double kDefaultLvdsClockMHz = 204.0;
    static constexpr int kDefaultLowExposureMs = 24;
    static constexpr int kDefaultHighExposureMs = 204;

protected:
    void OnEnter(int id) override;

private:
    void ApplyLvdsClock();
    void ApplyTrigPosition(int id, std::atomic<int> CameraParams::*field, int max);
    void OnTrigSpin(int edit, std::atomic<int> CameraParams::*field, int limit, int direction);

    // The edit of the LVDS reference clock, recognised by its pointer when Enter comes.
    QLineEdit* m_clockEdit = nullptr;
};

}  // namespace tarnel
