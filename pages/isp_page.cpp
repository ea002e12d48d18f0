#include "pages/isp_page.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QMessageBox>
#include <algorithm>
#include <optional>

#include "base/numbers.h"
#include "defectmap/map_file_folder.h"
#include "res/ids.h"

namespace tarnel {

namespace {

namespace i = idc::isp;

constexpr const char* kLevelHint = "type 0 ~ 255\n";
constexpr const char* kGainHint = "type 1.000 ~ 1.999\n";

// The three whole-number edits: where the value goes and what sends it.
struct LevelEdit {
    int id;
    std::atomic<int> CameraParams::*field;
    Request request;
};
constexpr LevelEdit kLevelEdits[] = {
    {i::DarkLevel, &CameraParams::defect_thr_dark, Request::SetDarkThreshold},
    {i::HotLevel, &CameraParams::defect_thr_hot, Request::SetHotThreshold},
    {i::PrnuLevel, &CameraParams::ffc_offset, Request::SetPrnuLevel},
};

// The preview check boxes and their bit in the defect preview bits.
struct PreviewBox {
    int id;
    int bit;
};
constexpr PreviewBox kPreviewBoxes[] = {
    {i::PreviewDark, 1 << 0}, {i::PreviewHot, 1 << 1}, {i::PreviewTables, 1 << 2}};

// Buttons that only post their request.
struct PlainButton {
    int id;
    Request request;
};
constexpr PlainButton kPlainButtons[] = {
    {i::GenerateGray, Request::GenerateGray},       {i::GetDefectCount, Request::GetDefectCount},
    {i::WriteDefect, Request::WriteDefectivePixel}, {i::SaveDefectFlash, Request::SaveDefectData},
    {i::BackupToCsv, Request::BackupDefectMap},     {i::SavePrnuFlash, Request::SavePrnuData},
    {i::Restore, Request::RestoreFactoryData},
};

constexpr int kMaxPixel = 5119;

// Linux's 8-point font is wider than the dialog font the layout was drawn for; these texts have
// no room left to grow into.
constexpr int kSmallFontControls[] = {i::PrnuLevelLabel, i::PrnuGainLabel, i::DarkLevelLabel,
                                      i::HotLevelLabel,  i::Restore,       i::PreviewDark,
                                      i::PreviewHot,     i::PreviewTables};

QString GainText(float gain) {
    return QString::asprintf("%.3f", static_cast<double>(gain));
}

// The top formula gain the camera takes, as it is sent with three decimals.
constexpr float kMaxGain = 1.999f;

// A number read from the gain edit that the camera can take ([1.0, 2.0)), or nothing.
std::optional<float> TypedGain(const QString& text) {
    const std::optional<float> x = ReadFloat(text.toLatin1().constData());
    if (!x || *x < 1.0f || *x >= 2.0f) return std::nullopt;
    // Just below 2.0 still rounds to "2.000" when sent.
    return std::min(*x, kMaxGain);
}

}  // namespace

CDlg_5th::CDlg_5th(CSession& session, res::ControlRegistry& registry, QWidget* parent)
    : CPage(dlg::Isp, session, registry, parent) {
    askCsvPath = [this] {
        return QFileDialog::getOpenFileName(this, QString(), QStringLiteral("*.csv"),
                                            QStringLiteral("csv file (*.csv);;All Files (*)"));
    };
    for (int id : kSmallFontControls) {
        QWidget* w = Control(id);
        QFont f = w->font();
        f.setPointSizeF(f.pointSizeF() - 1.0);
        w->setFont(f);
    }
    for (int id : {i::PointGroup, i::MapGroup})
        Control<QGroupBox>(id)->setAlignment(Qt::AlignHCenter);

    auto* sets = Control<QComboBox>(i::SetList);
    for (const char* text : {"User 1", "User 2"})
        res::AddSortedRow(sets, QString::fromLatin1(text));
    sets->setCurrentIndex(0);

    connect(Control<res::SpinButtons>(i::PrnuGainSpin), &res::SpinButtons::stepped, this,
            &CDlg_5th::OnGainSpin);
    for (const PreviewBox& box : kPreviewBoxes)
        OnOperatorChange(box.id,
                         [this, bit = box.bit](bool ticked) { OnPreviewClicked(bit, ticked); });
    // The reply reader and the Main page set these boxes quietly, without a request.
    for (int id : {i::PrnuCorrection, i::DpcCorrection})
        OnOperatorChange(id, [this, id](bool ticked) { OnCorrectionClicked(id, ticked); });
    connect(Control<QAbstractButton>(i::MakeDefectMap), &QAbstractButton::clicked, this,
            &CDlg_5th::OnMakeDefectMap);
    connect(Control<QAbstractButton>(i::LoadCsv), &QAbstractButton::clicked, this,
            &CDlg_5th::OnLoadCsv);
    connect(Control<QAbstractButton>(i::Download), &QAbstractButton::clicked, this,
            &CDlg_5th::OnDownload);
    for (const PlainButton& b : kPlainButtons)
        connect(Control<QAbstractButton>(b.id), &QAbstractButton::clicked, this,
                [this, request = b.request] { Post(request); });
}

void CDlg_5th::OnEnter(int id) {
    for (const LevelEdit& e : kLevelEdits)
        if (e.id == id) return ApplyLevel(e.id, e.field, e.request);
    if (id == i::PrnuGain) return ApplyPrnuGain();
    if (id == i::PixelX || id == i::LineY) ClampPixelNumber(id);
}

void CDlg_5th::ApplyLevel(int id, std::atomic<int> CameraParams::*field, Request request) {
    const QString text = Text(id);
    const std::optional<int> v = ReadDecimal(text.toLatin1().constData());
    // No number at all is as wrong as one out of range.
    if (!v || *v < 0 || *v > 255) return Hint(kLevelHint);
    Params().*field = *v;
    SetText(id, text);
    Post(request);
}

void CDlg_5th::ApplyPrnuGain() {
    const std::optional<float> x = TypedGain(Text(i::PrnuGain));
    if (!x) return Hint(kGainHint);
    Params().ffc_gain = *x;
    SetText(i::PrnuGain, GainText(*x));
    Post(Request::SetPrnuGain);
}

void CDlg_5th::ClampPixelNumber(int id) {
    SetText(id, QString::number(std::clamp(ReadInt(Text(id)), 0, kMaxPixel)));
}

void CDlg_5th::OnGainSpin(int direction) {
    // Steps from the text as it stands, typed or not. A text Enter would refuse (no number, or
    // one out of range) has nothing to step from: stepping it would send it. From the range the
    // steps below stay in it.
    const std::optional<float> read = TypedGain(Text(i::PrnuGain));
    if (!read) return Hint(kGainHint);
    float x = *read;
    // Compared in double precision: 1.998f lies just above 1.998, so the top step is 1.998.
    if (direction > 0) {
        if (static_cast<double>(x) <= 1.998) x += 0.001f;
    } else if (static_cast<double>(x) >= 1.001) {
        x -= 0.001f;
    }
    Params().ffc_gain = x;
    SetText(i::PrnuGain, GainText(x));
    Post(Request::SetPrnuGain);
}

void CDlg_5th::OnPreviewClicked(int bit, bool ticked) {
    int bits = Params().defectPreviewBits;
    bits = ticked ? (bits | bit) : (bits & ~bit);
    Params().defectPreviewBits = bits;
    Post(Request::PreviewDefects);
}

void CDlg_5th::OnMakeDefectMap() {
    if (!Control<QAbstractButton>(i::PreviewDark)->isChecked() &&
        !Control<QAbstractButton>(i::PreviewHot)->isChecked()) {
        QMessageBox box(QMessageBox::NoIcon, QString(),
                        QStringLiteral("Please, Check the preview Dark or Hot Pixels"),
                        QMessageBox::Ok, this);
        box.exec();
        return;
    }
    Post(Request::MakeDefectTable);
}

void CDlg_5th::OnCorrectionClicked(int id, bool ticked) {
    const bool prnu = id == i::PrnuCorrection;
    (prnu ? Params().ffc_enable : Params().dpc_enable) = ticked ? 1 : 0;
    // The Main page's twin follows without running its own handler.
    Ui().SetCheck(dlg::MainPage, prnu ? idc::mainpage::Prnu : idc::mainpage::Dpc, ticked);
    Post(prnu ? Request::SetPrnuCorrection : Request::SetDefectCorrection);
}

void CDlg_5th::OnLoadCsv() {
    const bool loaded = LoadCsv();
    Session().mapLoaded = loaded;
    Hint(loaded ? "Load Done\n" : "Load Failed\n");
    Control(i::Download)->setEnabled(loaded);
}

bool CDlg_5th::LoadCsv() {
    const QString path = askCsvPath();
    if (path.isEmpty()) return false;
    const defectmap::Log log = [this](const QString& text) {
        Session().LogPrint(LogTool, "%s", text.toUtf8().constData());
    };
    const defectmap::MapFolder folder = defectmap::MapFileFolder();
    const QString binary = defectmap::MapFilePath(folder, defectmap::BinaryMapFile());
    const QString records = defectmap::MapFilePath(folder, defectmap::SRecordFile());
    // Said when the files first move there, not at every load.
    if (folder.moved && Session().MapRecordsFile() != records)
        log(QStringLiteral("The current folder is read-only; map files go to %1\n")
                .arg(QDir::toNativeSeparators(folder.path)));
    Session().SetMapRecordsFile(records);
    int entries = 0;
    const bool verbose = Session().factoryMode.load();
    if (importCsv(path, binary, entries, verbose, log) != defectmap::ImportOk) return false;
    Session().SetLastMapFile(path);
    return exportSRecords(binary, records, defectmap::HeaderText(entries), verbose, log) ==
           defectmap::ExportOk;
}

void CDlg_5th::OnDownload() {
    if (Session().mapLoaded)
        Post(Request::DownloadDefectMap);
    else
        Hint("Please, Load *.csv file first.\n");
}

void CDlg_5th::Hint(const char* text) const {
    Session().LogPrint(LogTool, "%s", text);
}

}  // namespace tarnel
