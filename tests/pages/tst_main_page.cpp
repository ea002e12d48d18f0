// The Main page: the region rules and the preview geometry as tables, the painted preview, and
// the page offscreen: Enter and the spin arrows in the region edits, "Full Area", the readout
// mode, the test-pattern set, the correction boxes and their ISP twins, the keys that must never
// leave the page, and a layout whose texts fit their controls.
#include <QApplication>
#include <QCheckBox>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QStyle>
#include <QStyleOption>
#include <QToolButton>
#include <QtTest>

#include "decimal_comma.h"
#include "key_spy.h"
#include "page_rig.h"
#include "pages/main_page.h"
#include "res/layouts.h"
#include "text_fit.h"

using namespace tarnel;
using region::Field;
using region::Roi;
namespace m = idc::mainpage;

// The macro specialises a Qt template, so it stands at global scope and ahead of the addColumn and
// QFETCH calls below. QtTest stores table cells by meta type, and that is how a Field or a Roi
// travels from a _data function to its test.
Q_DECLARE_METATYPE(tarnel::region::Field)
Q_DECLARE_METATYPE(tarnel::region::Roi)

namespace {

// A Roi lists start x, end x, start y, end y, with both ends inclusive, so a width is end - start
// + 1. The default one is the full region, 0 to 5119 in both directions, which makes 5120 by 5120.
const Roi kFull{};

// The region controls' texts in one line, in a fixed order: "start x 0, width 10, end x 9".
struct Named {
    int id;
    const char* name;
};
// The order of the rows is the order of the words in the expected strings. Describe leaves out an
// id that has no row here, so a new region text needs its row before a test can see it.
constexpr Named kRegionTexts[] = {{m::RoiStartX, "start x"},  {m::RoiWidth, "width"},
                                  {m::RoiEndXLabel, "end x"}, {m::RoiStartY, "start y"},
                                  {m::RoiHeight, "height"},   {m::RoiEndYLabel, "end y"}};

// Turns id and text pairs into the one-line form that the tables expect. Both the texts returned
// by a region edit and those read from the controls pass through here, so the two can be compared
// with the same kind of string.
QString Describe(const std::vector<std::pair<int, QString>>& texts) {
    QStringList parts;
    // The names form the outer loop, so the line comes out in table order whatever the order of
    // the pairs. An id without a pair adds nothing: a width edit that reports two texts gives
    // "width 10, end x 9" with no start.
    for (const Named& n : kRegionTexts)
        for (const auto& [id, text] : texts)
            if (id == n.id) parts << QString::fromLatin1(n.name) + ' ' + text;
    return parts.join(QStringLiteral(", "));
}

// The rig for this page, with the region read and written as one Roi and its six texts as one
// line. Each test that needs the page builds its own rig, so no mode, tick or pending request
// carries over from one row to the next.
struct PageRig : test::PageRig<CDlg_1st, dlg::MainPage> {
    PageRig() { Place(); }

    // What the gating does once the read-back has set the mode buttons.
    void EnableGatedControls() {
        for (int id : {m::Normal, m::Roi, m::Pattern1, m::Pattern2, m::Pattern3, m::Dpc, m::Prnu})
            W(id)->setEnabled(true);
    }
    // The operator switches to ROI; the request is taken as the worker would.
    void EnterRoiMode() {
        // The mode buttons are disabled on a new page, so they have to be enabled before the click
        // can do anything.
        EnableGatedControls();
        Click(m::Roi);
        // Taking the request empties the pending slot. A request that a test finds afterwards
        // therefore comes from its own action and not from this mode change.
        QCOMPARE(session.TakeRequest(), Code(Request::SetReadoutMode));
    }
    Roi RecordRoi() const {
        // The record keeps its four numbers apart; they are gathered here in Roi's own order,
        // start x, end x, start y, end y.
        const CameraParams& p = session.params;
        return {p.roi_start_x, p.roi_end_x, p.roi_start_y, p.roi_end_y};
    }
    void SetRecordRoi(const Roi& r) {
        // Writes the record alone and leaves the controls' texts as they were. Tests use this to
        // make the record differ from what the edits show.
        session.params.roi_start_x = r.startX;
        session.params.roi_end_x = r.endX;
        session.params.roi_start_y = r.startY;
        session.params.roi_end_y = r.endY;
    }
    QString Shown() {
        std::vector<std::pair<int, QString>> texts;
        for (const Named& n : kRegionTexts) {
            QWidget* w = W(n.id);
            // Starts and sizes are line edits and the two ends are labels, so each id matches one
            // of these two casts. A control of another kind would be missing from the line and the
            // comparison would fail.
            if (auto* edit = qobject_cast<QLineEdit*>(w)) texts.emplace_back(n.id, edit->text());
            if (auto* label = qobject_cast<QLabel*>(w)) texts.emplace_back(n.id, label->text());
        }
        return Describe(texts);
    }
};

// The full region in the wording of Describe. It has to change together with the names and the
// order in kRegionTexts.
const char* const kFullShown =
    "start x 0, width 5120, end x 5119, start y 0, height 5120, end y 5119";

// A readable name for a control, used in failure messages and, for buttons, as the name under
// test. QAbstractButton covers push buttons, check boxes and radio buttons; an edit or a spin has
// no caption, so its accessible name stands in.
QString TextOf(QWidget* w) {
    if (auto* label = qobject_cast<QLabel*>(w)) return label->text();
    if (auto* button = qobject_cast<QAbstractButton*>(w)) return button->text();
    return w->accessibleName();
}

}  // namespace

// The tab control's width, which holds the page.
int TabWidth() {
    // The width comes straight from the layout table, in the table's own units. The caller passes
    // it through res::ScaledX before comparing it with pixels.
    for (const res::layout::Placement& p : res::layout::kNormal.controls)
        if (p.id == idc::main::Tabs) return p.rect.w;
    return 0;
}

// The application's dialog font, with the units of the reference font: the pixels checked here
// are the reference font's on any machine. The layout tests set their fonts and units themselves.
void UseTestFont() {
    res::UseDialogFont();
    // The base is set after the font, so the reference units hold whatever units the font call
    // leaves behind. This function also serves as the restore step of the tests that change the
    // font or the units.
    res::SetCurrentBase(res::kReferenceBase);
}

// QtTest runs the private slots in the order of their declaration, and a slot with a twin named
// _data once for each row of that table. The rule tests call the region functions directly with no
// page, and the page tests then check that the controls, the record and the pending request follow
// the same rules.
class TestMainPage : public QObject {
    Q_OBJECT

private slots:
    // QtTest calls this once before the first test, so each rig is laid out in the reference font
    // unless its test sets another.
    void initTestCase() {
        test::VerifyDecimalCommaLocale();
        UseTestFont();
    }

    // ---- region rules ---------------------------------------------------------------------

    void regionEdit_data() {
        // Each row is one edit: the region before, the field, the number typed, then the region
        // and the texts it must give. The rule runs in a fixed order: limit the start to 0..5110
        // or 0..5118, limit the size to its range, fit the size to what is left of 5120, and round
        // a width down to a multiple of 10.
        QTest::addColumn<Roi>("before");
        QTest::addColumn<Field>("field");
        QTest::addColumn<int>("typed");
        QTest::addColumn<Roi>("after");
        QTest::addColumn<QString>("shown");
        // Regions 1000 wide or high leave room to move. With them a start edit can be seen keeping
        // the size, which the full region would have to shrink at any start above 0.
        const Roi left1000{0, 999, 0, 5119};
        const Roi top1000{0, 5119, 0, 999};

        // Horizontal start: moves the region, keeps its width while it fits, rounds it down.
        QTest::newRow("start 100 on the full region")
            << kFull << Field::StartX << 100 << Roi{100, 5119, 0, 5119}
            << "start x 100, width 5020, end x 5119";
        // From 5005 there are 5120 - 5005 = 115 columns left, rounded down to 110, so the end is
        // 5005 + 110 - 1 = 5114.
        QTest::newRow("start 5005 fits 115, rounded to 110")
            << kFull << Field::StartX << 5005 << Roi{5005, 5114, 0, 5119}
            << "start x 5005, width 110, end x 5114";
        // 5110 is the last start that leaves room for the smallest width, 10.
        QTest::newRow("start 6000 limited to 5110")
            << kFull << Field::StartX << 6000 << Roi{5110, 5119, 0, 5119}
            << "start x 5110, width 10, end x 5119";
        QTest::newRow("start at its top 5110")
            << left1000 << Field::StartX << 5110 << Roi{5110, 5119, 0, 5119}
            << "start x 5110, width 10, end x 5119";
        QTest::newRow("start keeps a width that fits")
            << left1000 << Field::StartX << 2000 << Roi{2000, 2999, 0, 5119}
            << "start x 2000, width 1000, end x 2999";
        // One column short of keeping the width: 5120 - 4121 = 999, which rounds to 990 and ends
        // at 5110. Rounding before fitting would leave 999 here.
        QTest::newRow("start 4121: width 999 fits, rounded to 990")
            << left1000 << Field::StartX << 4121 << Roi{4121, 5110, 0, 5119}
            << "start x 4121, width 990, end x 5110";
        QTest::newRow("start 4125: width fitted to 995, rounded to 990")
            << left1000 << Field::StartX << 4125 << Roi{4125, 5114, 0, 5119}
            << "start x 4125, width 990, end x 5114";
        QTest::newRow("negative start is 0")
            << Roi{300, 1299, 7, 8} << Field::StartX << -5 << Roi{0, 999, 7, 8}
            << "start x 0, width 1000, end x 999";

        // The camera reported an end before the start (each checked on its own): the width is
        // limited first, never sent negative.
        QTest::newRow("start 100 after a reversed report")
            << Roi{5000, 9, 0, 5119} << Field::StartX << 100 << Roi{100, 109, 0, 5119}
            << "start x 100, width 10, end x 109";
        QTest::newRow("start y 100 after a reversed report")
            << Roi{0, 5119, 5000, 1} << Field::StartY << 100 << Roi{0, 5119, 100, 101}
            << "start y 100, height 2, end y 101";
        // A start beyond the last one a region fits is moved back before the width is fitted.
        QTest::newRow("width from a start beyond 5110")
            << Roi{5115, 5119, 0, 5119} << Field::Width << 100 << Roi{5110, 5119, 0, 5119}
            << "start x 5110, width 10, end x 5119";
        QTest::newRow("height from a start beyond 5118")
            << Roi{0, 5119, 5119, 5119} << Field::Height << 100 << Roi{0, 5119, 5118, 5119}
            << "start y 5118, height 2, end y 5119";

        // Width.
        QTest::newRow("width 7 is 10")
            << kFull << Field::Width << 7 << Roi{0, 9, 0, 5119} << "width 10, end x 9";
        // Text that is no number reaches the rule as 0, so it ends at the minimum width in the
        // same way as a number that is too small.
        QTest::newRow("no number is width 10")
            << kFull << Field::Width << 0 << Roi{0, 9, 0, 5119} << "width 10, end x 9";
        QTest::newRow("width 1234 rounded down")
            << Roi{100, 199, 0, 5119} << Field::Width << 1234 << Roi{100, 1329, 0, 5119}
            << "width 1230, end x 1329";
        QTest::newRow("width 5120 from 0") << left1000 << Field::Width << 5120
                                           << Roi{0, 5119, 0, 5119} << "width 5120, end x 5119";
        // 9999 is first cut to 5120 and then to the 5020 columns that remain from 100 on.
        QTest::newRow("width 9999 limited, then fitted")
            << Roi{100, 199, 0, 5119} << Field::Width << 9999 << Roi{100, 5119, 0, 5119}
            << "width 5020, end x 5119";
        QTest::newRow("width fitted to 115, rounded to 110")
            << Roi{5005, 5014, 0, 5119} << Field::Width << 200 << Roi{5005, 5114, 0, 5119}
            << "width 110, end x 5114";

        // Vertical start: as the horizontal one, with no rounding.
        QTest::newRow("start y 5119 limited to 5118")
            << kFull << Field::StartY << 5119 << Roi{0, 5119, 5118, 5119}
            << "start y 5118, height 2, end y 5119";
        QTest::newRow("start y keeps the height")
            << top1000 << Field::StartY << 100 << Roi{0, 5119, 100, 1099}
            << "start y 100, height 1000, end y 1099";
        // The vertical rule keeps the 995 lines left, where the same numbers in the horizontal row
        // above give 990. Its smallest size is 2, which puts the last start at 5118.
        QTest::newRow("start y 4125: height fitted to 995, not rounded")
            << top1000 << Field::StartY << 4125 << Roi{0, 5119, 4125, 5119}
            << "start y 4125, height 995, end y 5119";
        QTest::newRow("start y 4120: height 1000 just fits")
            << top1000 << Field::StartY << 4120 << Roi{0, 5119, 4120, 5119}
            << "start y 4120, height 1000, end y 5119";
        QTest::newRow("negative start y is 0")
            << Roi{7, 16, 300, 1299} << Field::StartY << -1 << Roi{7, 16, 0, 999}
            << "start y 0, height 1000, end y 999";

        // Height.
        QTest::newRow("height 1 is 2")
            << kFull << Field::Height << 1 << Roi{0, 5119, 0, 1} << "height 2, end y 1";
        QTest::newRow("no number is height 2")
            << kFull << Field::Height << 0 << Roi{0, 5119, 0, 1} << "height 2, end y 1";
        QTest::newRow("height 1235 not rounded")
            << kFull << Field::Height << 1235 << Roi{0, 5119, 0, 1234} << "height 1235, end y 1234";
        QTest::newRow("height 6000 limited, then fitted")
            << Roi{0, 5119, 100, 199} << Field::Height << 6000 << Roi{0, 5119, 100, 5119}
            << "height 5020, end y 5119";
        QTest::newRow("height fitted to the lines left")
            << Roi{0, 5119, 5000, 5009} << Field::Height << 500 << Roi{0, 5119, 5000, 5119}
            << "height 120, end y 5119";
    }
    void regionEdit() {
        QFETCH(Roi, before);
        QFETCH(Field, field);
        QFETCH(int, typed);
        QFETCH(Roi, after);
        QFETCH(QString, shown);
        // The function returns the new region together with the texts to show and changes nothing
        // itself, so both results are compared here without a page.
        const region::Edit e = region::ApplyRegionEdit(before, field, typed);
        QCOMPARE(e.roi, after);
        QCOMPARE(Describe(e.texts), shown);
    }

    // The step rule on its own: starts and heights move by 1, widths by 10. A step that would
    // leave the field's range returns the number unchanged.
    void spinStep_data() {
        QTest::addColumn<Field>("field");
        QTest::addColumn<int>("number");
        QTest::addColumn<int>("direction");
        QTest::addColumn<int>("stepped");
        struct Row {
            const char* name;
            Field field;
            int number, direction, stepped;
        };
        // The limits here are looser than those of an edit: a width of 15 may step to 5 and a
        // height of 2 to 1. The edit's rules raise such a number again afterwards, as the last row
        // of spinArrows_data shows. A width of 5111 stays, since 5121 would pass 5120, and the
        // arrows take a height no higher than 5119.
        const Row rows[] = {
            {"start x up", Field::StartX, 100, +1, 101},
            {"start x up to its top", Field::StartX, 5109, +1, 5110},
            {"start x up at its top", Field::StartX, 5110, +1, 5110},
            {"start x down", Field::StartX, 1, -1, 0},
            {"start x down at 0", Field::StartX, 0, -1, 0},
            {"width up by 10", Field::Width, 100, +1, 110},
            {"width up from 5110", Field::Width, 5110, +1, 5120},
            {"width up at 5120", Field::Width, 5120, +1, 5120},
            {"width up above 5110", Field::Width, 5111, +1, 5111},
            {"width down by 10", Field::Width, 20, -1, 10},
            {"width down at 10", Field::Width, 10, -1, 10},
            {"width down from 15 passes 10", Field::Width, 15, -1, 5},
            {"start y up to its top", Field::StartY, 5117, +1, 5118},
            {"start y up at its top", Field::StartY, 5118, +1, 5118},
            {"start y down at 0", Field::StartY, 0, -1, 0},
            {"start y down", Field::StartY, 5118, -1, 5117},
            {"height up to 5119", Field::Height, 5118, +1, 5119},
            {"height up at 5119", Field::Height, 5119, +1, 5119},
            {"height up at 5120", Field::Height, 5120, +1, 5120},
            {"height down to 1", Field::Height, 2, -1, 1},
            {"height down at 1", Field::Height, 1, -1, 1},
        };
        for (const Row& r : rows)
            QTest::newRow(r.name) << r.field << r.number << r.direction << r.stepped;
    }
    void spinStep() {
        QFETCH(Field, field);
        QFETCH(int, number);
        QFETCH(int, direction);
        QFETCH(int, stepped);
        QCOMPARE(region::SpinStep(field, number, direction), stepped);
    }

    // ---- preview ----------------------------------------------------------------------------

    void previewEdges_data() {
        // The preview shows 20 sensor pixels as one, so 5120 become 256. Left and top are the
        // frame's edge plus start / 20; right and bottom are the frame's edge plus end / 20 + 1,
        // which makes them exclusive. All divisions drop the remainder.
        QTest::addColumn<Roi>("roi");
        QTest::addColumn<region::Edges>("edges");
        QTest::newRow("full region is the frame") << kFull << region::kPreviewFrame;
        // Left is 159 + 1000 / 20 = 209 and right is 159 + 1999 / 20 + 1 = 259. The bottom shows
        // where the 1 is added: 18 + 4095 / 20 + 1 = 223, while 4096 / 20 would give 222.
        QTest::newRow("truncating scale")
            << Roi{1000, 1999, 512, 4095} << region::Edges{209, 43, 259, 223};
        // Even the smallest region is one pixel wide and high, because 9 / 20 and 1 / 20 are 0 and
        // the added 1 remains.
        QTest::newRow("narrowest at the left")
            << Roi{0, 9, 0, 1} << region::Edges{159, 18, 160, 19};
        QTest::newRow("narrowest at the right")
            << Roi{5110, 5119, 5118, 5119} << region::Edges{414, 273, 415, 274};
        // Edges on the centre cross move outward; next to it they stay.
        QTest::newRow("left 2560 -> 287 drawn at 286")
            << Roi{2560, 5119, 0, 5119} << region::Edges{286, 18, 415, 274};
        QTest::newRow("left 288 stays")
            << Roi{2580, 5119, 0, 5119} << region::Edges{288, 18, 415, 274};
        // The right edge is exclusive: 159 + 128 + 1 = 288 would paint its last pixel in column
        // 287, under the cross. At 289 the last pixel is column 288, beside it.
        QTest::newRow("right 288 drawn at 289")
            << Roi{0, 2569, 0, 5119} << region::Edges{159, 18, 289, 274};
        QTest::newRow("right 287 stays")
            << Roi{0, 2550, 0, 5119} << region::Edges{159, 18, 287, 274};
        // The cross row is 146. A top that lands on it moves up to 145, and a bottom of 147, whose
        // last pixel would be row 146, moves down to 148.
        QTest::newRow("top 146 drawn at 145")
            << Roi{0, 5119, 2560, 5119} << region::Edges{159, 145, 415, 274};
        QTest::newRow("top 147 stays")
            << Roi{0, 5119, 2580, 5119} << region::Edges{159, 147, 415, 274};
        QTest::newRow("bottom 147 drawn at 148")
            << Roi{0, 5119, 0, 2569} << region::Edges{159, 18, 415, 148};
        QTest::newRow("bottom 146 stays")
            << Roi{0, 5119, 0, 2550} << region::Edges{159, 18, 415, 146};
    }
    void previewEdges() {
        QFETCH(Roi, roi);
        QFETCH(region::Edges, edges);
        const region::Edges e = region::PreviewEdges(roi);
        // Compared as lists so that a failure names the index that differs: 0 left, 1 top, 2
        // right, 3 bottom.
        QCOMPARE(QList<int>({e.left, e.top, e.right, e.bottom}),
                 QList<int>({edges.left, edges.top, edges.right, edges.bottom}));
    }

    void previewPainted() {
        // Reads single pixels from a picture of the page. The region spans 286 to 409 across and
        // 68 to 148 down, so row 40 and column 200 cross the frame without meeting it, which lets
        // the frame and the region be tested apart.
        PageRig rig;
        // A region whose left and bottom edges fall on the cross.
        const Roi roi{2560, 4999, 1000, 2569};
        rig.SetRecordRoi(roi);
        const region::Edges e = region::PreviewEdges(roi);
        // These two checks prove that the region chosen really has both edges moved off the cross.
        // Without them the pixel checks below could pass on a region that never touches it.
        QCOMPARE(e.left, region::kCrossX - 1);
        QCOMPARE(e.bottom, region::kCrossY + 2);
        const region::Edges& f = region::kPreviewFrame;
        const QColor black(0, 0, 0), white(255, 255, 255), red(255, 0, 0), grey(220, 220, 220);
        const int midY = (e.top + e.bottom) / 2 - 20;  // off the cross row
        const int midX = (e.left + e.right) / 2;

        // The record holds a region in both modes, and mode 0 must ignore it: the pixels that are
        // red in mode 1 have to be plain white there.
        for (int mode : {0, 1}) {
            rig.session.params.readout_mode = mode;
            const QImage shot = rig.page->grab().toImage();
            auto at = [&](int x, int y) { return QColor(shot.pixel(x, y)); };
            const QColor edge = mode == 1 ? red : white;
            // The frame, right and bottom edges excluded.
            QCOMPARE(at(f.left, 40), black);
            QCOMPARE(at(f.right - 1, 40), black);
            QCOMPARE(at(200, f.top), black);
            QCOMPARE(at(200, f.bottom - 1), black);
            QVERIFY(at(f.right, 40) != black);
            QVERIFY(at(200, f.bottom) != black);
            // The region, only in ROI mode; its left edge beside the cross, not under it.
            QCOMPARE(at(e.left, midY), edge);
            QCOMPARE(at(e.right - 1, midY), edge);
            QCOMPARE(at(midX, e.top), edge);
            QCOMPARE(at(midX, e.bottom - 1), edge);
            QCOMPARE(at(e.right, midY), white);
            QCOMPARE(at(midX, e.top - 1), white);
            QCOMPARE(at(midX, e.bottom), white);
            // The cross over everything, end points excluded.
            QCOMPARE(at(region::kCrossX, midY), grey);
            QCOMPARE(at(region::kCrossX, f.top), grey);
            QCOMPARE(at(region::kCrossX, f.bottom - 1), grey);
            QVERIFY(at(region::kCrossX, f.bottom) != grey);
            QCOMPARE(at(f.left, region::kCrossY), grey);
            QCOMPARE(at(f.right - 1, region::kCrossY), grey);
            QVERIFY(at(f.right, region::kCrossY) != grey);
        }
    }

    // The preview moves with the controls when the font's units are larger, and keeps its size.
    void fullRegionCoversTheFrame_data() {
        QTest::addColumn<QSize>("base");
        QTest::addColumn<region::Edges>("frame");
        QTest::newRow("reference") << QSize(6, 13) << region::kPreviewFrame;
        // Units of 9 x 26 against 6 x 13 move the corner to 159 * 9 / 6 = 238.5, rounded to 239,
        // and 18 * 26 / 13 = 36. The size stays 256 by 256, which gives 495 and 292.
        QTest::newRow("larger units") << QSize(9, 26) << region::Edges{239, 36, 495, 292};
    }
    void fullRegionCoversTheFrame() {
        QFETCH(QSize, base);
        QFETCH(region::Edges, frame);
        // The units are set before the rig is built, because the page is placed in the units that
        // hold at that moment.
        res::SetCurrentBase({base.width(), base.height()});
        // The guard puts the reference units back also when a failed check returns early. It is
        // declared before the rig, so the rig is destroyed first and is still in its own units
        // then.
        const auto restore = qScopeGuard(UseTestFont);
        QCOMPARE(CDlg_1st::PreviewFrame(), frame);
        PageRig rig;
        rig.session.params.readout_mode = 1;
        const QImage shot = rig.page->grab().toImage();
        const region::Edges& f = frame;
        const QColor red(255, 0, 0);
        // The sample points stay away from the middle of the frame, where the cross is painted
        // over the region's edges and the colour would be grey instead of red.
        for (int y : {f.top, f.top + 50, f.bottom - 1}) {
            QCOMPARE(QColor(shot.pixel(f.left, y)), red);
            QCOMPARE(QColor(shot.pixel(f.right - 1, y)), red);
        }
        for (int x : {f.left + 50, f.right - 50}) {
            QCOMPARE(QColor(shot.pixel(x, f.top)), red);
            QCOMPARE(QColor(shot.pixel(x, f.bottom - 1)), red);
        }
    }

    // ---- the page ---------------------------------------------------------------------------

    void initialState() {
        PageRig rig;
        QVERIFY(rig.W<QRadioButton>(m::Normal)->isChecked());
        QVERIFY(!rig.W<QRadioButton>(m::Roi)->isChecked());
        QCOMPARE(rig.RecordRoi(), kFull);
        QCOMPARE(rig.Shown(), QString(kFullShown));
        // A new page has no answer from the camera yet, so the mode buttons and the region
        // controls are locked. EnableGatedControls opens the mode buttons for the other tests, and
        // choosing ROI opens the region controls.
        for (int id : {m::Normal, m::Roi, m::Subsampling, m::Binning, m::RoiStartX, m::RoiWidth,
                       m::RoiStartXSpin, m::RoiWidthSpin, m::RoiStartY, m::RoiStartYSpin,
                       m::RoiHeight, m::RoiHeightSpin, m::FullArea})
            QVERIFY2(!rig.W(id)->isEnabled(), qPrintable(QString::number(id)));
        // isHidden tells whether the control itself was hidden, whether or not its window is on
        // the screen.
        for (int id : {m::Subsampling, m::Binning}) QVERIFY(rig.W(id)->isHidden());
        for (int id : {m::Pattern1, m::Pattern2, m::Pattern3, m::Dpc, m::Prnu})
            QVERIFY(rig.W(id)->isEnabled());
        // 0 means that no request is waiting: building the page must not send anything to the
        // camera.
        QCOMPARE(rig.session.PendingRequest(), 0);
    }

    void enterInARegionEdit_data() {
        QTest::addColumn<int>("edit");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<Roi>("after");
        QTest::addColumn<int>("request");
        QTest::addColumn<QString>("shown");
        const int h = Code(Request::SetHorizontalRegion), v = Code(Request::SetVerticalRegion);
        QTest::newRow("start x")
            << m::RoiStartX << "100" << Roi{100, 5119, 0, 5119} << h
            << "start x 100, width 5020, end x 5119, start y 0, height 5120, end y 5119";
        // The text counts as 0 and the region stays as it was, but the horizontal request goes out
        // all the same.
        QTest::newRow("start x no number") << m::RoiStartX << "abc" << kFull << h << kFullShown;
        QTest::newRow("width")
            << m::RoiWidth << "7" << Roi{0, 9, 0, 5119} << h
            << "start x 0, width 10, end x 9, start y 0, height 5120, end y 5119";
        QTest::newRow("empty width")
            << m::RoiWidth << "" << Roi{0, 9, 0, 5119} << h
            << "start x 0, width 10, end x 9, start y 0, height 5120, end y 5119";
        QTest::newRow("start y")
            << m::RoiStartY << "5119" << Roi{0, 5119, 5118, 5119} << v
            << "start x 0, width 5120, end x 5119, start y 5118, height 2, end y 5119";
        QTest::newRow("height")
            << m::RoiHeight << "1" << Roi{0, 5119, 0, 1} << v
            << "start x 0, width 5120, end x 5119, start y 0, height 2, end y 1";
        // The leading digits count and the rest is ignored, so "300px" is 300 lines, 0 to 299.
        QTest::newRow("height with trailing text")
            << m::RoiHeight << "300px" << Roi{0, 5119, 0, 299} << v
            << "start x 0, width 5120, end x 5119, start y 0, height 300, end y 299";
    }
    // Follows one edit through the page: the typed text becomes a number, the region rule changes
    // the record, the texts are written back and the request for that direction is left pending.
    // The expected line holds all six texts, so a change in the other direction would show as
    // well.
    void enterInARegionEdit() {
        QFETCH(int, edit);
        QFETCH(QString, typed);
        QFETCH(Roi, after);
        QFETCH(int, request);
        QFETCH(QString, shown);
        PageRig rig;
        rig.EnterRoiMode();
        rig.Type(edit, typed);
        QCOMPARE(rig.RecordRoi(), after);
        QCOMPARE(rig.Shown(), shown);
        QCOMPARE(rig.session.PendingRequest(), request);
    }

    void spinArrows_data() {
        QTest::addColumn<int>("spin");
        QTest::addColumn<QString>("before");
        QTest::addColumn<bool>("up");
        QTest::addColumn<bool>("byKey");
        QTest::addColumn<QString>("after");
        QTest::addColumn<int>("request");
        const int h = Code(Request::SetHorizontalRegion), v = Code(Request::SetVerticalRegion);
        QTest::newRow("start x up") << m::RoiStartXSpin << "100" << true << false << "101" << h;
        QTest::newRow("start x Up key") << m::RoiStartXSpin << "100" << true << true << "101" << h;
        QTest::newRow("start x Down key")
            << m::RoiStartXSpin << "100" << false << true << "99" << h;
        // A step that is stopped at the limit still goes through the edit and leaves its request
        // pending.
        QTest::newRow("start x down at 0") << m::RoiStartXSpin << "0" << false << false << "0" << h;
        QTest::newRow("width up at 5120")
            << m::RoiWidthSpin << "5120" << true << false << "5120" << h;
        QTest::newRow("width down") << m::RoiWidthSpin << "5120" << false << false << "5110" << h;
        QTest::newRow("width down at 10") << m::RoiWidthSpin << "10" << false << true << "10" << h;
        QTest::newRow("start y up at 5118")
            << m::RoiStartYSpin << "5118" << true << false << "5118" << v;
        QTest::newRow("start y down") << m::RoiStartYSpin << "7" << false << false << "6" << v;
        QTest::newRow("height up at 5120")
            << m::RoiHeightSpin << "5120" << true << true << "5120" << v;
        // The step gives 1, the edit's minimum of 2 raises it again, and the text ends where it
        // began.
        QTest::newRow("height down at 2, raised again")
            << m::RoiHeightSpin << "2" << false << false << "2" << v;
    }
    void spinArrows() {
        QFETCH(int, spin);
        QFETCH(QString, before);
        QFETCH(bool, up);
        QFETCH(bool, byKey);
        QFETCH(QString, after);
        QFETCH(int, request);
        PageRig rig;
        rig.EnterRoiMode();
        auto* arrows = rig.W<res::SpinButtons>(spin);
        // The spin finds its edit as its buddy; the check below stops the test before a null
        // pointer is used.
        auto* edit = qobject_cast<QLineEdit*>(arrows->Buddy());
        QVERIFY(edit);
        // The record still holds the full region at this point. The arrows have to start from the
        // text in the edit, so "100" must step to 101 and not from the 0 in the record to 1.
        edit->setText(before);  // typed, no Enter yet
        if (byKey) {
            // The arrow keys go to the edit and not to the spin, as the operator types them with
            // the cursor in the number.
            edit->setFocus();
            QTest::keyClick(edit, up ? Qt::Key_Up : Qt::Key_Down);
        } else {
            QTest::mouseClick(up ? arrows->UpButton() : arrows->DownButton(), Qt::LeftButton);
        }
        QCOMPARE(edit->text(), after);
        QCOMPARE(rig.session.PendingRequest(), request);
        // The stepped number went through the edit's rules: the record agrees with the texts.
        const Roi r = rig.RecordRoi();
        // The other texts differ from row to row, so they are worked out from the record. Start
        // 101, for example, leaves 5019 columns, rounded to 5010, and the end becomes 5110.
        QCOMPARE(rig.Shown(), Describe({{m::RoiStartX, QString::number(r.startX)},
                                        {m::RoiWidth, QString::number(r.endX - r.startX + 1)},
                                        {m::RoiEndXLabel, QString::number(r.endX)},
                                        {m::RoiStartY, QString::number(r.startY)},
                                        {m::RoiHeight, QString::number(r.endY - r.startY + 1)},
                                        {m::RoiEndYLabel, QString::number(r.endY)}}));
    }

    void fullArea() {
        PageRig rig;
        rig.EnterRoiMode();
        // The three edits leave 1000 to 5119 across and 300 to 319 down, so both directions differ
        // from the full region. Their requests are not taken, and the one that Full Area sends
        // must replace what is pending.
        rig.Type(m::RoiStartX, "1000");
        rig.Type(m::RoiHeight, "20");
        rig.Type(m::RoiStartY, "300");
        QVERIFY(rig.RecordRoi() != kFull);
        rig.Click(m::FullArea);
        QCOMPARE(rig.RecordRoi(), kFull);
        QCOMPARE(rig.Shown(), QString(kFullShown));
        QCOMPARE(rig.session.PendingRequest(), Code(Request::SetFullRegion));
    }

    void readoutMode_data() {
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("clicked");
        QTest::addColumn<int>("after");
        QTest::addColumn<int>("request");
        const int srm = Code(Request::SetReadoutMode);
        QTest::newRow("Normal to ROI") << 0 << m::Roi << 1 << srm;
        QTest::newRow("ROI to Normal") << 1 << m::Normal << 0 << srm;
        // A click on the mode that is already set expects request 0, so the camera is not asked to
        // change to the mode it is in.
        QTest::newRow("Normal again") << 0 << m::Normal << 0 << 0;
        QTest::newRow("ROI again") << 1 << m::Roi << 1 << 0;
    }
    void readoutMode() {
        QFETCH(int, before);
        QFETCH(int, clicked);
        QFETCH(int, after);
        QFETCH(int, request);
        PageRig rig;
        rig.EnableGatedControls();
        // As the reply reader leaves the page for that mode.
        rig.session.params.readout_mode = before;
        rig.SetQuietly(before == 1 ? m::Roi : m::Normal, true);
        // The region controls start disabled on a new page. The rows that begin in ROI need them
        // enabled first, or "ROI to Normal" could not show that the click switches them off.
        for (int id : {m::RoiStartX, m::RoiWidth, m::RoiStartXSpin, m::RoiWidthSpin, m::RoiStartY,
                       m::RoiStartYSpin, m::RoiHeight, m::RoiHeightSpin, m::FullArea})
            rig.W(id)->setEnabled(before == 1);

        rig.Click(clicked);
        QCOMPARE(rig.session.params.readout_mode.load(), after);
        QCOMPARE(rig.session.PendingRequest(), request);
        for (int id : {m::RoiStartX, m::RoiWidth, m::RoiStartXSpin, m::RoiWidthSpin, m::RoiStartY,
                       m::RoiStartYSpin, m::RoiHeight, m::RoiHeightSpin, m::FullArea})
            QVERIFY2(rig.W(id)->isEnabled() == (after == 1), qPrintable(QString::number(id)));
    }

    void testPatterns_data() {
        QTest::addColumn<QList<int>>("clicks");
        // The three boxes act as one choice that may also be empty: ticking one clears the others,
        // and a second click on the same box leaves none, which is pattern 0. The third box stands
        // for pattern 7, not 3.
        QTest::addColumn<QList<bool>>("ticked");  // #1, #2, #3 afterwards
        QTest::addColumn<int>("pattern");
        const int p1 = m::Pattern1, p2 = m::Pattern2, p3 = m::Pattern3;
        QTest::newRow("#1") << QList<int>{p1} << QList<bool>{true, false, false} << 1;
        QTest::newRow("#2") << QList<int>{p2} << QList<bool>{false, true, false} << 2;
        QTest::newRow("#3 is 7") << QList<int>{p3} << QList<bool>{false, false, true} << 7;
        QTest::newRow("#1 over #2") << QList<int>{p2, p1} << QList<bool>{true, false, false} << 1;
        QTest::newRow("#1 over #3") << QList<int>{p3, p1} << QList<bool>{true, false, false} << 1;
        QTest::newRow("#2 over #1") << QList<int>{p1, p2} << QList<bool>{false, true, false} << 2;
        QTest::newRow("#2 over #3") << QList<int>{p3, p2} << QList<bool>{false, true, false} << 2;
        QTest::newRow("#3 over #1") << QList<int>{p1, p3} << QList<bool>{false, false, true} << 7;
        QTest::newRow("#3 over #2") << QList<int>{p2, p3} << QList<bool>{false, false, true} << 7;
        QTest::newRow("#1 cleared") << QList<int>{p1, p1} << QList<bool>{false, false, false} << 0;
        QTest::newRow("#2 cleared") << QList<int>{p2, p2} << QList<bool>{false, false, false} << 0;
        QTest::newRow("#3 cleared") << QList<int>{p3, p3} << QList<bool>{false, false, false} << 0;
    }
    void testPatterns() {
        QFETCH(QList<int>, clicks);
        QFETCH(QList<bool>, ticked);
        QFETCH(int, pattern);
        PageRig rig;
        rig.EnableGatedControls();
        for (int id : clicks) {
            rig.Click(id);
            // Every click sends, also one that clears.
            QCOMPARE(rig.session.TakeRequest(), Code(Request::SetTestPattern));
        }
        const QList<bool> now{rig.W<QCheckBox>(m::Pattern1)->isChecked(),
                              rig.W<QCheckBox>(m::Pattern2)->isChecked(),
                              rig.W<QCheckBox>(m::Pattern3)->isChecked()};
        QCOMPARE(now, ticked);
        QCOMPARE(rig.session.params.testPattern.load(), pattern);
    }

    void correctionBoxes_data() {
        QTest::addColumn<int>("box");
        QTest::addColumn<int>("twin");
        QTest::addColumn<int>("request");
        QTest::newRow("defective pixels")
            << m::Dpc << idc::isp::DpcCorrection << Code(Request::SetDefectCorrection);
        QTest::newRow("PRNU") << m::Prnu << idc::isp::PrnuCorrection
                              << Code(Request::SetPrnuCorrection);
    }
    void correctionBoxes() {
        QFETCH(int, box);
        QFETCH(int, twin);
        QFETCH(int, request);
        PageRig rig;
        rig.EnableGatedControls();
        // The PRNU box is kept in ffc_enable and the defective pixel box in dpc_enable.
        auto field = [&] {
            return box == m::Dpc ? rig.session.params.dpc_enable.load()
                                 : rig.session.params.ffc_enable.load();
        };
        // The box starts unticked, so the first click switches it on and the second off. The
        // record, the twin on the ISP page and the request are checked after both.
        for (bool on : {true, false}) {
            rig.Click(box);
            QCOMPARE(field(), on ? 1 : 0);
            QCOMPARE(rig.ui.Get(dlg::Isp, twin).checked, on);
            QCOMPARE(rig.session.TakeRequest(), request);
        }
        // The twin of the other box is left alone.
        const int other =
            twin == idc::isp::DpcCorrection ? idc::isp::PrnuCorrection : idc::isp::DpcCorrection;
        QVERIFY(!rig.ui.Has(dlg::Isp, other));
    }

    void keysNeverLeaveThePage_data() {
        QTest::addColumn<int>("control");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        for (int id : {m::Normal, m::Roi, m::Pattern1, m::Pattern3, m::Dpc, m::Prnu, m::FullArea,
                       m::RoiStartX, m::RoiWidth, m::RoiStartY, m::RoiHeight}) {
            QTest::addRow("Esc in %d", id) << id << int(Qt::Key_Escape) << 0;
            // Enter in a region edit applies the number and sends a request, which
            // enterInARegionEdit covers, so those four edits are tested with Esc alone.
            if (id != m::RoiStartX && id != m::RoiWidth && id != m::RoiStartY &&
                id != m::RoiHeight) {
                QTest::addRow("Enter in %d", id) << id << int(Qt::Key_Return) << 0;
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
        rig.EnterRoiMode();
        // The record is set to a region that the edits do not show; their texts still give the
        // full one. A key that applied an edit or pressed Full Area would therefore change the
        // record and be noticed.
        const Roi before{100, 1099, 200, 399};
        rig.SetRecordRoi(before);
        test::KeySpy spy(&rig.window, rig.page);
        QWidget* w = rig.W(control);
        w->setFocus();
        QTest::keyClick(w, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        // Qt hands a key that a widget does not accept on to its parent. In a dialog Esc would
        // close it and Enter would press the default button, so the key has to stop within the
        // page.
        QCOMPARE(spy.reached, 0);
        QCOMPARE(rig.session.PendingRequest(), 0);
        QCOMPARE(rig.RecordRoi(), before);
        QVERIFY(rig.page->isVisible());
        // Enter on a focused check box must not tick it; a tick would also have sent a request,
        // which the check above rules out.
        for (int id : {m::Pattern1, m::Pattern3, m::Dpc, m::Prnu})
            QVERIFY(!rig.W<QCheckBox>(id)->isChecked());
    }

    // ---- layout -------------------------------------------------------------------------------

    void textsFitTheirControls() {
        PageRig rig;
        int checked = 0;
        const QStringList misfits = test::Misfits(rig.page, &checked);
        QVERIFY2(misfits.isEmpty(), qPrintable(misfits.join(QStringLiteral("; "))));
        // Every shown label, button, check box, radio button and group box of the page, and the
        // four region edits with their starting numbers.
        QCOMPARE(checked, 22);
    }

    // Windows' dialog font has the dialog units Windows gives it: 6 x 13 pixels at 8 points.
    void tahomaHasWindowsDialogUnits() {
        const QFont tahoma(QStringLiteral("Tahoma"), 8);
        // QFontInfo reports the font really in use. Where Tahoma is not installed another one
        // takes its place, and its units would say nothing about Tahoma.
        if (QFontInfo(tahoma).family() != QStringLiteral("Tahoma")) QSKIP("no Tahoma here");
        const res::DialogBase base = res::BaseOf(tahoma);
        QCOMPARE(QSize(base.x, base.y), QSize(6, 13));
    }

    // In the dialog font, in taller ones and in a smaller one, with the units of each.
    void controlsKeepClearOfEachOtherAndThePreview_data() {
        QTest::addColumn<int>("pointSize");
        for (int pointSize : {6, 8, 9, 12}) QTest::addRow("%d pt", pointSize) << pointSize;
    }
    void controlsKeepClearOfEachOtherAndThePreview() {
        QFETCH(int, pointSize);
        // The font is set before the rig is built, so the page is placed in the units of this
        // size; the guard brings the reference font back for the tests that follow.
        res::UseDialogFont(pointSize);
        const auto restore = qScopeGuard(UseTestFont);
        PageRig rig;
        const region::Edges f = CDlg_1st::PreviewFrame();
        // The frame's right and bottom are exclusive, while a QRect made from two points includes
        // both, hence the - 1.
        const QRect preview(QPoint(f.left, f.top), QPoint(f.right - 1, f.bottom - 1));
        QList<QWidget*> controls;
        // The group boxes are left out of the pair check because the controls they surround are
        // their siblings on the page and overlap them by design. Hidden controls are skipped,
        // since they cannot cover anything.
        for (QWidget* w : rig.page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (!w->isHidden() && !qobject_cast<QGroupBox*>(w)) controls << w;
        for (QWidget* w : rig.page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (w->isHidden()) continue;
            QVERIFY2(!w->geometry().intersects(preview), qPrintable(w->objectName()));
            // right() is the last pixel inside the control, so it has to be smaller than the width
            // of the tab control. This loop includes the group boxes.
            QVERIFY2(w->geometry().right() < res::ScaledX(TabWidth()), qPrintable(w->objectName()));
        }
        for (int i = 0; i < controls.size(); ++i)
            for (int j = i + 1; j < controls.size(); ++j)
                QVERIFY2(!controls[i]->geometry().intersects(controls[j]->geometry()),
                         qPrintable(TextOf(controls[i]) + " / " + TextOf(controls[j])));
        // A control that reaches into a group box stays inside its frame.
        for (auto* group : rig.page->findChildren<QGroupBox*>(Qt::FindDirectChildrenOnly))
            for (QWidget* w : controls)
                if (w->geometry().intersects(group->geometry()))
                    QVERIFY2(group->geometry().contains(w->geometry()),
                             qPrintable(group->title() + " / " + TextOf(w)));
    }

    void accessibleNames() {
        PageRig rig;
        QSet<QString> names;
        int named = 0;
        // Direct children alone are searched, which keeps the arrows inside each spin out of the
        // count; they are checked through their spin below. Hidden controls are included, so their
        // names have to be unique too.
        for (QWidget* w : rig.page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            QString name;
            // An edit shows a number and a spin shows no text, so both need an accessible name of
            // their own. A button is known by its caption, and labels and group boxes are passed
            // over.
            if (qobject_cast<QLineEdit*>(w) || qobject_cast<res::SpinButtons*>(w))
                name = w->accessibleName();
            else if (qobject_cast<QAbstractButton*>(w))
                name = TextOf(w);
            else
                continue;
            QVERIFY2(!name.isEmpty(), qPrintable(w->objectName()));
            QVERIFY2(!names.contains(name), qPrintable(name));
            names.insert(name);
            ++named;
            // Each spin is named after the edit it steps, and so are its arrows.
            if (auto* spin = qobject_cast<res::SpinButtons*>(w)) {
                // The edit "Width" has the spin "Width spin", and the names of both its arrows
                // begin with "Width spin".
                QCOMPARE(name, spin->Buddy()->accessibleName() + " spin");
                QVERIFY(spin->UpButton()->accessibleName().startsWith(name));
                QVERIFY(spin->DownButton()->accessibleName().startsWith(name));
            }
        }
        QCOMPARE(named, 8 + 10);  // four edits, four spins; ten buttons
        for (const char* edit : {"Horizontal Start", "Width", "Vertical Start", "Height"})
            QVERIFY(names.contains(QString::fromLatin1(edit)));
    }
};

QTEST_MAIN(TestMainPage)
#include "tst_main_page.moc"
