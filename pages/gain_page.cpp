#include "pages/gain_page.h"

#include <QComboBox>
#include <algorithm>

#include "base/numbers.h"
#include "res/ids.h"

namespace tarnel {

namespace g = idc::gain;

CDlg_3rd::CDlg_3rd(CSession& session, res::ControlRegistry& registry, QWidget* parent)
    : CPage(dlg::Gain, session, registry, parent) {
    auto* gains = Control<QComboBox>(g::AnalogGain);
    for (const char* text : kAnalogGains) res::AddSortedRow(gains, QString::fromLatin1(text));
    gains->setCurrentIndex(0);
    // Only the operator's choice posts: the reply reader and the sensor register page select
    // rows without signals.
    connect(gains, &QComboBox::activated, this, [this](int row) {
        Params().Vita25kAnalogGain = row;
        Post(Request::SetAnalogGain);
    });
}

void CDlg_3rd::OnEnter(int id) {
    if (id == g::BlackOffset) ApplyBlackOffset();
    if (id == g::DigitalGain) ApplyDigitalGain();
}

void CDlg_3rd::ApplyBlackOffset() {
    const int v = std::clamp(ReadInt(Text(g::BlackOffset)), 0, 255);
    Params().Vita25kBlackOffset = v;
    SetText(g::BlackOffset, QString::number(v));
    Post(Request::SetBlackOffset);
}

void CDlg_3rd::ApplyDigitalGain() {
    const auto typed = ReadFloat(Text(g::DigitalGain).toLatin1().constData());
    if (!typed) {
        // No number: nothing to send; the box shows the gain in force again.
        SetText(g::DigitalGain,
                QString::asprintf("%.1f", static_cast<double>(Params().Vita25kDigitalGain.load())));
        return;
    }
    float x = *typed;
    if (x > 32.0f)
        x = 32.0f;
    else if (static_cast<double>(x) < 0.1)
        x = 0.1f;
    Params().Vita25kDigitalGain = x;
    SetText(g::DigitalGain, QString::asprintf("%.1f", static_cast<double>(x)));
    Post(Request::SetDigitalGain);
}

}  // namespace tarnel
