// Controls of dialog 136 (CDlg_6th, the "Vita25k Reg." tab): child page, 332 x 340 dialog units.
#include "res/ids.h"
#include "res/templates.h"

namespace tarnel::res {

namespace {
namespace s = idc::sensor;

// Rows: {id, Kind, "text", x, y, w, h, style, accessible name}, in creation order (also the
// focus order). The layout was drawn for a narrower dialog font than Linux's 8-point sans. Where
// a text would not fit and nothing stands beside the control, the control is wider: the check
// boxes, the digital gain caption (one line taller), the black_lines, black_offset,
// black_samples and identity labels (up to their edits). The labels before the register
// editor's boxes, the black-level labels, "auto_blackcal_enable" and the identity labels still
// need a smaller font, which the page gives them.
constexpr ControlTemplate kControls[] = {
    {kNoId, Kind::Group, "Vita25k Registers", 7, 7, 163, 46},
    {s::AddressLabel, Kind::Label, "Address(Decimal)", 12, 20, 60, 8, AlignCenter},
    {s::Address, Kind::Edit, nullptr, 73, 17, 40, 14, AlignRight | Digits, "Address (decimal)"},
    {s::AddressHex, Kind::Label, "0x0000", 118, 20, 32, 8, AlignRight, "Address (hexadecimal)"},
    {s::DataLabel, Kind::Label, "Data(Decimal)", 12, 36, 60, 8, AlignCenter},
    {s::DataDec, Kind::Edit, nullptr, 73, 34, 40, 14, AlignRight | Digits, "Data (decimal)"},
    {s::DataHex, Kind::Edit, nullptr, 117, 34, 40, 14, AlignRight, "Data (hexadecimal)"},
    {s::UpdateRegisters, Kind::Button, "Update Registers", 179, 15, 71, 14},

    {kNoId, Kind::Group, "Gain Configuration Registers", 7, 56, 308, 74},
    {kNoId, Kind::Group, "REG_204", 12, 67, 108, 58},
    {kNoId, Kind::Label, "mux_gain", 21, 80, 40, 8},
    {s::MuxGain, Kind::DropList, nullptr, 65, 78, 48, 30, VScroll, "mux_gain"},
    {kNoId, Kind::Label, "AFE Gain", 21, 97, 40, 8},
    {s::AfeGain, Kind::DropList, nullptr, 65, 94, 48, 30, VScroll, "AFE Gain"},
    {s::GainLatComp, Kind::Check, "gain_lat_comp", 21, 111, 90, 10},
    {kNoId, Kind::Group, "REG_205", 124, 67, 186, 58},
    {kNoId, Kind::Label, "Digital Gain ( 0.0~  31.992 )\n5-bit . 7-bit unsigned format", 134, 80,
     132, 16},
    {s::DigitalGain, Kind::Edit, nullptr, 134, 98, 48, 14, AlignRight, "Digital Gain"},
    {s::DigitalGainFloat, Kind::Edit, nullptr, 186, 98, 48, 14, AlignRight | ReadOnly,
     "Digital gain read back"},
    {s::DigitalGainHex, Kind::Edit, nullptr, 238, 98, 28, 14, AlignRight | ReadOnly,
     "Digital gain read back (hexadecimal)"},

    {kNoId, Kind::Group, "Black Line Generation", 7, 133, 100, 96},
    {kNoId, Kind::Group, "REG_197", 12, 144, 90, 80},
    {s::BlackLinesLabel, Kind::Label, "black_lines\n(~ 255)", 17, 156, 46, 16},
    {s::BlackLines, Kind::Edit, nullptr, 64, 157, 32, 14, AlignRight, "black_lines"},
    {s::GateFirstLine, Kind::Check, "gate_first_line", 17, 176, 80, 10},

    {kNoId, Kind::Group, "Black Value Filtering", 111, 133, 204, 96},
    {kNoId, Kind::Group, "REG_128", 116, 144, 92, 80},
    {s::BlackOffsetLabel, Kind::Label, "black_offset\n(~ 255)", 121, 156, 48, 16},
    {s::BlackOffset, Kind::Edit, nullptr, 170, 157, 32, 14, AlignRight, "black_offset"},
    {s::BlackSamplesLabel, Kind::Label, "black_samples\n(~ 7)", 121, 174, 48, 16},
    {s::BlackSamples, Kind::Edit, nullptr, 170, 175, 32, 14, AlignRight, "black_samples"},
    {s::CrcSeed, Kind::Check, "crc_seed", 121, 194, 80, 10, Disabled},
    {kNoId, Kind::Group, "REG_129", 212, 144, 98, 80},
    {s::AutoBlackcal, Kind::Check, "auto_blackcal_enable", 217, 160, 91, 10},
    {s::BlackcalOffsetLabel, Kind::Label, "blackcal_offset\n(~ 511)", 217, 174, 53, 16},
    {s::BlackcalOffset, Kind::Edit, nullptr, 271, 175, 32, 14, AlignRight, "blackcal_offset"},
    {s::BlackcalOffsetDec, Kind::Check, "blackcal_offset_dec", 217, 194, 91, 10},
    {s::EightBitMode, Kind::Check, "8bit_mode", 217, 208, 80, 10, Disabled},

    {kNoId, Kind::Group, nullptr, 7, 232, 308, 64, None, "Camera identity"},
    {s::ModelNumberLabel, Kind::Label, "Model Number", 16, 244, 73, 8},
    {s::ModelNumber, Kind::Edit, nullptr, 90, 241, 219, 14, None, "Model Number"},
    {s::DeviceSerialLabel, Kind::Label, "Device Serial Number", 16, 262, 73, 8},
    {s::DeviceSerial, Kind::Edit, nullptr, 90, 259, 219, 14, None, "Device Serial Number"},
    {s::SensorSerialLabel, Kind::Label, "Sensor Serial Number", 16, 280, 73, 8},
    {s::SensorSerial, Kind::Edit, nullptr, 90, 277, 219, 14, None, "Sensor Serial Number"},
};
}  // namespace

const DialogTemplate kSensorTemplate{dlg::SensorReg, nullptr, 332, 340, kControls};

}  // namespace tarnel::res
