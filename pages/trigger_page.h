// CDlg_2nd, the "Trigger" tab (dialog 130): trigger mode, source and polarity, the exposure time
// (slider, box and spin arrows), exposure and strobe delays, the strobe output, and in factory
// mode "Normal Mode", the trigger input test and the measured frame rate.
#pragma once

#include <QString>

#include "pages/page.h"

class QSlider;

namespace tarnel {

constexpr int kMaxExposureUsec = 10000000;  // 10 s
constexpr int kMaxDelayUsec = 10000000;

// The exposure box's text with its unit, for the label beside it: "%d usec" below 1 ms, then
// milliseconds with 3, 2 or 1 decimals, then seconds with 3. A text that is no number is 0.
QString ExposureUnitText(const QString& boxText);

// A number typed into the exposure box, limited to 1 us .. 10 s (no number is 1 us).
int LimitTypedExposure(const QString& boxText);

// The spin step chosen by the caret: 10 to the power (characters outside the selection minus the
// caret position), the caret at the very start counting as 1; at least 1. `selectionStart` is the
// caret when nothing is selected (`selectionLength` 0).
int ExposureStepAt(int textLength, int selectionStart, int selectionLength);

// One step of the exposure spin: `direction` +1 up, -1 down. Stepping down past the step's own
// place value moves the step one place to the right.
struct ExposureSpin {
    int exposure;
    int step;
};
ExposureSpin SpinExposure(int exposure, int step, int direction);

class CDlg_2nd : public CPage {
    Q_OBJECT
public:
    CDlg_2nd(CSession& session, res::ControlRegistry& registry, QWidget* parent);

    // The slider positions under which the scale marks stand: decades and half-decades.
    static constexpr int kScaleMarks[] = {0, 10, 20, 28, 38, 48, 58, 66, 76, 84, 94};
    // Rows of the page over which the marks are drawn, the end excluded: 206 to 209 in the
    // reference font's pixels, their top moved with the controls when the font's units differ.
    static int ScaleMarkTop();
    static int ScaleMarkBottom();

protected:
    void OnEnter(int id) override;
    bool OnControlEvent(int id, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QSlider* Slider() const;
    // Stores the exposure, shows it in the box, moves the slider to it, posts it.
    void SetExposure(int usec, bool moveSlider);
    void ApplyTypedExposure();
    void ApplyDelay(int box);
    void OnSpin(int direction);
    void TakeStepFromCaret();
    void OnSliderSettled();
    // The page x of the middle of the slider's thumb at `position`.
    int SliderX(int position) const;
    void ConnectGroups();

    int m_step = 1;
};

}  // namespace tarnel
