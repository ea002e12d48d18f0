/*
 * Turns the operator's input on the page into changes of the session's camera parameter record,
 * followed by a request. Handlers write the record before they post, and the constructor fills in
 * defaults without posting. Region input from Enter or an arrow goes through one path, where the
 * region rules correct it before it is stored, shown and sent. The preview is painted from the
 * record rather than from the edits, so code that changes the region or the mode stores first and
 * then asks for a repaint.
 */
#include "pages/main_page.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <algorithm>

#include "base/numbers.h"
#include "res/ids.h"

namespace tarnel {

namespace {

namespace m = idc::mainpage;
using region::Field;

struct RegionEditControls {
    Field field;
    int edit;
    int spin;
};
// Serves three lookups: arrow to field, field to edit, and the edit that received Enter back to
// its field.
constexpr RegionEditControls kRegionEdits[] = {
    {Field::StartX, m::RoiStartX, m::RoiStartXSpin},
    {Field::Width, m::RoiWidth, m::RoiWidthSpin},
    {Field::StartY, m::RoiStartY, m::RoiStartYSpin},
    {Field::Height, m::RoiHeight, m::RoiHeightSpin},
};

int EditOf(Field field) {
    for (const auto& c : kRegionEdits)
        if (c.field == field) return c.edit;
    // Not reached while every Field value has a row in the table.
    return 0;
}

// Enabled exactly while the readout mode is ROI.
constexpr int kRegionControls[] = {m::RoiStartX,    m::RoiWidth,      m::RoiStartXSpin,
                                   m::RoiWidthSpin, m::RoiStartY,     m::RoiStartYSpin,
                                   m::RoiHeight,    m::RoiHeightSpin, m::FullArea};

// A rectangle whose right and bottom edges lie outside it, outlined with the painter's pen and
// filled with its brush.
void DrawOutline(QPainter& p, const region::Edges& e) {
    // A one-pixel pen covers one pixel more than the given size, so edges 159 and 415 need a width
    // of 255 to paint columns 159 to 414. The floor of 0 keeps a very narrow or reversed region
    // from giving a negative size.
    p.drawRect(e.left, e.top, std::max(0, e.right - e.left - 1), std::max(0, e.bottom - e.top - 1));
}

}  // namespace

CDlg_1st::CDlg_1st(CSession& session, res::ControlRegistry& registry, QWidget* parent)
    : CPage(dlg::MainPage, session, registry, parent) {
    for (int id : {m::Normal, m::Roi, m::Subsampling, m::Binning})
        OnOperatorChange(id, [this](bool) { OnModeClicked(); });
    for (const auto& c : kRegionEdits)
        connect(Control<res::SpinButtons>(c.spin), &res::SpinButtons::stepped, this,
                [this, field = c.field](int direction) { OnSpin(field, direction); });
    connect(Control<QAbstractButton>(m::FullArea), &QAbstractButton::clicked, this,
            &CDlg_1st::OnFullArea);
    for (int id : {m::Pattern1, m::Pattern2, m::Pattern3})
        OnOperatorChange(id, [this, id](bool ticked) { OnPatternClicked(id, ticked); });
    // The ISP page has twins of the correction boxes; they follow without sending anything.
    OnOperatorChange(m::Dpc, [this](bool ticked) {
        Params().dpc_enable = ticked ? 1 : 0;
        Ui().SetCheck(dlg::Isp, idc::isp::DpcCorrection, ticked);
        Post(Request::SetDefectCorrection);
    });
    OnOperatorChange(m::Prnu, [this](bool ticked) {
        Params().ffc_enable = ticked ? 1 : 0;
        Ui().SetCheck(dlg::Isp, idc::isp::PrnuCorrection, ticked);
        Post(Request::SetPrnuCorrection);
    });

    // The full sensor until the read-back says otherwise; the mode itself comes with it.
    SetChecked(m::Normal, true);
    // Record and texts are set together, because a later edit of one field takes the other side
    // from the record.
    StoreRoi(region::Roi{});
    ShowWholeSensor();
}

void CDlg_1st::OnEnter(int id) {
    for (const auto& c : kRegionEdits)
        if (c.edit == id) ApplyRegionEdit(c.field);
}

void CDlg_1st::OnModeClicked() {
    int mode;
    if (Control<QAbstractButton>(m::Normal)->isChecked())
        mode = 0;
    else if (Control<QAbstractButton>(m::Roi)->isChecked())
        mode = 1;
    else
        return;  // the other two modes have no function
    // The modes without a function leave the record alone, so going from ROI to Binning and back
    // to ROI ends here and sends nothing.
    if (mode == Params().readout_mode) return;
    Params().readout_mode = mode;
    for (int id : kRegionControls) Control(id)->setEnabled(mode == 1);
    update();
    Post(Request::SetReadoutMode);
}

// The result can differ from what was typed. With the whole sensor stored, a start X of 4003
// leaves 1117 columns, rounded down to 1110, so the end becomes 5112 and all three texts are
// rewritten.
void CDlg_1st::ApplyRegionEdit(Field field) {
    const region::Edit e =
        region::ApplyRegionEdit(RecordRoi(), field, ReadInt(Text(EditOf(field))));
    StoreRoi(e.roi);
    for (const auto& [id, text] : e.texts) ShowText(id, text);
    // An edit changes one axis only, so only that axis is sent.
    Post(region::IsHorizontal(field) ? Request::SetHorizontalRegion : Request::SetVerticalRegion);
    update();
}

void CDlg_1st::OnSpin(Field field, int direction) {
    const int edit = EditOf(field);
    // The stepped number must be in the edit first, since ApplyRegionEdit reads it from there.
    // With start 0, a width text of 1234 stepped up becomes 1244 and is then limited to 1240.
    SetText(edit, QString::number(region::SpinStep(field, ReadInt(Text(edit)), direction)));
    ApplyRegionEdit(field);
}

void CDlg_1st::OnFullArea() {
    StoreRoi(region::Roi{});
    update();
    ShowWholeSensor();
    Post(Request::SetFullRegion);
}

// Changes texts only; the caller stores the matching region in the record.
void CDlg_1st::ShowWholeSensor() const {
    ShowText(m::RoiStartX, QString::number(0));
    ShowText(m::RoiEndXLabel, QString::number(region::kLast));
    ShowText(m::RoiStartY, QString::number(0));
    ShowText(m::RoiEndYLabel, QString::number(region::kLast));
    ShowText(m::RoiWidth, QString::number(region::kSensorSize));
    ShowText(m::RoiHeight, QString::number(region::kSensorSize));
}

void CDlg_1st::OnPatternClicked(int id, bool ticked) {
    // At most one pattern is ticked; clearing the ticked one sends 0.
    static constexpr struct {
        int id;
        int code;
    } kPatterns[] = {{m::Pattern1, 1}, {m::Pattern2, 2}, {m::Pattern3, 7}};
    // SetChecked clears the other boxes without running their handlers, so moving from Pattern1 to
    // Pattern3 stores 7 and posts once.
    for (const auto& pattern : kPatterns) {
        if (pattern.id == id)
            Params().testPattern = ticked ? pattern.code : 0;
        else
            SetChecked(pattern.id, false);
    }
    Post(Request::SetTestPattern);
}

void CDlg_1st::paintEvent(QPaintEvent* event) {
    CPage::paintEvent(event);
    QPainter p(this);
    DrawRegionPreview(p);
}

region::Edges CDlg_1st::PreviewFrame() {
    const region::Edges& f = region::kPreviewFrame;
    const int dx = res::ScaledX(f.left) - f.left, dy = res::ScaledY(f.top) - f.top;
    // Both edges of an axis move by the same offset, which keeps the frame at 256 x 256 pixels.
    return {f.left + dx, f.top + dy, f.right + dx, f.bottom + dy};
}

void CDlg_1st::DrawRegionPreview(QPainter& p) const {
    p.save();
    // Drawn in the frame's own pixels, moved to where the frame is.
    p.translate(PreviewFrame().left - region::kPreviewFrame.left,
                PreviewFrame().top - region::kPreviewFrame.top);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setBrush(Qt::white);
    p.setPen(QPen(Qt::black, 1));
    DrawOutline(p, region::kPreviewFrame);
    if (Params().readout_mode == 1) {
        p.setPen(QPen(QColor(255, 0, 0), 1));
        // A start column of 2560 maps to 159 + 128 = 287, the column of the cross, and is
        // therefore drawn at 286.
        DrawOutline(p, region::PreviewEdges(RecordRoi()));
    }
    const region::Edges& f = region::kPreviewFrame;
    // The cross comes last because both outlines are filled with white and would paint over it.
    p.setPen(QPen(QColor(220, 220, 220), 1));
    p.drawLine(f.left, region::kCrossY, f.right - 1, region::kCrossY);
    p.drawLine(region::kCrossX, f.top, region::kCrossX, f.bottom - 1);
    p.restore();
}

void CDlg_1st::ShowText(int id, const QString& text) const {
    // The end positions are labels and the other region texts are edits; SetText reaches edits
    // only.
    if (auto* label = Control<QLabel>(id))
        label->setText(text);
    else
        SetText(id, text);
}

region::Roi CDlg_1st::RecordRoi() const {
    const CameraParams& p = Params();
    // The order must match the members of region::Roi: start and end of X, then of Y.
    return {p.roi_start_x, p.roi_end_x, p.roi_start_y, p.roi_end_y};
}

void CDlg_1st::StoreRoi(const region::Roi& roi) const {
    CameraParams& p = Params();
    p.roi_start_x = roi.startX;
    p.roi_end_x = roi.endX;
    p.roi_start_y = roi.startY;
    p.roi_end_y = roi.endY;
}

}  // namespace tarnel
