#include "pages/fpn_page.h"

#include <QAbstractButton>
#include <QLineEdit>

#include "base/numbers.h"
#include "res/ids.h"

namespace tarnel {

namespace {

namespace f = idc::fpn;

// The labels before edits. Linux's 8-point font is wider than the dialog font the layout was
// drawn for, and the edits beside them leave no room to grow.
constexpr int kSmallFontLabels[] = {f::LowExposureLabel, f::HighExposureLabel, f::LvdsClockLabel,
                                    f::BeforeFmtLabel,   f::AfterFmtLabel,     f::CameraLinkLabel,
                                    f::TrigPixelLabel,   f::TrigLineLabel};

// Buttons that only post their request.
struct PlainButton {
    int id;
    Request request;
};
constexpr PlainButton kPlainButtons[] = {
    {f::MakeLuts, Request::MakeFpnTables},
    {f::SaveLuts, Request::SaveFpnTables},
    {f::LvdsDataAlign, Request::LvdsDataAlign},
    {f::LvdsCtrlAlign, Request::LvdsCtrlAlign},
};

}  // namespace

CDlg_7th::CDlg_7th(CSession& session, res::ControlRegistry& registry, QWidget* parent)
    : CPage(dlg::Fpn, session, registry, parent) {
    m_clockEdit = Control<QLineEdit>(f::LvdsClock);
    for (int id : kSmallFontLabels) {
        QWidget* label = Control(id);
        QFont font = label->font();
        font.setPointSizeF(font.pointSizeF() - 1.0);
        label->setFont(font);
    }

    Params().lvdsClockMHz = kDefaultLvdsClockMHz;
    SetText(f::LvdsClock, QString::asprintf("%6.2f", kDefaultLvdsClockMHz));
    SetText(f::TrigPixel, QString::number(Params().debugTrigPixel.load()));
    SetText(f::TrigLine, QString::number(Params().debugTrigLine.load()));
    Params().fpnLowExposure = kDefaultLowExposureMs;
    Params().fpnHighExposure = kDefaultHighExposureMs;
    SetText(f::VerticalDefectLine, QStringLiteral("-1"));
    SetText(f::LowExposure, QString::number(kDefaultLowExposureMs));
    SetText(f::HighExposure, QString::number(kDefaultHighExposureMs));

    for (const PlainButton& b : kPlainButtons)
        connect(Control<QAbstractButton>(b.id), &QAbstractButton::clicked, this,
                [this, request = b.request] { Post(request); });
    // The read-back sets the box quietly, without a request.
    OnOperatorChange(f::FpnEnable, [this](bool checked) {
        Params().fpnc_enable = checked ? 1 : 0;
        Post(Request::SetFpnCorrection);
    });
    OnOperatorChange(f::CheckFrameRate, [this](bool checked) {
        if (checked)
            Session().StartFrameRatePolling();
        else
            Session().StopFrameRatePolling();
    });
    connect(Control<res::SpinButtons>(f::TrigPixelSpin), &res::SpinButtons::stepped, this,
            [this](int direction) {
                OnTrigSpin(f::TrigPixel, &CameraParams::debugTrigPixel, kTrigPixelSpinLimit,
                           direction);
            });
    connect(Control<res::SpinButtons>(f::TrigLineSpin), &res::SpinButtons::stepped, this,
            [this](int direction) {
                OnTrigSpin(f::TrigLine, &CameraParams::debugTrigLine, kMaxTrigLine, direction);
            });
}

void CDlg_7th::OnEnter(int id) {
    if (Control(id) == m_clockEdit) return ApplyLvdsClock();
    switch (id) {
        case f::TrigPixel:
            return ApplyTrigPosition(id, &CameraParams::debugTrigPixel, kMaxTrigPixel);
        case f::TrigLine:
            return ApplyTrigPosition(id, &CameraParams::debugTrigLine, kMaxTrigLine);
        // Kept for "Make FPN LUTs"; nothing is sent now.
        case f::LowExposure:
            Params().fpnLowExposure = ReadInt(Text(id));
            return;
        case f::HighExposure:
            Params().fpnHighExposure = ReadInt(Text(id));
            return;
        case f::VerticalDefectLine:
            return Post(Request::SetVerticalDefectLine);
        default:
            return;
    }
}

void CDlg_7th::ApplyLvdsClock() {
    const std::optional<double> mhz = ReadDouble(Text(f::LvdsClock).toLatin1().constData());
    if (!mhz) {
        // No number: the clock in force stays, and the edit shows it again.
        SetText(f::LvdsClock, QString::asprintf("%.2f", Params().lvdsClockMHz.load()));
        return;
    }
    Session().LogPrint(LogTool, "clock_freq. : %f\n", *mhz);
    SetText(f::LvdsClock, QString::asprintf("%.2f", *mhz));
    Params().lvdsClockMHz = *mhz;
}

void CDlg_7th::ApplyTrigPosition(int id, std::atomic<int> CameraParams::*field, int max) {
    const QString text = Text(id);
    const std::optional<int> v = ReadDecimal(text.toLatin1().constData());
    // No number at all is as wrong as one out of range.
    if (!v || *v < 0 || *v > max) {
        Session().LogPrint(LogTool, "type 0 ~ %d\n", max);
        return;
    }
    Params().*field = *v;
    SetText(id, text);
    Post(Request::SetDebugTrigger);
}

void CDlg_7th::OnTrigSpin(int edit, std::atomic<int> CameraParams::*field, int limit,
                          int direction) {
    // From the stored value: a number typed without Enter is replaced.
    int v = (Params().*field).load();
    if (direction > 0) {
        if (v < limit) ++v;
    } else if (v > 0) {
        --v;
    }
    Params().*field = v;
    SetText(edit, QString::number(v));
    // Also at a limit: the camera hears the position again, as with every click.
    Post(Request::SetDebugTrigger);
}

}  // namespace tarnel
