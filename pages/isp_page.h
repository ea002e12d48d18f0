// CDlg_5th, the "ISP" tab (dialog 133): PRNU correction (level, formula gain, gray data, flash)
// and defective-pixel correction (levels, previews, map table, counts, one pixel by hand, map
// files to and from the camera, the factory-default restore).
#pragma once

#include <QString>
#include <functional>

#include "defectmap/map_files.h"
#include "pages/page.h"

namespace tarnel {

class CDlg_5th : public CPage {
    Q_OBJECT
public:
    CDlg_5th(CSession& session, res::ControlRegistry& registry, QWidget* parent);

    // The file work of "Load from *.csv File", replaceable so that the page's handling of each
    // outcome can be exercised without the file dialog or the map files. An empty path from
    // askCsvPath means the operator cancelled.
    std::function<QString()> askCsvPath;
    std::function<int(const QString& csvPath, const QString& binaryPath, int& entries, bool verbose,
                      const defectmap::Log& log)>
        importCsv = defectmap::ImportCsv;
    std::function<int(const QString& binaryPath, const QString& srecPath, const QString& headerText,
                      bool verbose, const defectmap::Log& log)>
        exportSRecords = defectmap::ExportSRecords;

protected:
    void OnEnter(int id) override;

private:
    void ApplyLevel(int id, std::atomic<int> CameraParams::*field, Request request);
    void ApplyPrnuGain();
    void ClampPixelNumber(int id);
    void OnGainSpin(int direction);
    void OnPreviewClicked(int bit, bool ticked);
    void OnMakeDefectMap();
    void OnCorrectionClicked(int id, bool ticked);
    void OnLoadCsv();
    bool LoadCsv();
    void OnDownload();
    void Hint(const char* text) const;
};

}  // namespace tarnel
