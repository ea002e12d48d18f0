/*
 * Reads defect-map CSV files in the background and shows one map, or one map against an older one,
 * as a picture with statistics and a legend. A button asks one of the replaceable dialog functions
 * for a path; `OpenMap` or `CompareWith` then starts a read, and its result arrives in `ShowMap`
 * or `ShowComparison`. Those two store it in `m_map` or `m_compared` first and only then refresh
 * picture, statistics and legend, which take all they show from these two members. One ticket
 * counter serves both kinds of read, so only the result of the newest request is shown.
 */
#include "app/viewer/map_viewer.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/map_picture.h"
#include "app/viewer/background_work.h"
#include "app/viewer/map_summary.h"
#include "app/viewer/map_view.h"

namespace tarnel {

namespace dm = defectmap;

namespace {

// Two semicolons separate the filters in the string form that `getOpenFileName` takes.
const char* const kCsvFilter = "csv file (*.csv);;All Files (*)";

// The kinds of picture "Save Image…" offers, where Qt writes them; the picture's format follows
// the name's suffix whatever the filter.
QStringList PictureFilters() {
    struct Kind {
        const char* name;
        const char* suffixes;
    };
    static const Kind kKinds[] = {{"PNG image", "png"},
                                  {"JPEG image", "jpg jpeg"},
                                  {"BMP image", "bmp"},
                                  {"TIFF image", "tif tiff"}};
    QStringList filters;
    for (const Kind& kind : kKinds) {
        const QStringList suffixes = QString::fromLatin1(kind.suffixes).split(QLatin1Char(' '));
        // A made-up name such as "a.jpg" asks whether the format can be written. Only a kind's
        // first suffix is tried; the others stand or fall with it.
        if (PictureFormat(QStringLiteral("a.") + suffixes.first()).isEmpty()) continue;
        // Joining with " *." and putting "*." before the first gives each suffix its own pattern:
        // "jpg jpeg" becomes "JPEG image (*.jpg *.jpeg)".
        filters << QStringLiteral("%1 (*.%2)")
                       .arg(QLatin1String(kind.name), suffixes.join(QStringLiteral(" *.")));
    }
    return filters << QStringLiteral("All Files (*)");
}

// The first suffix a filter names ("jpg" of "JPEG image (*.jpg *.jpeg)"); "png" for none.
QString FilterSuffix(const QString& filter) {
    // The pattern needs "(*." followed by a word, so "All Files (*)" does not match and falls back
    // to "png". The capture ends at the first space or bracket, which leaves one suffix without
    // its dot.
    static const QRegularExpression kSuffix(QStringLiteral("\\(\\*\\.(\\w+)"));
    const QRegularExpressionMatch m = kSuffix.match(filter);
    return m.hasMatch() ? m.captured(1) : QStringLiteral("png");
}

// Cancelling yields a null string, which the callers' `isEmpty` test takes as "do nothing".
QString ChooseCsv(QWidget* parent, const QString& caption) {
    return QFileDialog::getOpenFileName(parent, caption, QString(),
                                        QString::fromLatin1(kCsvFilter));
}

// A legend entry's sample, drawn as the picture draws what it names.
enum class Sample { Filled, Outlined, Tick };

QPixmap Swatch(QRgb colour, Sample sample) {
    QPixmap p(16, 16);
    // A new pixmap's content is undefined, so it is filled before anything is drawn. The sensor's
    // colour shows the sample against the background it has in the picture.
    p.fill(QColor(map_colours::kSensor));
    QPainter painter(&p);
    switch (sample) {
        case Sample::Filled:
            painter.fillRect(3, 3, 10, 10, QColor(colour));
            break;
        case Sample::Outlined:
            painter.setPen(QPen(QColor(colour), 2));
            painter.drawRect(3, 3, 10, 10);
            break;
        case Sample::Tick:
            painter.fillRect(7, 2, 2, 12, QColor(colour));
            break;
    }
    // The frame comes last and sets its own pen, since the outlined sample leaves a thick coloured
    // one. A one-pixel pen draws a rectangle one pixel wider and higher than its size, so 15 x 15
    // from (0, 0) covers the edge of the 16 x 16 swatch.
    painter.setPen(QColor(map_colours::kUnchanged));
    painter.drawRect(0, 0, 15, 15);
    return p;
}

// Named for tests and automation, which find a figure by what it is.
QLabel* ValueLabel(QWidget* parent, const char* name) {
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setWordWrap(true);
    return label;
}

// A row of `form`: `caption` and the value label named `name`.
QLabel* ValueRow(QFormLayout* form, QWidget* parent, const QString& caption, const char* name) {
    QLabel* value = ValueLabel(parent, name);
    form->addRow(caption, value);
    return value;
}

}  // namespace

// `Qt::Window` makes this a top-level window although the parent still owns it. The widgets are
// built first, then the signals connected, and last the `Show…` methods fill in the texts for "no
// map", as they write into labels and cells that must exist by then.
CMapViewer::CMapViewer(QWidget* parent) : QWidget(parent, Qt::Window) {
    setWindowTitle(tr("Defect Map Viewer"));
    setObjectName(QStringLiteral("MapViewer"));
    askOpenPath = [this] { return ChooseCsv(this, tr("Open Defect Map")); };
    askComparePath = [this] { return ChooseCsv(this, tr("Compare with Defect Map")); };
    askSavePath = [this](const QString& proposed) {
        QFileDialog dialog(this, tr("Save Image"));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setNameFilters(PictureFilters());
        // Holds until the user picks another filter, as `filterSelected` reports only changes made
        // in the dialog.
        dialog.setDefaultSuffix(QStringLiteral("png"));
        // A name typed without a suffix takes the chosen kind's.
        connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog](const QString& filter) {
            dialog.setDefaultSuffix(FilterSuffix(filter));
        });
        dialog.selectFile(proposed);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return QString();
        return dialog.selectedFiles().first();
    };

    m_open = new QPushButton(tr("Open\u2026"), this);
    m_compare = new QPushButton(tr("Compare with\u2026"), this);
    m_save = new QPushButton(tr("Save Image\u2026"), this);
    auto* zoomIn = new QPushButton(tr("Zoom In"), this);
    auto* zoomOut = new QPushButton(tr("Zoom Out"), this);
    auto* fit = new QPushButton(tr("Fit"), this);
    zoomIn->setToolTip(tr("Zoom in (+ or the mouse wheel)"));
    zoomOut->setToolTip(tr("Zoom out (- or the mouse wheel)"));
    fit->setToolTip(tr("The whole sensor in the window (0)"));
    // Both need a map; `ShowMap` enables them after the first successful read, and nothing
    // disables them again because a refused file leaves the shown map in place.
    m_compare->setEnabled(false);
    m_save->setEnabled(false);

    m_view = new CMapView(this);
    // Reads `m_map` and `m_compared` when called, not when set, so a picture drawn later for
    // another zoom shows the current map and comparison. It passes the same arguments as
    // `ShowPicture` apart from the size; keep the two alike, or the content would change with the
    // zoom.
    m_view->drawAt = [this](int size) {
        return RenderMap(m_map.stats, m_map.entries, size, m_compared ? &m_compared->diff : nullptr,
                         false);
    };
    m_view->setAccessibleName(tr("Defect map picture"));
    m_view->setAccessibleDescription(tr("No defect map is open."));
    m_view->setMinimumSize(480, 480);

    m_message = ValueLabel(this, "Message");
    m_pointer = new QLabel(this);
    m_pointer->setObjectName(QStringLiteral("Pointer"));
    m_scale = new QLabel(this);
    m_scale->setObjectName(QStringLiteral("Scale"));

    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {m_open, m_compare, m_save}) buttons->addWidget(b);
    buttons->addStretch(1);
    for (QPushButton* b : {zoomIn, zoomOut, fit}) buttons->addWidget(b);

    auto* side = new QVBoxLayout;
    side->addWidget(BuildStatistics());
    m_comparison = new QGroupBox(tr("Comparison"), this);
    {
        auto* form = new QFormLayout(m_comparison);
        m_comparedFile = ValueRow(form, m_comparison, tr("Older map:"), "ComparedFile");
        m_added = ValueRow(form, m_comparison, tr("Added:"), "Added");
        m_removed = ValueRow(form, m_comparison, tr("Removed:"), "Removed");
        m_unchanged = ValueRow(form, m_comparison, tr("Unchanged:"), "Unchanged");
    }
    // Shown by `ShowStatistics` once there is a comparison.
    m_comparison->hide();
    side->addWidget(m_comparison);
    side->addWidget(BuildLegend());
    side->addStretch(1);

    auto* middle = new QHBoxLayout;
    middle->addWidget(m_view, 1);
    middle->addLayout(side);

    auto* status = new QHBoxLayout;
    status->addWidget(m_pointer);
    status->addStretch(1);
    status->addWidget(m_scale);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addLayout(middle, 1);
    layout->addWidget(m_message);
    layout->addLayout(status);

    connect(m_open, &QPushButton::clicked, this, &CMapViewer::OnOpen);
    connect(m_compare, &QPushButton::clicked, this, &CMapViewer::OnCompare);
    connect(m_save, &QPushButton::clicked, this, &CMapViewer::OnSaveImage);
    connect(zoomIn, &QPushButton::clicked, m_view, &CMapView::ZoomIn);
    connect(zoomOut, &QPushButton::clicked, m_view, &CMapView::ZoomOut);
    connect(fit, &QPushButton::clicked, m_view, &CMapView::Fit);
    connect(m_view, &CMapView::pointerMoved, this, &CMapViewer::ShowPointer);
    connect(m_view, &CMapView::scaleChanged, this, &CMapViewer::ShowScale);

    // The same methods that show a map also show its absence: `m_map` is not `Ok()` yet, so
    // figures become dashes and tile cells stay empty. The scale is fetched by hand because the
    // connection above reports only later changes.
    ShowStatistics();
    ShowLegend();
    ShowPointer(std::nullopt);
    ShowScale(m_view->Scale());
    SetMessage(tr("No defect map is open: choose one with \u201cOpen\u2026\u201d."));
}

CMapViewer::~CMapViewer() = default;

QGroupBox* CMapViewer::BuildStatistics() {
    auto* box = new QGroupBox(tr("Statistics"), this);
    auto* layout = new QVBoxLayout(box);
    auto* form = new QFormLayout;
    m_file = ValueRow(form, box, tr("File:"), "File");
    m_entries = ValueRow(form, box, tr("Entries:"), "Entries");
    m_duplicates = ValueRow(form, box, tr("Duplicates:"), "Duplicates");
    m_clusters = ValueRow(form, box, tr("Clusters:"), "Clusters");
    m_largestCluster = ValueRow(form, box, tr("Largest cluster:"), "LargestCluster");
    m_worstColumn = ValueRow(form, box, tr("Worst column:"), "WorstColumn");
    m_lineDefects = ValueRow(form, box, tr("Line defects:"), "LineDefects");
    m_lineDefects->setToolTip(
        tr("Runs of %1 or more defects in a column or row; a single good pixel between two "
           "defects does not end a run")
            .arg(dm::kLineDefectMinimum));
    layout->addLayout(form);

    auto* caption = new QLabel(tr("Defects per 512 \u00d7 512 tile (first pixel x, y):"), box);
    m_tiles = new QTableWidget(dm::kTilesPerSide, dm::kTilesPerSide, box);
    caption->setBuddy(m_tiles);
    m_tiles->setAccessibleName(tr("Defects per tile"));
    m_tiles->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tiles->setSelectionMode(QAbstractItemView::SingleSelection);
    QStringList starts;
    // Each header names the first sensor pixel of its tile: with tiles of 512 pixels they read 0,
    // 512, 1024 and so on.
    for (int i = 0; i < dm::kTilesPerSide; ++i) starts << QString::number(i * dm::kTileSize);
    m_tiles->setHorizontalHeaderLabels(starts);
    m_tiles->setVerticalHeaderLabels(starts);
    // Every cell gets its item here, because `item()` returns null for a cell never set and
    // `ShowStatistics` writes through that pointer without a test.
    for (int r = 0; r < dm::kTilesPerSide; ++r)
        for (int c = 0; c < dm::kTilesPerSide; ++c) {
            auto* item = new QTableWidgetItem;
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            m_tiles->setItem(r, c, item);
        }
    m_tiles->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_tiles->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // The whole table shows: no room is kept for scroll bars it never needs.
    m_tiles->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    // Never narrower than its counts: the window grows to show them all, no scroll bars hide any.
    m_tiles->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
    m_tiles->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_tiles->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    layout->addWidget(caption);
    layout->addWidget(m_tiles);
    return box;
}

QGroupBox* CMapViewer::BuildLegend() {
    auto* box = new QGroupBox(tr("Legend"), this);
    auto* form = new QFormLayout(box);
    // Inside this function `Compared` is this enumerator and hides the class's struct of the same
    // name.
    enum Shown { Always, OneMap, Compared };
    struct Row {
        QRgb colour;
        Sample sample;
        const char* text;
        Shown shown;
    };
    static const Row kRows[] = {
        {map_colours::kDefect, Sample::Filled, "Defect", OneMap},
        {map_colours::kAdded, Sample::Filled, "Added (only in this map)", Compared},
        {map_colours::kRemoved, Sample::Filled, "Removed (only in the older map)", Compared},
        {map_colours::kUnchanged, Sample::Filled, "Unchanged (in both maps)", Compared},
        {map_colours::kCluster, Sample::Outlined, "Cluster outline", Always},
        {map_colours::kLineDefect, Sample::Tick,
         "Line defect: a run of 16 or more (mark beside the sensor)", Always},
    };
    for (const Row& row : kRows) {
        auto* swatch = new QLabel(box);
        swatch->setPixmap(Swatch(row.colour, row.sample));
        auto* text = new QLabel(tr(row.text), box);
        form->addRow(swatch, text);
        // Swatch and text go into the list together so that a row hides as a whole. Rows marked
        // `Always` enter neither list and are never touched by `ShowLegend`.
        if (row.shown == OneMap) m_singleLegend << swatch << text;
        if (row.shown == Compared) m_compareLegend << swatch << text;
    }
    return box;
}

QString CMapViewer::Message() const {
    return m_message->text();
}

void CMapViewer::SetMessage(const QString& text) {
    m_message->setText(text);
}

// ---- reading -----------------------------------------------------------------------------------

void CMapViewer::OpenMap(const QString& path) {
    // The handler keeps this number and compares it with `m_ticket` on arrival. If A is opened
    // with ticket 1 and B with ticket 2 before A is done, A's result finds 1 against 2 and is
    // dropped, without a `mapRead`.
    const int ticket = ++m_ticket;
    ++m_readsRunning;
    SetMessage(tr("Reading %1\u2026").arg(path));
    RunInBackground<LoadedMap>(
        this, [path] { return LoadMap(path); },
        [this, ticket](LoadedMap& map) {
            // Counted down before the ticket test, so that a superseded read also counts as ended.
            --m_readsRunning;
            if (ticket != m_ticket) return;  // another read was asked for since
            ShowMap(map);
            emit mapRead();
        });
}

void CMapViewer::CompareWith(const QString& path) {
    // A comparison needs a newer map; without one nothing starts, and neither ticket nor message
    // changes.
    if (!m_map.Ok()) return;
    const int ticket = ++m_ticket;
    ++m_readsRunning;
    SetMessage(tr("Reading %1\u2026").arg(path));
    RunInBackground<Compared>(
        this,
        [path, newer = m_map.entries] {
            Compared c;
            c.older = LoadMap(path);
            if (c.older.Ok()) c.diff = dm::CompareMaps(c.older.entries, newer);
            return c;
        },
        [this, ticket](Compared& compared) {
            --m_readsRunning;
            if (ticket != m_ticket) return;
            ShowComparison(compared);
            emit comparisonRead();
        });
}

// Takes over the content of `map` by moving it. A refused file returns before any member is
// changed, so the earlier map, its comparison and the title all stay.
void CMapViewer::ShowMap(LoadedMap& map) {
    if (!map.Ok()) {
        SetMessage(tr("Not opened: %1").arg(dm::RefusalText(map.path, map.refusal)));
        return;
    }
    m_map = std::move(map);
    // The old difference belongs to the map just replaced. It must go before the calls below,
    // which would otherwise draw it over the new one.
    m_compared.reset();
    setWindowTitle(tr("Defect Map Viewer \u2013 %1").arg(QFileInfo(m_map.path).fileName()));
    SetMessage(m_map.skipped.count > 0
                   ? tr("Opened %1; %2")
                         .arg(m_map.path,
                              dm::SkippedLinesText(QFileInfo(m_map.path).fileName(), m_map.skipped))
                   : tr("Opened %1").arg(m_map.path));
    m_compare->setEnabled(true);
    m_save->setEnabled(true);
    ShowPicture(true);
    ShowStatistics();
    ShowLegend();
    // Lets the zoom and arrow keys work at once, without a click on the picture.
    m_view->setFocus();
}

void CMapViewer::ShowComparison(Compared& compared) {
    if (!compared.older.Ok()) {
        SetMessage(tr("Not compared: %1")
                       .arg(dm::RefusalText(compared.older.path, compared.older.refusal)));
        return;
    }
    // From here on `compared` is moved from, so the path is read from `m_compared`. The picture is
    // then redrawn without fitting, which keeps the place the user was looking at.
    m_compared = std::move(compared);
    SetMessage(tr("Compared with %1").arg(m_compared->older.path));
    ShowPicture(false);
    ShowStatistics();
    ShowLegend();
}

// ---- showing -----------------------------------------------------------------------------------

void CMapViewer::ShowPicture(bool fit) {
    // Points into `m_compared`, so it is good only until that is reset or replaced; null means a
    // single map.
    const dm::MapDiff* diff = m_compared ? &m_compared->diff : nullptr;
    m_view->SetPicture(RenderMap(m_map.stats, m_map.entries, kViewPictureSize, diff, false),
                       kViewPictureSize, fit);
    m_view->setAccessibleDescription(
        map_summary::PictureDescription(QFileInfo(m_map.path).fileName(), m_map.stats, diff));
}

void CMapViewer::ShowStatistics() {
    const bool shown = m_map.Ok();
    const dm::MapStats& s = m_map.stats;
    const QString none = tr("\u2014");
    m_file->setText(shown ? QFileInfo(m_map.path).fileName() : none);
    m_file->setToolTip(m_map.path);
    m_entries->setText(shown ? QString::number(s.entries) : none);
    m_duplicates->setText(shown ? QString::number(s.duplicates) : none);
    m_clusters->setText(shown ? map_summary::Clusters(s) : none);
    m_largestCluster->setText(shown ? map_summary::LargestCluster(s) : none);
    m_worstColumn->setText(shown ? map_summary::WorstColumn(s) : none);
    m_lineDefects->setText(shown ? map_summary::LineDefects(s) : none);
    // The counts lie row by row: with ten tiles per side, index 23 is row 2, column 3. Without a
    // map the cells are emptied, not set to 0, which would read as a count.
    for (int i = 0; i < dm::kTilesPerSide * dm::kTilesPerSide; ++i)
        m_tiles->item(i / dm::kTilesPerSide, i % dm::kTilesPerSide)
            ->setText(shown ? QString::number(s.tiles[std::size_t(i)]) : QString());

    m_comparison->setVisible(m_compared.has_value());
    if (m_compared) {
        const dm::MapDiff& d = m_compared->diff;
        m_comparedFile->setText(QFileInfo(m_compared->older.path).fileName());
        m_comparedFile->setToolTip(m_compared->older.path);
        m_added->setText(QString::number(d.added.size()));
        m_removed->setText(QString::number(d.removed.size()));
        m_unchanged->setText(QString::number(d.unchanged));
    }
}

void CMapViewer::ShowLegend() {
    for (QWidget* w : m_singleLegend) w->setVisible(!m_compared);
    for (QWidget* w : m_compareLegend) w->setVisible(m_compared.has_value());
}

void CMapViewer::ShowPointer(std::optional<QPoint> pixel) {
    m_pointer->setText(pixel ? tr("x %1, y %2").arg(pixel->x()).arg(pixel->y())
                             : tr("x \u2014, y \u2014"));
}

void CMapViewer::ShowScale(double scale) {
    // As a share of the sensor's own pixels: the picture at its own size shows 20 %.
    const double percent = 100.0 * scale * kViewPictureSize / dm::kSensorSize;
    // One decimal below 10 %, none from there on: a scale of 1/8 gives 2.5 %, a scale of 32 gives
    // 640 %.
    m_scale->setText(tr("Zoom %1 %").arg(QString::number(percent, 'f', percent < 10 ? 1 : 0)));
}

// ---- buttons -----------------------------------------------------------------------------------

void CMapViewer::OnOpen() {
    const QString path = askOpenPath();
    if (!path.isEmpty()) OpenMap(path);
}

void CMapViewer::OnCompare() {
    const QString path = askComparePath();
    if (!path.isEmpty()) CompareWith(path);
}

void CMapViewer::OnSaveImage() {
    if (!m_map.Ok()) return;
    // Only the last suffix is cut off, so "panel.v2.csv" proposes "panel.v2.png".
    const QString path = askSavePath(QFileInfo(m_map.path).completeBaseName() + ".png");
    if (!path.isEmpty()) SaveImage(path);
}

bool CMapViewer::SaveImage(const QString& path) {
    const dm::MapDiff* diff = m_compared ? &m_compared->diff : nullptr;
    // Rendered afresh at the size for files, so the zoom and the part in view do not affect what
    // is saved. An empty error text means success.
    const QString error =
        SaveMapPicture(RenderMap(m_map.stats, m_map.entries, kDefaultPictureSize, diff), path);
    // Path and error go in with one `arg` call, so a "%2" within the path is not taken for a
    // placeholder.
    SetMessage(error.isEmpty() ? tr("Saved %1").arg(path)
                               : tr("Not saved: %1: %2").arg(path, error));
    return error.isEmpty();
}

// ---- opening the window ------------------------------------------------------------------------

CMapViewer* OpenMapViewer(QWidget* owner, const QString& lastMap) {
    // A viewer closed by the operator is deleted later; until then it is hidden.
    for (auto* viewer : owner->findChildren<CMapViewer*>(Qt::FindDirectChildrenOnly))
        if (viewer->isVisible()) {
            // An open viewer is only brought forward: it keeps its map, and `lastMap` is not read.
            viewer->raise();
            viewer->activateWindow();
            return viewer;
        }
    auto* viewer = new CMapViewer(owner);
    // Closing deletes the window, so a pointer returned from here must not be kept past that
    // without a guard.
    viewer->setAttribute(Qt::WA_DeleteOnClose);
    viewer->show();
    if (!lastMap.isEmpty()) {
        viewer->OpenMap(lastMap);
    } else {
        // Asked after `show()`, so the dialog has a visible window behind it. Cancelling leaves
        // the viewer open and empty.
        const QString path = viewer->askOpenPath();
        if (!path.isEmpty()) viewer->OpenMap(path);
    }
    return viewer;
}

}  // namespace tarnel
