#include "pages/sensor_page.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <cctype>

#include "base/numbers.h"
#include "res/ids.h"

namespace tarnel {

namespace {

namespace s = idc::sensor;

// Controls whose request reads the control itself when it runs: the page only posts.
struct Poster {
    int id;
    Request request;
};
// Enter in these edits.
constexpr Poster kFieldEdits[] = {
    {s::BlackLines, Request::SetBlackLines},
    {s::BlackOffset, Request::SetRegBlackOffset},
    {s::BlackSamples, Request::SetBlackSamples},
    {s::BlackcalOffset, Request::SetBlackcalOffset},
};
// Enter in the identity edits: the request writes the text into the camera's flash.
struct IdentityEdit {
    int id;
    Request request;
    const char* hint;
};
constexpr IdentityEdit kIdentityEdits[] = {
    {s::ModelNumber, Request::WriteModelNumber, "type the Model Number\n"},
    {s::DeviceSerial, Request::WriteDeviceSerial, "type the Device Serial Number\n"},
    {s::SensorSerial, Request::WriteSensorSerial, "type the Sensor Serial Number\n"},
};
constexpr const char* kHexDataHint = "type 0 ~ FFFFFFFF\n";
// Clicks on these check boxes and buttons.
constexpr Poster kClickers[] = {
    {s::GainLatComp, Request::SetGainLatComp},
    {s::GateFirstLine, Request::SetGateFirstLine},
    {s::AutoBlackcal, Request::SetAutoBlackcal},
    {s::BlackcalOffsetDec, Request::SetBlackcalOffsetDec},
    {s::UpdateRegisters, Request::ReadGainRegisters},
};

// Linux's 8-point font is wider than the dialog font the layout was drawn for; these texts have
// no room left to grow into.
constexpr int kSmallFontControls[] = {
    s::AddressLabel,      s::DataLabel,           s::BlackLinesLabel, s::BlackOffsetLabel,
    s::BlackSamplesLabel, s::BlackcalOffsetLabel, s::AutoBlackcal,    s::ModelNumberLabel,
    s::DeviceSerialLabel, s::SensorSerialLabel};

}  // namespace

bool HexBeyond32Bits(const QString& text) {
    // As the register value is read: spaces, a sign and a "0x" before the digits.
    const QByteArray t = text.toLatin1();
    qsizetype i = 0;
    while (i < t.size() && std::isspace(static_cast<unsigned char>(t[i]))) ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    if (i + 2 < t.size() && t[i] == '0' && (t[i + 1] == 'x' || t[i + 1] == 'X') &&
        std::isxdigit(static_cast<unsigned char>(t[i + 2])))
        i += 2;
    while (i < t.size() && t[i] == '0') ++i;
    int digits = 0;
    while (i < t.size() && std::isxdigit(static_cast<unsigned char>(t[i]))) ++i, ++digits;
    return digits > 8;
}

DigitalGainCode ToDigitalGainCode(double typed) {
    double g = typed;
    if (g < 0.0)
        g = 1.0;
    else if (g > kMaxDigitalGain)
        g = kMaxDigitalGain;
    const int i = static_cast<int>(g);
    const double f = g - i;
    const unsigned code =
        static_cast<unsigned>(static_cast<int>(128.0 * f)) | static_cast<unsigned>(128 * i);
    return {g, i, f, code};
}

CDlg_6th::CDlg_6th(CSession& session, res::ControlRegistry& registry, QWidget* parent)
    : CPage(dlg::SensorReg, session, registry, parent) {
    for (int id : kSmallFontControls) {
        QWidget* w = Control(id);
        QFont f = w->font();
        f.setPointSizeF(f.pointSizeF() - 1.0);
        w->setFont(f);
    }
    auto fill = [this](int id, const auto& texts) {
        auto* list = Control<QComboBox>(id);
        for (const char* text : texts) res::AddSortedRow(list, QString::fromLatin1(text));
        list->setCurrentIndex(0);
    };
    fill(s::MuxGain, kMuxGains);
    fill(s::AfeGain, kAfeGains);
    // Only the operator's choice posts: the register display selects rows without signals.
    connect(Control<QComboBox>(s::MuxGain), &QComboBox::activated, this, &CDlg_6th::OnMuxGain);
    connect(Control<QComboBox>(s::AfeGain), &QComboBox::activated, this, &CDlg_6th::OnAfeGain);
    for (const Poster& p : kClickers) {
        auto post = [this, request = p.request] { Post(request); };
        if (Control<QAbstractButton>(p.id)->isCheckable())
            OnOperatorChange(p.id, [post](bool) { post(); });
        else
            connect(Control<QAbstractButton>(p.id), &QAbstractButton::clicked, this, post);
    }

    confirmModel = [this](const QString& model) {
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Model Number"),
                        QStringLiteral("Write the model number \"%1\"?\n\nThe camera will then "
                                       "not be found again by this tool, which looks for \"%2\".")
                            .arg(model, QString::fromLatin1(CSession::kExpectedModel)),
                        QMessageBox::Yes | QMessageBox::No, this);
        box.setDefaultButton(QMessageBox::No);
        return box.exec() == QMessageBox::Yes;
    };

    SetText(s::ModelNumber, QString::fromLatin1(CSession::kExpectedModel));
    SetText(s::DeviceSerial, QStringLiteral("NULL"));
    SetText(s::SensorSerial, QStringLiteral("NULL"));
}

void CDlg_6th::OnEnter(int id) {
    switch (id) {
        case s::Address:
            return ApplyAddress();
        case s::DataDec:
            return ApplyDecimalData();
        case s::DataHex:
            return ApplyHexData();
        case s::DigitalGain:
            return ApplyDigitalGain();
        default:
            break;
    }
    for (const Poster& p : kFieldEdits)
        if (p.id == id) return Post(p.request);
    for (const IdentityEdit& e : kIdentityEdits)
        if (e.id == id) return ApplyIdentity(id, e.request);
}

void CDlg_6th::ApplyIdentity(int id, Request request) {
    const QString text = Text(id);
    // An empty identity would be written to the camera's flash as it stands.
    if (text.trimmed().isEmpty()) {
        for (const IdentityEdit& e : kIdentityEdits)
            if (e.id == id) Session().LogPrint(LogTool, "%s", e.hint);
        return;
    }
    // Discovery knows the camera by its model number alone.
    if (id == s::ModelNumber && text != QLatin1String(CSession::kExpectedModel) &&
        !confirmModel(text))
        return;
    Post(request);
}

void CDlg_6th::ApplyAddress() {
    const int address = ReadInt(Text(s::Address));
    Params().regAddress = address;
    Control<QLabel>(s::AddressHex)->setText(QString::asprintf("0x%04X", address));
    Post(Request::ReadRegister);
}

void CDlg_6th::ApplyDecimalData() {
    Params().regValue = static_cast<unsigned>(ReadInt(Text(s::DataDec)));
    WriteRegisterValue();
}

void CDlg_6th::ApplyHexData() {
    // Cut to its low 32 bits, a longer number would write a value nobody typed.
    if (HexBeyond32Bits(Text(s::DataHex))) {
        Session().LogPrint(LogTool, "%s", kHexDataHint);
        return;
    }
    // A text that is no hexadecimal number writes the value held before once more.
    if (const auto v = ReadHex(Text(s::DataHex).toLatin1().constData())) Params().regValue = *v;
    WriteRegisterValue();
}

void CDlg_6th::WriteRegisterValue() {
    const unsigned v = Params().regValue;
    SetText(s::DataDec, QString::number(static_cast<int>(v)));
    SetText(s::DataHex, QString::asprintf("%08X", v));
    Post(Request::WriteRegister);
}

void CDlg_6th::ApplyDigitalGain() {
    // Text without a number has no gain to write: zero would darken the image, so nothing is
    // sent and the text stays for the operator to correct.
    const auto typed = ReadDouble(Text(s::DigitalGain).toLatin1().constData());
    if (!typed) return;
    const DigitalGainCode g = ToDigitalGainCode(*typed);
    SetText(s::DigitalGain, QString::asprintf("%6.3f", g.gain));
    Session().LogPrint(LogTool, "integer : %d\n", g.integer);
    Session().LogPrint(LogTool, "fractional : %f\n", g.fraction);
    Params().regAddress = kDigitalGainRegister;
    Params().regValue = g.code;
    Session().LogPrint(LogTool, "m_Vita25k_Address : %d\n", kDigitalGainRegister);
    Session().LogPrint(LogTool, "m_Vita25k_Data : 0x%X\n", g.code);
    Post(Request::WriteRegister);
}

void CDlg_6th::OnMuxGain(int row) {
    if (row >= 0 && row < int(std::size(kMuxGainCodes))) Params().muxGainCode = kMuxGainCodes[row];
    Post(Request::SetMuxGain);
}

void CDlg_6th::OnAfeGain(int row) {
    // The Gain page's list shows the same step; its own value and request stay untouched.
    Ui().Select(dlg::Gain, idc::gain::AnalogGain, row);
    if (row >= 0 && row < int(std::size(kAfeGainCodes))) Params().afeGainCode = kAfeGainCodes[row];
    Post(Request::SetAfeGain);
}

}  // namespace tarnel
