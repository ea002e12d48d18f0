// The reply reader: one line from the camera, logged, copied and interpreted by command name;
// the key/value parser that keeps the camera parameter record and the pages up to date.
#include <cstring>

#include "base/numbers.h"
#include "engine/exposure.h"
#include "engine/session.h"
#include "res/ids.h"

namespace tarnel {

namespace {

QString Num(int v) {
    return QString::number(v);
}

}  // namespace

// Splits the line at spaces into the fixed slots of the table. Leading spaces are skipped, but two
// spaces in a row further on make an empty token, which counts. Only the space separates; a tab
// would become part of a token.
void Tokenize(const char* line, TokenTable& t) {
    t.count = 0;
    const char* p = line;
    while (*p == ' ') ++p;
    if (*p == '\0') return;
    int len = 0;
    for (;; ++p) {
        if (*p == ' ' || *p == '\0') {
            const bool last = *p == '\0';
            // The end of the line closes a token only if it has characters, so one trailing space
            // adds nothing: "ffc_offset 12 " gives two tokens.
            if (t.count < TokenTable::kSlots && !(last && len == 0)) {
                t.token[t.count][len] = '\0';
                ++t.count;
            }
            if (last) return;
            len = 0;
            // Stopping at a full table drops the rest of the line and keeps the copy below from
            // writing past the last slot.
            if (t.count >= TokenTable::kSlots) return;
            continue;
        }
        // Characters beyond the slot are dropped, which leaves room for the terminator.
        if (len < TokenTable::kSlotSize - 1) t.token[t.count][len++] = *p;
    }
}

// Returns -1 when no line could be read, 0 for an empty line, and otherwise the line's length,
// even if its content could not be interpreted. `copy` is written only in the last case. `name` is
// the command being answered and selects the interpretation; a name without a branch of its own
// goes to ParseKeyValue.
int CSession::ReadReply(bool echo, const char* name, char* copy, std::size_t copySize) {
    char line[kReadLineBuffer];
    int len = 0;
    if (ReadLine(line, len) != 0) return -1;
    // Set before the test for an empty line, so that an empty reply also renews the time.
    lastReplyTime = TickMs();
    if (len == 0) return 0;

    if (echo) LogPrint(LogReply, "%s\n", line);  // only printable ASCII reaches here
    if (copy && copySize > 0) {
        // Cut to the caller's buffer, never beyond it.
        const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(len), copySize - 1);
        std::memcpy(copy, line, n);
        copy[n] = '\0';
    }

    using namespace idc;
    if (std::strcmp(name, "gci") == 0) {
        // An unreadable number, or one of 3 or more, leaves both the stored set and the selector
        // as they were.
        if (auto n = ReadDecimal(line); n && *n < 3) {
            configSet = *n;
            m_ui.Select(dlg::Main, main::ConfigSelector, *n);
        }
    } else if (std::strcmp(name, "ReadVita25k") == 0 || std::strcmp(name, "WriteVita25k") == 0) {
        const auto v = ReadHex(line);
        if (!v) return len;
        unsigned value = *v;
        params.regValue = value;
        m_ui.SetText(dlg::SensorReg, sensor::DataDec, Num(static_cast<int>(value)));
        m_ui.SetText(dlg::SensorReg, sensor::DataHex, QString::asprintf("%08X", value));
        // The reply holds only the value, so the register it belongs to is taken from
        // params.regAddress, which must still be the address of the request when the reply is
        // read. Registers without a case only get the raw decimal and hex fields.
        switch (params.regAddress.load()) {
            case 128:
                // For example, 0x8228 shows offset 40 (low byte) and samples 2 (bits 8-10), and
                // checks the seed box (bit 15).
                m_ui.SetText(dlg::SensorReg, sensor::BlackOffset, Num(value & 0xFF));
                m_ui.SetText(dlg::SensorReg, sensor::BlackSamples, Num((value >> 8) & 0x7));
                m_ui.SetCheck(dlg::SensorReg, sensor::CrcSeed, value & (1u << 15));
                break;
            case 129:
                m_ui.SetCheck(dlg::SensorReg, sensor::AutoBlackcal, value & 1u);
                // The offset sits in bits 1-9, between two flags: 0x2101 gives 128, with bits 0
                // and 13 checked and bit 10 clear.
                m_ui.SetText(dlg::SensorReg, sensor::BlackcalOffset, Num((value >> 1) & 0x1FF));
                m_ui.SetCheck(dlg::SensorReg, sensor::BlackcalOffsetDec, value & (1u << 10));
                m_ui.SetCheck(dlg::SensorReg, sensor::EightBitMode, value & (1u << 13));
                break;
            case 197:
                m_ui.SetText(dlg::SensorReg, sensor::BlackLines, Num(value & 0xFF));
                m_ui.SetCheck(dlg::SensorReg, sensor::GateFirstLine, value & (1u << 8));
                break;
            case 204: {
                // The position of a code in its table is the row of its selector, so the order
                // must match the selectors' rows. 0x665 holds 5 in the low five bits and 51 in the
                // next eight, which selects row 1 in both. A code that is not in the table leaves
                // its selector alone.
                static constexpr int kMux[] = {7, 5, 9, 17};
                static constexpr int kAfe[] = {79, 51, 54, 102};
                const int mux = static_cast<int>(value & 0x1F);
                const int afe = static_cast<int>((value >> 5) & 0xFF);
                for (int i = 0; i < 4; ++i) {
                    if (kMux[i] == mux) m_ui.Select(dlg::SensorReg, sensor::MuxGain, i);
                    if (kAfe[i] == afe) m_ui.Select(dlg::SensorReg, sensor::AfeGain, i);
                }
                m_ui.SetCheck(dlg::SensorReg, sensor::GainLatComp, value & (1u << 13));
                break;
            }
            case 205:
                // Only the low 12 bits are the gain, with 7 of them after the binary point: 0x0C0
                // is 192, and 192 / 128 shows as 1.500000. The record is rewritten with the masked
                // value, while the raw fields filled above keep the whole one.
                value &= 0xFFF;
                params.regValue = value;
                m_ui.SetText(dlg::SensorReg, sensor::DigitalGainFloat,
                             QString::asprintf("%f", value / 128.0));
                m_ui.SetText(dlg::SensorReg, sensor::DigitalGainHex,
                             QString::asprintf("0x%X", value));
                break;
            default:
                break;
        }
    } else if (std::strcmp(name, "rr") == 0) {
        // Only the record is updated; an unreadable reply leaves the previous value there.
        if (auto v = ReadHex(line)) params.lastRegisterRead = static_cast<int>(*v);
    } else if (std::strcmp(name, "gct") == 0) {
        Tokenize(line, m_tokens);
        // The second token is shown as text, without conversion; a line with any other number of
        // tokens leaves the display as it was.
        if (m_tokens.count == 2)
            m_ui.SetText(dlg::Main, main::Temperature, QString::fromLatin1(m_tokens.token[1]));
    } else if (std::strcmp(name, "GetDefectPixelCount") == 0) {
        Tokenize(line, m_tokens);
        // Here both tokens are numbers, not a key and a value: "12 30" shows 12, 30 and a total of
        // 42. Each count is shown if it can be read, whatever becomes of the other.
        if (m_tokens.count == 2) {
            const auto a = ReadDecimal(m_tokens.token[0]);
            const auto b = ReadDecimal(m_tokens.token[1]);
            if (a) m_ui.SetText(dlg::Isp, isp::DarkCount, Num(*a));
            if (b) m_ui.SetText(dlg::Isp, isp::HotCount, Num(*b));
            // The total stays as it was unless both counts read: a sum over a count we could
            // not read would show a number the camera never reported.
            if (a && b)
                m_ui.SetText(dlg::Isp, isp::TotalCount,
                             Num(static_cast<int>(static_cast<long long>(*a) + *b)));
        }
    } else if (std::strcmp(name, "SaveDMT") == 0 || std::strcmp(name, "rsf") == 0) {
        // Logged here even when `echo` is off, and with a blank line's break before it.
        LogPrint(LogReply, "\n%s\n", line);
    } else {
        ParseKeyValue(line);
    }
    return len;
}

// Handles a line of exactly two tokens, a key and its value; other lines and unknown keys change
// nothing. An accepted value goes into the parameter record and on to the page, or to the page
// alone where the record has no field. Values out of range are treated in two ways, depending on
// the key: some are replaced by a permitted value, others are dropped and leave both record and
// page as they were.
void CSession::ParseKeyValue(const char* line) {
    using namespace idc;
    Tokenize(line, m_tokens);
    if (m_tokens.count != 2) return;
    // Both pointers lead into m_tokens, so they hold only until the next Tokenize into that table.
    const char* key = m_tokens.token[0];
    const char* val = m_tokens.token[1];
    const QString text = QString::fromLatin1(val);
    auto is = [key](const char* k) { return std::strcmp(key, k) == 0; };
    auto& p = params;
    auto& ui = m_ui;

    // Text keys.
    if (is("ModelNumber")) {
        ui.SetText(dlg::SensorReg, sensor::ModelNumber, text);
        return;
    }
    if (is("DeviceSerialNo")) {
        p.SetDeviceSerialNo(text);
        ui.SetText(dlg::SensorReg, sensor::DeviceSerial, text);
        return;
    }
    if (is("SensorSerialNo")) {
        ui.SetText(dlg::SensorReg, sensor::SensorSerial, text);
        return;
    }

    // Floating-point keys.
    if (is("Vita25kDigitalGain") || is("ffc_gain")) {
        const auto f = ReadFloat(val);
        if (!f) return;
        if (is("Vita25kDigitalGain")) {
            // This gain is limited to 0.1 ~ 32, so 40 is stored as 32. The page shows one decimal,
            // while the record keeps the value unrounded.
            const float g = *f < 0.1f ? 0.1f : (*f > 32.0f ? 32.0f : *f);
            p.Vita25kDigitalGain = g;
            ui.SetText(dlg::Gain, gain::DigitalGain, QString::asprintf("%.1f", g));
        } else {
            // Unlike the digital gain, a value outside the range is dropped, not limited; 1.0 is
            // accepted and 2.0 is not.
            if (*f < 1.0f || *f >= 2.0f) return;
            p.ffc_gain = *f;
            ui.SetText(dlg::Isp, isp::PrnuGain, QString::asprintf("%.3f", *f));
        }
        return;
    }

    // Integer keys.
    const auto parsed = ReadDecimal(val);
    if (!parsed) return;
    // A copy that the branches may correct. The helpers below capture it by reference, so they see
    // the corrected value.
    int v = *parsed;
    auto inRange = [&v](int lo, int hi) { return v >= lo && v <= hi; };
    // Sets both buttons of a pair explicitly, so that the one switched off does not keep an
    // earlier check.
    auto radio = [&ui](int dlgId, int on, int off) {
        ui.SetCheck(dlgId, on, true);
        ui.SetCheck(dlgId, off, false);
    };
    // Shared by the three timing keys: stores the number, then shows it both as digits and as a
    // readable duration. A value out of range leaves all three places unchanged.
    auto delay = [&](std::atomic<int>& field, int edit, int label) {
        if (!inRange(0, 9999999)) return;
        field = v;
        ui.SetText(dlg::Trigger, edit, Num(v));
        ui.SetText(dlg::Trigger, label, DurationText(v));
    };

    if (is("ExposureTime_usec")) {
        // Limited before it is stored, so record, edit field and slider agree: 5 becomes 10 in all
        // three.
        v = v < 10 ? 10 : (v > 10000000 ? 10000000 : v);
        p.ExposureTime_usec = v;
        ui.SetText(dlg::Trigger, trigger::ExposureEdit, Num(v));
        ui.Select(dlg::Trigger, trigger::ExposureSlider, ExposureToSliderPos(v));
    } else if (is("TriggerMode")) {
        // A mode too large for the three buttons falls back to 0, free run; the loop then checks
        // one button and clears the other two.
        if (v >= 3) v = 0;
        p.TriggerMode = v;
        if (v >= 0) {
            static constexpr int kButtons[] = {trigger::FreeRun, trigger::TrigMaster,
                                               trigger::TrigSlave};
            for (int i = 0; i < 3; ++i) ui.SetCheck(dlg::Trigger, kButtons[i], i == v);
        }
    } else if (is("TriggerSource")) {
        if (v >= 2) v = 0;
        p.TriggerSource = v;
        if (v == 0)
            radio(dlg::Trigger, trigger::CameraLink, trigger::External);
        else
            radio(dlg::Trigger, trigger::External, trigger::CameraLink);
    } else if (is("TriggerSourcePolarity")) {
        // A value that is too large becomes 1 here, active high, whereas the mode and the source
        // fall back to 0.
        if (v >= 2) v = 1;
        p.TriggerSourcePolarity = v;
        if (v == 0)
            radio(dlg::Trigger, trigger::ActiveLow, trigger::ActiveHigh);
        else
            radio(dlg::Trigger, trigger::ActiveHigh, trigger::ActiveLow);
    } else if (is("Vita25kBlackOffset")) {
        // Out of range means 0, not the nearest limit: 300 is stored and shown as 0, not 255.
        if (!inRange(0, 255)) v = 0;
        p.Vita25kBlackOffset = v;
        ui.SetText(dlg::Gain, gain::BlackOffset, Num(v));
    } else if (is("Vita25kAnalogGain")) {
        if (!inRange(0, 3)) v = 0;
        p.Vita25kAnalogGain = v;
        ui.Select(dlg::Gain, gain::AnalogGain, v);
    } else if (is("dpc_enable") || is("ffc_enable")) {
        // Only 1 means on; any other number counts as off. Each of the two corrections has a box
        // on two dialogs, and both are set so that they agree.
        v = v == 1 ? 1 : 0;
        const bool dpc = is("dpc_enable");
        (dpc ? p.dpc_enable : p.ffc_enable) = v;
        ui.SetCheck(dlg::Isp, dpc ? isp::DpcCorrection : isp::PrnuCorrection, v);
        ui.SetCheck(dlg::MainPage, dpc ? mainpage::Dpc : mainpage::Prnu, v);
    } else if (is("defect_thr_dark") || is("defect_thr_hot") || is("ffc_offset")) {
        // These three are dropped when out of range, so the last valid level stays in force in the
        // record and on the page.
        if (!inRange(0, 255)) return;
        if (is("defect_thr_dark")) {
            p.defect_thr_dark = v;
            ui.SetText(dlg::Isp, isp::DarkLevel, Num(v));
        } else if (is("defect_thr_hot")) {
            p.defect_thr_hot = v;
            ui.SetText(dlg::Isp, isp::HotLevel, Num(v));
        } else {
            p.ffc_offset = v;
            ui.SetText(dlg::Isp, isp::PrnuLevel, Num(v));
        }
    } else if (is("readout_mode")) {
        if (!inRange(0, 1)) return;
        p.readout_mode = v;
        if (v == 0)
            radio(dlg::MainPage, mainpage::Normal, mainpage::Roi);
        else
            radio(dlg::MainPage, mainpage::Roi, mainpage::Normal);
        static constexpr int kRegion[] = {
            mainpage::FullArea,     mainpage::RoiStartX,     mainpage::RoiWidth,
            mainpage::RoiStartY,    mainpage::RoiHeight,     mainpage::RoiStartXSpin,
            mainpage::RoiWidthSpin, mainpage::RoiStartYSpin, mainpage::RoiHeightSpin};
        // The region fields and their spin buttons can be used only in mode 1, the region readout.
        for (int id : kRegion) ui.Enable(dlg::MainPage, id, v == 1);
    } else if (is("roi_start_x")) {
        // The lower limit of 1 prevents a division by zero. With a step of 10 the largest start is
        // 5119 / 10 * 10 = 5110, which leaves room for one step of columns.
        const int step = std::max(1, p.regionStep.load());
        if (!inRange(0, 5119 / step * step)) return;
        p.roi_start_x = v;
        ui.SetText(dlg::MainPage, mainpage::RoiStartX, Num(v));
    } else if (is("roi_end_x")) {
        const int step = std::max(1, p.regionStep.load());
        // The end is inclusive, so with a step of 10 it runs from 9, the end of the first step, to
        // 5119.
        if (!inRange(step - 1, 5120 / step * step - 1)) return;
        p.roi_end_x = v;
        ui.SetText(dlg::MainPage, mainpage::RoiEndXLabel, Num(v));
    } else if (is("roi_start_y")) {
        // The start stops at 5118 and the end below begins at 1, which leaves room for a height of
        // two lines at either edge.
        if (!inRange(0, 5118)) return;
        p.roi_start_y = v;
        ui.SetText(dlg::MainPage, mainpage::RoiStartY, Num(v));
    } else if (is("roi_end_y")) {
        if (!inRange(1, 5119)) return;
        p.roi_end_y = v;
        ui.SetText(dlg::MainPage, mainpage::RoiEndYLabel, Num(v));
        ui.Repaint(dlg::MainPage, IControls::kWholeDialog);
        ui.SetText(dlg::MainPage, mainpage::RoiWidth, Num(p.roi_end_x - p.roi_start_x + 1));
        ui.SetText(dlg::MainPage, mainpage::RoiHeight, Num(p.roi_end_y - p.roi_start_y + 1));
    } else if (is("Exposure_Delay")) {
        delay(p.Exposure_Delay, trigger::ExposureDelay, trigger::ExposureDelayText);
    } else if (is("StrobOut_Delay")) {
        delay(p.StrobOut_Delay, trigger::StrobeDelay, trigger::StrobeDelayText);
    } else if (is("StrobOut_Width")) {
        delay(p.StrobOut_Width, trigger::StrobeWidth, trigger::StrobeWidthText);
    } else if (is("StrobOut_Enable")) {
        if (!inRange(0, 1)) return;
        p.StrobOut_Enable = v;
        ui.SetCheck(dlg::Trigger, trigger::StrobeEnable, v);
    } else if (is("StrobOut_Polarity")) {
        if (!inRange(0, 1)) return;
        p.StrobOut_Polarity = v;
        if (v == 0)
            radio(dlg::Trigger, trigger::StrobeActiveLow, trigger::StrobeActiveHigh);
        else
            radio(dlg::Trigger, trigger::StrobeActiveHigh, trigger::StrobeActiveLow);
    } else if (is("fpnc_enable")) {
        // Unlike dpc_enable and ffc_enable, a number other than 0 or 1 is dropped here and not
        // taken as off.
        if (!inRange(0, 1)) return;
        p.fpnc_enable = v;
        ui.SetCheck(dlg::Fpn, fpn::FpnEnable, v);
    }
}

}  // namespace tarnel
