// The Trigger page: the exposure texts and the spin's step rule as tables, then the page
// offscreen — Enter in each box with its limits, the spin, the slider's key-up and mouse release,
// the radio groups posting only a change, the check boxes, the scale marks under the thumb, keys
// that never leave the page, texts that fit their controls, accessible names.
#include <QAbstractButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QToolButton>
#include <QtTest>
#include <optional>

#include "decimal_comma.h"
#include "engine/exposure.h"
#include "key_spy.h"
#include "page_rig.h"
#include "pages/trigger_page.h"
#include "text_fit.h"

using namespace tarnel;
using test::Fit;
using test::TextFit;
namespace t = idc::trigger;

namespace {

// Adds the Trigger page's own shortcuts to the shared rig. The page tests build a new one for each
// data row, so stored parameters, slider position and pending request never carry over from one
// row to the next.
struct PageRig : test::PageRig<CDlg_2nd, dlg::Trigger> {
    QString LabelText(int id) { return W<QLabel>(id)->text(); }
    int Exposure() const { return session.params.ExposureTime_usec; }

    // Shown in factory mode only; the main window switches them.
    void ShowFactoryControls() {
        // Only the page's direct children are shown. Widgets nested inside a composite control,
        // such as the two arrows of the spin, keep whatever visibility their own parent gives
        // them.
        for (QWidget* w : page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) w->show();
    }
    // The operator's Enter in the exposure box, then the request taken as the worker would.
    void EnterExposure(int usec) {
        // Going through the box rather than writing the parameter keeps the stored exposure, the
        // box, the slider and the unit text in step, as after real input.
        Type(t::ExposureEdit, QString::number(usec));
        // Without this the SetExposure of the setup would stay pending, and a later check could
        // not tell it from the request of the action under test.
        session.TakeRequest();
    }
};

// Where the thumb of `s` is drawn at `position`, in the slider's coordinates.
QRect ThumbAt(QSlider* s, int position) {
    // Asks the style for the handle's rectangle from a hand-filled option, so the answer follows
    // the style in use and the slider itself is not moved. The range and tick settings must match
    // the slider's, because both shift the handle.
    QStyleOptionSlider opt;
    opt.initFrom(s);
    opt.orientation = s->orientation();
    opt.minimum = s->minimum();
    opt.maximum = s->maximum();
    opt.tickPosition = s->tickPosition();
    opt.tickInterval = s->tickInterval();
    // Position and value are set alike, as for a slider at rest; the caller's position replaces
    // the slider's current one.
    opt.sliderPosition = position;
    opt.sliderValue = position;
    return s->style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, s);
}

// Columns of the page's picture where the pixels of `row` are black.
QList<int> BlackColumns(const QImage& image, int row) {
    // Columns come out in ascending order and every black pixel counts by itself, so a line two
    // pixels wide would give two entries. The scale test relies on both: it compares the count
    // with the number of marks and pairs them by index.
    QList<int> xs;
    for (int x = 0; x < image.width(); ++x)
        if (image.pixelColor(x, row) == Qt::black) xs.append(x);
    return xs;
}

// One set of exclusive buttons and the camera parameter it sets. The index of a button in
// `buttons` is the value stored in `field` when it is chosen, so the order of the list is part of
// what is tested.
struct RadioGroup {
    const char* name;
    std::atomic<int> CameraParams::*field;
    QList<int> buttons;  // in value order
    Request request;
};
// For the mode group FreeRun stands for 0, TrigMaster for 1 and TrigSlave for 2. Listing the
// groups as data lets one test cover all of them, and a further group needs only a further entry.
const RadioGroup kGroups[] = {
    {"mode",
     &CameraParams::TriggerMode,
     {t::FreeRun, t::TrigMaster, t::TrigSlave},
     Request::SetTriggerMode},
    {"source",
     &CameraParams::TriggerSource,
     {t::CameraLink, t::External},
     Request::SetTriggerSource},
    {"polarity",
     &CameraParams::TriggerSourcePolarity,
     {t::ActiveLow, t::ActiveHigh},
     Request::SetTriggerPolarity},
    {"strobe polarity",
     &CameraParams::StrobOut_Polarity,
     {t::StrobeActiveLow, t::StrobeActiveHigh},
     Request::SetStrobePolarity},
};

// Ties a time box to the label that repeats its value, the parameter it stores and the request it
// sends. The three boxes follow the same rules, so the test takes one entry as its subject and the
// other two as bystanders.
struct DelayBox {
    const char* name;
    int box, label;
    std::atomic<int> CameraParams::*field;
    Request request;
};
const DelayBox kDelays[] = {
    {"exposure delay", t::ExposureDelay, t::ExposureDelayText, &CameraParams::Exposure_Delay,
     Request::SetExposureDelay},
    {"strobe delay", t::StrobeDelay, t::StrobeDelayText, &CameraParams::StrobOut_Delay,
     Request::SetStrobeDelay},
    {"strobe width", t::StrobeWidth, t::StrobeWidthText, &CameraParams::StrobOut_Width,
     Request::SetStrobeWidth},
};

}  // namespace

// Qt Test runs the private slots in the order they stand here; a slot ending in _data fills the
// table for the slot of the same name, which then runs once for each row. The first tests call the
// plain functions without a page, the rest drive a page built for the row.
class TestTriggerPage : public QObject {
    Q_OBJECT

private slots:
    // Runs once before all other slots. The expected texts below are written with a decimal point,
    // so the locale check comes first: a formatter that followed a comma locale would then fail
    // the tables.
    void initTestCase() {
        test::VerifyDecimalCommaLocale();
        res::UseDialogFont();  // as the application object does
    }

    // ---- texts and rules ----------------------------------------------------------------------

    void unitText_data() {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("text");
        // The box text doubles as the row name, so a failure names the input that caused it.
        auto row = [](const char* box, const char* text) { QTest::newRow(box) << box << text; };
        row("", "0 usec");
        row("abc", "0 usec");
        // The text only describes what stands in the box and applies no limits: -5 stays -5 here,
        // though Enter would store 1. In the same way 12345678, above the top of 10000000, still
        // reads 12.346 sec.
        row("-5", "-5 usec");
        row("999", "999 usec");
        row("1000", "1.000 msec");
        row("1234", "1.234 msec");
        row("9999", "9.999 msec");
        // From 10000 on the milliseconds lose a decimal with each further digit: 9999 gives 9.999,
        // 10000 gives 10.00 and 100000 gives 100.0. Seconds keep three decimals throughout.
        row("10000", "10.00 msec");
        row("10025", "10.02 msec");  // single precision: in double it reads 10.03
        // The number of decimals is chosen from the value before rounding. 99999 is 99.999 msec,
        // still in the two-decimal range, and rounds up to 100.00 rather than 100.0.
        row("99999", "100.00 msec");
        row("100000", "100.0 msec");
        row("123450", "123.4 msec");  // double: 123.5
        // The unit too is chosen before rounding: 999999 is below a million, so it stays in
        // milliseconds and rounds to 1000.0 msec instead of turning into 1.000 sec.
        row("999999", "1000.0 msec");
        row("1000000", "1.000 sec");
        row("1002500", "1.003 sec");  // double: 1.002
        row("10000000", "10.000 sec");
        row("12345678", "12.346 sec");
    }
    void unitText() {
        QFETCH(QString, box);
        QFETCH(QString, text);
        QCOMPARE(ExposureUnitText(box), text);
    }

    // The step is ten to the power of the characters right of the caret, not counting selected
    // ones. With "12345" and the caret at 3, two characters remain and the step is 100. With "34"
    // selected, three unselected characters less the start of 2 leave one, so the step is 10.
    void exposureStep_data() {
        QTest::addColumn<QString>("box");
        QTest::addColumn<int>("selectionStart");
        QTest::addColumn<int>("selectionLength");
        QTest::addColumn<int>("step");
        // The caret right of a digit makes the spin change that digit.
        QTest::newRow("caret at the end") << "12345" << 5 << 0 << 1;
        QTest::newRow("caret after the fourth") << "12345" << 4 << 0 << 10;
        QTest::newRow("caret after the third") << "12345" << 3 << 0 << 100;
        QTest::newRow("caret after the first") << "12345" << 1 << 0 << 10000;
        QTest::newRow("caret at the start counts as 1") << "12345" << 0 << 0 << 10000;
        QTest::newRow("empty box") << "" << 0 << 0 << 1;
        // A selection's characters do not count; its start is the caret.
        QTest::newRow("\"34\" selected") << "12345" << 2 << 2 << 10;
        QTest::newRow("\"12\" selected") << "12345" << 0 << 2 << 100;
        // Nothing is left unselected here while the caret counts as 1, so the exponent would be
        // -1; the step stops at 1.
        QTest::newRow("all selected") << "12345" << 0 << 5 << 1;
        // Eleven characters would remain right of the caret, and ten to the eleventh does not fit
        // an int. The step is held at 1000000000, the largest power of ten that does.
        QTest::newRow("beyond int") << "123456789012" << 0 << 0 << 1000000000;
    }
    void exposureStep() {
        QFETCH(QString, box);
        QFETCH(int, selectionStart);
        QFETCH(int, selectionLength);
        QFETCH(int, step);
        QCOMPARE(ExposureStepAt(int(box.size()), selectionStart, selectionLength), step);
    }

    // Going up adds the step and stops at 10000000. Going down, a result smaller than the step
    // first divides the step by ten, once, and subtracts that instead, with 1 as the floor. From
    // 1999 by 1000 the result would be 999, so the step becomes 100 and the exposure 1899.
    void spin_data() {
        QTest::addColumn<int>("exposure");
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("direction");
        QTest::addColumn<int>("newExposure");
        QTest::addColumn<int>("newStep");
        QTest::newRow("up") << 1000 << 100 << +1 << 1100 << 100;
        QTest::newRow("up to the top") << 9999995 << 10 << +1 << 10000000 << 10;
        QTest::newRow("up at the top") << 10000000 << 1 << +1 << 10000000 << 1;
        QTest::newRow("up from nothing") << 0 << 1 << +1 << 1 << 1;
        QTest::newRow("up, a step of 0 is 1") << 500 << 0 << +1 << 501 << 1;
        // The sum 1000001000 still fits an int, so the step can be added before the limit is
        // applied.
        QTest::newRow("up, the largest step") << 1000 << 1000000000 << +1 << 10000000 << 1000000000;
        QTest::newRow("down") << 1000 << 100 << -1 << 900 << 100;
        QTest::newRow("down to the step itself") << 2000 << 1000 << -1 << 1000 << 1000;
        QTest::newRow("down past the place") << 1000 << 1000 << -1 << 900 << 100;
        QTest::newRow("down past the place, 1999") << 1999 << 1000 << -1 << 1899 << 100;
        QTest::newRow("down, a step of 0 is 1") << 500 << -3 << -1 << 499 << 1;
        // The step shrinks only once for each call: 100 becomes 10, 5 less 10 is below the floor,
        // and the exposure ends at 1 with the step at 10.
        QTest::newRow("down to the bottom") << 5 << 100 << -1 << 1 << 10;
        // The step of 1 divided by ten gives 0, which is returned as it is. That does no harm to
        // the next spin, since a step of 0 or less is taken as 1.
        QTest::newRow("down at the bottom") << 1 << 1 << -1 << 1 << 0;
        QTest::newRow("down, the largest step") << 1000 << 1000000000 << -1 << 1 << 100000000;
    }
    void spin() {
        QFETCH(int, exposure);
        QFETCH(int, step);
        QFETCH(int, direction);
        QFETCH(int, newExposure);
        QFETCH(int, newStep);
        const ExposureSpin r = SpinExposure(exposure, step, direction);
        QCOMPARE(r.exposure, newExposure);
        QCOMPARE(r.step, newStep);
    }

    // ---- the page ------------------------------------------------------------------------------

    void startsEmpty() {
        // The state before any camera value has arrived: start texts in the labels, an empty
        // exposure box and no request. Building the page must not send anything by itself.
        PageRig rig;
        QCOMPARE(rig.LabelText(t::ExposureUnit), QString("msec"));
        for (const DelayBox& d : kDelays) QCOMPARE(rig.LabelText(d.label), QString("999 msec"));
        QCOMPARE(rig.BoxText(t::ExposureEdit), QString());
        QCOMPARE(rig.BoxText(t::TestHighTime), QString("10000"));
        QCOMPARE(rig.BoxText(t::TestPeriod), QString("100000"));
        auto* slider = rig.W<QSlider>(t::ExposureSlider);
        QCOMPARE(slider->minimum(), 0);
        QCOMPARE(slider->maximum(), 94);
        QCOMPARE(slider->tickInterval(), 2);
        QCOMPARE(slider->singleStep(), 1);
        QVERIFY(slider->tickPosition() != QSlider::NoTicks);
        // isHidden() reports a control that was hidden explicitly, while isVisible() would also be
        // false merely because a parent is not on screen.
        for (int id : {t::NormalMode, t::TestGroup, t::TestCc1, t::TestHighTime, t::FrameRate})
            QVERIFY2(rig.W(id)->isHidden(), qPrintable(QString::number(id)));
        QVERIFY(rig.W<QLineEdit>(t::FrameRate)->isReadOnly());
        QCOMPARE(rig.Pending(), 0);
    }

    // The unit follows the text, not the stored exposure, so it changes with each digit and also
    // when the program sets the text. Neither may send a request; only Enter does that for this
    // box.
    void unitFollowsEveryTextChange() {
        PageRig rig;
        auto* box = rig.W<QLineEdit>(t::ExposureEdit);
        box->setFocus();
        const char* shown[] = {"1 usec", "12 usec", "123 usec", "1.234 msec", "12.35 msec"};
        for (int i = 0; i < 5; ++i) {
            QTest::keyClick(box, char('1' + i));
            QCOMPARE(rig.LabelText(t::ExposureUnit), QString(shown[i]));
        }
        // Set by the reply reader.
        box->setText("2500000");
        QCOMPARE(rig.LabelText(t::ExposureUnit), QString("2.500 sec"));
        QCOMPARE(rig.Pending(), 0);
    }

    // Whatever is typed ends between 1 and 10000000, and text that is no number counts as the
    // lower limit. The slider is coarser than the box: 1234 puts it at 38, a position that stands
    // for 1000 when the slider itself is used, yet 1234 stays stored.
    void enterInTheExposureBox_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("unit");
        QTest::newRow("0") << "0" << 1 << 0 << "1 usec";
        QTest::newRow("negative") << "-7" << 1 << 0 << "1 usec";
        QTest::newRow("no number") << "abc" << 1 << 0 << "1 usec";
        QTest::newRow("1") << "1" << 1 << 0 << "1 usec";
        QTest::newRow("2") << "2" << 2 << 0 << "2 usec";
        QTest::newRow("150") << "150" << 150 << 21 << "150 usec";
        QTest::newRow("1234") << "1234" << 1234 << 38 << "1.234 msec";
        QTest::newRow("99999") << "99999" << 99999 << 57 << "100.00 msec";
        QTest::newRow("top") << "10000000" << 10000000 << 94 << "10.000 sec";
        QTest::newRow("above") << "10000001" << 10000000 << 94 << "10.000 sec";
        QTest::newRow("12345678") << "12345678" << 10000000 << 94 << "10.000 sec";
    }
    void enterInTheExposureBox() {
        QFETCH(QString, typed);
        QFETCH(int, stored);
        QFETCH(int, position);
        QFETCH(QString, unit);
        PageRig rig;
        // No row expects 50, so a slider that Enter failed to move is noticed even in the rows
        // that end at 0.
        rig.W<QSlider>(t::ExposureSlider)->setValue(50);
        rig.Type(t::ExposureEdit, typed);
        QCOMPARE(rig.Exposure(), stored);
        // The box is rewritten with the value stored, so "abc" turns into 1 and 12345678 into
        // 10000000. The delay boxes behave otherwise and keep the typed text.
        QCOMPARE(rig.BoxText(t::ExposureEdit), QString::number(stored));
        QCOMPARE(rig.W<QSlider>(t::ExposureSlider)->value(), position);
        QCOMPARE(rig.LabelText(t::ExposureUnit), unit);
        QCOMPARE(rig.Pending(), Code(Request::SetExposure));
    }

    // Delays may be 0, unlike the exposure, and share its top of 10000000. Their labels cut off
    // instead of rounding: 1500 reads 1 msec and 999999 reads 999 msec.
    void enterInADelayBox_data() {
        QTest::addColumn<int>("box");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("stored");
        QTest::addColumn<QString>("label");
        const struct {
            const char* typed;
            int stored;
            const char* label;
        } rows[] = {
            {"0", 0, "0 usec"},
            {"-5", 0, "0 usec"},
            {"abc", 0, "0 usec"},
            {"999", 999, "999 usec"},
            {"1000", 1000, "1 msec"},
            {"1500", 1500, "1 msec"},
            {"999999", 999999, "999 msec"},
            {"1000000", 1000000, "1 sec"},
            {"2500000", 2500000, "2 sec"},
            {"10000000", 10000000, "10 sec"},
            {"10000001", 10000000, "10 sec"},
        };
        // Each box is crossed with all eleven inputs, 33 rows in all. The column carries the index
        // into kDelays, since an int needs no metatype of its own.
        for (int i = 0; i < int(std::size(kDelays)); ++i)
            for (const auto& r : rows)
                QTest::addRow("%s %s", kDelays[i].name, r.typed)
                    << i << r.typed << r.stored << r.label;
    }
    void enterInADelayBox() {
        QFETCH(int, box);
        QFETCH(QString, typed);
        QFETCH(int, stored);
        QFETCH(QString, label);
        PageRig rig;
        // 77 is a marker that no row stores. It shows that the box under test wrote its own
        // parameter and that the other two were left alone.
        for (const DelayBox& d : kDelays) rig.session.params.*d.field = 77;
        const DelayBox& d = kDelays[box];
        rig.Type(d.box, typed);
        // The parentheses are needed: a call binds tighter than .*, so without them load() would
        // be looked up on the member pointer instead of on the atomic it selects.
        QCOMPARE((rig.session.params.*d.field).load(), stored);
        QCOMPARE(rig.LabelText(d.label), label);
        // The box keeps what was typed.
        QCOMPARE(rig.BoxText(d.box), typed);
        QCOMPARE(rig.Pending(), Code(d.request));
        for (const DelayBox& other : kDelays) {
            if (&other == &d) continue;
            QCOMPARE((rig.session.params.*other.field).load(), 77);
            QCOMPARE(rig.LabelText(other.label), QString("999 msec"));
        }
    }

    // Both time boxes send the same request, since high time and period make up one timing. The
    // read-only frame rate box sends nothing on Enter.
    void enterInATestBoxPostsTheTiming_data() {
        QTest::addColumn<int>("box");
        QTest::addColumn<int>("request");
        QTest::newRow("high time") << t::TestHighTime << Code(Request::TriggerTestTiming);
        QTest::newRow("period") << t::TestPeriod << Code(Request::TriggerTestTiming);
        QTest::newRow("frame rate, read-only") << t::FrameRate << 0;
    }
    void enterInATestBoxPostsTheTiming() {
        QFETCH(int, box);
        QFETCH(int, request);
        PageRig rig;
        const QString before = rig.BoxText(box);
        auto* edit = rig.W<QLineEdit>(box);
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_Return);
        QCOMPARE(rig.Pending(), request);
        // The request reads and shows the values itself.
        QCOMPARE(rig.BoxText(box), before);
        // The label still has its start text after Enter, which shows that the page sends the
        // request without formatting the values first.
        QCOMPARE(rig.LabelText(t::TestHighTimeText), QString("999 msec"));
    }

    // The arrows beside the box and the Up and Down keys inside it lead to the same step. No caret
    // has been placed by mouse in these rows, so the step is 1.
    void spinArrowsAndKeys_data() {
        QTest::addColumn<int>("exposure");
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("result");
        QTest::newRow("upper arrow") << 1000 << "up arrow" << 1001;
        QTest::newRow("Up key") << 1000 << "Up key" << 1001;
        QTest::newRow("lower arrow") << 1000 << "down arrow" << 999;
        QTest::newRow("Down key") << 1000 << "Down key" << 999;
        // At a limit the exposure stays and is sent all the same.
        QTest::newRow("upper arrow at the top") << 10000000 << "up arrow" << 10000000;
        QTest::newRow("Up key at the top") << 10000000 << "Up key" << 10000000;
        QTest::newRow("lower arrow at the bottom") << 1 << "down arrow" << 1;
        QTest::newRow("Down key at the bottom") << 1 << "Down key" << 1;
    }
    void spinArrowsAndKeys() {
        QFETCH(int, exposure);
        QFETCH(QString, how);
        QFETCH(int, result);
        PageRig rig;
        // Takes its own request away as well, so the one found pending at the end comes from the
        // spin. This matters in the rows at a limit, where the exposure does not change.
        rig.EnterExposure(exposure);
        // Moves the slider away from where the result belongs, 94 for the top and 0 for the
        // bottom, so the last comparison proves that the spin set it again.
        rig.W<QSlider>(t::ExposureSlider)->setValue(50);
        auto* spin = rig.W<res::SpinButtons>(t::ExposureSpin);
        auto* box = rig.W<QLineEdit>(t::ExposureEdit);
        box->setFocus();
        if (how == "up arrow") QTest::mouseClick(spin->UpButton(), Qt::LeftButton);
        if (how == "down arrow") QTest::mouseClick(spin->DownButton(), Qt::LeftButton);
        if (how == "Up key") QTest::keyClick(box, Qt::Key_Up);
        if (how == "Down key") QTest::keyClick(box, Qt::Key_Down);
        QCOMPARE(rig.Exposure(), result);
        QCOMPARE(rig.BoxText(t::ExposureEdit), QString::number(result));
        QCOMPARE(rig.W<QSlider>(t::ExposureSlider)->value(), ExposureToSliderPos(result));
        QCOMPARE(rig.Pending(), Code(Request::SetExposure));
    }

    // The spin counts from the exposure in force and drops text that was never entered: the result
    // is 1001, not 556.
    void spinStartsFromTheStoredExposure() {
        PageRig rig;
        rig.EnterExposure(1000);
        rig.W<QLineEdit>(t::ExposureEdit)->setText("555");  // typed, no Enter
        QTest::mouseClick(rig.W<res::SpinButtons>(t::ExposureSpin)->UpButton(), Qt::LeftButton);
        QCOMPARE(rig.BoxText(t::ExposureEdit), QString("1001"));
        QCOMPARE(rig.Exposure(), 1001);
    }

    // The step is chosen when the left button is released in the box and kept from then on;
    // spinning rewrites the text but does not choose anew. The checks build on each other, so
    // their order and the exposure reached so far both matter.
    void caretChoosesTheStep() {
        PageRig rig;
        rig.Show();
        rig.EnterExposure(12345);
        auto* box = rig.W<QLineEdit>(t::ExposureEdit);
        auto clickAt = [box](int caret) {
            // Painting places the right-aligned text where the operator sees it.
            box->repaint();
            int x = 0;
            // Walks from the left edge to the first pixel that Qt maps to the wanted caret.
            // Running to the full width means there is no such pixel, which the next check
            // reports.
            while (x < box->width() && box->cursorPositionAt(QPoint(x, box->height() / 2)) != caret)
                ++x;
            QVERIFY(x < box->width());
            QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(x, box->height() / 2));
            QCOMPARE(box->cursorPosition(), caret);
        };
        // Right of the "3": the hundreds.
        clickAt(3);
        QTest::keyClick(box, Qt::Key_Up);
        QCOMPARE(rig.Exposure(), 12445);
        // At the very start: the ten thousands; stepping below them moves the step to the
        // thousands, and it stays there.
        clickAt(0);
        // 12445 less 10000 would be 2445, below the step, so the step drops to 1000 and the
        // exposure to 11445. The Up that follows adds 1000, not 10000, which shows that the
        // smaller step was kept.
        QTest::keyClick(box, Qt::Key_Down);
        QCOMPARE(rig.Exposure(), 11445);
        QTest::keyClick(box, Qt::Key_Up);
        QCOMPARE(rig.Exposure(), 12445);
        // A selection does not count; its start is the caret: "12" selected leaves 3 characters.
        box->setSelection(0, 2);
        // Only a release is sent, because a press would clear the selection that was just made.
        // Three characters remain and the start counts as 1, so the step is 100.
        QTest::mouseRelease(box, Qt::LeftButton, {}, QPoint(2, box->height() / 2));
        QTest::keyClick(box, Qt::Key_Up);
        QCOMPARE(rig.Exposure(), 12545);
        // Only the left button chooses.
        box->setCursorPosition(5);
        // The caret now stands at the end, where a left release would choose a step of 1. The
        // exposure rises by 100 to 12645, so the right button left the step alone.
        QTest::mouseRelease(box, Qt::RightButton, {}, QPoint(2, box->height() / 2));
        QTest::keyClick(box, Qt::Key_Up);
        QCOMPARE(rig.Exposure(), 12645);
    }

    // Positions 38 and 39 stand for 1000 and 5000. In the rows at either end the key cannot move
    // the slider, yet letting it go sends the exposure, so sending cannot depend on a change of
    // value.
    void sliderKeysPostOnRelease_data() {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("exposure");
        QTest::newRow("Right to 39") << 38 << int(Qt::Key_Right) << 5000;
        QTest::newRow("Left to 38") << 39 << int(Qt::Key_Left) << 1000;
        QTest::newRow("Right at the end") << 94 << int(Qt::Key_Right) << 10000000;
        QTest::newRow("Left at the start") << 0 << int(Qt::Key_Left) << 1;
    }
    // Sending waits for the key to come up, so holding an arrow runs through many positions but
    // costs the camera a single request.
    void sliderKeysPostOnRelease() {
        QFETCH(int, from);
        QFETCH(int, key);
        QFETCH(int, exposure);
        PageRig rig;
        auto* slider = rig.W<QSlider>(t::ExposureSlider);
        slider->setValue(from);
        slider->setFocus();
        QTest::keyPress(slider, Qt::Key(key));
        QCOMPARE(rig.Pending(), 0);
        // A held key repeats its release; only letting go sends.
        QKeyEvent repeat(QEvent::KeyRelease, key, Qt::NoModifier, QString(), true);
        QApplication::sendEvent(slider, &repeat);
        QCOMPARE(rig.Pending(), 0);
        QTest::keyRelease(slider, Qt::Key(key));
        QCOMPARE(rig.Exposure(), exposure);
        QCOMPARE(rig.BoxText(t::ExposureEdit), QString::number(exposure));
        QCOMPARE(rig.LabelText(t::ExposureUnit), ExposureUnitText(QString::number(exposure)));
        QCOMPARE(rig.Pending(), Code(Request::SetExposure));
    }

    // Left and Right are the keys that send; these six move the thumb and leave the exposure as it
    // was. Slider and box then disagree until the next input, and the test pins that down.
    void otherSliderKeysOnlyMoveIt_data() {
        QTest::addColumn<int>("key");
        for (Qt::Key key : {Qt::Key_Up, Qt::Key_Down, Qt::Key_PageUp, Qt::Key_PageDown,
                            Qt::Key_Home, Qt::Key_End})
            QTest::addRow("%s", qPrintable(QKeySequence(key).toString())) << int(key);
    }
    void otherSliderKeysOnlyMoveIt() {
        QFETCH(int, key);
        PageRig rig;
        rig.EnterExposure(1234);
        auto* slider = rig.W<QSlider>(t::ExposureSlider);
        slider->setFocus();
        QTest::keyClick(slider, Qt::Key(key));
        // 38 is where entering 1234 put the slider, so any other value proves that the key did
        // reach it.
        QVERIFY(slider->value() != 38);
        QCOMPARE(rig.Exposure(), 1234);
        QCOMPARE(rig.BoxText(t::ExposureEdit), QString("1234"));
        QCOMPARE(rig.Pending(), 0);
    }

    // While the thumb is held neither the box nor the exposure needs to follow; the release takes
    // the final position and sends it once.
    void draggingTheThumbPostsOnRelease() {
        PageRig rig;
        rig.Show();
        auto* slider = rig.W<QSlider>(t::ExposureSlider);
        slider->setValue(0);
        // The press must land on the thumb itself. Beside it Qt would treat it as a click in the
        // groove, and isSliderDown() would stay false.
        const QPoint grip = ThumbAt(slider, 0).center();
        QTest::mousePress(slider, Qt::LeftButton, {}, grip);
        QVERIFY(slider->isSliderDown());
        // The last pixel column lies beyond the thumb's farthest centre, so the position is held
        // at the maximum of 94.
        QTest::mouseMove(slider, QPoint(slider->width() - 1, grip.y()));
        QCOMPARE(slider->sliderPosition(), 94);
        QCOMPARE(rig.Pending(), 0);
        QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(slider->width() - 1, grip.y()));
        QCOMPARE(rig.Exposure(), 10000000);
        QCOMPARE(rig.BoxText(t::ExposureEdit), QString("10000000"));
        QCOMPARE(rig.Pending(), Code(Request::SetExposure));
        // The release went on to the slider, which let the thumb go.
        QVERIFY(!slider->isSliderDown());
    }

    void clickingTheGroovePostsOnRelease() {
        PageRig rig;
        rig.Show();
        auto* slider = rig.W<QSlider>(t::ExposureSlider);
        slider->setValue(0);
        const QPoint right(slider->width() - 4, ThumbAt(slider, 0).center().y());
        QTest::mousePress(slider, Qt::LeftButton, {}, right);
        QCOMPARE(rig.Pending(), 0);
        // How far a click in the groove moves the slider depends on the style. The test therefore
        // takes the position as it finds it, asks only that it moved, and derives the expected
        // exposure from it.
        const int moved = slider->value();
        QVERIFY(moved > 0);
        QTest::mouseRelease(slider, Qt::LeftButton, {}, right);
        QCOMPARE(rig.Exposure(), SliderPosToExposure(moved));
        QCOMPARE(rig.Pending(), Code(Request::SetExposure));
        // The right button is no operator's choice of exposure.
        rig.session.TakeRequest();
        QTest::mouseClick(slider, Qt::RightButton, {}, right);
        QCOMPARE(rig.Pending(), 0);
    }

    void gatedControlsTakeNoInput() {
        // While a request runs the slider and the box are disabled.
        PageRig rig;
        rig.EnterExposure(12345);
        auto* slider = rig.W<QSlider>(t::ExposureSlider);
        auto* box = rig.W<QLineEdit>(t::ExposureEdit);
        slider->setEnabled(false);
        box->setEnabled(false);
        // Qt calls event filters before a disabled widget discards its input, so a release can
        // still be seen by a filter. None of these may send a request or change the exposure.
        QTest::keyRelease(slider, Qt::Key_Right);
        QTest::mouseRelease(slider, Qt::LeftButton, {}, slider->rect().center());
        QCOMPARE(rig.Pending(), 0);
        QCOMPARE(rig.Exposure(), 12345);
        // With the caret at the start a release would normally choose the ten thousands, and the
        // Up below would give 22345. The result 12346 shows that the disabled box kept the step of
        // 1.
        box->setCursorPosition(0);
        QTest::mouseRelease(box, Qt::LeftButton, {}, QPoint(2, box->height() / 2));
        box->setEnabled(true);
        QTest::keyClick(box, Qt::Key_Up);
        QCOMPARE(rig.Exposure(), 12346);
    }

    // Also with larger units (a taller font), where the slider stands lower.
    void scaleMarksStandUnderTheThumb_data() {
        QTest::addColumn<QSize>("base");
        QTest::addColumn<int>("top");
        // Vertical places scale with the height of the base unit: 206 at a height of 13 becomes
        // 412 at 26. The width grows by half only, so a mix-up of the two directions would show.
        QTest::newRow("reference units") << QSize(6, 13) << 206;
        QTest::newRow("larger units") << QSize(9, 26) << 412;
    }
    void scaleMarksStandUnderTheThumb() {
        QFETCH(QSize, base);
        QFETCH(int, top);
        // The base must be set before the rig is built, because the page takes its sizes from it.
        res::SetCurrentBase({base.width(), base.height()});
        // The base is shared by all tests, and a failing QCOMPARE returns from the middle of the
        // function. The guard puts the usual font back on every way out.
        const auto restore = qScopeGuard([] { res::UseDialogFont(); });
        QCOMPARE(CDlg_2nd::ScaleMarkTop(), top);
        PageRig rig;
        rig.Show();
        const QImage picture = rig.page->grab().toImage();
        // One row inside the marks is enough to find their columns. Any other black pixel in that
        // row would upset the count checked next, which also makes the indexing in the loop valid.
        const QList<int> marks = BlackColumns(picture, CDlg_2nd::ScaleMarkTop() + 1);
        QCOMPARE(marks.size(), int(std::size(CDlg_2nd::kScaleMarks)));
        auto* slider = rig.W<QSlider>(t::ExposureSlider);
        for (int i = 0; i < marks.size(); ++i) {
            const int x = marks[i];
            const int position = CDlg_2nd::kScaleMarks[i];
            // The top row belongs to the mark and the bottom row does not, so each line must be
            // black down to the row just above ScaleMarkBottom().
            for (int y = CDlg_2nd::ScaleMarkTop(); y < CDlg_2nd::ScaleMarkBottom(); ++y)
                QCOMPARE(picture.pixelColor(x, y), QColor(Qt::black));
            QVERIFY(picture.pixelColor(x, CDlg_2nd::ScaleMarkBottom()) != QColor(Qt::black));
            // Pressing the slider at the mark grabs the thumb standing at the mark's position.
            slider->setValue(position);
            // The mark's column is measured on the page and the slider expects its own
            // coordinates, hence the subtraction of its left edge. If the thumb stood elsewhere,
            // the press would hit the groove and the slider would not be down.
            const QPoint at(x - slider->x(), ThumbAt(slider, position).center().y());
            QTest::mousePress(slider, Qt::LeftButton, {}, at);
            QVERIFY2(slider->isSliderDown(), qPrintable(QString("mark %1 at x %2").arg(i).arg(x)));
            QTest::mouseRelease(slider, Qt::LeftButton, {}, at);
            QCOMPARE(rig.Exposure(), SliderPosToExposure(position));
        }
    }

    // Crosses every start value with every button. The mode group gives 12 rows, from four starts
    // and three buttons, and each two-button group gives 6.
    void radioGroupsPostOnlyAChange_data() {
        QTest::addColumn<int>("group");
        QTest::addColumn<int>("before");  // value in force, its button selected; -1: none yet
        QTest::addColumn<int>("clicked");
        for (int g = 0; g < int(std::size(kGroups)); ++g) {
            const int n = int(kGroups[g].buttons.size());
            for (int before = -1; before < n; ++before)
                for (int clicked = 0; clicked < n; ++clicked)
                    QTest::addRow("%s %d, click %d", kGroups[g].name, before, clicked)
                        << g << before << clicked;
        }
    }
    void radioGroupsPostOnlyAChange() {
        QFETCH(int, group);
        QFETCH(int, before);
        QFETCH(int, clicked);
        const RadioGroup& g = kGroups[group];
        PageRig rig;
        // Before the read-back nothing is selected and the field holds 0.
        rig.session.params.*g.field = std::max(before, 0);
        // Selects the button of the value in force without a request, so that whatever is pending
        // afterwards comes from the click.
        if (before >= 0) rig.SetQuietly(g.buttons[before], true);
        auto* button = rig.W<QRadioButton>(g.buttons[clicked]);
        test::ClickLeftEdge(button);
        QVERIFY(button->isChecked());
        QCOMPARE((rig.session.params.*g.field).load(), clicked);
        // With nothing selected the field already holds 0. Clicking the first button then selects
        // it but sends nothing, since the value does not change; clicking any other sends the
        // group's request.
        QCOMPARE(rig.Pending(), clicked == std::max(before, 0) ? 0 : Code(g.request));
    }

    // Unlike the radio groups, a check box changes with every click, so each click must store the
    // new state and send.
    void strobeEnablePostsEveryClick() {
        PageRig rig;
        auto* enable = rig.W<QCheckBox>(t::StrobeEnable);
        for (int expected : {1, 0, 1}) {
            test::ClickLeftEdge(enable);
            QCOMPARE(rig.session.params.StrobOut_Enable.load(), expected);
            // Taking the request in each round empties the slot, so the next round cannot pass on
            // the request of the one before.
            QCOMPARE(rig.session.TakeRequest(), Code(Request::SetStrobeEnable));
        }
    }

    void normalModePostsEveryClick() {
        PageRig rig;
        // The check box belongs to the factory controls, which start hidden, so it has to be shown
        // before it can be clicked.
        rig.ShowFactoryControls();
        auto* normal = rig.W<QCheckBox>(t::NormalMode);
        for (bool ticked : {true, false}) {
            test::ClickLeftEdge(normal);
            QCOMPARE(normal->isChecked(), ticked);
            QCOMPARE(rig.session.TakeRequest(), Code(Request::SetNormalMode));
        }
    }

    // The two boxes exclude each other, but unlike radio buttons both may be clear. Ticking one
    // clears the other; clearing one leaves the other clear.
    void atMostOneTestSource_data() {
        QTest::addColumn<bool>("cc1");
        QTest::addColumn<bool>("strobeIn");
        QTest::addColumn<int>("clicked");
        QTest::addColumn<bool>("cc1After");
        QTest::addColumn<bool>("strobeInAfter");
        QTest::newRow("tick CC1") << false << false << t::TestCc1 << true << false;
        QTest::newRow("tick CC1 over Strobe-In") << false << true << t::TestCc1 << true << false;
        QTest::newRow("tick Strobe-In over CC1")
            << true << false << t::TestStrobeIn << false << true;
        QTest::newRow("clear CC1") << true << false << t::TestCc1 << false << false;
        QTest::newRow("clear Strobe-In") << false << true << t::TestStrobeIn << false << false;
    }
    void atMostOneTestSource() {
        QFETCH(bool, cc1);
        QFETCH(bool, strobeIn);
        QFETCH(int, clicked);
        QFETCH(bool, cc1After);
        QFETCH(bool, strobeInAfter);
        PageRig rig;
        rig.ShowFactoryControls();
        rig.SetQuietly(t::TestCc1, cc1);
        rig.SetQuietly(t::TestStrobeIn, strobeIn);
        test::ClickLeftEdge(rig.W<QCheckBox>(clicked));
        QCOMPARE(rig.W<QCheckBox>(t::TestCc1)->isChecked(), cc1After);
        QCOMPARE(rig.W<QCheckBox>(t::TestStrobeIn)->isChecked(), strobeInAfter);
        // Checked in all rows: clearing the last source has to reach the camera just as choosing
        // one does.
        QCOMPARE(rig.Pending(), Code(Request::TriggerTestSource));
    }

    void keysNeverLeaveThePage_data() {
        QTest::addColumn<int>("control");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        // A page is built here only to list its controls, so a control added later gets its rows
        // without a change to the test. It is gone again before the first row runs.
        PageRig rig;
        test::AddKeyRowsForEveryControl(rig.page);
    }
    void keysNeverLeaveThePage() {
        QFETCH(int, control);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        PageRig rig;
        rig.ShowFactoryControls();
        // Qt passes a key that a widget does not accept on to its parents. The spy counts those
        // that get as far as the window, where they could act on something outside the page.
        test::KeySpy spy(&rig.window, rig.page);
        QWidget* w = rig.W(control);
        auto* button = qobject_cast<QAbstractButton*>(w);
        const bool checked = button && button->isChecked();
        w->setFocus();
        QTest::keyClick(w, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(spy.reached, 0);
        // A key must not toggle or select a button either, so the state from before the key is
        // compared for the check boxes and radio buttons as well.
        if (button) QCOMPARE(button->isChecked(), checked);
        // Enter is the edits' way of sending; everywhere else keys send nothing.
        if (key == Qt::Key_Escape || !qobject_cast<QLineEdit*>(w)) QCOMPARE(rig.Pending(), 0);
    }

    void textsFitTheirControls() {
        PageRig rig;
        rig.Show();
        // The factory controls are included, since their texts need room too once the main window
        // shows them.
        rig.ShowFactoryControls();
        int checkedControls = 0;
        for (QWidget* w : rig.page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            const std::optional<Fit> fit = TextFit(w);
            if (!fit) continue;
            ++checkedControls;
            QVERIFY2(fit->needed <= fit->available, qPrintable(QString("%1 \"%2\": %3 pixels in %4")
                                                                   .arg(w->objectName(), fit->text)
                                                                   .arg(fit->needed)
                                                                   .arg(fit->available)));
        }
        // Controls for which TextFit gives no result are skipped above. The minimum keeps the test
        // from passing when hardly anything was measured.
        QVERIFY(checkedControls >= 30);
    }

    // These labels change at run time, so the text they start with says little about the room they
    // need. The exposure values are the upper ends of the number formats; 999999, for instance,
    // gives the long form 1000.0 msec.
    void changingTextsFit_data() {
        QTest::addColumn<int>("label");
        QTest::addColumn<QString>("text");
        for (const char* u : {"999", "9999", "99999", "999999", "9999999"})
            QTest::addRow("unit of %s", u) << t::ExposureUnit << ExposureUnitText(u);
        for (int id :
             {t::ExposureDelayText, t::StrobeDelayText, t::StrobeWidthText, t::TestHighTimeText})
            for (int v : {999, 999999, 9999999})
                QTest::addRow("%d: %d", id, v) << id << DurationText(v);
        // The test frequency's forms.
        for (const char* f : {"999.9 Hz", "999.9 kHz", "1.0 MHz", "--- Hz"})
            QTest::addRow("%s", f) << t::TestFrequencyText << QString(f);
    }
    void changingTextsFit() {
        QFETCH(int, label);
        QFETCH(QString, text);
        PageRig rig;
        auto* l = rig.W<QLabel>(label);
        l->setText(text);
        const std::optional<Fit> fit = TextFit(l);
        QVERIFY2(fit->needed <= fit->available,
                 qPrintable(QString("%1 pixels in %2").arg(fit->needed).arg(fit->available)));
    }

    // Slider, box and spin share one name because they are three ways to set the same value; a
    // screen reader tells them apart by their role.
    void accessibleNames_data() {
        QTest::addColumn<int>("control");
        QTest::addColumn<QString>("name");
        QTest::newRow("slider") << t::ExposureSlider << "Exposure Time";
        QTest::newRow("exposure") << t::ExposureEdit << "Exposure Time";
        QTest::newRow("spin") << t::ExposureSpin << "Exposure Time";
        QTest::newRow("exposure delay") << t::ExposureDelay << "Exposure Delay";
        QTest::newRow("strobe delay") << t::StrobeDelay << "Strobe-Out Delay";
        QTest::newRow("strobe width") << t::StrobeWidth << "Strobe-Out Width";
        QTest::newRow("high time") << t::TestHighTime << "Trigger High Time";
        QTest::newRow("period") << t::TestPeriod << "Trigger Period";
        QTest::newRow("frame rate") << t::FrameRate << "Frame Rate";
    }
    void accessibleNames() {
        QFETCH(int, control);
        QFETCH(QString, name);
        PageRig rig;
        QCOMPARE(rig.W(control)->accessibleName(), name);
    }

    // Looks through the whole page instead of a list, so a new control without a name fails here,
    // and the message gives the ones found. The arrows of the spin add their direction to its
    // name, as otherwise the two would sound alike.
    void everyControlHasAName() {
        PageRig rig;
        const test::ControlNames names = test::NamesOfControls(rig.page);
        QVERIFY2(names.unnamed.isEmpty(), qPrintable(names.unnamed.join(", ")));
        auto* spin = rig.W<res::SpinButtons>(t::ExposureSpin);
        QCOMPARE(spin->UpButton()->accessibleName(), QString("Exposure Time up"));
        QCOMPARE(spin->DownButton()->accessibleName(), QString("Exposure Time down"));
    }
};

// Supplies main() with a QApplication, which widgets need. The moc output is included after it
// because the Q_OBJECT class is declared in this source and not in a header.
QTEST_MAIN(TestTriggerPage)
#include "tst_trigger_page.moc"
