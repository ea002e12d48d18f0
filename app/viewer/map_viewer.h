// The Defect Map Viewer: a window of its own (not modal) showing a defect-map CSV as a picture of
// the sensor, with zoom and pan, the sensor pixel under the pointer, the map's statistics, a
// comparison with a second map, and the picture saved as PNG. Files are read off the GUI thread,
// so a file that never ends or never opens cannot stop the window.
#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "app/viewer/map_loading.h"

class QGroupBox;
class QLabel;
class QPushButton;
class QTableWidget;

namespace tarnel {

class CMapView;

class CMapViewer : public QWidget {
    Q_OBJECT
public:
    // The picture in the window: a picture pixel holds 5 x 5 sensor pixels. Twice the size would
    // show finer detail when zoomed in, but drawing its 16 MB, fresh for every map, makes opening
    // a full map take several times as long.
    static constexpr int kViewPictureSize = 1024;

    explicit CMapViewer(QWidget* parent = nullptr);
    ~CMapViewer() override;

    // The file dialogs of "Open…", "Compare with…" and "Save Image…", replaceable so that tests
    // answer them. An empty path means the operator cancelled.
    std::function<QString()> askOpenPath;
    std::function<QString()> askComparePath;
    std::function<QString(const QString& proposedName)> askSavePath;

    // Reads `path` and shows it, or keeps what is shown and says why the file was refused.
    void OpenMap(const QString& path);
    // Compares the map shown (the newer) with the map in `path` (the older).
    void CompareWith(const QString& path);
    // The picture with its legend as PNG; false (and the reason shown) when it is not written.
    bool SaveImage(const QString& path);

    CMapView* View() const { return m_view; }
    // The map shown (empty path: none).
    const LoadedMap& Map() const { return m_map; }
    // Reads started and not yet ended, shown or not (a FIFO without a writer holds one).
    int ReadsRunning() const { return m_readsRunning; }
    // The line that says what happened last (refusals, "Saved …").
    QString Message() const;

signals:
    // A file asked for was read (shown or refused).
    void mapRead();
    void comparisonRead();

private:
    struct Compared {
        LoadedMap older;
        defectmap::MapDiff diff;
    };
    QGroupBox* BuildStatistics();
    QGroupBox* BuildLegend();
    void ShowMap(LoadedMap& map);
    void ShowComparison(Compared& compared);
    void ShowPicture(bool fit);
    void ShowStatistics();
    void ShowLegend();
    void ShowPointer(std::optional<QPoint> pixel);
    void ShowScale(double scale);
    void SetMessage(const QString& text);
    void OnOpen();
    void OnCompare();
    void OnSaveImage();

    CMapView* m_view = nullptr;
    QPushButton* m_open = nullptr;
    QPushButton* m_compare = nullptr;
    QPushButton* m_save = nullptr;
    QLabel* m_message = nullptr;
    QLabel* m_pointer = nullptr;
    QLabel* m_scale = nullptr;
    // Statistics: one value label per figure.
    QLabel* m_file = nullptr;
    QLabel* m_entries = nullptr;
    QLabel* m_duplicates = nullptr;
    QLabel* m_clusters = nullptr;
    QLabel* m_largestCluster = nullptr;
    QLabel* m_worstColumn = nullptr;
    QLabel* m_lineDefects = nullptr;
    QTableWidget* m_tiles = nullptr;
    QGroupBox* m_comparison = nullptr;
    QLabel* m_comparedFile = nullptr;
    QLabel* m_added = nullptr;
    QLabel* m_removed = nullptr;
    QLabel* m_unchanged = nullptr;
    // Legend rows: those of one map, and those of a comparison.
    QList<QWidget*> m_singleLegend;
    QList<QWidget*> m_compareLegend;

    LoadedMap m_map;
    std::optional<Compared> m_compared;
    // Raised by every read asked for, so that only the newest one's result is shown.
    int m_ticket = 0;
    int m_readsRunning = 0;
};

// The viewer window of `owner`, raised when it is open; else a new one on `lastMap`, or when
// that is empty on a file the operator chooses.
CMapViewer* OpenMapViewer(QWidget* owner, const QString& lastMap);

}  // namespace tarnel
