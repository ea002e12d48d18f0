#include "pages/trigger_page.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QRadioButton>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <algorithm>
#include <atomic>

#include "base/numbers.h"
#include "engine/exposure.h"
#include "res/ids.h"

namespace tarnel {

namespace t = idc::trigger;

// ---- what the controls compute -----------------------------------------------------------------

QString ExposureUnitText(const QString& boxText) {
    const int u = ReadInt(boxText);
    // Divided in single precision, which decides the last digit: 10025 reads "10.02 msec".
    const float f = static_cast<float>(u);
    if (u < 1000) return QString::asprintf("%d usec", u);
    if (u < 10000) return QString::asprintf("%5.3f msec", static_cast<double>(f / 1000.0f));
    if (u < 100000) return QString::asprintf("%5.2f msec", static_cast<double>(f / 1000.0f));
    if (u < 1000000) return QString::asprintf("%5.1f msec", static_cast<double>(f / 1000.0f));
    return QString::asprintf("%5.3f sec", static_cast<double>(f / 1000000.0f));
}

int LimitTypedExposure(const QString& boxText) {
    const int u = ReadInt(boxText);
    if (u > kMaxExposureUsec) return kMaxExposureUsec;
    return u <= 0 ? 1 : u;
}

int ExposureStepAt(int textLength, int selectionStart, int selectionLength) {
    const int outside = textLength - selectionLength;
    const int caret = std::max(selectionStart, 1);
    // A negative power truncates to 0, which becomes 1. Beyond 10^9 the power leaves int; a step
    // that large already spans the whole exposure range.
    const int places = std::min(outside - caret, 9);
    int step = 1;
    for (int i = 0; i < places; ++i) step *= 10;
    return step;
}

ExposureSpin SpinExposure(int exposure, int step, int direction) {
    if (step < 1) step = 1;
    const long long e = exposure;
    if (direction > 0)
        return {static_cast<int>(std::min<long long>(e + step, kMaxExposureUsec)), step};
    long long d = e - step;
    if (d < step) {
        step /= 10;
        d = e - step;
    }
    return {static_cast<int>(std::max<long long>(d, 1)), step};
}

// ---- the page --------------------------------------------------------------------------------

namespace {

// The field labels of the delay and trigger test rows. Linux's 8-point font is wider than the
// dialog font the layout was drawn for, and the edits beside them leave no room to grow.
constexpr int kSmallFontLabels[] = {t::ExposureDelayLabel, t::StrobeDelayLabel, t::StrobeWidthLabel,
                                    t::TestHighTimeLabel,  t::TestPeriodLabel,  t::FrameRateLabel};

// A radio group and the field it edits; its value is the index of the selected button (the
// first when none is).
struct RadioGroup {
    int first, last;
    std::atomic<int> CameraParams::*field;
    Request request;
};
constexpr RadioGroup kGroups[] = {
    {t::FreeRun, t::TrigSlave, &CameraParams::TriggerMode, Request::SetTriggerMode},
    {t::CameraLink, t::External, &CameraParams::TriggerSource, Request::SetTriggerSource},
    {t::ActiveLow, t::ActiveHigh, &CameraParams::TriggerSourcePolarity,
     Request::SetTriggerPolarity},
    {t::StrobeActiveLow, t::StrobeActiveHigh, &CameraParams::StrobOut_Polarity,
     Request::SetStrobePolarity},
};

struct DelayBox {
    int box, label;
    std::atomic<int> CameraParams::*field;
    Request request;
};
constexpr DelayBox kDelays[] = {
    {t::ExposureDelay, t::ExposureDelayText, &CameraParams::Exposure_Delay,
     Request::SetExposureDelay},
    {t::StrobeDelay, t::StrobeDelayText, &CameraParams::StrobOut_Delay, Request::SetStrobeDelay},
    {t::StrobeWidth, t::StrobeWidthText, &CameraParams::StrobOut_Width, Request::SetStrobeWidth},
};

bool IsLeftRelease(QEvent* event) {
    return event->type() == QEvent::MouseButtonRelease &&
           static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
}

}  // namespace

CDlg_2nd::CDlg_2nd(CSession& session, res::ControlRegistry& registry, QWidget* parent)
    : CPage(dlg::Trigger, session, registry, parent) {
    QSlider* slider = Slider();
    slider->setRange(0, 94);
    slider->setTickInterval(2);
    slider->setSingleStep(1);

    SetText(t::TestHighTime, QStringLiteral("10000"));
    SetText(t::TestPeriod, QStringLiteral("100000"));

    for (int id : kSmallFontLabels) {
        QWidget* label = Control(id);
        QFont f = label->font();
        f.setPointSizeF(f.pointSizeF() - 1.0);
        label->setFont(f);
    }

    // Typed or set by the reply reader, the box's number is shown with its unit beside it.
    connect(Control<QLineEdit>(t::ExposureEdit), &QLineEdit::textChanged, this,
            [this](const QString& text) {
                Control<QLabel>(t::ExposureUnit)->setText(ExposureUnitText(text));
            });
    connect(Control<res::SpinButtons>(t::ExposureSpin), &res::SpinButtons::stepped, this,
            &CDlg_2nd::OnSpin);

    ConnectGroups();

    // Buttons act on the operator's changes only: the reply reader sets them quietly.
    OnOperatorChange(t::StrobeEnable, [this](bool checked) {
        Params().StrobOut_Enable = checked ? 1 : 0;
        Post(Request::SetStrobeEnable);
    });
    // The request reads the box itself.
    OnOperatorChange(t::NormalMode, [this](bool) { Post(Request::SetNormalMode); });
    // At most one test source; the request reads both boxes.
    OnOperatorChange(t::TestCc1, [this](bool checked) {
        if (checked) SetChecked(t::TestStrobeIn, false);
        Post(Request::TriggerTestSource);
    });
    OnOperatorChange(t::TestStrobeIn, [this](bool checked) {
        if (checked) SetChecked(t::TestCc1, false);
        Post(Request::TriggerTestSource);
    });
}

void CDlg_2nd::ConnectGroups() {
    for (const RadioGroup& g : kGroups) {
        for (int id = g.first; id <= g.last; ++id) {
            OnOperatorChange(id, [this, &g](bool) {
                int value = 0;
                for (int b = g.first + 1; b <= g.last; ++b)
                    if (Control<QRadioButton>(b)->isChecked()) value = b - g.first;
                // The value already in force is not sent again.
                if (value == (Params().*g.field).load()) return;
                Params().*g.field = value;
                Post(g.request);
            });
        }
    }
}

QSlider* CDlg_2nd::Slider() const {
    return Control<QSlider>(t::ExposureSlider);
}

void CDlg_2nd::OnEnter(int id) {
    switch (id) {
        case t::ExposureEdit:
            return ApplyTypedExposure();
        case t::ExposureDelay:
        case t::StrobeDelay:
        case t::StrobeWidth:
            return ApplyDelay(id);
        case t::TestHighTime:
        case t::TestPeriod:
            // The request reads both boxes and shows what it sends.
            return Post(Request::TriggerTestTiming);
        default:
            return;
    }
}

bool CDlg_2nd::OnControlEvent(int id, QEvent* event) {
    // (The page passes no event of a disabled control here: gated off, it takes no input.)
    if (id != t::ExposureSlider && id != t::ExposureEdit) return false;
    if (id == t::ExposureSlider) {
        if (event->type() == QEvent::KeyRelease) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() != Qt::Key_Left && key->key() != Qt::Key_Right) return false;
            // A held key repeats its release; the exposure follows once the key is let go.
            if (!key->isAutoRepeat()) OnSliderSettled();
            return true;
        }
        // The thumb has moved by the time the button comes up; the slider still sees it.
        if (IsLeftRelease(event)) OnSliderSettled();
        return false;
    }
    if (IsLeftRelease(event)) TakeStepFromCaret();
    return false;
}

void CDlg_2nd::SetExposure(int usec, bool moveSlider) {
    Params().ExposureTime_usec = usec;
    SetText(t::ExposureEdit, QString::number(usec));
    if (moveSlider) Slider()->setValue(ExposureToSliderPos(usec));
    Post(Request::SetExposure);
}

void CDlg_2nd::ApplyTypedExposure() {
    SetExposure(LimitTypedExposure(Text(t::ExposureEdit)), true);
}

void CDlg_2nd::OnSpin(int direction) {
    // From the stored exposure: a number typed without Enter is replaced.
    const ExposureSpin r = SpinExposure(Params().ExposureTime_usec, m_step, direction);
    m_step = r.step;
    SetExposure(r.exposure, true);
}

void CDlg_2nd::TakeStepFromCaret() {
    const QLineEdit* box = Control<QLineEdit>(t::ExposureEdit);
    const bool selected = box->hasSelectedText();
    m_step = ExposureStepAt(static_cast<int>(box->text().size()),
                            selected ? box->selectionStart() : box->cursorPosition(),
                            selected ? static_cast<int>(box->selectedText().size()) : 0);
}

void CDlg_2nd::OnSliderSettled() {
    SetExposure(SliderPosToExposure(Slider()->sliderPosition()), false);
}

void CDlg_2nd::ApplyDelay(int box) {
    for (const DelayBox& d : kDelays) {
        if (d.box != box) continue;
        const int v = std::clamp(ReadInt(Text(box)), 0, kMaxDelayUsec);
        Params().*d.field = v;
        // The box keeps the text as typed; the label shows what is sent.
        Control<QLabel>(d.label)->setText(DurationText(v));
        Post(d.request);
    }
}

int CDlg_2nd::SliderX(int position) const {
    const QSlider* s = Slider();
    QStyleOptionSlider opt;
    opt.initFrom(s);
    opt.subControls = QStyle::SC_None;
    opt.activeSubControls = QStyle::SC_None;
    opt.orientation = s->orientation();
    opt.minimum = s->minimum();
    opt.maximum = s->maximum();
    opt.tickPosition = s->tickPosition();
    opt.tickInterval = s->tickInterval();
    opt.upsideDown = s->invertedAppearance() != (opt.direction == Qt::RightToLeft);
    opt.sliderPosition = position;
    opt.sliderValue = position;
    opt.singleStep = s->singleStep();
    opt.pageStep = s->pageStep();
    const QRect handle =
        s->style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, s);
    return s->x() + handle.center().x();
}

int CDlg_2nd::ScaleMarkTop() {
    return res::ScaledY(206);
}

int CDlg_2nd::ScaleMarkBottom() {
    return ScaleMarkTop() + 3;
}

void CDlg_2nd::paintEvent(QPaintEvent* event) {
    CPage::paintEvent(event);
    // The scale's decades and half-decades, under the thumb's middle at each of those positions
    // (the style decides where that is, so the marks follow it at any scaling).
    QPainter p(this);
    p.setPen(QPen(Qt::black, 1));
    for (int position : kScaleMarks) {
        const int x = SliderX(position);
        p.drawLine(x, ScaleMarkTop(), x, ScaleMarkBottom() - 1);
    }
}

}  // namespace tarnel
