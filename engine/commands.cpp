// The camera command set: one operation per request code, run on the worker thread.
#include <QByteArray>
#include <QString>
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "base/numbers.h"
#include "engine/command_io.h"
#include "engine/exposure.h"
#include "engine/gating.h"
#include "engine/session.h"
#include "res/ids.h"

namespace tarnel {

// The temporary UTF-8 array lives until SendCommand returns, so the pointer handed to it stays
// valid for the whole call.
int SendLine(CSession& session, bool echo, int timeoutMs, const QString& line) {
    return session.SendCommand(echo, timeoutMs, "%s", line.toUtf8().constData());
}

// A failed write is not reported separately: the reply is read either way and the caller sees only
// the reader's result.
int Exchange(CSession& s, bool echo, int timeoutMs, const QString& line, const char* replyName) {
    SendLine(s, echo, timeoutMs, line);
    return s.ReadReply(echo, replyName);
}

int Exchange(CSession& s, bool echo, int timeoutMs, const QString& line) {
    // For "set 500" the reply name is "set"; a line without a space, such as "gct", is its own
    // name. The array is held in a local because the inner call uses its pointer.
    const QByteArray name = line.section(QLatin1Char(' '), 0, 0).toLatin1();
    return Exchange(s, echo, timeoutMs, line, name.constData());
}

namespace {

// Time-out of the requests that have no row in the single-command table; the rows there carry
// their own.
constexpr int kDefaultTimeoutMs = 500;

// ---- single-command requests -------------------------------------------------------------
// The standard form: gate, send with echo on, read one reply by name, ungate.

using BuildLine = QString (*)(CSession&);

// A row holds a plain function pointer, so its lambda captures nothing and gets the session as an
// argument. The line is built when the request runs and so carries the parameter values of that
// moment.
struct SingleCommand {
    Request request;
    BuildLine build;
    int timeoutMs;
    bool gated;
    const char* replyName;  // nullptr: the first word of the line
};

CameraParams& P(CSession& s) {
    return s.params;
}

QString Text(CSession& s, int dlgId, int id) {
    return s.Ui().Text(dlgId, id);
}

// One row per request, as the command set lists them.
// clang-format off
const SingleCommand kSingleCommands[] = {
    {Request::SetExposure, [](CSession& s) { return QString::asprintf("set %d", P(s).ExposureTime_usec.load()); }, 500, true, nullptr},
    {Request::SetTriggerMode, [](CSession& s) { return QString::asprintf("stm %d", P(s).TriggerMode.load()); }, 500, true, nullptr},
    {Request::SetTriggerSource, [](CSession& s) { return QString::asprintf("sts %d", P(s).TriggerSource.load()); }, 500, true, nullptr},
    {Request::SetTriggerPolarity, [](CSession& s) { return QString::asprintf("stp %d", P(s).TriggerSourcePolarity.load()); }, 500, true, nullptr},
    {Request::ReadRegister, [](CSession& s) { return QString::asprintf("ReadVita25k %d", P(s).regAddress.load()); }, 500, true, nullptr},
    {Request::WriteRegister, [](CSession& s) {
         // The register number goes out in decimal and the value in hexadecimal without a prefix:
         // register 204 with value 31 gives "WriteVita25k 204 1f".
         return QString::asprintf("WriteVita25k %d %x", P(s).regAddress.load(), P(s).regValue.load());
     }, 500, true, nullptr},
    {Request::SetBlackOffset, [](CSession& s) { return QString::asprintf("sto %d", P(s).Vita25kBlackOffset.load()); }, 500, true, nullptr},
    {Request::SetAnalogGain, [](CSession& s) { return QString::asprintf("sag %d", P(s).Vita25kAnalogGain.load()); }, 500, true, nullptr},
    {Request::SetDigitalGain, [](CSession& s) {
         // The camera gets one decimal place, so a gain of 1.26 is sent as "sdg 1.3".
         return QString::asprintf("sdg %.1f", static_cast<double>(P(s).Vita25kDigitalGain.load()));
     }, 500, true, nullptr},
    {Request::SetTestPattern, [](CSession& s) { return QString::asprintf("ste %d", P(s).testPattern.load()); }, 25000, true, nullptr},
    // Operator text goes after the command word as it is, never through a format.
    {Request::WriteModelNumber, [](CSession& s) { return QStringLiteral("WriteModelNumber ") + Text(s, dlg::SensorReg, idc::sensor::ModelNumber); }, 500, true, ""},
    {Request::WriteDeviceSerial, [](CSession& s) { return QStringLiteral("WriteDeviceSerialNumber ") + Text(s, dlg::SensorReg, idc::sensor::DeviceSerial); }, 500, true, ""},
    {Request::WriteSensorSerial, [](CSession& s) { return QStringLiteral("WriteSensorSerialNumber ") + Text(s, dlg::SensorReg, idc::sensor::SensorSerial); }, 500, true, ""},
    {Request::ReadTemperature, [](CSession&) { return QStringLiteral("gct"); }, 500, false, nullptr},
    {Request::GenerateGray, [](CSession&) { return QStringLiteral("ggd"); }, 11000, true, nullptr},
    {Request::PreviewDefects, [](CSession& s) { return QString::asprintf("pdp %d", P(s).defectPreviewBits.load()); }, 500, false, nullptr},
    {Request::SetDarkThreshold, [](CSession& s) { return QString::asprintf("sdt 0 %d", P(s).defect_thr_dark.load()); }, 500, false, nullptr},
    {Request::SetHotThreshold, [](CSession& s) { return QString::asprintf("sdt 1 %d", P(s).defect_thr_hot.load()); }, 500, false, nullptr},
    {Request::GetDefectCount, [](CSession&) { return QStringLiteral("GetDefectPixelCount"); }, 500, false, nullptr},
    {Request::MakeDefectTable, [](CSession&) { return QStringLiteral("MakeDMT"); }, 500, false, nullptr},
    {Request::SetPrnuLevel, [](CSession& s) { return QString::asprintf("sfo %d", P(s).ffc_offset.load()); }, 500, false, nullptr},
    {Request::SetPrnuCorrection, [](CSession& s) { return QString::asprintf("sfc %d", P(s).ffc_enable.load()); }, 500, false, nullptr},
    {Request::SetDefectCorrection, [](CSession& s) { return QString::asprintf("sdc %d", P(s).dpc_enable.load()); }, 500, false, nullptr},
    {Request::SetDebugTrigger, [](CSession& s) {
         // The pixel comes before the line; the camera tells the two numbers apart only by their
         // position.
         return QString::asprintf("SetTrigPos %d %d", P(s).debugTrigPixel.load(), P(s).debugTrigLine.load());
     }, 500, false, nullptr},
    {Request::SetPrnuGain, [](CSession& s) { return QString::asprintf("sfg %.3f", static_cast<double>(P(s).ffc_gain.load())); }, 500, false, nullptr},
    {Request::SetReadoutMode, [](CSession& s) { return QString::asprintf("srm %d", P(s).readout_mode.load()); }, 500, false, nullptr},
    {Request::SetExposureDelay, [](CSession& s) { return QString::asprintf("sed %d", P(s).Exposure_Delay.load()); }, 500, false, nullptr},
    {Request::SetStrobeDelay, [](CSession& s) { return QString::asprintf("ssd %d", P(s).StrobOut_Delay.load()); }, 500, false, nullptr},
    {Request::SetStrobeWidth, [](CSession& s) { return QString::asprintf("ssw %d", P(s).StrobOut_Width.load()); }, 500, false, nullptr},
    {Request::SetStrobeEnable, [](CSession& s) { return QString::asprintf("sse %d", P(s).StrobOut_Enable.load()); }, 500, false, nullptr},
    {Request::SetStrobePolarity, [](CSession& s) { return QString::asprintf("ssp %d", P(s).StrobOut_Polarity.load()); }, 500, false, nullptr},
    {Request::MakeFpnTables, [](CSession& s) {
         // The low exposure goes first, then the high one.
         return QString::asprintf("mfl %d %d", P(s).fpnLowExposure.load(), P(s).fpnHighExposure.load());
     }, 500, false, nullptr},
    {Request::SetFpnCorrection, [](CSession& s) { return QString::asprintf("sfe %d", P(s).fpnc_enable.load()); }, 500, false, nullptr},
    {Request::SetVerticalDefectLine, [](CSession& s) {
         // This number comes from the edit on the page, not from the stored parameters, so what
         // the page shows when the request runs is what counts.
         return QString::asprintf("mflvdl %d", ReadInt(Text(s, dlg::Fpn, idc::fpn::VerticalDefectLine)));
     }, 500, false, nullptr},
    {Request::SaveFpnTables, [](CSession&) { return QStringLiteral("sfl"); }, 500, false, nullptr},
};
// clang-format on

const SingleCommand* FindSingle(Request request) {
    // The first row with the code wins, so a second row for the same request would never run.
    for (const auto& c : kSingleCommands)
        if (c.request == request) return &c;
    // Null is a normal answer here: it makes Execute go on to the register fields and then to its
    // switch.
    return nullptr;
}

void RunStandard(CSession& s, const SingleCommand& c) {
    // The gate is a scoped object and must be the first local, so that it covers building the line
    // as well as the exchange. A row with gated false passes that on to it.
    const ControlsGate gate(s, c.gated);
    const QString line = c.build(s);
    // Only a null name falls back to the first word of the line; any other name is passed on as it
    // stands.
    if (c.replyName)
        Exchange(s, true, c.timeoutMs, line, c.replyName);
    else
        Exchange(s, true, c.timeoutMs, line);
}

// ---- sensor register read-modify-write (requests 14-25) ---------------------------------

enum class Source { MuxGainCode, AfeGainCode, CheckBox, Edit, NormalMode };

// One bit field of a sensor register: `width` bits starting at bit `shift`. Shift 1 and width 9
// mean bits 1 to 9, which hold 0 to 511. `control` is 0 where the source does not use it, and
// `max` counts only for an edit.
struct RegisterField {
    Request request;
    int reg;
    int shift;
    int width;
    Source source;
    int control;  // check box or edit of the sensor register page
    int max;      // range of an edit: 0..max
};

// Fields of the same register must not overlap, or setting one would change the other. Register
// 204, for example, is split into bits 0 to 4, 5 to 12 and 13. For an edit, `max` is the largest
// number its width can hold: 255 for 8 bits, 7 for 3.
const RegisterField kRegisterFields[] = {
    {Request::SetMuxGain, 204, 0, 5, Source::MuxGainCode, 0, 0},
    {Request::SetAfeGain, 204, 5, 8, Source::AfeGainCode, 0, 0},
    {Request::SetGainLatComp, 204, 13, 1, Source::CheckBox, idc::sensor::GainLatComp, 0},
    {Request::SetBlackLines, 197, 0, 8, Source::Edit, idc::sensor::BlackLines, 255},
    {Request::SetGateFirstLine, 197, 8, 1, Source::CheckBox, idc::sensor::GateFirstLine, 0},
    {Request::SetRegBlackOffset, 128, 0, 8, Source::Edit, idc::sensor::BlackOffset, 255},
    {Request::SetBlackSamples, 128, 8, 3, Source::Edit, idc::sensor::BlackSamples, 7},
    {Request::SetAutoBlackcal, 129, 0, 1, Source::CheckBox, idc::sensor::AutoBlackcal, 0},
    {Request::SetBlackcalOffset, 129, 1, 9, Source::Edit, idc::sensor::BlackcalOffset, 511},
    {Request::SetBlackcalOffsetDec, 129, 10, 1, Source::CheckBox, idc::sensor::BlackcalOffsetDec,
     0},
    {Request::SetNormalMode, 192, 4, 2, Source::NormalMode, 0, 0},
};

const RegisterField* FindField(Request request) {
    for (const auto& f : kRegisterFields)
        if (f.request == request) return &f;
    // Null sends Execute on to the requests that have their own sequence.
    return nullptr;
}

// Returns the field's value unshifted, counted from bit 0; RunReadModifyWrite moves it into place
// and cuts it to the field's width.
unsigned FieldValue(CSession& s, const RegisterField& f) {
    switch (f.source) {
        case Source::MuxGainCode:
            // The two gain codes are not clamped here; the caller's mask keeps only the low 5 or 8
            // bits of them.
            return static_cast<unsigned>(s.params.muxGainCode.load());
        case Source::AfeGainCode:
            return static_cast<unsigned>(s.params.afeGainCode.load());
        case Source::CheckBox:
            return s.Ui().IsChecked(dlg::SensorReg, f.control) ? 1u : 0u;
        case Source::NormalMode:
            // "Normal Mode" clears both bits; unchecked sets both.
            return s.Ui().IsChecked(dlg::Trigger, idc::trigger::NormalMode) ? 0u : 3u;
        case Source::Edit: {
            // The number is limited and written back to the edit, so the page shows what is really
            // sent: 300 in an edit with a maximum of 255 becomes 255, and a negative number
            // becomes 0.
            const int n = std::clamp(ReadInt(s.Ui().Text(dlg::SensorReg, f.control)), 0, f.max);
            s.Ui().SetText(dlg::SensorReg, f.control, QString::number(n));
            return static_cast<unsigned>(n);
        }
    }
    // Every source returns inside the switch, so this line only gives the function a defined
    // result for a value outside the enumeration.
    return 0;
}

// Changes one field and keeps the register's other bits: read the register, replace the field's
// bits, write the whole value back. The read has to come first because the write command carries
// the complete register.
void RunReadModifyWrite(CSession& s, const RegisterField& f) {
    const ControlsGate gate(s);
    // The page is read before any traffic, so a corrected edit shows its new number before the
    // camera answers.
    const unsigned field = FieldValue(s, f);
    s.params.regAddress = f.reg;
    // The reply stores the register into regValue; after a time-out the change applies to the
    // value held before.
    Exchange(s, true, kDefaultTimeoutMs, QString::asprintf("ReadVita25k %d", f.reg));
    // For shift 1 and width 9 this is 511 shifted left by 1, that is 0x3fe.
    const unsigned mask = ((1u << f.width) - 1u) << f.shift;
    // With that mask, an old value of 0x401 and a field of 5, the kept bits are 0x401 and the new
    // ones 0xa, together 0x40b. The second mask stops an oversized field from spilling into its
    // neighbour.
    const unsigned value = (s.params.regValue.load() & ~mask) | ((field << f.shift) & mask);
    // Updated before sending, so the stored value already matches the one in the write command.
    s.params.regValue = value;
    Exchange(s, true, kDefaultTimeoutMs, QString::asprintf("WriteVita25k %d %x", f.reg, value));
}

void ReadGainRegisters(CSession& s) {
    const ControlsGate gate(s);
    // These are the registers of the field table except 192, plus 205. The result of a read is not
    // checked, so a register that stays silent does not keep the later ones from being read.
    for (int reg : {128, 129, 197, 204, 205}) {
        // The address is set before each read so that it names the register being asked for; after
        // the loop it stays at 205.
        s.params.regAddress = reg;
        Exchange(s, true, kDefaultTimeoutMs, QString::asprintf("ReadVita25k %d", reg));
    }
}

// ---- requests with their own sequence ----------------------------------------------------

void SendTypedCommand(CSession& s) {
    const ControlsGate gate(s);
    // The reply name is given explicitly, so the first word of the typed line is not taken as the
    // expected name.
    Exchange(s, true, kDefaultTimeoutMs, s.CommandText(), "");
}

void TriggerTestSource(CSession& s) {
    const ControlsGate gate(s);
    // 0 stands when neither box is checked; if both were, the first test would win and 1 would be
    // sent.
    int source = 0;
    if (s.Ui().IsChecked(dlg::Trigger, idc::trigger::TestCc1))
        source = 1;
    else if (s.Ui().IsChecked(dlg::Trigger, idc::trigger::TestStrobeIn))
        source = 2;
    Exchange(s, true, kDefaultTimeoutMs, QString::asprintf("tite %d", source));
}

// Takes hertz. The unit is chosen before rounding, so 2500 gives "2.5 kHz", while 999.96 still
// counts as hertz and shows as "1000.0 Hz".
QString FrequencyText(float f) {
    if (f < 1000.0f) return QString::asprintf("%.1f Hz", static_cast<double>(f));
    if (f < 1000000.0f) return QString::asprintf("%.1f kHz", static_cast<double>(f / 1000.0f));
    return QString::asprintf("%.1f MHz", static_cast<double>(f / 1000000.0f));
}

void TriggerTestTiming(CSession& s) {
    using namespace idc::trigger;
    const ControlsGate gate(s);
    // The high time and the period are both read from the page, and the labels beside them are
    // refreshed before the command goes out.
    const int h = ReadInt(s.Ui().Text(dlg::Trigger, TestHighTime));
    s.Ui().SetText(dlg::Trigger, TestHighTimeText, DurationText(h));
    const int p = ReadInt(s.Ui().Text(dlg::Trigger, TestPeriod));
    // A zero period has no frequency; say so instead of dividing by zero.
    s.Ui().SetText(
        dlg::Trigger, TestFrequencyText,
        p == 0 ? QStringLiteral("--- Hz") : FrequencyText(1000000.0f / static_cast<float>(p)));
    // The period is sent first, although the high time is read first. The period is in
    // microseconds: 400 shows as "2.5 kHz" and goes out as 400.
    Exchange(s, true, kDefaultTimeoutMs, QString::asprintf("titc %d %d", p, h));
}

void WriteDefectivePixel(CSession& s) {
    using namespace idc::isp;
    // Highest valid index for both pixel and line, so each has 5120 positions counted from 0.
    constexpr int kLast = 5119;
    const ControlsGate gate(s);
    const int x = ReadInt(s.Ui().Text(dlg::Isp, PixelX));
    const int y = ReadInt(s.Ui().Text(dlg::Isp, LineY));
    // A negative coordinate is as far outside the sensor as a large one: it is refused the same
    // way and the field is set to the nearest valid value.
    const bool xOut = x < 0 || x > kLast;
    // Both coordinates are judged before anything is reported, so one attempt shows the operator
    // every field that is out of range.
    const bool yOut = y < 0 || y > kLast;
    if (xOut) {
        s.LogPrint(LogTool, "Out of range - Pixel number (0 ~ %d)\n", kLast);
        // 6000 becomes 5119 and -3 becomes 0.
        s.Ui().SetText(dlg::Isp, PixelX, QString::number(x < 0 ? 0 : kLast));
    }
    if (yOut) {
        s.LogPrint(LogTool, "Out of range - Line number (0 ~ %d)\n", kLast);
        s.Ui().SetText(dlg::Isp, LineY, QString::number(y < 0 ? 0 : kLast));
    }
    // A corrected coordinate is only shown, not sent: the operator sees the new number and has to
    // issue the request again.
    if (!xOut && !yOut) Exchange(s, true, kDefaultTimeoutMs, QString::asprintf("sud %d %d", x, y));
}

// Requests 47 and 48: store correction data in the camera's flash with defect correction
// switched off meanwhile.
void StoreToFlash(CSession& s, const char* factoryCommand, const char* userCommand,
                  bool withTicker) {
    const ControlsGate gate(s);
    // Read once, so the echo setting and the choice of command below agree even if the mode
    // changes during the long store.
    const bool factory = s.factoryMode;
    // The reply to "sdc 0" reports dpc_enable 0 and the parser stores it; remember the state
    // from before so correction is switched back on afterwards.
    const int dpc = s.params.dpc_enable;
    // With correction already off there is nothing to switch, and the restore at the end is
    // skipped by the same test.
    if (dpc != 0) Exchange(s, factory, 1000, QStringLiteral("sdc 0"));
    // The factory command needs both factory mode and set 0; factory mode with another set
    // selected takes the user command.
    if (factory && s.configSet == 0) {
        SendLine(s, true, 68000, QString::fromLatin1(factoryCommand));
        if (withTicker) {
            char copy[255];
            // The ticker runs only while the reply is awaited: started after the line is sent,
            // stopped as soon as the reader returns, by answer or by time-out.
            s.StartTicker(500);
            s.ReadReply(false, factoryCommand, copy, sizeof copy);
            s.StopTicker();
        } else {
            s.ReadReply(true, factoryCommand);
        }
    } else {
        Exchange(s, true, 68000, QString::fromLatin1(userCommand));
    }
    // Reached whatever the store returned, so a failed store does not leave correction switched
    // off.
    if (dpc != 0) {
        // Sent and read separately because the echo differs: the command is echoed only in factory
        // mode, the reply in either mode.
        SendLine(s, factory, 1000, QString::asprintf("sdc %d", dpc));
        s.ReadReply(true, "sdc");
    }
}

// Map generation: 0 generated, -1 no answer, -2 the camera reported an error.
int GenerateDefectMap(CSession& s) {
    const bool factory = s.factoryMode;
    // The 100 second time-out leaves room beyond the 70 seconds announced to the operator.
    SendLine(s, factory, 100000, QStringLiteral("mdt"));
    s.LogPrint(LogTool, "Defective Pixel Map. Generation\n");
    s.LogPrint(LogTool, "Please, Wait for about 70 seconds.\n");
    s.StartTicker(1000);
    char line[CSession::kReadLineBuffer];
    int length = 0;
    const bool timedOut = s.ReadLine(line, length) != 0;
    // Stopped before the line break so that no late dot lands after it.
    s.StopTicker();
    // Ends the row of progress dots, so the next message starts on its own line.
    s.LogPrint(LogTool, "\n");
    if (timedOut) {
        s.LogPrint(LogTool, "Timeout Error\n");
        return -1;
    }
    if (factory) s.LogPrint(LogReply, "%s\n", line);
    Tokenize(line, s.Tokens());
    // The count is tested first because a blank line may give no token to compare. Any first word
    // other than exactly "OK" counts as an error.
    if (s.Tokens().count > 0 && std::strcmp(s.Tokens().token[0], "OK") == 0) return 0;
    s.LogPrint(LogTool, "Map. Generation Error\n");
    return -2;
}

void RestoreFactoryData(CSession& s) {
    const ControlsGate gate(s);
    // The selection is -1 when no row is chosen, which the range test below turns away.
    const int set = s.Ui().Selection(dlg::Isp, idc::isp::SetList);
    s.LogPrint(LogTool, "user_space : %d\n", set);
    // Only the two user sets may be overwritten; without a valid choice nothing is sent.
    if (set == 0 || set == 1) {
        // The list counts the user sets from 0 but the camera from 1, so the first row sends "rsf
        // 1" and the second "rsf 2".
        SendLine(s, true, 68000, QString::asprintf("rsf %d", set + 1));
        char copy[255];
        s.StartTicker(500);
        s.ReadReply(false, "rsf", copy, sizeof copy);
        s.StopTicker();
    }
}

// Region requests: a long exposure delays the camera's answer by up to two frames.
int RegionTimeout(CSession& s) {
    const int exposure = s.params.ExposureTime_usec;
    if (exposure < 32000) return kDefaultTimeoutMs;
    // Exposure is in microseconds and the time-out in milliseconds: 1000000 gives 2000. Up to
    // 250999 the result stays at 500, since two such exposures take no longer than that.
    return std::max(kDefaultTimeoutMs, exposure / 1000 * 2);
}

void SetRegion(CSession& s, bool horizontal, bool vertical) {
    // Worked out once, so both directions of a full region wait equally long.
    const int t = RegionTimeout(s);
    if (horizontal)
        Exchange(
            s, true, t,
            QString::asprintf("sha %d %d", s.params.roi_start_x.load(), s.params.roi_end_x.load()));
    // For a full region this line goes out only after the horizontal reply has been read or has
    // timed out.
    if (vertical)
        Exchange(
            s, true, t,
            QString::asprintf("sva %d %d", s.params.roi_start_y.load(), s.params.roi_end_y.load()));
}

// Sends two lines in a fixed order, each with its own reply named "wr". The second goes out even
// if the first got no answer, so the closing value is always attempted.
void TwoLines(CSession& s, const char* first, const char* second) {
    Exchange(s, true, kDefaultTimeoutMs, QString::fromLatin1(first), "wr");
    Exchange(s, true, kDefaultTimeoutMs, QString::fromLatin1(second), "wr");
}

}  // namespace

Outcome CSession::BackupDefectMap() {
    // Held over generation and reception together, so the controls are not released between the
    // two.
    const ControlsGate gate(*this);
    const int generated = GenerateDefectMap(*this);
    // Reception starts only after the camera has answered "OK". Otherwise -1 becomes NoAnswer and
    // -2 becomes Corrupted, and no transfer is begun.
    if (generated != 0) {
        LogPrint(LogTool, "Backup Currupted\n");
        return Outcome::Of(generated == -1 ? Outcome::Kind::NoAnswer : Outcome::Kind::Corrupted);
    }
    const Outcome received = ReceiveDefectMap();
    // The one reception that could not run at all; every other ending has said what it was.
    if (received == Outcome::Of(Outcome::Kind::FileError, ENOMEM))
        LogPrint(LogTool, "Backup Currupted\n");
    return received;
}

// Looks a request up in the single-command table, then among the register fields, and only then in
// the switch. A request listed in a table therefore never reaches a case here. Each request runs
// to its end before this returns.
void CSession::Execute(Request request) {
    if (const SingleCommand* single = FindSingle(request)) return RunStandard(*this, *single);
    if (const RegisterField* field = FindField(request)) return RunReadModifyWrite(*this, *field);
    switch (request) {
        case Request::SendTyped:
            return SendTypedCommand(*this);
        case Request::StoreConfigSet:
        case Request::SaveFactoryConfig:
        case Request::SelectConfigSet:
        case Request::LoadConfigSet:
        case Request::ReadBack:
        case Request::Restart:
            // These six share one function, which takes its own gate; adding one here would nest
            // two.
            return RunConfigurationRequest(*this, request);
        case Request::ReadGainRegisters:
            return ReadGainRegisters(*this);
        case Request::TriggerTestSource:
            return TriggerTestSource(*this);
        case Request::TriggerTestTiming:
            return TriggerTestTiming(*this);
        case Request::WriteDefectivePixel:
            return WriteDefectivePixel(*this);
        case Request::SaveDefectData:
            // The first command is for the factory set, the second for a user set; the last
            // argument asks for progress dots during the factory store.
            return StoreToFlash(*this, "SaveDMT", "sdf", true);
        case Request::SavePrnuData:
            return StoreToFlash(*this, "SaveFFC", "sgf", false);
        case Request::BackupDefectMap:
            // The outcome is dropped here because the operator has already been told through the
            // log; a direct caller of BackupDefectMap gets it as the return value.
            BackupDefectMap();
            return;
        case Request::DownloadDefectMap:
            DownloadDefectMap();
            return;
        case Request::RestoreFactoryData:
            return RestoreFactoryData(*this);
        case Request::SetFullRegion:
            return SetRegion(*this, true, true);
        case Request::SetHorizontalRegion:
            return SetRegion(*this, true, false);
        case Request::SetVerticalRegion:
            return SetRegion(*this, false, true);
        case Request::LvdsDataAlign:
            // The order matters: the closing 0 takes back the value set by the first line.
            return TwoLines(*this, "wr 20 ffffffff", "wr 20 0");
        case Request::LvdsCtrlAlign:
            return TwoLines(*this, "wr 21 1", "wr 21 0");
        default:
            return;  // the table above, or not a request code
    }
}

}  // namespace tarnel
