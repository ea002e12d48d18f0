// CDlg_6th, the "Vita25k Reg." tab (dialog 136), factory mode only: a raw register editor for the
// VITA25K sensor, the named gain and black-level bit fields of registers 128, 129, 197, 204 and
// 205, and the camera's identity strings.
#pragma once

#include <QString>
#include <functional>

#include "pages/page.h"

namespace tarnel {

// Register 205 holds the digital gain in unsigned fixed point: 5 integer bits, 7 fraction bits.
constexpr int kDigitalGainRegister = 205;
constexpr double kMaxDigitalGain = 31.992188;

// What Enter in the digital gain box makes of a typed gain: the gain as limited (a negative gain
// becomes unity), its whole and fractional parts, and the register code, whose fraction is
// truncated to a multiple of 1/128.
struct DigitalGainCode {
    double gain;
    int integer;
    double fraction;
    unsigned code;
};
DigitalGainCode ToDigitalGainCode(double typed);

// Whether the hexadecimal number a data box's text starts with (as the register value is read
// from it) needs more than the register's 32 bits: more than 8 digits after leading zeros.
bool HexBeyond32Bits(const QString& text);

class CDlg_6th : public CPage {
    Q_OBJECT
public:
    CDlg_6th(CSession& session, res::ControlRegistry& registry, QWidget* parent);

    // Asked before a model number other than the one discovery looks for is written: true
    // writes it. Replaceable, so that both answers can be exercised without the message box.
    std::function<bool(const QString& model)> confirmModel;

    // List rows and the register codes they stand for, in row order.
    static constexpr const char* kMuxGains[] = {"2/3x", "1x", "2x", "4x"};
    static constexpr int kMuxGainCodes[] = {7, 5, 9, 17};
    static constexpr const char* kAfeGains[] = {"1.00x", "1.39x", "1.94x", "2.72x"};
    static constexpr int kAfeGainCodes[] = {79, 51, 54, 102};

protected:
    void OnEnter(int id) override;

private:
    void ApplyAddress();
    void ApplyDecimalData();
    void ApplyHexData();
    void ApplyDigitalGain();
    void ApplyIdentity(int id, Request request);
    // Shows the register value in both data boxes and writes it to the register address.
    void WriteRegisterValue();
    void OnMuxGain(int row);
    void OnAfeGain(int row);
};

}  // namespace tarnel
