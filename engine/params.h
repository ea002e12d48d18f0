// The camera parameter record: the tool's cache of the camera's settings plus the operands that
// pages store before they post a request. Written by the GUI thread (operands) and the worker
// (parsed replies); every field is a single atomic value so neither side ever sees a torn one.
#pragma once

#include <QString>
#include <atomic>
#include <mutex>

namespace tarnel {

struct CameraParams {
    // Camera serial number, at most 63 characters.
    QString DeviceSerialNo() const {
        std::lock_guard lock(m_textMutex);
        return m_deviceSerialNo;
    }
    void SetDeviceSerialNo(const QString& s) {
        std::lock_guard lock(m_textMutex);
        m_deviceSerialNo = s.left(63);
    }

    std::atomic<int> fpnc_enable{0};
    std::atomic<int> ExposureTime_usec{0};
    std::atomic<int> TriggerMode{0};
    std::atomic<int> TriggerSource{0};
    std::atomic<int> TriggerSourcePolarity{0};
    std::atomic<int> Vita25kBlackOffset{0};
    std::atomic<int> Vita25kAnalogGain{0};
    std::atomic<float> Vita25kDigitalGain{0.0f};
    std::atomic<int> dpc_enable{0};
    std::atomic<int> ffc_enable{0};
    std::atomic<int> defect_thr_dark{0};
    std::atomic<int> defect_thr_hot{0};
    std::atomic<int> ffc_offset{0};
    std::atomic<int> readout_mode{0};
    std::atomic<int> roi_start_x{0};
    std::atomic<int> roi_end_x{0};
    std::atomic<int> roi_start_y{0};
    std::atomic<int> roi_end_y{0};
    std::atomic<float> ffc_gain{0.0f};
    std::atomic<int> Exposure_Delay{0};
    std::atomic<int> StrobOut_Delay{0};
    std::atomic<int> StrobOut_Width{0};
    std::atomic<int> StrobOut_Enable{0};
    std::atomic<int> StrobOut_Polarity{0};

    std::atomic<int> lastRegisterRead{0};   // value of the last "rr" reply
    std::atomic<double> lvdsClockMHz{0.0};  // 204.0 once the FPN page is initialised
    std::atomic<int> afeGainCode{0};        // register 204 bits 5-12: 79, 51, 54 or 102
    std::atomic<int> testPattern{0};        // 0, 1, 2 or 7
    std::atomic<int> defectPreviewBits{0};  // bit 0 dark, bit 1 hot, bit 2 tables
    std::atomic<int> debugTrigPixel{0};     // 0..639
    std::atomic<int> debugTrigLine{0};      // 0..5119
    std::atomic<int> regionStep{10};        // horizontal region granularity

    // Page members used as operands: the sensor register page and the FPN page.
    std::atomic<int> regAddress{0};
    std::atomic<unsigned> regValue{0};
    std::atomic<int> muxGainCode{0};  // 7, 5, 9 or 17
    std::atomic<int> fpnLowExposure{0};
    std::atomic<int> fpnHighExposure{0};

private:
    mutable std::mutex m_textMutex;
    QString m_deviceSerialNo;
};

}  // namespace tarnel
