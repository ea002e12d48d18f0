// The ISP page offscreen: Enter in each value edit with its limits and hint, the pixel-number
// clamp, the formula-gain spin at its ends, the preview bits, "Make Defect Map Table" and its
// message box, the correction boxes and their Main page twins, "Load from *.csv File" with each
// outcome of the file work, "Download to Camera", the plain buttons, the starting state, keys
// that never leave the page, texts that fit their controls, accessible names.
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QStyle>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>
#include <optional>

#include "app/qt_controls.h"
#include "decimal_comma.h"
#include "key_spy.h"
#include "page_rig.h"
#include "pages/isp_page.h"
#include "text_fit.h"

using namespace tarnel;
namespace i = idc::isp;

namespace {

// What one message box showed before the rig answered it.
struct SeenBox {
    QString title;
    QString text;
    QMessageBox::StandardButtons buttons;
};

// Adds to the shared rig an answer for message boxes. A modal box runs its own event loop inside
// the click that opened it, so without an answer the click would not return. The timer fires
// within that loop and closes the box.
struct PageRig : test::PageRig<CDlg_5th, dlg::Isp> {
    // In the order they opened, so a test can check both how many there were and what they said.
    QList<SeenBox> boxes;
    // Answers every message box the page opens, for as long as the rig lives.
    QTimer boxAnswerer;

    PageRig() {
        boxAnswerer.setInterval(10);
        // The lambda holds a bare this. That works because the timer is a member: it dies with the
        // rig, and before boxes, which is declared ahead of it.
        QObject::connect(&boxAnswerer, &QTimer::timeout, [this] {
            // With no modal widget, or one that is not a message box, the cast gives null and this
            // tick does nothing.
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                // The box is recorded before accept() closes it, while its title, text and buttons
                // are still there to read.
                boxes << SeenBox{box->windowTitle(), box->text(), box->standardButtons()};
                box->accept();
            }
        });
        boxAnswerer.start();
    }
};

// What the page logs when it refuses a text. The line break is part of the hint because the tests
// compare the whole log text.
const char* const kLevelHint = "type 0 ~ 255\n";
const char* const kGainHint = "type 1.000 ~ 1.999\n";

struct LevelEdit {
    int id;
    const char* name;
    // A pointer to member lets one test body reach the right parameter in any session:
    // params.*field is the value this edit stores.
    std::atomic<int> CameraParams::*field;
    Request request;
};
const LevelEdit kLevelEdits[] = {
    {i::DarkLevel, "dark", &CameraParams::defect_thr_dark, Request::SetDarkThreshold},
    {i::HotLevel, "hot", &CameraParams::defect_thr_hot, Request::SetHotThreshold},
    {i::PrnuLevel, "PRNU level", &CameraParams::ffc_offset, Request::SetPrnuLevel},
};

// The file work of "Load from *.csv File" as a test wants it to go, and what the page asked of it.
struct FakeFiles {
    QString path;  // the dialog's answer; empty when cancelled
    // 0 is success. Anything else, such as defectmap::ImportOutOfRange, makes the page log "Load
    // Failed".
    int importResult = 0;
    // Handed to the page as the import's entry count. The page puts it into the S-record header,
    // so 123 here comes back at the end of that header text.
    int entries = 0;
    int exportResult = 0;
    QStringList calls;

    // The three functions keep a pointer to this object, so it must stay where it is while the
    // page can call them. They read the fields when called, not when installed: a test can change
    // importResult between two clicks.
    void Install(CDlg_5th* page) {
        page->askCsvPath = [this] {
            calls << "ask";
            return path;
        };
        page->importCsv = [this](const QString& csv, const QString& binary, int& n, bool verbose,
                                 const defectmap::Log& log) {
            // Calls are noted as plain text so a test can compare order and arguments in one go.
            // The bool prints as 0 or 1, as in "import /maps/a.csv -> Defective Pixels Map.bin 0".
            calls << QString("import %1 -> %2 %3").arg(csv, binary).arg(verbose);
            // Writes through the log function the page passed in, which proves that the import's
            // messages reach the console, ahead of the page's own last line.
            log("import says\n");
            n = entries;
            return importResult;
        };
        page->exportSRecords = [this](const QString& binary, const QString& srec,
                                      const QString& header, bool verbose,
                                      const defectmap::Log& log) {
            calls << QString("export %1 -> %2 [%3] %4").arg(binary, srec, header).arg(verbose);
            log("export says\n");
            return exportResult;
        };
    }
};

}  // namespace

// Lets QTest carry lists of ints as data columns. The macro specialises a Qt template, so it has
// to stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(QList<int>)

class TestIspPage : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        test::VerifyDecimalCommaLocale();
        // The layout tests below measure texts, so the font has to be in place before the first
        // page is built.
        res::UseDialogFont();  // as the application object does
    }

    // ---- starting state ---------------------------------------------------------------------

    void startingState() {
        PageRig rig;
        // Walks whatever edits and check boxes the page holds instead of a list of ids, so a
        // control added later is held to the same empty, unchecked start.
        for (QLineEdit* edit : rig.page->findChildren<QLineEdit*>())
            QVERIFY2(edit->text().isEmpty(), qPrintable(edit->objectName()));
        for (QCheckBox* box : rig.page->findChildren<QCheckBox*>())
            QVERIFY2(!box->isChecked(), qPrintable(box->objectName()));
        // Download waits for a loaded map, while loading is possible from the start.
        QVERIFY(!rig.W(i::Download)->isEnabled());
        QVERIFY(rig.W(i::LoadCsv)->isEnabled());
        auto* sets = rig.W<QComboBox>(i::SetList);
        QCOMPARE(sets->count(), 2);
        QCOMPARE(sets->itemText(0), QString("User 1"));
        QCOMPARE(sets->itemText(1), QString("User 2"));
        QCOMPARE(sets->currentIndex(), 0);
        // The counts are results the reply reader writes, so they cannot be typed over; the six
        // edits after them take input.
        for (int id : {i::DarkCount, i::HotCount, i::TotalCount})
            QVERIFY(rig.W<QLineEdit>(id)->isReadOnly());
        for (int id : {i::DarkLevel, i::HotLevel, i::PrnuLevel, i::PrnuGain, i::PixelX, i::LineY})
            QVERIFY(!rig.W<QLineEdit>(id)->isReadOnly());
        // alignment() also carries the vertical bits, so the mask is needed before comparing with
        // AlignRight.
        for (int id : {i::DarkLevel, i::PrnuGain, i::PixelX, i::TotalCount})
            QCOMPARE(rig.W<QLineEdit>(id)->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
        // The spin works on its buddy's text, so a wrong buddy would make the arrows step some
        // other edit.
        QCOMPARE(rig.W<res::SpinButtons>(i::PrnuGainSpin)->Buddy(), rig.W(i::PrnuGain));
        for (int id : {i::PointGroup, i::MapGroup})
            QCOMPARE(rig.W<QGroupBox>(id)->alignment(), Qt::AlignHCenter);
        QCOMPARE(rig.Pending(), 0);
        QVERIFY(!rig.session.mapLoaded.load());
    }

    // Choosing a set sends nothing: the restore reads the selection when it runs.
    void setListSendsNothing() {
        PageRig rig;
        rig.Show();
        auto* sets = rig.W<QComboBox>(i::SetList);
        sets->setFocus();
        QTest::keyClick(sets, Qt::Key_Down);
        QCOMPARE(sets->currentIndex(), 1);
        QCOMPARE(rig.Pending(), 0);
        QVERIFY(rig.ui.LogText().isEmpty());
    }

    // ---- value edits ------------------------------------------------------------------------

    void levelEdits_data() {
        // The levels must lie in 0 ~ 255. Unlike the Gain page's black offset, a value outside is
        // refused, not limited: 256 stores nothing and brings the hint instead of becoming 255.
        QTest::addColumn<int>("edit");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("stored");  // -1: refused
        for (const LevelEdit& e : kLevelEdits) {
            QTest::addRow("%s 0", e.name) << e.id << "0" << 0;
            QTest::addRow("%s 255", e.name) << e.id << "255" << 255;
            QTest::addRow("%s 128", e.name) << e.id << "128" << 128;
            QTest::addRow("%s 256", e.name) << e.id << "256" << -1;
            QTest::addRow("%s -1", e.name) << e.id << "-1" << -1;
            QTest::addRow("%s no number", e.name) << e.id << "abc" << -1;
            QTest::addRow("%s empty", e.name) << e.id << "" << -1;
            // 99999999999 does not fit an int. It must be refused like 256, not wrap round to some
            // number within the range.
            QTest::addRow("%s huge", e.name) << e.id << "99999999999" << -1;
        }
        // Read as a number up to its first stray character; the text stays as typed.
        QTest::newRow("dark leading zeros") << i::DarkLevel << "0100" << 100;
        // The leading blank is skipped and reading stops at the "a", which gives 12. The edit
        // keeps " 12abc".
        QTest::newRow("hot trailing text") << i::HotLevel << " 12abc" << 12;
    }
    void levelEdits() {
        QFETCH(int, edit);
        QFETCH(QString, typed);
        QFETCH(int, stored);
        PageRig rig;
        // The rows take their ids from kLevelEdits, so the search below finds a match and e is not
        // null when it is used.
        const LevelEdit* e = nullptr;
        for (const LevelEdit& l : kLevelEdits)
            if (l.id == edit) e = &l;
        // 77 is typed in none of the rows, so a field still at 77 was not written. It goes into
        // all three fields to show that Enter in one edit leaves the other two alone.
        for (const LevelEdit& l : kLevelEdits) rig.session.params.*l.field = 77;
        rig.Type(edit, typed);
        // Taken or refused, the text is not rewritten: "0100" stays although 100 is stored.
        QCOMPARE(rig.BoxText(edit), typed);
        if (stored < 0) {
            QCOMPARE((rig.session.params.*e->field).load(), 77);
            QCOMPARE(rig.Pending(), 0);
            QCOMPARE(rig.ui.LogText(), QString(kLevelHint));
        } else {
            QCOMPARE((rig.session.params.*e->field).load(), stored);
            QCOMPARE(rig.Pending(), Code(e->request));
            QVERIFY(rig.ui.LogText().isEmpty());
        }
        // The other values are left alone.
        for (const LevelEdit& l : kLevelEdits)
            if (l.id != edit) QCOMPARE((rig.session.params.*l.field).load(), 77);
    }

    // Gains from 1 up to just below 2 are taken and the text is rewritten with three decimals, so
    // "1.5" becomes "1.500". A refused text stays as typed, ready to be corrected.
    void prnuGain_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<float>("stored");  // 0: refused
        QTest::addColumn<QString>("shown");
        QTest::newRow("1") << "1" << 1.0f << "1.000";
        QTest::newRow("1.5") << "1.5" << 1.5f << "1.500";
        QTest::newRow("1.999") << "1.999" << 1.999f << "1.999";
        // Below 2.0, so taken, but "2.000" in three decimals: the top gain is sent instead.
        QTest::newRow("1.9995") << "1.9995" << 1.999f << "1.999";
        // 1e39 is a proper number but beyond the largest float, about 3.4e38. It has to be refused
        // as a whole, not stored as infinity.
        QTest::newRow("1e39") << "1e39" << 0.0f << "1e39";
        QTest::newRow("trailing text") << "1.25x" << 1.25f << "1.250";
        QTest::newRow("2") << "2" << 0.0f << "2";
        QTest::newRow("2.5") << "2.5" << 0.0f << "2.5";
        QTest::newRow("0.999") << "0.999" << 0.0f << "0.999";
        QTest::newRow("negative") << "-1.5" << 0.0f << "-1.5";
        QTest::newRow("no number") << "x1.5" << 0.0f << "x1.5";
        QTest::newRow("empty") << "" << 0.0f << "";
        // The point is the decimal sign whatever the locale says. Reading stops at the comma and
        // takes 1, even though this test runs where 1,5 would be the usual way to write one and a
        // half.
        QTest::newRow("comma") << "1,5" << 1.0f << "1.000";
    }
    void prnuGain() {
        QFETCH(QString, typed);
        QFETCH(float, stored);
        QFETCH(QString, shown);
        PageRig rig;
        // 1.234 is typed in no row, so finding it afterwards proves that nothing was stored.
        rig.session.params.ffc_gain = 1.234f;
        rig.Type(i::PrnuGain, typed);
        QCOMPARE(rig.BoxText(i::PrnuGain), shown);
        // An exact float comparison is fine here: 0 is a marker from the table, and no gain that
        // is taken lies below 1.
        if (stored == 0.0f) {
            QCOMPARE(rig.session.params.ffc_gain.load(), 1.234f);
            QCOMPARE(rig.Pending(), 0);
            QCOMPARE(rig.ui.LogText(), QString(kGainHint));
        } else {
            QCOMPARE(rig.session.params.ffc_gain.load(), stored);
            QCOMPARE(rig.Pending(), Code(Request::SetPrnuGain));
            QVERIFY(rig.ui.LogText().isEmpty());
        }
    }

    // Pixel numbers are limited to 0 ~ 5119, so 5120 and 6000 both become 5119 and -7 becomes 0. A
    // text without a number, or an empty one, becomes 0 as well, with no hint in the log.
    void pixelNumbers_data() {
        QTest::addColumn<int>("edit");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        for (int id : {i::PixelX, i::LineY}) {
            QTest::addRow("%d: 6000", id) << id << "6000"
                                          << "5119";
            QTest::addRow("%d: 5119", id) << id << "5119"
                                          << "5119";
            QTest::addRow("%d: 5120", id) << id << "5120"
                                          << "5119";
            QTest::addRow("%d: 0", id) << id << "0"
                                       << "0";
            QTest::addRow("%d: -1", id) << id << "-1"
                                        << "0";
            QTest::addRow("%d: -7", id) << id << "-7"
                                        << "0";
            // The row's name gives the result; what is typed is "0123". The edit is rewritten from
            // the number, so the leading zero goes.
            QTest::addRow("%d: 123", id) << id << "0123"
                                         << "123";
            QTest::addRow("%d: no number", id) << id << "abc"
                                               << "0";
            QTest::addRow("%d: empty", id) << id << ""
                                           << "0";
        }
    }
    void pixelNumbers() {
        QFETCH(int, edit);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        PageRig rig;
        const int other = edit == i::PixelX ? i::LineY : i::PixelX;
        // 9999 is outside the range on purpose. Were both edits limited whenever one is entered,
        // this one would turn into 5119.
        rig.W<QLineEdit>(other)->setText("9999");
        rig.Type(edit, typed);
        QCOMPARE(rig.BoxText(edit), shown);
        QCOMPARE(rig.BoxText(other), QString("9999"));
        // Entering a number posts nothing. A request comes from the "write pixel" button, tested
        // further down.
        QCOMPARE(rig.Pending(), 0);
        QVERIFY(rig.ui.LogText().isEmpty());
    }

    // ---- formula-gain spin ------------------------------------------------------------------

    void gainSpin_data() {
        // One click steps the gain by 0.001 and stops at the ends. The rows that "stay" still
        // expect the request: at an end the gain is sent again, whereas an empty third column
        // means refused and nothing sent.
        QTest::addColumn<QString>("before");
        QTest::addColumn<bool>("up");
        QTest::addColumn<QString>("after");
        QTest::newRow("up from 1.500") << "1.500" << true << "1.501";
        QTest::newRow("down from 1.500") << "1.500" << false << "1.499";
        QTest::newRow("up from 1.997") << "1.997" << true << "1.998";
        // 1.998 as a float lies above 1.998: the top end.
        QTest::newRow("up from 1.998 stays") << "1.998" << true << "1.998";
        QTest::newRow("up from 1.999 stays") << "1.999" << true << "1.999";
        QTest::newRow("down from 1.999") << "1.999" << false << "1.998";
        QTest::newRow("down from 1.001") << "1.001" << false << "1.000";
        QTest::newRow("down from 1.000 stays") << "1.000" << false << "1.000";
        // A step down from 1.0009 would give 0.9999, below the range, so the gain stays. The text
        // still changes, because it is rewritten with three decimals: 1.0009 shows as 1.001.
        QTest::newRow("down from 1.0009 stays") << "1.0009" << false << "1.001";
        QTest::newRow("up from 1.000") << "1.000" << true << "1.001";
        // The top end is 1.999 here too, just as when Enter is pressed on 1.9995; "2.000" must
        // never appear.
        QTest::newRow("up from 1.9995") << "1.9995" << true << "1.999";
        QTest::newRow("down from 1.9995") << "1.9995" << false << "1.998";
        // A text Enter refuses is not stepped either: the hint, nothing sent ("" after).
        QTest::newRow("up from 0.5") << "0.5" << true << "";
        // The text is judged before the step, not after it. Down from 2 would land on 1.999,
        // within the range, yet is refused because 2 itself is not a valid gain.
        QTest::newRow("down from 5") << "5" << false << "";
        QTest::newRow("up from 2.5") << "2.5" << true << "";
        QTest::newRow("down from 2") << "2" << false << "";
        QTest::newRow("down from 0.5") << "0.5" << false << "";
        QTest::newRow("up from 1e39") << "1e39" << true << "";
        QTest::newRow("down from -1e39") << "-1e39" << false << "";
    }
    void gainSpin() {
        QFETCH(QString, before);
        QFETCH(bool, up);
        QFETCH(QString, after);
        PageRig rig;
        rig.Show();
        // No row ends at 1.25, so a refused step that wrote the field would show.
        rig.session.params.ffc_gain = 1.25f;
        rig.W<QLineEdit>(i::PrnuGain)->setText(before);
        auto* spin = rig.W<res::SpinButtons>(i::PrnuGainSpin);
        QTest::mouseClick(up ? spin->UpButton() : spin->DownButton(), Qt::LeftButton);
        if (after.isEmpty()) {
            QCOMPARE(rig.BoxText(i::PrnuGain), before);
            QCOMPARE(rig.session.params.ffc_gain.load(), 1.25f);
            QCOMPARE(rig.Pending(), 0);
            QCOMPARE(rig.ui.LogText(), QString(kGainHint));
            // A refused step is fully checked by now. What follows holds for taken steps alone.
            return;
        }
        QCOMPARE(rig.BoxText(i::PrnuGain), after);
        // Compared as text with three decimals, since a float reached by adding or taking 0.001
        // need not equal the float nearest to the decimal shown.
        QCOMPARE(QString::asprintf("%.3f", double(rig.session.params.ffc_gain.load())), after);
        QCOMPARE(rig.Pending(), Code(Request::SetPrnuGain));
        QVERIFY(rig.ui.LogText().isEmpty());
    }

    // The arrow keys in the edit step too.
    void gainSpinKeys() {
        // The presses go 1.200, 1.201, 1.200, 1.199. Ending below the start shows that each step
        // begins from the text the step before it left.
        PageRig rig;
        rig.Show();
        auto* edit = rig.W<QLineEdit>(i::PrnuGain);
        edit->setText("1.200");
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_Up);
        QCOMPARE(edit->text(), QString("1.201"));
        QTest::keyClick(edit, Qt::Key_Down);
        QTest::keyClick(edit, Qt::Key_Down);
        QCOMPARE(edit->text(), QString("1.199"));
        QCOMPARE(rig.Pending(), Code(Request::SetPrnuGain));
    }

    // A text without a number has nothing to step from: the hint, and nothing sent.
    void gainSpinWithoutNumber() {
        PageRig rig;
        rig.Show();
        rig.session.params.ffc_gain = 1.25f;
        rig.W<QLineEdit>(i::PrnuGain)->setText("abc");
        // Stepping from a missing number as if it were 0 would yield a gain the camera must not
        // get, so the text, the stored gain and the request are all checked.
        QTest::mouseClick(rig.W<res::SpinButtons>(i::PrnuGainSpin)->UpButton(), Qt::LeftButton);
        QCOMPARE(rig.BoxText(i::PrnuGain), QString("abc"));
        QCOMPARE(rig.session.params.ffc_gain.load(), 1.25f);
        QCOMPARE(rig.Pending(), 0);
        QCOMPARE(rig.ui.LogText(), QString(kGainHint));
    }

    // ---- previews and the map table -----------------------------------------------------------

    void previewBits_data() {
        // Dark is 1, hot is 2 and the tables are 4, added up over the checked boxes. The second
        // column holds the sum expected after the click at the same position in the first.
        QTest::addColumn<QList<int>>("clicks");
        QTest::addColumn<QList<int>>("bits");  // after each click
        QTest::newRow("dark") << QList<int>{i::PreviewDark} << QList<int>{1};
        QTest::newRow("hot") << QList<int>{i::PreviewHot} << QList<int>{2};
        QTest::newRow("luts") << QList<int>{i::PreviewTables} << QList<int>{4};
        QTest::newRow("dark, hot, luts")
            << QList<int>{i::PreviewDark, i::PreviewHot, i::PreviewTables} << QList<int>{1, 3, 7};
        // The boxes are cleared in another order than they were set: from 7, hot off leaves 5,
        // dark off leaves 4, tables off leaves 0. A page that merely counted the checked boxes
        // would fail.
        QTest::newRow("all, then each off")
            << QList<int>{i::PreviewDark, i::PreviewHot,  i::PreviewTables,
                          i::PreviewHot,  i::PreviewDark, i::PreviewTables}
            << QList<int>{1, 3, 7, 5, 4, 0};
        QTest::newRow("hot on and off")
            << QList<int>{i::PreviewHot, i::PreviewHot} << QList<int>{2, 0};
    }
    void previewBits() {
        QFETCH(QList<int>, clicks);
        QFETCH(QList<int>, bits);
        PageRig rig;
        rig.Show();
        for (int n = 0; n < clicks.size(); ++n) {
            rig.Click(clicks[n]);
            QCOMPARE(rig.session.params.defectPreviewBits.load(), bits[n]);
            // The request is taken, not just looked at, so the next click has to post one of its
            // own and cannot pass on the one before.
            QCOMPARE(rig.session.TakeRequest(), Code(Request::PreviewDefects));
        }
    }

    // A map needs dark or hot pixels to be previewed. The tables box changes nothing either way:
    // alone it is refused, together with hot it is not.
    void makeDefectMap_data() {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("hot");
        QTest::addColumn<bool>("luts");
        QTest::addColumn<bool>("refused");
        QTest::newRow("none") << false << false << false << true;
        QTest::newRow("luts only") << false << false << true << true;
        QTest::newRow("dark") << true << false << false << false;
        QTest::newRow("hot") << false << true << false << false;
        QTest::newRow("dark and hot") << true << true << false << false;
        QTest::newRow("hot and luts") << false << true << true << false;
    }
    void makeDefectMap() {
        QFETCH(bool, dark);
        QFETCH(bool, hot);
        QFETCH(bool, luts);
        QFETCH(bool, refused);
        PageRig rig;
        rig.Show();
        // The boxes are set without posting. A preview request left over from here would spoil the
        // check for an empty request in the refused rows.
        rig.SetQuietly(i::PreviewDark, dark);
        rig.SetQuietly(i::PreviewHot, hot);
        rig.SetQuietly(i::PreviewTables, luts);
        // For a refused row this returns after the rig has answered the box, so its texts are
        // already in boxes on the next line.
        QTest::mouseClick(rig.W(i::MakeDefectMap), Qt::LeftButton);
        if (refused) {
            QCOMPARE(rig.boxes.size(), 1);
            QCOMPARE(rig.boxes[0].text, QString("Please, Check the preview Dark or Hot Pixels"));
            QCOMPARE(rig.boxes[0].title, QString());
            QCOMPARE(rig.boxes[0].buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
            QCOMPARE(rig.Pending(), 0);
        } else {
            QCOMPARE(rig.boxes.size(), 0);
            QCOMPARE(rig.Pending(), Code(Request::MakeDefectTable));
        }
    }

    // ---- correction boxes ---------------------------------------------------------------------

    void correctionBoxes_data() {
        // Each box has a twin on the Main page that must follow it. Columns: the box, the twin,
        // and the request a click on the box posts.
        QTest::addColumn<int>("box");
        QTest::addColumn<int>("twin");
        QTest::addColumn<int>("request");
        QTest::newRow("PRNU") << i::PrnuCorrection << idc::mainpage::Prnu
                              << Code(Request::SetPrnuCorrection);
        QTest::newRow("defective pixels")
            << i::DpcCorrection << idc::mainpage::Dpc << Code(Request::SetDefectCorrection);
    }
    void correctionBoxes() {
        QFETCH(int, box);
        QFETCH(int, twin);
        QFETCH(int, request);
        PageRig rig;
        rig.Show();
        const bool prnu = box == i::PrnuCorrection;
        // Read anew at each call, since the value changes between the two clicks. otherField is
        // the counterpart that neither click may touch.
        auto field = [&] {
            return prnu ? rig.session.params.ffc_enable.load()
                        : rig.session.params.dpc_enable.load();
        };
        auto otherField = [&] {
            return prnu ? rig.session.params.dpc_enable.load()
                        : rig.session.params.ffc_enable.load();
        };
        // Two clicks on an unchecked box, first on and then off, so that clearing is seen to store
        // 0, update the twin and post just as setting does.
        for (bool on : {true, false}) {
            rig.Click(box);
            QCOMPARE(rig.W<QCheckBox>(box)->isChecked(), on);
            QCOMPARE(field(), on ? 1 : 0);
            QCOMPARE(rig.ui.Get(dlg::MainPage, twin).checked, on);
            QCOMPARE(rig.session.TakeRequest(), request);
        }
        QCOMPARE(otherField(), 0);
        // The twin of the other box is left alone.
        const int other = twin == idc::mainpage::Dpc ? idc::mainpage::Prnu : idc::mainpage::Dpc;
        // Has() asks whether the test's controls were ever told about the other twin. Checking its
        // state instead could not tell an untouched box from one set to unchecked.
        QVERIFY(!rig.ui.Has(dlg::MainPage, other));
    }

    // The read-back and the Main page set the boxes through the window's controls, without a
    // request.
    void settingABoxSendsNothing() {
        PageRig rig;
        // Goes through the same registry the rig's page is found in, so these calls change the
        // page's real boxes.
        QtControls window(rig.registry);
        for (bool on : {true, false})
            for (int id : {i::PrnuCorrection, i::DpcCorrection, i::PreviewDark})
                window.SetCheck(dlg::Isp, id, on);
        QCOMPARE(rig.Pending(), 0);
        // The twins are not written back either. Otherwise a change on one page could be answered
        // by the other and start going round between them.
        QVERIFY(rig.ui.Calls().isEmpty());
    }

    // ---- defect map files -----------------------------------------------------------------

    void loadCsv_data() {
        // The first four columns after the path say how the fakes behave and what the session was
        // before. The calls and the log say how far the load must get.
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("importResult");
        QTest::addColumn<int>("exportResult");
        QTest::addColumn<bool>("factory");
        QTest::addColumn<bool>("loadedBefore");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<QString>("log");
        const QString bin = "Defective Pixels Map.bin";
        const QString srec = "Defective Pixels Map.srec";
        // Ends in a blank because the rows add the last figure, the verbose flag: 0 normally, 1 in
        // factory mode.
        const QString importCall = "import /maps/a.csv -> " + bin + " ";
        const QString exportCall =
            "export " + bin + " -> " + srec + " [VZ-700 CMOS Camera Defective Pixels 123] ";
        QTest::newRow("done") << "/maps/a.csv" << 0 << 0 << false << false
                              << QStringList{"ask", importCall + "0", exportCall + "0"}
                              << "import says\nexport says\nLoad Done\n";
        QTest::newRow("done again, factory mode")
            << "/maps/a.csv" << 0 << 0 << true << true
            << QStringList{"ask", importCall + "1", exportCall + "1"}
            << "import says\nexport says\nLoad Done\n";
        // A failed import ends the load: there is no export call. The map loaded before is given
        // up too, so the session goes from loaded to not loaded.
        QTest::newRow("import fails after a load")
            << "/maps/a.csv" << int(defectmap::ImportOutOfRange) << 0 << false << true
            << QStringList{"ask", importCall + "0"} << "import says\nLoad Failed\n";
        QTest::newRow("import fails")
            << "/maps/a.csv" << int(defectmap::ImportCannotOpen) << 0 << false << false
            << QStringList{"ask", importCall + "0"} << "import says\nLoad Failed\n";
        QTest::newRow("export fails after a load")
            << "/maps/a.csv" << 0 << int(defectmap::ExportCannotCreate) << false << true
            << QStringList{"ask", importCall + "0", exportCall + "0"}
            << "import says\nexport says\nLoad Failed\n";
        // An empty path means the dialog was cancelled. That counts as a failed load and also
        // drops the earlier map.
        QTest::newRow("cancelled after a load")
            << "" << 0 << 0 << false << true << QStringList{"ask"} << "Load Failed\n";
        QTest::newRow("cancelled")
            << "" << 0 << 0 << false << false << QStringList{"ask"} << "Load Failed\n";
    }
    void loadCsv() {
        QFETCH(QString, path);
        QFETCH(int, importResult);
        QFETCH(int, exportResult);
        QFETCH(bool, factory);
        QFETCH(bool, loadedBefore);
        QFETCH(QStringList, calls);
        QFETCH(QString, log);
        PageRig rig;
        rig.Show();
        // Filled in the order the fields are declared: path, import result, entries, export
        // result, and an empty list of calls.
        FakeFiles files{path, importResult, 123, exportResult, {}};
        files.Install(rig.page);
        rig.session.factoryMode = factory;
        // Session flag and button are set together, the way a real earlier load would have left
        // them, so the rows with a map start from a consistent state.
        rig.session.mapLoaded = loadedBefore;
        rig.W(i::Download)->setEnabled(loadedBefore);
        QTest::mouseClick(rig.W(i::LoadCsv), Qt::LeftButton);
        // The last log line decides what to expect. The flag and the button must both agree with
        // it, whatever they were before the click.
        const bool done = log.endsWith("Load Done\n");
        QCOMPARE(files.calls, calls);
        QCOMPARE(rig.ui.LogText(), log);
        for (const auto& entry : rig.ui.LogEntries()) QCOMPARE(entry.type, int(LogTool));
        QCOMPARE(rig.session.mapLoaded.load(), done);
        QCOMPARE(rig.W(i::Download)->isEnabled(), done);
        // Loading is work on files alone. The camera gets the map through the download button.
        QCOMPARE(rig.Pending(), 0);
    }

    // The real import tells the log console of the lines it skipped, the first named; the map
    // loads as before.
    void loadCsvTellsOfSkippedLines() {
        QTemporaryDir dir;
        const QString previous = QDir::currentPath();
        QVERIFY(QDir::setCurrent(dir.path()));  // the import's fixed files go here
        // Declared after dir, so it runs first on the way out and leaves the folder before it is
        // deleted. Windows will not remove a folder that is still the current one.
        const auto restore = qScopeGuard([&] { QDir::setCurrent(previous); });
        const QString path = dir.filePath("map.csv");
        QFile csv(path);
        QVERIFY(csv.open(QIODevice::WriteOnly));
        // The header announces one entry and one line is valid, "1,2". The "2;2" is the third
        // line, as the message says. The empty line after it draws no message.
        csv.write(defectmap::HeaderText(1).toLatin1() +
                  "\n(Horizental Pixel Number, Vertical Line Number)\n2;2\n\n1,2\n");
        csv.close();
        PageRig rig;
        rig.Show();
        // The dialog alone is replaced here; import and export are the page's own and write real
        // files.
        rig.page->askCsvPath = [&] { return path; };
        QTest::mouseClick(rig.W(i::LoadCsv), Qt::LeftButton);
        QCOMPARE(
            rig.ui.LogText(),
            path + "\n" + path + ":3: a line skipped, not of the form x,y: \"2;2\"\nLoad Done\n");
        QVERIFY(rig.session.mapLoaded.load());
    }

    // Started from a folder its user may not write (an installed program in its own folder), the
    // load puts the map files into the per-user data folder and the log says so once.
    // TARNEL_TEST_READ_ONLY_FOLDER names such a folder: on Windows the test is run for it as a
    // user without the right (tests/windows_tests.cmake); on Linux the window's test on a camera
    // covers it.
    void loadCsvWhereTheCurrentFolderTakesNoFiles() {
        const QString readOnly = qEnvironmentVariable("TARNEL_TEST_READ_ONLY_FOLDER");
        // QSKIP leaves the test at this point and reports it as skipped, so a run without such a
        // folder does not fail.
        if (readOnly.isEmpty()) QSKIP("TARNEL_TEST_READ_ONLY_FOLDER names no folder");
        // Has to come before the path is asked for: test mode moves the standard folders to a
        // separate place, and the next lines delete the one they get.
        QStandardPaths::setTestModeEnabled(true);
        const QString data = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
        // Files left by an earlier run would otherwise satisfy the check for their existence at
        // the end.
        QDir(data).removeRecursively();
        QTemporaryDir dir;
        const QString path = dir.filePath("map.csv");
        QFile csv(path);
        QVERIFY(csv.open(QIODevice::WriteOnly));
        csv.write(defectmap::HeaderText(2).toLatin1() + "\n\n12,34\n56,78\n");
        csv.close();
        const QString previous = QDir::currentPath();
        // The csv was written before this and is named by its full path, so changing the folder
        // does not affect finding it.
        QVERIFY(QDir::setCurrent(readOnly));
        const auto restore = qScopeGuard([&] { QDir::setCurrent(previous); });
        PageRig rig;
        rig.Show();
        rig.page->askCsvPath = [&] { return path; };
        QTest::mouseClick(rig.W(i::LoadCsv), Qt::LeftButton);
        // The second load shows that the notice about the folder is given once, while the path and
        // "Load Done" appear for both.
        QTest::mouseClick(rig.W(i::LoadCsv), Qt::LeftButton);
        const QString said = "The current folder is read-only; map files go to " +
                             QDir::toNativeSeparators(data) + "\n";
        QCOMPARE(rig.ui.LogText(), said + path + "\nLoad Done\n" + path + "\nLoad Done\n");
        for (const QString& name : {defectmap::BinaryMapFile(), defectmap::SRecordFile()}) {
            QVERIFY2(QFileInfo::exists(QDir(data).filePath(name)), qPrintable(name));
            // Looks in the start folder as well, to make sure that the files were put elsewhere
            // and not in both places.
            QVERIFY2(!QFileInfo::exists(QDir(readOnly).filePath(name)), qPrintable(name));
        }
    }

    // A failed load after a good one: the download only gives the hint again.
    void downloadAfterFailedLoad() {
        PageRig rig;
        rig.Show();
        FakeFiles files{"/maps/a.csv", 0, 5, 0, {}};
        files.Install(rig.page);
        QTest::mouseClick(rig.W(i::LoadCsv), Qt::LeftButton);
        QTest::mouseClick(rig.W(i::Download), Qt::LeftButton);
        // Taking the request empties the slot, so the check for 0 at the end speaks of the last
        // click alone.
        QCOMPARE(rig.session.TakeRequest(), Code(Request::DownloadDefectMap));
        // The installed import reads this field at its next call, so the same button now fails
        // without new fakes.
        files.importResult = defectmap::ImportCountMismatch;
        QTest::mouseClick(rig.W(i::LoadCsv), Qt::LeftButton);
        QVERIFY(!rig.W(i::Download)->isEnabled());
        // Enabled by other means all the same (the gating leaves it alone while no map is
        // loaded), it still sends nothing.
        rig.W(i::Download)->setEnabled(true);
        // Drops what the two loads logged, leaving the hint as the whole text to compare.
        rig.ui.ClearRecord();
        QTest::mouseClick(rig.W(i::Download), Qt::LeftButton);
        QCOMPARE(rig.Pending(), 0);
        QCOMPARE(rig.ui.LogText(), QString("Please, Load *.csv file first.\n"));
    }

    void download_data() {
        QTest::addColumn<bool>("loaded");
        QTest::newRow("map loaded") << true;
        QTest::newRow("no map") << false;
    }
    void download() {
        QFETCH(bool, loaded);
        PageRig rig;
        rig.Show();
        rig.session.mapLoaded = loaded;
        // A disabled button ignores the click. Enabling it in both rows makes the session's
        // mapLoaded the one thing that decides.
        rig.W(i::Download)->setEnabled(true);
        QTest::mouseClick(rig.W(i::Download), Qt::LeftButton);
        if (loaded) {
            QCOMPARE(rig.Pending(), Code(Request::DownloadDefectMap));
            QVERIFY(rig.ui.LogText().isEmpty());
        } else {
            QCOMPARE(rig.Pending(), 0);
            QCOMPARE(rig.ui.LogText(), QString("Please, Load *.csv file first.\n"));
        }
        // A download does not use the map up; it can be sent again without another load.
        QCOMPARE(rig.session.mapLoaded.load(), loaded);
    }

    // ---- plain buttons -----------------------------------------------------------------------

    void plainButtons_data() {
        // Buttons whose click does no more than post their request: nothing in the log, no edit
        // changed.
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("request");
        QTest::newRow("generate gray") << i::GenerateGray << Code(Request::GenerateGray);
        QTest::newRow("defect count") << i::GetDefectCount << Code(Request::GetDefectCount);
        QTest::newRow("write pixel") << i::WriteDefect << Code(Request::WriteDefectivePixel);
        QTest::newRow("defects to flash") << i::SaveDefectFlash << Code(Request::SaveDefectData);
        QTest::newRow("backup") << i::BackupToCsv << Code(Request::BackupDefectMap);
        QTest::newRow("PRNU to flash") << i::SavePrnuFlash << Code(Request::SavePrnuData);
        QTest::newRow("restore") << i::Restore << Code(Request::RestoreFactoryData);
    }
    void plainButtons() {
        QFETCH(int, button);
        QFETCH(int, request);
        PageRig rig;
        rig.Show();
        // A text to watch: the "write pixel" button is among the rows, and the number must still
        // be there after its click.
        rig.W<QLineEdit>(i::PixelX)->setText("12");
        QTest::mouseClick(rig.W(button), Qt::LeftButton);
        QCOMPARE(rig.Pending(), request);
        QVERIFY(rig.ui.LogText().isEmpty());
        QCOMPARE(rig.BoxText(i::PixelX), QString("12"));
    }

    // ---- keys ---------------------------------------------------------------------------------

    void keysNeverLeaveThePage_data() {
        QTest::addColumn<int>("control");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        // This page is built just to list its controls. The rows hold ids, not pointers, so they
        // stay valid for the new page each row gets.
        PageRig rig;
        test::AddKeyRowsForEveryControl(rig.page);
    }
    void keysNeverLeaveThePage() {
        QFETCH(int, control);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        PageRig rig;
        rig.Show();
        // With the button enabled and a map loaded, a key that wrongly pressed it would post a
        // request instead of being ignored.
        rig.W(i::Download)->setEnabled(true);
        rig.session.mapLoaded = true;
        // Valid texts everywhere, so an Enter that acts would send.
        for (int id : {i::DarkLevel, i::HotLevel, i::PrnuLevel}) rig.W<QLineEdit>(id)->setText("5");
        rig.W<QLineEdit>(i::PrnuGain)->setText("1.5");
        test::KeySpy spy(&rig.window, rig.page);
        QWidget* w = rig.W(control);
        auto* button = qobject_cast<QAbstractButton*>(w);
        // A key that acts as a click would flip a check box. The state is kept here for
        // comparison; widgets that are not buttons skip that check.
        const bool checked = button && button->isChecked();
        w->setFocus();
        QTest::keyClick(w, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(spy.reached, 0);
        // Enter on "Make Defect Map Table" would open its message box, as no preview is checked
        // here. An empty list shows the button was not pressed.
        QVERIFY(rig.boxes.isEmpty());
        if (button) QCOMPARE(button->isChecked(), checked);
        // In these four edits Enter is meant to post, so they are left out of the check for 0.
        // What they send is covered by the tests of the value edits.
        const bool sends =
            key != Qt::Key_Escape && (control == i::DarkLevel || control == i::HotLevel ||
                                      control == i::PrnuLevel || control == i::PrnuGain);
        if (!sends) QCOMPARE(rig.Pending(), 0);
    }

    // ---- layout -------------------------------------------------------------------------------

    void textsFitTheirControls() {
        PageRig rig;
        rig.Show();
        int checkedControls = 0;
        const QStringList clipped = test::Misfits(rig.page, &checkedControls);
        QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join("; ")));
        // Guards against passing for the wrong reason: if the search found few controls or none,
        // the list of clipped texts would be empty as well.
        QVERIFY2(checkedControls >= 27, qPrintable(QString::number(checkedControls)));
    }

    // The counts the reply reader writes fit their boxes.
    void countsFit() {
        PageRig rig;
        for (int id : {i::DarkCount, i::HotCount, i::TotalCount}) {
            auto* edit = rig.W<QLineEdit>(id);
            QStyleOptionFrame opt;
            opt.initFrom(edit);
            const int room =
                edit->style()->subElementRect(QStyle::SE_LineEditContents, &opt, edit).width();
            // Six digits have to be narrower than the room inside the frame; an exact fit does not
            // pass.
            QVERIFY2(edit->fontMetrics().horizontalAdvance("100000") < room,
                     qPrintable(QString::number(id)));
        }
    }

    void accessibleNames_data() {
        // The texts a screen reader speaks. The spin shares the name of its edit, since both
        // change the same gain.
        QTest::addColumn<int>("control");
        QTest::addColumn<QString>("name");
        QTest::newRow("PRNU level") << i::PrnuLevel << "PRNU Reference Level";
        QTest::newRow("PRNU gain") << i::PrnuGain << "PRNU Formula Gain";
        QTest::newRow("spin") << i::PrnuGainSpin << "PRNU Formula Gain";
        QTest::newRow("pixel") << i::PixelX << "Horizontal Pixel No.";
        QTest::newRow("line") << i::LineY << "Vertical Line No.";
        QTest::newRow("set") << i::SetList << "User set";
        QTest::newRow("dark") << i::DarkLevel << "Dark Pixel Level";
        QTest::newRow("hot") << i::HotLevel << "Hot Pixel Level";
        QTest::newRow("dark count") << i::DarkCount << "Dark pixel count";
        QTest::newRow("hot count") << i::HotCount << "Hot pixel count";
        QTest::newRow("total count") << i::TotalCount << "Total pixel count";
    }
    void accessibleNames() {
        QFETCH(int, control);
        QFETCH(QString, name);
        PageRig rig;
        QCOMPARE(rig.W(control)->accessibleName(), name);
    }

    void everyControlHasAName() {
        PageRig rig;
        // Covers the controls the table above does not list, so one added without a name is
        // reported by this test.
        const test::ControlNames names = test::NamesOfControls(rig.page);
        QVERIFY2(names.unnamed.isEmpty(), qPrintable(names.unnamed.join(", ")));
        auto* spin = rig.W<res::SpinButtons>(i::PrnuGainSpin);
        // Within the spin the two arrows need names of their own, or they could not be told apart:
        // its name with "up" or "down" added.
        QCOMPARE(spin->UpButton()->accessibleName(), QString("PRNU Formula Gain up"));
        QCOMPARE(spin->DownButton()->accessibleName(), QString("PRNU Formula Gain down"));
    }
};

QTEST_MAIN(TestIspPage)
#include "tst_isp_page.moc"
