// The FPN page offscreen: its starting state, Enter in each edit (the debug trigger position with
// its limits and hint, the LVDS clock, the exposure times, the hidden vertical-line edit), the
// two spins at their limits, the buttons and check boxes, "Check Frame Rate" starting and
// stopping the polling, keys that never leave the page, texts that fit, accessible names.
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyleOptionFrame>
#include <QToolButton>
#include <QtTest>

#include "decimal_comma.h"
#include "key_spy.h"
#include "page_rig.h"
#include "pages/fpn_page.h"
#include "text_fit.h"

using namespace tarnel;
namespace f = idc::fpn;

namespace {

// Binds the shared rig to this page's class and dialog id and adds the arrow clicks. Page, session
// and in-memory controls are built together with each rig, so a test that declares its own starts
// with nothing pending, an empty log and the page's initial texts.
struct PageRig : test::PageRig<CDlg_7th, dlg::Fpn> {
    // Only the sign of `direction` counts. The click lands on the real arrow button, so the step
    // runs through the page's own handling and not through a shortcut into the session.
    void Spin(int id, int direction) {
        auto* spin = W<res::SpinButtons>(id);
        QTest::mouseClick(direction > 0 ? spin->UpButton() : spin->DownButton(), Qt::LeftButton);
    }
};

using Field = std::atomic<int> CameraParams::*;

}  // namespace

// The clicks and values columns of spins_data travel through QVariant, which needs the list type
// known to Qt's meta-type system. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(QList<int>)

class TestFpnPage : public QObject {
    Q_OBJECT

private slots:
    // Runs once before the other test functions. The LVDS rows depend on number handling that
    // takes a point and stops at a comma, and the two text-fit tests measure with the font set
    // here, so both must be settled before a page is built.
    void initTestCase() {
        test::VerifyDecimalCommaLocale();
        res::UseDialogFont();  // as the application object does
    }

    // ---- starting state ---------------------------------------------------------------------

    void startingState() {
        PageRig rig;
        rig.session.params.debugTrigPixel = 0;
        QCOMPARE(rig.BoxText(f::LvdsClock), QString("204.00"));
        // Box and session value are checked separately: until Enter is pressed the session works
        // with its own number, so the two must already agree when the page opens.
        QCOMPARE(rig.session.params.lvdsClockMHz.load(), 204.0);
        QCOMPARE(rig.BoxText(f::TrigPixel), QString("0"));
        QCOMPARE(rig.BoxText(f::TrigLine), QString("0"));
        QCOMPARE(rig.BoxText(f::LowExposure), QString("24"));
        QCOMPARE(rig.BoxText(f::HighExposure), QString("204"));
        QCOMPARE(rig.session.params.fpnLowExposure.load(), 24);
        QCOMPARE(rig.session.params.fpnHighExposure.load(), 204);
        QCOMPARE(rig.BoxText(f::VerticalDefectLine), QString("-1"));
        rig.Show();
        // isVisible() is false for any widget whose window is not shown, so these checks mean
        // something only after Show(). The visible "Check Frame Rate" below proves that the page
        // itself is up.
        QVERIFY(!rig.W(f::VerticalDefectLine)->isVisible());
        QVERIFY(!rig.W(f::VerticalDefectLineLabel)->isVisible());
        QVERIFY(rig.W(f::CheckFrameRate)->isVisible());
        // Result boxes: blank at the start and closed to the operator, unlike the six edits in the
        // next loop, which take input.
        for (int id : {f::CountC1, f::RateC1, f::CountC9, f::RateC9, f::CountD1, f::RateD1,
                       f::CountD3, f::RatioD3}) {
            QVERIFY2(rig.W<QLineEdit>(id)->isReadOnly(), qPrintable(QString::number(id)));
            QVERIFY(rig.BoxText(id).isEmpty());
        }
        for (int id : {f::LowExposure, f::HighExposure, f::LvdsClock, f::TrigPixel, f::TrigLine,
                       f::VerticalDefectLine})
            QVERIFY2(!rig.W<QLineEdit>(id)->isReadOnly(), qPrintable(QString::number(id)));
        for (QLineEdit* edit : rig.page->findChildren<QLineEdit*>())
            QCOMPARE(edit->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
        // The arrows stand on their own: no edit gives them its keys.
        QVERIFY(!rig.W<res::SpinButtons>(f::TrigPixelSpin)->Buddy());
        QVERIFY(!rig.W<res::SpinButtons>(f::TrigLineSpin)->Buddy());
        for (QCheckBox* box : rig.page->findChildren<QCheckBox*>())
            QVERIFY2(!box->isChecked(), qPrintable(box->objectName()));
        // Filling in the initial texts and showing the page must have no side effects: no request
        // for the worker, no log line, no timer started or stopped.
        QCOMPARE(rig.Pending(), 0);
        QVERIFY(rig.ui.LogText().isEmpty());
        QVERIFY(!rig.ui.Calls().join(' ').contains("Timer"));
    }

    // ---- debug trigger position ---------------------------------------------------------------

    void trigPosition_data() {
        QTest::addColumn<int>("edit");
        QTest::addColumn<QString>("typed");
        // -1 can stand for a refusal because the accepted positions start at 0.
        QTest::addColumn<int>("stored");  // -1: refused with the hint
        QTest::addColumn<QString>("hint");
        const QString pixelHint = "type 0 ~ 639\n";
        const QString lineHint = "type 0 ~ 5119\n";
        QTest::newRow("pixel 0") << f::TrigPixel << "0" << 0 << "";
        QTest::newRow("pixel 639") << f::TrigPixel << "639" << 639 << "";
        // Typing and the arrows have different limits for the pixel: 639 here, 511 in spins_data.
        // The line uses 5119 for both.
        QTest::newRow("pixel 600 (above the spin's limit)") << f::TrigPixel << "600" << 600 << "";
        QTest::newRow("pixel 640") << f::TrigPixel << "640" << -1 << pixelHint;
        QTest::newRow("pixel -1") << f::TrigPixel << "-1" << -1 << pixelHint;
        QTest::newRow("pixel no number") << f::TrigPixel << "abc" << -1 << pixelHint;
        QTest::newRow("pixel empty") << f::TrigPixel << "" << -1 << pixelHint;
        // Too large for a 32-bit int; it has to end in the hint like any other value out of range.
        QTest::newRow("pixel huge") << f::TrigPixel << "99999999999" << -1 << pixelHint;
        // Leading blanks are skipped and reading stops at the first character that is no digit, so
        // " 12px" gives 12. Text that does not begin with a number, such as "x12", is refused and
        // not taken as 0.
        QTest::newRow("pixel trailing text") << f::TrigPixel << " 12px" << 12 << "";
        QTest::newRow("line 0") << f::TrigLine << "0" << 0 << "";
        QTest::newRow("line 5119") << f::TrigLine << "5119" << 5119 << "";
        // The same number is refused for the pixel, so this row fails if the two limits are mixed
        // up.
        QTest::newRow("line 640 (beyond the pixel limit)") << f::TrigLine << "640" << 640 << "";
        QTest::newRow("line 5120") << f::TrigLine << "5120" << -1 << lineHint;
        QTest::newRow("line -5") << f::TrigLine << "-5" << -1 << lineHint;
        QTest::newRow("line no number") << f::TrigLine << "x12" << -1 << lineHint;
        // Read as decimal: taken as octal, 0100 would be stored as 64.
        QTest::newRow("line leading zeros") << f::TrigLine << "0100" << 100 << "";
    }
    void trigPosition() {
        QFETCH(int, edit);
        QFETCH(QString, typed);
        QFETCH(int, stored);
        QFETCH(QString, hint);
        PageRig rig;
        // 77 and 88 differ from each other and from every value the rows store, so a field left
        // alone can be told from one that was written, and a write to the wrong field shows up.
        rig.session.params.debugTrigPixel = 77;
        rig.session.params.debugTrigLine = 88;
        rig.Type(edit, typed);
        // The text stays as typed either way.
        QCOMPARE(rig.BoxText(edit), typed);
        // Pointers to members let one body serve both edits. The parentheses around
        // `params.*field` below are needed because .load() binds tighter than .* does.
        const Field field =
            edit == f::TrigPixel ? &CameraParams::debugTrigPixel : &CameraParams::debugTrigLine;
        const Field other =
            edit == f::TrigPixel ? &CameraParams::debugTrigLine : &CameraParams::debugTrigPixel;
        if (stored < 0) {
            QCOMPARE((rig.session.params.*field).load(), edit == f::TrigPixel ? 77 : 88);
            QCOMPARE(rig.Pending(), 0);
            // The whole log is compared, so the hint must appear exactly once and with nothing
            // around it.
            QCOMPARE(rig.ui.LogText(), hint);
        } else {
            QCOMPARE((rig.session.params.*field).load(), stored);
            QCOMPARE(rig.Pending(), Code(Request::SetDebugTrigger));
            QVERIFY(rig.ui.LogText().isEmpty());
        }
        // Both edits post the same request, so entering one half of the position must leave the
        // other half as it was, whether the text was accepted or refused.
        QCOMPARE((rig.session.params.*other).load(), edit == f::TrigPixel ? 88 : 77);
    }

    // Each click steps the stored value by one within its limits, shows it and posts the
    // position, also when the value stays at a limit.
    void spins_data() {
        QTest::addColumn<int>("spin");
        QTest::addColumn<int>("start");
        // clicks and values run in step: values[i] is what must be stored after clicks[i], so both
        // lists need the same length.
        QTest::addColumn<QList<int>>("clicks");  // +1 up, -1 down
        QTest::addColumn<QList<int>>("values");  // after each click
        const int px = f::TrigPixelSpin;
        const int ln = f::TrigLineSpin;
        QTest::newRow("pixel up") << px << 5 << QList<int>{1, 1} << QList<int>{6, 7};
        QTest::newRow("pixel down") << px << 5 << QList<int>{-1} << QList<int>{4};
        // From 510 the first click reaches 511; the other two leave it there but still have to
        // post.
        QTest::newRow("pixel up to 511 and no further")
            << px << 510 << QList<int>{1, 1, 1} << QList<int>{511, 511, 511};
        QTest::newRow("pixel down at 0") << px << 0 << QList<int>{-1, -1} << QList<int>{0, 0};
        // A typed 600 lies above the arrows' limit. Up must neither raise it nor pull it back to
        // 511, and in the next row Down steps from 600 to 599.
        QTest::newRow("pixel typed 600, up stays") << px << 600 << QList<int>{1} << QList<int>{600};
        QTest::newRow("pixel typed 600, down") << px << 600 << QList<int>{-1} << QList<int>{599};
        QTest::newRow("line up to 5119 and no further")
            << ln << 5118 << QList<int>{1, 1} << QList<int>{5119, 5119};
        QTest::newRow("line up past 511") << ln << 511 << QList<int>{1} << QList<int>{512};
        // The extra Down at 0 must not be remembered: the Up after it gives 1 at once.
        QTest::newRow("line down at 0") << ln << 0 << QList<int>{-1, 1} << QList<int>{0, 1};
        QTest::newRow("line down at 5119") << ln << 5119 << QList<int>{-1} << QList<int>{5118};
    }
    void spins() {
        QFETCH(int, spin);
        QFETCH(int, start);
        QFETCH(QList<int>, clicks);
        QFETCH(QList<int>, values);
        PageRig rig;
        rig.Show();
        const bool pixel = spin == f::TrigPixelSpin;
        const int edit = pixel ? f::TrigPixel : f::TrigLine;
        const Field field = pixel ? &CameraParams::debugTrigPixel : &CameraParams::debugTrigLine;
        const Field other = pixel ? &CameraParams::debugTrigLine : &CameraParams::debugTrigPixel;
        // Written straight into the session, so the edit does not follow. Together with the junk
        // text below, this proves that a step starts from the stored value and not from what the
        // box shows, and that the box is then overwritten.
        rig.session.params.*field = start;
        rig.session.params.*other = 33;
        rig.W<QLineEdit>(edit)->setText("typed but not entered");
        for (int i = 0; i < clicks.size(); ++i) {
            rig.Spin(spin, clicks[i]);
            QCOMPARE((rig.session.params.*field).load(), values[i]);
            QCOMPARE(rig.BoxText(edit), QString::number(values[i]));
            // Taking the request empties the slot, so the next round passes only if its own click
            // posts again. Merely looking at it would let the first click's request satisfy all
            // later rounds.
            QCOMPARE(rig.Take(), Code(Request::SetDebugTrigger));
        }
        QCOMPARE((rig.session.params.*other).load(), 33);
        QVERIFY(rig.ui.LogText().isEmpty());
    }

    // Without a buddy, the arrow keys step the spin that has the focus.
    void spinArrowKeys() {
        PageRig rig;
        rig.Show();
        // Traced: 10, Up to 11, then two Downs to 9. Only the stored value is set here; the box
        // catches up with the first step.
        rig.session.params.debugTrigLine = 10;
        auto* spin = rig.W<res::SpinButtons>(f::TrigLineSpin);
        spin->setFocus();
        QTest::keyClick(spin, Qt::Key_Up);
        QCOMPARE(rig.session.params.debugTrigLine.load(), 11);
        QCOMPARE(rig.Take(), Code(Request::SetDebugTrigger));
        QTest::keyClick(spin, Qt::Key_Down);
        QTest::keyClick(spin, Qt::Key_Down);
        QCOMPARE(rig.session.params.debugTrigLine.load(), 9);
        QCOMPARE(rig.BoxText(f::TrigLine), QString("9"));
        // Up and Down in the edit do not step anything.
        auto* edit = rig.W<QLineEdit>(f::TrigLine);
        // Clears the request left by the two Down presses; otherwise the check for nothing pending
        // below would fail even though the edit did nothing.
        rig.Take();
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_Up);
        QCOMPARE(rig.session.params.debugTrigLine.load(), 9);
        QCOMPARE(rig.Pending(), 0);
    }

    // ---- LVDS reference clock -----------------------------------------------------------------

    void lvdsClock_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<double>("stored");  // < 0: refused
        // The value is stored as typed, shown with two decimals and logged with six: 204.123 stays
        // 204.123, shows as 204.12 and logs as 204.123000.
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("log");
        QTest::newRow("100") << "100" << 100.0 << "100.00"
                             << "clock_freq. : 100.000000\n";
        QTest::newRow("fraction") << "204.123" << 204.123 << "204.12"
                                  << "clock_freq. : 204.123000\n";
        // Kept in double precision: a float would log 199.990005.
        QTest::newRow("double precision") << "199.99" << 199.99 << "199.99"
                                          << "clock_freq. : 199.990000\n";
        // Only the display rounds. The box reads 100.00 while 99.999 is what the session keeps, so
        // the box must not be read back as the stored value.
        QTest::newRow("rounds when shown") << "99.999" << 99.999 << "100.00"
                                           << "clock_freq. : 99.999000\n";
        QTest::newRow("trailing text") << " 150MHz" << 150.0 << "150.00"
                                       << "clock_freq. : 150.000000\n";
        QTest::newRow("no range check") << "0" << 0.0 << "0.00"
                                        << "clock_freq. : 0.000000\n";
        // A refusal puts the stored 204.00 back into the box and logs nothing. The trigger edits
        // differ: they keep the bad text and log a hint.
        QTest::newRow("no number") << "abc" << -1.0 << "204.00"
                                   << "";
        QTest::newRow("empty") << "" << -1.0 << "204.00"
                               << "";
        // Reading ends at the comma, so 1 is stored, and the box is rewritten to show what was
        // really taken.
        QTest::newRow("comma is no decimal point") << "1,5" << 1.0 << "1.00"
                                                   << "clock_freq. : 1.000000\n";
    }
    void lvdsClock() {
        QFETCH(QString, typed);
        QFETCH(double, stored);
        QFETCH(QString, shown);
        QFETCH(QString, log);
        PageRig rig;
        rig.Type(f::LvdsClock, typed);
        QCOMPARE(rig.BoxText(f::LvdsClock), shown);
        // QCOMPARE lets doubles differ by about one part in 10^12, far less than the error of
        // 199.99 held as a float, so a detour through float fails here.
        QCOMPARE(rig.session.params.lvdsClockMHz.load(), stored < 0 ? 204.0 : stored);
        QCOMPARE(rig.ui.LogText(), log);
        QCOMPARE(rig.Pending(), 0);  // the clock only feeds the rates shown
    }

    // ---- exposure times of "Make FPN LUTs" ------------------------------------------------------

    void exposureTimes_data() {
        QTest::addColumn<int>("edit");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("stored");
        QTest::newRow("lower") << f::LowExposure << "30" << 30;
        QTest::newRow("higher") << f::HighExposure << "500" << 500;
        // Here text without a number stores 0, where the trigger and clock edits would keep the
        // old value.
        QTest::newRow("lower, no number") << f::LowExposure << "abc" << 0;
        QTest::newRow("higher, negative (no range check)") << f::HighExposure << "-7" << -7;
        QTest::newRow("higher, trailing text") << f::HighExposure << "250ms" << 250;
    }
    void exposureTimes() {
        QFETCH(int, edit);
        QFETCH(QString, typed);
        QFETCH(int, stored);
        PageRig rig;
        rig.Type(edit, typed);
        const bool low = edit == f::LowExposure;
        // The edit not typed into must keep its starting value, 24 or 204, which catches the two
        // fields being swapped.
        QCOMPARE(rig.session.params.fpnLowExposure.load(), low ? stored : 24);
        QCOMPARE(rig.session.params.fpnHighExposure.load(), low ? 204 : stored);
        // The box is not rewritten from the stored number: "250ms" stays on screen while 250 is
        // stored.
        QCOMPARE(rig.BoxText(edit), typed);
        QCOMPARE(rig.Pending(), 0);  // "Make FPN LUTs" sends them
        QVERIFY(rig.ui.LogText().isEmpty());
    }

    // Enter in the hidden edit asks for the vertical defect line; the request reads the edit.
    void verticalDefectLine() {
        PageRig rig;
        // QTest hands the key directly to the widget, so neither a shown window nor a visible edit
        // is needed.
        QTest::keyClick(rig.W(f::VerticalDefectLine), Qt::Key_Return);
        QCOMPARE(rig.Pending(), Code(Request::SetVerticalDefectLine));
    }

    // ---- buttons and check boxes --------------------------------------------------------------

    void buttons_data() {
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("request");
        QTest::newRow("Make FPN LUTs") << f::MakeLuts << Code(Request::MakeFpnTables);
        QTest::newRow("Save FPN LUTs") << f::SaveLuts << Code(Request::SaveFpnTables);
        QTest::newRow("lvds data align") << f::LvdsDataAlign << Code(Request::LvdsDataAlign);
        QTest::newRow("lvds ctrl align") << f::LvdsCtrlAlign << Code(Request::LvdsCtrlAlign);
    }
    void buttons() {
        QFETCH(int, button);
        QFETCH(int, request);
        PageRig rig;
        rig.Show();
        QTest::mouseClick(rig.W(button), Qt::LeftButton);
        QCOMPARE(rig.Pending(), request);
        QVERIFY(rig.ui.LogText().isEmpty());
    }

    void fpnCorrectionEnable() {
        PageRig rig;
        rig.Show();
        // A check box reacts only over its click area, which the style decides, so the middle of a
        // wide one may miss; hence the rig's Click() and not a plain mouseClick as for the push
        // buttons.
        rig.Click(f::FpnEnable);
        QCOMPARE(rig.session.params.fpnc_enable.load(), 1);
        QCOMPARE(rig.Take(), Code(Request::SetFpnCorrection));
        rig.Click(f::FpnEnable);
        // On and off post the same request, so the direction can come only from this field.
        QCOMPARE(rig.session.params.fpnc_enable.load(), 0);
        QCOMPARE(rig.Take(), Code(Request::SetFpnCorrection));
        // The read-back sets the box without a request.
        rig.session.params.fpnc_enable = 1;
        rig.ui.ClearRecord();
        // The slot was emptied by Take() above, so anything pending after this could come only
        // from the reply being treated as a click, which would send the camera's own value back to
        // it.
        rig.session.ParseKeyValue("fpnc_enable 1");
        QCOMPARE(rig.Pending(), 0);
    }

    // "Check Frame Rate" starts timer 1 with its period and stops it; it posts no request. A tick
    // not yet served when the box is cleared is dropped.
    void checkFrameRate() {
        PageRig rig;
        rig.Show();
        // Set before the click, because the period is handed to the timer when the box is checked.
        rig.session.frameRatePollMs = 1000;
        rig.Click(f::CheckFrameRate);
        QCOMPARE(rig.ui.Calls().filter("Timer"), QStringList{"StartTimer 1 1000"});
        QCOMPARE(rig.Pending(), 0);
        // Raises a tick by hand and leaves it unserved, so that clearing the box has something to
        // drop; TakeFrameRatePoll() below must then find nothing.
        rig.session.OnFrameRateTick();
        rig.Click(f::CheckFrameRate);
        // The extra parentheses keep the macro from splitting its arguments at the comma inside
        // the braces.
        QCOMPARE(rig.ui.Calls().filter("Timer"), (QStringList{"StartTimer 1 1000", "StopTimer 1"}));
        QVERIFY(!rig.session.TakeFrameRatePoll());
        QCOMPARE(rig.Pending(), 0);
        QVERIFY(rig.ui.LogText().isEmpty());
        // The shortened period of a test is what the timer gets.
        rig.session.frameRatePollMs = 50;
        rig.Click(f::CheckFrameRate);
        // The box was cleared above, so this click checks it again. The record still holds the
        // earlier calls, hence last().
        QCOMPARE(rig.ui.Calls().filter("Timer").last(), QString("StartTimer 1 50"));
    }

    // ---- keys ---------------------------------------------------------------------------------

    void keysNeverLeaveThePage_data() {
        QTest::addColumn<int>("control");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        // Built just to list the controls. The rows hold plain numbers, so this rig may go before
        // the tests run, and a control added to the page gets its rows without a change here.
        PageRig rig;
        test::AddKeyRowsForEveryControl(rig.page);
    }
    void keysNeverLeaveThePage() {
        QFETCH(int, control);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        PageRig rig;
        rig.Show();
        // A key press that a widget leaves unhandled travels on to its parent, so a count of 0 on
        // page and window means that it was stopped before that.
        test::KeySpy spy(&rig.window, rig.page);
        QWidget* w = rig.W(control);
        auto* button = qobject_cast<QAbstractButton*>(w);
        // Remembered so that Enter or Esc on a check box or button can be shown not to toggle it.
        const bool checked = button && button->isChecked();
        w->setFocus();
        QTest::keyClick(w, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(spy.reached, 0);
        if (button) QCOMPARE(button->isChecked(), checked);
        // Enter in these three edits posts a request, which their own tests verify, so they are
        // left out of the check below. Enter in the clock and exposure edits stores a value
        // without posting.
        const bool sends =
            key != Qt::Key_Escape &&
            (control == f::TrigPixel || control == f::TrigLine || control == f::VerticalDefectLine);
        if (!sends) QCOMPARE(rig.Pending(), 0);
        QVERIFY(!rig.ui.Calls().join(' ').contains("Timer"));
    }

    // ---- layout -------------------------------------------------------------------------------

    void textsFitTheirControls() {
        PageRig rig;
        rig.Show();
        int checkedControls = 0;
        const QStringList clipped = test::Misfits(rig.page, &checkedControls);
        QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join("; ")));
        // Guards against an empty pass: if the scan measured no controls, the list of misfits
        // would be empty too.
        QVERIFY2(checkedControls >= 19, qPrintable(QString::number(checkedControls)));
    }

    // What the polling writes fits its boxes.
    void valuesFitTheirBoxes() {
        PageRig rig;
        // One box for each kind of text: rate, ratio and count. Only the first entry names
        // std::pair; it fixes the element type to which the bare braces after it convert.
        for (auto [id, text] : {std::pair{f::RateC1, "1000.00fps"},
                                {f::RatioD3, "100.00%"},
                                {f::CountC9, "16600000"}}) {
            auto* edit = rig.W<QLineEdit>(id);
            QStyleOptionFrame opt;
            opt.initFrom(edit);
            const int room =
                edit->style()->subElementRect(QStyle::SE_LineEditContents, &opt, edit).width();
            QVERIFY2(edit->fontMetrics().horizontalAdvance(text) <= room,
                     qPrintable(QString("%1: %2").arg(id).arg(text)));
        }
    }

    void everyControlHasAName() {
        PageRig rig;
        const test::ControlNames names = test::NamesOfControls(rig.page);
        QVERIFY2(names.unnamed.isEmpty(), qPrintable(names.unnamed.join(", ")));
        // Counts labels and frames too, but only direct children of the page. A row added to or
        // removed from the table has to change this number.
        QCOMPARE(names.controls, 36);  // every row of the table became a control
        QCOMPARE(rig.W(f::RateC1)->accessibleName(), QString("Before Fmt rate"));
        QCOMPARE(rig.W(f::LvdsClock)->accessibleName(), QString("VITA25K LVDS Ref Clock Freq."));
        auto* spin = rig.W<res::SpinButtons>(f::TrigPixelSpin);
        QCOMPARE(spin->accessibleName(), QString("Pixel Number"));
        // The arrows have no place in the scan's result of their own, so their name is asked for
        // through the spin; it is the spin's name with the direction added.
        QCOMPARE(spin->UpButton()->accessibleName(), QString("Pixel Number up"));
    }
};

// Widgets need a full QApplication, which the guiless main used for the worker test does not
// create.
QTEST_MAIN(TestFpnPage)
#include "tst_fpn_page.moc"
