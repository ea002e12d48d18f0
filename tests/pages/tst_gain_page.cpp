// The Gain page offscreen: Enter in its edits limits, shows, stores and posts; choosing an
// analog gain posts its row; Esc and Enter never reach anything else.
#include <QComboBox>
#include <QLineEdit>
#include <QtTest>

#include "decimal_comma.h"
#include "key_spy.h"
#include "page_rig.h"
#include "pages/gain_page.h"

using namespace tarnel;

namespace {

using PageRig = test::PageRig<CDlg_3rd, dlg::Gain>;

}  // namespace

// Apart from the locale check, the tests each build a fresh PageRig, so no stored value or request
// carries over from one data row to the next. A pending request of 0 stands for nothing posted.
class TestGainPage : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { test::VerifyDecimalCommaLocale(); }

    void analogGainList() {
        PageRig rig;
        auto* list = rig.W<QComboBox>(idc::gain::AnalogGain);
        QCOMPARE(list->count(), 4);
        QCOMPARE(list->itemText(0), QString("1.00x"));
        QCOMPARE(list->itemText(3), QString("2.72x"));
        QCOMPARE(list->currentIndex(), 0);
        // Filling the list and selecting row 0 while the page is built must not count as a choice,
        // so no request may be waiting yet.
        QCOMPARE(rig.session.PendingRequest(), 0);
    }

    // The offset is limited to 0 ~ 255, not refused: 300 becomes 255 and -4 becomes 0. A text
    // without a number counts as 0 and is posted all the same, unlike in the digital gain.
    void blackOffset_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("stored");
        QTest::newRow("in range") << "17" << 17;
        QTest::newRow("above") << "300" << 255;
        QTest::newRow("top") << "255" << 255;
        QTest::newRow("below") << "-4" << 0;
        QTest::newRow("no number") << "abc" << 0;
        QTest::newRow("trailing text") << "12x" << 12;
    }
    void blackOffset() {
        QFETCH(QString, typed);
        QFETCH(int, stored);
        PageRig rig;
        rig.Type(idc::gain::BlackOffset, typed);
        QCOMPARE(rig.session.params.Vita25kBlackOffset.load(), stored);
        // The edit is rewritten from the stored number, so "12x" turns into "12" and "300" into
        // "255".
        QCOMPARE(rig.W<QLineEdit>(idc::gain::BlackOffset)->text(), QString::number(stored));
        QCOMPARE(rig.session.PendingRequest(), Code(Request::SetBlackOffset));
    }

    void digitalGain_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<float>("stored");
        QTest::addColumn<QString>("shown");
        QTest::newRow("one decimal") << "2.5" << 2.5f << "2.5";
        // The rounding touches the text alone: 1.26 is stored as typed while the edit shows 1.3.
        QTest::newRow("kept whole, shown rounded") << "1.26" << 1.26f << "1.3";
        QTest::newRow("above") << "40" << 32.0f << "32.0";
        QTest::newRow("below") << "0.05" << 0.1f << "0.1";
        QTest::newRow("bottom") << "0.1" << 0.1f << "0.1";
        QTest::newRow("negative") << "-3" << 0.1f << "0.1";
    }
    void digitalGain() {
        QFETCH(QString, typed);
        QFETCH(float, stored);
        QFETCH(QString, shown);
        PageRig rig;
        rig.Type(idc::gain::DigitalGain, typed);
        // QCOMPARE allows floats a tiny relative difference, far less than the gap between 1.26
        // and 1.3, so storing the rounded text would fail here.
        QCOMPARE(rig.session.params.Vita25kDigitalGain.load(), stored);
        QCOMPARE(rig.W<QLineEdit>(idc::gain::DigitalGain)->text(), shown);
        QCOMPARE(rig.session.PendingRequest(), Code(Request::SetDigitalGain));
    }

    void digitalGainThatIsNoNumberSendsNothing() {
        PageRig rig;
        // 2.0 is neither end of the 0.1 ~ 32.0 range, so a refused text that was limited and
        // stored by mistake would show. The edit then falls back to this value.
        rig.session.params.Vita25kDigitalGain = 2.0f;
        rig.Type(idc::gain::DigitalGain, "abc");
        QCOMPARE(rig.session.params.Vita25kDigitalGain.load(), 2.0f);
        QCOMPARE(rig.W<QLineEdit>(idc::gain::DigitalGain)->text(), QString("2.0"));
        QCOMPARE(rig.session.PendingRequest(), 0);
    }

    void choosingAnAnalogGainPostsItsRow() {
        PageRig rig;
        auto* list = rig.W<QComboBox>(idc::gain::AnalogGain);
        list->setFocus();
        // Two presses go from row 0 to row 2. What is stored is that row index, not the factor
        // 1.94 the list shows.
        QTest::keyClick(list, Qt::Key_Down);
        QTest::keyClick(list, Qt::Key_Down);
        QCOMPARE(list->currentText(), QString("1.94x"));
        QCOMPARE(rig.session.params.Vita25kAnalogGain.load(), 2);
        QCOMPARE(rig.session.PendingRequest(), Code(Request::SetAnalogGain));
    }

    void selectingFromOutsidePostsNothing() {
        // The sensor register page and the reply reader select a row without posting.
        PageRig rig;
        // Row 1 differs from the list's starting row 0 and from the row 3 selected below, so a
        // write of either would be seen.
        rig.session.params.Vita25kAnalogGain = 1;
        auto* list = rig.W<QComboBox>(idc::gain::AnalogGain);
        // The blocker holds back the list's signals until the test ends, so the page hears nothing
        // of the new row.
        const QSignalBlocker block(list);
        list->setCurrentIndex(3);
        QCOMPARE(rig.session.PendingRequest(), 0);
        QCOMPARE(rig.session.params.Vita25kAnalogGain.load(), 1);
    }

    void keysNeverLeaveThePage_data() {
        QTest::addColumn<int>("control");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        for (int id : {idc::gain::BlackOffset, idc::gain::DigitalGain, idc::gain::AnalogGain}) {
            QTest::addRow("Esc in %d", id) << id << int(Qt::Key_Escape) << 0;
            // Enter is tried in the list alone: in the two edits it posts a request, which would
            // break the check that nothing is pending.
            if (id == idc::gain::AnalogGain) {
                QTest::addRow("Enter in %d", id) << id << int(Qt::Key_Return) << 0;
                // The keypad's Enter has a key code and a modifier of its own, so handling of
                // Return does not cover it.
                QTest::addRow("keypad Enter in %d", id)
                    << id << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
            }
        }
    }
    void keysNeverLeaveThePage() {
        QFETCH(int, control);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        PageRig rig;
        test::KeySpy spy(&rig.window, rig.page);
        QWidget* w = rig.registry.Find(dlg::Gain, control);
        w->setFocus();
        QTest::keyClick(w, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(spy.reached, 0);
        QCOMPARE(rig.session.PendingRequest(), 0);
    }
};

// QTEST_MAIN supplies main() with the QApplication that widgets need. The .moc include below
// belongs here because a class with Q_OBJECT is defined in this .cpp.
QTEST_MAIN(TestGainPage)
#include "tst_gain_page.moc"
