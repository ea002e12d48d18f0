// The Defect Map Viewer offscreen, driven as an operator would: "Open…" shows a map's statistics
// and its picture, "Compare with…" the added, removed and unchanged defects in their colours,
// "Save Image…" a PNG; the wheel, the keys and the buttons zoom; the pointer's sensor pixel; bad
// files, FIFOs and devices give the import's refusal and leave the map shown; and the main
// window's context menu opens it on the map last loaded or backed up.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAccessible>
#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>
#include <cstdint>
#include <thread>
#include <vector>

#include "app/map_picture.h"
#include "app/modal.h"
#include "app/tarnel_dlg.h"
#include "app/viewer/map_view.h"
#include "app/viewer/map_viewer.h"
#include "connected_window.h"
#include "defectmap/map_files.h"
#include "pages/isp_page.h"

using namespace tarnel;
namespace dm = tarnel::defectmap;
using Entries = std::vector<std::uint32_t>;
Q_DECLARE_METATYPE(Entries)

namespace {

QByteArray MapText(const Entries& e) {
    const int n = static_cast<int>(e.size());
    return dm::CsvText(dm::HeaderText(n).toLatin1(), e, n);
}

bool WriteFile(const QString& path, const QByteArray& data) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(data) == data.size();
}

// `n` defects down column x from y0, `step` apart.
Entries Column(int x, int y0, int n, int step = 1) {
    Entries e;
    for (int i = 0; i < n; ++i) e.push_back(dm::Entry(x, y0 + i * step));
    return e;
}

Entries Row(int y, int x0, int n, int step) {
    Entries e;
    for (int i = 0; i < n; ++i) e.push_back(dm::Entry(x0 + i * step, y));
    return e;
}

Entries operator+(Entries a, const Entries& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

QPushButton* ButtonNamed(QWidget* w, const QString& text) {
    for (auto* b : w->findChildren<QPushButton*>())
        if (b->text() == text) return b;
    return nullptr;
}

// The viewer on its own, shown offscreen.
struct Viewer {
    CMapViewer w;

    Viewer() {
        w.resize(1200, 800);
        w.show();
    }
    QString Label(const char* name) const {
        auto* label = w.findChild<QLabel*>(QLatin1String(name));
        return label ? label->text() : QStringLiteral("<no label %1>").arg(name);
    }
    QPushButton* Button(const QString& text) { return ButtonNamed(&w, text); }
    // "Open…" with the file dialog answered by `path`; true once the file was read.
    bool Open(const QString& path) {
        w.askOpenPath = [path] { return path; };
        QSignalSpy read(&w, &CMapViewer::mapRead);
        QTest::mouseClick(Button(QStringLiteral("Open\u2026")), Qt::LeftButton);
        return read.wait(10000);
    }
    bool Compare(const QString& path) {
        w.askComparePath = [path] { return path; };
        QSignalSpy read(&w, &CMapViewer::comparisonRead);
        QTest::mouseClick(Button(QStringLiteral("Compare with\u2026")), Qt::LeftButton);
        return read.wait(10000);
    }
    // The colour of the picture shown at sensor pixel (x, y).
    QRgb PictureAt(int x, int y) const {
        const QImage picture = w.View()->Picture();
        const int size = CMapViewer::kViewPictureSize;
        return picture.pixel(PictureCoordinate(x, size), PictureCoordinate(y, size)) | 0xFF000000;
    }
    QString Description() const {
        return QAccessible::queryAccessibleInterface(w.View())->text(QAccessible::Description);
    }
};

void SendWheel(QWidget* viewport, int angle) {
    const QPointF at(viewport->width() / 2.0, viewport->height() / 2.0);
    QWheelEvent e(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, angle), Qt::NoButton,
                  Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport, &e);
}

// Chooses `text` from the next context menu that opens, clicking it; `shown` receives the menu's
// entries.
void ChooseFromNextMenu(const QString& text, QStringList* shown) {
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, text, shown] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) return;
        timer->stop();
        timer->deleteLater();
        QAction* chosen = nullptr;
        for (QAction* a : menu->actions()) {
            if (shown) *shown << a->text();
            if (a->text() == text) chosen = a;
        }
        if (chosen)
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(chosen).center());
        else
            menu->close();
    });
    timer->start();
}

// A right click on a bare spot of the main window, choosing "Defect Map Viewer…".
QStringList OpenViewerFromMenu(CtarnelDlg& window) {
    QPoint bare(4, 4);
    for (int y = 2; y < window.height() && window.childAt(bare); y += 7) bare = QPoint(4, y);
    QStringList shown;
    ChooseFromNextMenu(QStringLiteral("Defect Map Viewer\u2026"), &shown);
    // Through the window, as the platform delivers it: a right press there is a context menu.
    QTest::mouseClick(window.windowHandle(), Qt::RightButton, {}, bare);
    return shown;
}

// Refuses every modal dialog while it lives, noting each: where none may open, one fails the test
// instead of waiting for an answer.
class RefuseModals {
public:
    RefuseModals() {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                m_refused << d->metaObject()->className();
                d->reject();
            }
        });
        m_timer.start();
    }
    QStringList Refused() const { return m_refused; }

private:
    QTimer m_timer;
    QStringList m_refused;
};

QList<CMapViewer*> OpenViewers(CtarnelDlg& window) {
    QList<CMapViewer*> open;
    for (auto* v : window.findChildren<CMapViewer*>())
        if (v->isVisible()) open << v;
    return open;
}

}  // namespace

class TestMapViewer : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void showsTheStatistics_data();
    void showsTheStatistics();
    void comparesWithASecondMap_data();
    void comparesWithASecondMap();
    void savesThePicture_data();
    void savesThePicture();
    void saveDialogOffersPictureKinds();
    void zooms_data();
    void zooms();
    void showsTheTileTableWhole();
    void showsEveryDefectScaledDown_data();
    void showsEveryDefectScaledDown();
    void showsThePixelUnderThePointer_data();
    void showsThePixelUnderThePointer();
    void refusesBadFilesKeepingTheMap_data();
    void refusesBadFilesKeepingTheMap();
    void tellsOfSkippedLines();
    void aFifoWithoutWriterHoldsOnlyItsRead();
    void contextMenuOpensTheLastMap_data();
    void contextMenuOpensTheLastMap();
    void contextMenuRaisesTheOpenViewer();

private:
    QString Path(const QString& name) const { return m_dir.filePath(name); }
    QString WriteMap(const QString& name, const Entries& e) const {
        const QString path = Path(name);
        return WriteFile(path, MapText(e)) ? path : QString();
    }

    QTemporaryDir m_dir;
    QString m_oldDir;
};

void TestMapViewer::initTestCase() {
    QVERIFY(m_dir.isValid());
    m_oldDir = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_dir.path()));  // the ISP page's import writes its files here
}

void TestMapViewer::cleanupTestCase() {
    QDir::setCurrent(m_oldDir);
}

// ---- statistics --------------------------------------------------------------------------------

void TestMapViewer::showsTheStatistics_data() {
    QTest::addColumn<Entries>("map");
    QTest::addColumn<QString>("entries");
    QTest::addColumn<QString>("duplicates");
    QTest::addColumn<QString>("clusters");
    QTest::addColumn<QString>("largest");
    QTest::addColumn<QString>("worstColumn");
    QTest::addColumn<QString>("lineDefects");
    QTest::addColumn<QPoint>("tile");  // column, row
    QTest::addColumn<QString>("tileCount");

    QTest::newRow("no defects") << Entries{} << "0"
                                << "0"
                                << "none"
                                << "none"
                                << "none"
                                << "none" << QPoint(0, 0) << "0";
    QTest::newRow("one, in the tile below the first") << Entries{dm::Entry(511, 512)} << "1"
                                                      << "0"
                                                      << "none"
                                                      << "none"
                                                      << "x 511: 1 defect"
                                                      << "none" << QPoint(0, 1) << "1";
    QTest::newRow("a 2 x 2 cluster")
        << Entries{dm::Entry(10, 10), dm::Entry(11, 10), dm::Entry(10, 11), dm::Entry(11, 11)}
        << "4"
        << "0"
        << "1 cluster, 4 defects in them"
        << "4 defects, x 10\u201311, y 10\u201311"
        << "x 10: 2 defects"
        << "none" << QPoint(0, 0) << "4";
    QTest::newRow("a column of 16 and a duplicate")
        << Column(5119, 5104, 16) + Entries{dm::Entry(5119, 5104)} << "17"
        << "1"
        << "1 cluster, 16 defects in them"
        << "16 defects, x 5119, y 5104\u20135119"
        << "x 5119: 16 defects"
        << "1 in a column (x 5119, y 5104\u20135119)" << QPoint(9, 9) << "16";
    QTest::newRow("a column of 15 apart") << Column(700, 0, 15, 2) << "15"
                                          << "0"
                                          << "none"
                                          << "none"
                                          << "x 700: 15 defects"
                                          << "none" << QPoint(1, 0) << "15";
    QTest::newRow("a row and a column of 16, a good pixel between each")
        << Row(7, 0, 16, 2) + Column(3000, 100, 16, 2) << "32"
        << "0"
        << "none"
        << "none"
        << "x 3000: 16 defects"
        << "1 in a column (x 3000, y 100\u2013130), 1 in a row (y 7, x 0\u201330)" << QPoint(5, 0)
        << "16";
    QTest::newRow("16 scattered down a column") << Column(3000, 0, 16, 300) << "16"
                                                << "0"
                                                << "none"
                                                << "none"
                                                << "x 3000: 16 defects"
                                                << "none" << QPoint(5, 0) << "2";
    QTest::newRow("two runs in a column")
        << Column(3000, 100, 17) + Column(3000, 200, 16) << "33"
        << "0"
        << "2 clusters, 33 defects in them"
        << "17 defects, x 3000, y 100\u2013116"
        << "x 3000: 33 defects"
        << "2 in columns (x 3000, y 100\u2013116; x 3000, y 200\u2013215)" << QPoint(5, 0) << "33";
}

void TestMapViewer::showsTheStatistics() {
    QFETCH(Entries, map);
    Viewer v;
    const QString path = WriteMap("map.csv", map);
    QVERIFY(v.Open(path));
    QCOMPARE(v.w.Message(), "Opened " + path);
    QCOMPARE(v.w.windowTitle(), QString("Defect Map Viewer \u2013 map.csv"));
    QCOMPARE(v.Label("File"), QString("map.csv"));
    QTEST(v.Label("Entries"), "entries");
    QTEST(v.Label("Duplicates"), "duplicates");
    QTEST(v.Label("Clusters"), "clusters");
    QTEST(v.Label("LargestCluster"), "largest");
    QTEST(v.Label("WorstColumn"), "worstColumn");
    QTEST(v.Label("LineDefects"), "lineDefects");
    QFETCH(QPoint, tile);
    auto* tiles = v.w.findChild<QTableWidget*>();
    QTEST(tiles->item(tile.y(), tile.x())->text(), "tileCount");
    QCOMPARE(tiles->horizontalHeaderItem(9)->text(), QString("4608"));

    // The picture tells assistive technology what it shows.
    QFETCH(QString, entries);
    QFETCH(QString, largest);
    QFETCH(QString, worstColumn);
    QCOMPARE(v.Description(),
             QString("Defect map map.csv: %1 %2; largest cluster: %3; worst column: %4.")
                 .arg(entries, entries == "1" ? "entry" : "entries", largest, worstColumn));
    QCOMPARE(QAccessible::queryAccessibleInterface(v.w.View())->text(QAccessible::Name),
             QString("Defect map picture"));
    for (const std::uint32_t e : map)
        QCOMPARE(v.PictureAt(int(e >> 16), int(e & 0xFFFF)), map_colours::kDefect);
}

// ---- comparison --------------------------------------------------------------------------------

void TestMapViewer::comparesWithASecondMap_data() {
    QTest::addColumn<Entries>("newer");
    QTest::addColumn<Entries>("older");
    QTest::addColumn<QString>("added");
    QTest::addColumn<QString>("removed");
    QTest::addColumn<QString>("unchanged");
    QTest::addColumn<QPoint>("probe");
    QTest::addColumn<QRgb>("colour");

    const std::uint32_t a = dm::Entry(100, 100), b = dm::Entry(3000, 3000),
                        c = dm::Entry(200, 4000);
    QTest::newRow("equal") << Entries{a, b} << Entries{b, a} << "0"
                           << "0"
                           << "2" << QPoint(3000, 3000) << map_colours::kUnchanged;
    QTest::newRow("added") << Entries{a, b} << Entries{a} << "1"
                           << "0"
                           << "1" << QPoint(3000, 3000) << map_colours::kAdded;
    QTest::newRow("removed") << Entries{a} << Entries{a, b} << "0"
                             << "1"
                             << "1" << QPoint(3000, 3000) << map_colours::kRemoved;
    QTest::newRow("both, the removed one") << Entries{a, b} << Entries{a, c} << "1"
                                           << "1"
                                           << "1" << QPoint(200, 4000) << map_colours::kRemoved;
    QTest::newRow("both, the unchanged one") << Entries{a, b} << Entries{a, c} << "1"
                                             << "1"
                                             << "1" << QPoint(100, 100) << map_colours::kUnchanged;
}

void TestMapViewer::comparesWithASecondMap() {
    QFETCH(Entries, newer);
    QFETCH(Entries, older);
    Viewer v;
    QVERIFY(!v.Button("Compare with\u2026")->isEnabled());  // nothing to compare yet
    QVERIFY(v.Open(WriteMap("new.csv", newer)));
    QVERIFY(!v.w.findChild<QGroupBox*>()->isHidden());
    const QString oldPath = WriteMap("old.csv", older);
    QVERIFY(v.Compare(oldPath));
    QCOMPARE(v.w.Message(), "Compared with " + oldPath);
    QCOMPARE(v.Label("ComparedFile"), QString("old.csv"));
    QTEST(v.Label("Added"), "added");
    QTEST(v.Label("Removed"), "removed");
    QTEST(v.Label("Unchanged"), "unchanged");
    QFETCH(QPoint, probe);
    QTEST(v.PictureAt(probe.x(), probe.y()), "colour");
    QFETCH(QString, added);
    QFETCH(QString, removed);
    QFETCH(QString, unchanged);
    QVERIFY2(v.Description().endsWith(QString("; compared: added %1, removed %2, unchanged %3.")
                                          .arg(added, removed, unchanged)),
             qPrintable(v.Description()));
    // The legend names the comparison's colours instead of the one map's.
    for (const char* text : {"Added (only in this map)", "Removed (only in the older map)",
                             "Unchanged (in both maps)", "Cluster outline"}) {
        bool visible = false;
        for (auto* l : v.w.findChildren<QLabel*>())
            if (l->text() == text) visible = l->isVisible();
        QVERIFY2(visible, text);
    }
    for (auto* l : v.w.findChildren<QLabel*>()) QVERIFY(!(l->text() == "Defect" && l->isVisible()));

    // Opening another map ends the comparison.
    QVERIFY(v.Open(WriteMap("other.csv", older)));
    QVERIFY(v.w.findChild<QLabel*>("Added")->isHidden() ||
            !v.w.findChild<QLabel*>("Added")->isVisible());
    QVERIFY(!v.Description().contains("compared"));
}

// ---- saving ------------------------------------------------------------------------------------

void TestMapViewer::savesThePicture_data() {
    QTest::addColumn<QString>("target");     // %1: the test's folder
    QTest::addColumn<QByteArray>("before");  // the file there before, or null for none
    QTest::addColumn<QByteArray>("magic");   // how the file begins; empty: not saved

    const QByteArray png("\x89PNG");
    QTest::newRow("a new file") << "%1/picture.png" << QByteArray() << png;
    QTest::newRow("over an earlier file") << "%1/earlier.png" << QByteArray(100000, 'x') << png;
    QTest::newRow("a JPEG, as its name asks")
        << "%1/picture.jpg" << QByteArray() << QByteArray("\xFF\xD8");
    QTest::newRow("into a missing folder")
        << "%1/missing/picture.png" << QByteArray() << QByteArray();
    QTest::newRow("a suffix naming no format") << "%1/picture.xyz" << QByteArray() << QByteArray();
}

void TestMapViewer::savesThePicture() {
    QFETCH(QString, target);
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, magic);
    const QString path = target.arg(m_dir.path());
    if (!before.isNull()) QVERIFY(WriteFile(path, before));

    Viewer v;
    QVERIFY(!v.Button("Save Image\u2026")->isEnabled());
    const Entries map = Column(2000, 3000, 20) + Entries{dm::Entry(0, 0), dm::Entry(5119, 5119)};
    QVERIFY(v.Open(WriteMap("sensor 7.csv", map)));
    QString proposed;
    v.w.askSavePath = [&](const QString& name) {
        proposed = name;
        return path;
    };
    QTest::mouseClick(v.Button("Save Image\u2026"), Qt::LeftButton);
    QCOMPARE(proposed, QString("sensor 7.png"));
    if (magic.isEmpty()) {
        QVERIFY2(v.w.Message().startsWith("Not saved: " + path + ": "), qPrintable(v.w.Message()));
        if (path.endsWith(".xyz"))
            QVERIFY2(v.w.Message().contains(": no picture format for the suffix \".xyz\""),
                     qPrintable(v.w.Message()));
        QVERIFY(!QFile::exists(path));
        return;
    }
    QCOMPARE(v.w.Message(), "Saved " + path);
    QFile written(path);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QCOMPARE(written.read(magic.size()), magic);
    if (magic != "\x89PNG") return;  // a lossy picture's pixels are near, not equal
    QImage back;
    QVERIFY(back.load(path, "PNG"));
    // The sensor, the line-defect strips beside it, and the legend below.
    QCOMPARE(back.width(), kDefaultPictureSize + LineMarkStrip(kDefaultPictureSize));
    QVERIFY(back.height() > back.width());
    for (const std::uint32_t e : map)
        QCOMPARE(back.pixel(PictureCoordinate(int(e >> 16), kDefaultPictureSize),
                            PictureCoordinate(int(e & 0xFFFF), kDefaultPictureSize)) |
                     0xFF000000,
                 map_colours::kDefect);
}

// The dialog offers the kinds Qt writes; a name typed bare takes the chosen kind's suffix.
void TestMapViewer::saveDialogOffersPictureKinds() {
    Viewer v;
    QVERIFY(v.Open(WriteMap("kinds.csv", Column(10, 10, 2))));
    QStringList filters;
    test::OnNextModal([&](QDialog* d) {
        auto* files = qobject_cast<QFileDialog*>(d);
        QVERIFY(files);
        filters = files->nameFilters();
        // As the operator picks it: the kinds' list, one down from PNG.
        for (auto* kinds : files->findChildren<QComboBox*>())
            if (kinds->findText(QStringLiteral("JPEG image (*.jpg *.jpeg)")) == 1)
                QTest::keyClick(kinds, Qt::Key_Down);
        files->selectFile(Path("chosen"));
        d->accept();  // QFileDialog::accept, through the public base
    });
    QTest::mouseClick(v.Button("Save Image\u2026"), Qt::LeftButton);
    QCOMPARE(filters.first(), QString("PNG image (*.png)"));
    QVERIFY2(filters.contains("JPEG image (*.jpg *.jpeg)") && filters.contains("BMP image (*.bmp)"),
             qPrintable(filters.join('|')));
    QCOMPARE(filters.last(), QString("All Files (*)"));
    QCOMPARE(v.w.Message(), "Saved " + Path("chosen.jpg"));
    QFile written(Path("chosen.jpg"));
    QVERIFY(written.open(QIODevice::ReadOnly));
    QCOMPARE(written.read(2), QByteArray("\xFF\xD8"));
}

// ---- zoom --------------------------------------------------------------------------------------

void TestMapViewer::zooms_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("direction");  // +1 in, -1 out, 0 back to the whole sensor

    QTest::newRow("wheel forward") << "wheel 120" << 1;
    QTest::newRow("wheel back") << "wheel -120" << -1;
    QTest::newRow("half a notch forward") << "wheel 60" << 1;
    QTest::newRow("key +") << "key +" << 1;
    QTest::newRow("key = (+ without Shift)") << "key =" << 1;
    QTest::newRow("key -") << "key -" << -1;
    QTest::newRow("key 0") << "key 0" << 0;
    QTest::newRow("button Zoom In") << "button Zoom In" << 1;
    QTest::newRow("button Zoom Out") << "button Zoom Out" << -1;
    QTest::newRow("button Fit") << "button Fit" << 0;
}

void TestMapViewer::zooms() {
    QFETCH(QString, action);
    QFETCH(int, direction);
    Viewer v;
    QVERIFY(v.Open(WriteMap("map.csv", Column(10, 10, 3))));
    CMapView* view = v.w.View();
    const double fit = view->Scale();
    // The whole sensor is in the view.
    QVERIFY(fit * CMapViewer::kViewPictureSize <= view->viewport()->width());
    QVERIFY(fit * CMapViewer::kViewPictureSize <= view->viewport()->height());
    QVERIFY(view->hasFocus());  // the keys reach it at once
    QTest::keyClick(view, Qt::Key_Plus);
    QTest::keyClick(view, Qt::Key_Plus);
    const double start = view->Scale();
    QVERIFY(start > fit);
    const QString zoomBefore = v.Label("Scale");

    const QString kind = action.section(' ', 0, 0), what = action.section(' ', 1);
    if (kind == "wheel") SendWheel(view->viewport(), what.toInt());
    if (kind == "key") QTest::keyClicks(view, what);
    if (kind == "button") QTest::mouseClick(v.Button(what), Qt::LeftButton);

    const double now = view->Scale();
    if (direction > 0) QVERIFY2(now > start, qPrintable(QString::number(now)));
    if (direction < 0) QVERIFY2(now < start, qPrintable(QString::number(now)));
    if (direction == 0) QCOMPARE(now, fit);
    QVERIFY(v.Label("Scale") != zoomBefore);
}

// At the size the window takes for itself, every tile's count is in sight: the table has no
// scroll bars to reach the others.
void TestMapViewer::showsTheTileTableWhole() {
    CMapViewer w;
    w.show();
    w.askOpenPath = [this] { return WriteMap("map.csv", Column(4700, 4700, 300)); };
    QSignalSpy read(&w, &CMapViewer::mapRead);
    QTest::mouseClick(ButtonNamed(&w, QStringLiteral("Open\u2026")), Qt::LeftButton);
    QVERIFY(read.wait(10000));
    QApplication::processEvents();
    auto* tiles = w.findChild<QTableWidget*>();
    QVERIFY(tiles->viewport()->width() >= tiles->horizontalHeader()->length());
    QVERIFY(tiles->viewport()->height() >= tiles->verticalHeader()->length());
}

// Shown smaller than its picture, the sensor still shows every lone defect: two diagonals of lone
// defects four picture pixels apart, which a pixmap scaled down would partly skip. A defect is
// looked for within two screen pixels of where it belongs (rounding), its neighbours lie farther.
void TestMapViewer::showsEveryDefectScaledDown_data() {
    QTest::addColumn<int>("zoomIns");
    QTest::newRow("the whole sensor") << 0;
    QTest::newRow("closer, still smaller than the picture") << 1;
}

void TestMapViewer::showsEveryDefectScaledDown() {
    QFETCH(int, zoomIns);
    Entries map;
    for (int i = 0; i < 256; ++i) map.push_back(dm::Entry(20 * i + 2, 20 * i + 2));
    for (int i = 0; i < 256; ++i) map.push_back(dm::Entry(5117 - 20 * i, 20 * i + 2));
    Viewer v;
    QVERIFY(v.Open(WriteMap("map.csv", map)));
    CMapView* view = v.w.View();
    for (int i = 0; i < zoomIns; ++i) view->ZoomIn();
    QVERIFY(view->Scale() < 1.0);
    QApplication::processEvents();
    const QImage shown = view->viewport()->grab().toImage();
    const double per = double(CMapViewer::kViewPictureSize) / dm::kSensorSize;
    int missing = 0, seen = 0;
    for (const std::uint32_t entry : map) {
        const QPointF scene(((entry >> 16) + 0.5) * per, ((entry & 0xFFFF) + 0.5) * per);
        const QPoint at = view->mapFromScene(scene) * shown.devicePixelRatio();
        if (!shown.rect().adjusted(2, 2, -2, -2).contains(at)) continue;  // scrolled away
        ++seen;
        bool dark = false;
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx)
                dark = dark || qGray(shown.pixel(at + QPoint(dx, dy))) < 100;
        missing += dark ? 0 : 1;
    }
    QVERIFY(seen > 50);
    QCOMPARE(missing, 0);
}

// ---- pointer -----------------------------------------------------------------------------------

void TestMapViewer::showsThePixelUnderThePointer_data() {
    QTest::addColumn<QPoint>("pixel");  // sensor pixel, or (-1, -1): beside the sensor
    QTest::addColumn<QString>("text");

    QTest::newRow("first") << QPoint(0, 0) << "x 0, y 0";
    QTest::newRow("last") << QPoint(5119, 5119) << "x 5119, y 5119";
    QTest::newRow("tile corners") << QPoint(511, 512) << "x 511, y 512";
    QTest::newRow("anywhere") << QPoint(2560, 1234) << "x 2560, y 1234";
    QTest::newRow("beside the sensor") << QPoint(-1, -1) << "x \u2014, y \u2014";
}

void TestMapViewer::showsThePixelUnderThePointer() {
    QFETCH(QPoint, pixel);
    Viewer v;
    QVERIFY(v.Open(WriteMap("map.csv", Column(10, 10, 3))));
    CMapView* view = v.w.View();
    QPoint at;
    if (pixel.x() < 0) {
        // At the whole sensor's scale the view is wider than the picture: its left edge is bare.
        at = QPoint(1, view->viewport()->height() / 2);
        QVERIFY(view->mapToScene(at).x() < 0);
    } else {
        // Close enough that a sensor pixel spans several screen pixels.
        for (int i = 0; i < 30; ++i) view->ZoomIn();
        QApplication::processEvents();  // the scroll bars appear, and the view shrinks
        const double per = double(CMapViewer::kViewPictureSize) / dm::kSensorSize;
        const QPointF scene((pixel.x() + 0.5) * per, (pixel.y() + 0.5) * per);
        view->centerOn(scene);
        at = view->mapFromScene(scene);
    }
    QTest::mouseMove(view->viewport(), at);
    QTEST(v.Label("Pointer"), "text");
}

// ---- bad files ---------------------------------------------------------------------------------

void TestMapViewer::refusesBadFilesKeepingTheMap_data() {
    QTest::addColumn<QString>("kind");  // file, fifo, link, folder, missing, or a device's path
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QString>("message");  // %1: the path; empty: it opens

    const QByteArray header =
        dm::HeaderText(1).toLatin1() + "\n(Horizental Pixel Number, Vertical Line Number)\n";
    QTest::newRow("not a map") << "file" << QByteArray("hello\n1,2\n")
                               << "Not opened: %1:1: not a map header; the first line must read "
                                  "\"VZ-700 CMOS Camera Defective Pixels N\"";
    QTest::newRow("a coordinate outside") << "file" << header + "5120,3\n"
                                          << "Not opened: %1:3: \"5120,3\": a coordinate outside "
                                             "0 ~ 5119";
    QTest::newRow("fewer entries than the header says")
        << "file" << dm::HeaderText(2).toLatin1() + "\n(caption)\n1,1\n"
        << "Not opened: %1:1: the header says 2, the file holds 1 entries";
    QTest::newRow("a line too long") << "file" << header + QByteArray(5000, '1')
                                     << "Not opened: %1:3: a line holds at most 1023 characters";
    QTest::newRow("empty") << "file" << QByteArray()
                           << "Not opened: %1:1: no header line; the first line must read "
                              "\"VZ-700 CMOS Camera Defective Pixels N\"";
    QTest::newRow("missing") << "missing" << QByteArray()
                             << "Not opened: %1: No such file or directory";
    QTest::newRow("a folder") << "folder" << QByteArray() << "Not opened: %1: Is a directory";
    QTest::newRow("/dev/null") << "/dev/null" << QByteArray()
                               << "Not opened: %1:1: no header line; the first line must read "
                                  "\"VZ-700 CMOS Camera Defective Pixels N\"";
    QTest::newRow("/dev/zero: one endless line")
        << "/dev/zero" << QByteArray() << "Not opened: %1:1: a line holds at most 1023 characters";
    QTest::newRow("a FIFO fed a map") << "fifo" << header + "1,1\n" << QString();
    QTest::newRow("a symbolic link to a map") << "link" << header + "1,1\n" << QString();
}

void TestMapViewer::refusesBadFilesKeepingTheMap() {
    QFETCH(QString, kind);
    QFETCH(QByteArray, contents);
    QFETCH(QString, message);
    Viewer v;
    const QString shown = WriteMap("shown.csv", Column(10, 10, 5));
    QVERIFY(v.Open(shown));

    QTemporaryDir row(m_dir.filePath("row-XXXXXX"));
    QString path = row.filePath("bad.csv");
    std::thread writer;
    if (kind == "file") QVERIFY(WriteFile(path, contents));
    if (kind == "folder") QVERIFY(QDir(row.path()).mkpath("bad.csv"));
    if (kind == "link") {
        QVERIFY(WriteFile(row.filePath("target.csv"), contents));
        QVERIFY(QFile::link(row.filePath("target.csv"), path));
    }
    if (kind == "fifo") {
        QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
        writer = std::thread([path, contents] { WriteFile(path, contents); });
    }
    if (kind.startsWith('/')) path = kind;
    const bool read = v.Open(path);
    if (writer.joinable()) writer.join();
    QVERIFY(read);
    if (message.isEmpty()) {
        QCOMPARE(v.w.Message(), "Opened " + path);
        QCOMPARE(v.Label("Entries"), QString("1"));
        return;
    }
    QCOMPARE(v.w.Message(), message.arg(path));
    // The map shown before stays.
    QCOMPARE(v.Label("File"), QString("shown.csv"));
    QCOMPARE(v.Label("Entries"), QString("5"));
    QCOMPARE(v.w.Map().path, shown);
    QVERIFY(v.Button("Save Image\u2026")->isEnabled());
}

// Lines not of the form x,y are told about beside "Opened"; the map opens as the import reads it.
void TestMapViewer::tellsOfSkippedLines() {
    Viewer v;
    const QString path = Path("skips.csv");
    QVERIFY(WriteFile(path, MapText(Column(10, 10, 2)) + "2;2\n\n10 12\n"));
    QVERIFY(v.Open(path));
    QCOMPARE(v.w.Message(), "Opened " + path +
                                "; skips.csv:5: 2 lines skipped, not of the form x,y; the first: "
                                "\"2;2\"");
    QCOMPARE(v.Label("Entries"), QString("2"));
}

void TestMapViewer::aFifoWithoutWriterHoldsOnlyItsRead() {
    const QString fifo = Path("silent.fifo");
    QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
    Viewer v;
    v.w.OpenMap(fifo);
    QCOMPARE(v.w.Message(), "Reading " + fifo + "\u2026");
    // The window answers: the next file opens while the FIFO's read waits.
    QVERIFY(v.Open(WriteMap("next.csv", Column(1, 1, 2))));
    QCOMPARE(v.Label("File"), QString("next.csv"));
    QCOMPARE(v.w.ReadsRunning(), 1);
    // A writer that closes at once ends the waiting read, whose result is no longer shown.
    const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY);
    QVERIFY(fd >= 0);
    ::close(fd);
    QVERIFY(QTest::qWaitFor([&] { return v.w.ReadsRunning() == 0; }, 10000));
    QCOMPARE(v.Label("File"), QString("next.csv"));
    QCOMPARE(v.w.Message(), "Opened " + Path("next.csv"));
}

// ---- from the main window ----------------------------------------------------------------------

void TestMapViewer::contextMenuOpensTheLastMap_data() {
    QTest::addColumn<QStringList>("steps");  // "load" on the ISP page, "backup" from the camera
    QTest::addColumn<QString>("file");       // the map the viewer opens
    QTest::addColumn<QString>("entries");

    // The simulated camera holds a map of 300 entries.
    QTest::newRow("loaded on the ISP page") << QStringList{"load"} << "loaded.csv"
                                            << "20";
    QTest::newRow("backed up") << QStringList{"backup"} << "backup.csv"
                               << "300";
    QTest::newRow("loaded, then backed up") << QStringList{"load", "backup"} << "backup.csv"
                                            << "300";
    QTest::newRow("backed up, then loaded") << QStringList{"backup", "load"} << "loaded.csv"
                                            << "20";
    QTest::newRow("a load refused is not the last map")
        << QStringList{"load", "refused load"} << "loaded.csv"
        << "20";
    QTest::newRow("none yet: the operator chooses") << QStringList{} << "chosen.csv"
                                                    << "3";
}

void TestMapViewer::contextMenuOpensTheLastMap() {
    QFETCH(QStringList, steps);
    QFETCH(QString, file);
    const QString loaded = WriteMap("loaded.csv", Column(100, 100, 20, 3));
    const QString refused = Path("refused.csv");
    QVERIFY(WriteFile(refused, "no map\n"));
    const QString backup = Path("backup.csv");
    QFile::remove(backup);
    const QString chosen = WriteMap("chosen.csv", Column(5, 5, 3));

    test::ConnectedWindow c(std::nullopt);
    QVERIFY(c.WaitServing());
    c.window->SetFactoryMode(true);  // the factory set's map loads in factory mode only
    auto* isp = qobject_cast<CDlg_5th*>(c.window->Page(dlg::Isp));
    QVERIFY(isp);
    QTabBar* tabs = c.window->Tabs()->Bar();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(3).center());
    for (const QString& step : steps) {
        const int done = c.Log().count("Load Done\n") + c.Log().count("Load Failed\n") +
                         c.Log().count("Save Done\n");
        if (step.endsWith("load")) {
            isp->askCsvPath = [&] { return step == "load" ? loaded : refused; };
            QVERIFY(QTest::qWaitFor([&] { return c.W(dlg::Isp, idc::isp::LoadCsv)->isEnabled(); }));
            c.Click(dlg::Isp, idc::isp::LoadCsv);
        } else {
            test::OnNextModal([&](QDialog* d) {
                auto* files = qobject_cast<QFileDialog*>(d);
                QVERIFY(files);
                files->selectFile(backup);
                d->accept();
            });
            QVERIFY(
                QTest::qWaitFor([&] { return c.W(dlg::Isp, idc::isp::BackupToCsv)->isEnabled(); }));
            c.Click(dlg::Isp, idc::isp::BackupToCsv);
        }
        QVERIFY(QTest::qWaitFor(
            [&] {
                return c.Log().count("Load Done\n") + c.Log().count("Load Failed\n") +
                           c.Log().count("Save Done\n") >
                       done;
            },
            30000));
    }

    // With a map to open, no file dialog may ask for one.
    std::optional<RefuseModals> noDialog;
    if (steps.isEmpty()) {
        test::OnNextModal([&](QDialog* d) {
            auto* files = qobject_cast<QFileDialog*>(d);
            QVERIFY(files);
            files->selectFile(chosen);
            d->accept();
        });
    } else {
        noDialog.emplace();
    }
    const QStringList menu = OpenViewerFromMenu(*c.window);
    if (noDialog) QCOMPARE(noDialog->Refused(), QStringList());
    QVERIFY2(menu.contains("Defect Map Viewer\u2026"), qPrintable(menu.join('|')));
    const QList<CMapViewer*> viewers = OpenViewers(*c.window);
    QCOMPARE(viewers.size(), 1);
    CMapViewer* viewer = viewers.first();
    QVERIFY(QTest::qWaitFor([&] { return !viewer->Map().path.isEmpty(); }, 10000));
    QCOMPARE(QFileInfo(viewer->Map().path).fileName(), file);
    QTEST(viewer->findChild<QLabel*>("Entries")->text(), "entries");
    QVERIFY(!viewer->isModal());
}

void TestMapViewer::contextMenuRaisesTheOpenViewer() {
    CtarnelDlg window(DlgOptions{false, false, {}, nullptr});
    window.show();
    const QString first = WriteMap("first.csv", Column(1, 1, 4));
    const QString second = WriteMap("second.csv", Column(1, 1, 2));
    window.Session().SetLastMapFile(first);
    OpenViewerFromMenu(window);
    QCOMPARE(OpenViewers(window).size(), 1);
    CMapViewer* viewer = OpenViewers(window).first();
    QVERIFY(QTest::qWaitFor([&] { return viewer->Map().path == first; }, 10000));

    // Open: the same window comes to the front, keeping its map.
    window.Session().SetLastMapFile(second);
    OpenViewerFromMenu(window);
    QCOMPARE(OpenViewers(window), QList<CMapViewer*>{viewer});
    QCOMPARE(viewer->ReadsRunning(), 0);
    QCOMPARE(viewer->Map().path, first);

    // Closed: a new one opens on the newest map.
    viewer->close();
    OpenViewerFromMenu(window);
    QCOMPARE(OpenViewers(window).size(), 1);
    viewer = OpenViewers(window).first();
    QVERIFY(QTest::qWaitFor([&] { return viewer->Map().path == second; }, 10000));
}

QTEST_MAIN(TestMapViewer)
#include "tst_map_viewer.moc"
