// CDlg_1st, the "Main" tab (dialog 129): readout mode, the region of interest with its scaled
// preview, the test patterns, the correction switches and the version texts.
#pragma once

#include "pages/page.h"
#include "pages/region.h"

class QPainter;

namespace tarnel {

class CDlg_1st : public CPage {
    Q_OBJECT
public:
    CDlg_1st(CSession& session, res::ControlRegistry& registry, QWidget* parent);

    // The typed number of one region edit applied to the record and the controls, then sent.
    void ApplyRegionEdit(region::Field field);
    // The preview of the sensor and, in ROI mode, of the region, at PreviewFrame().
    void DrawRegionPreview(QPainter& p) const;
    // Where the sensor frame is drawn: region::kPreviewFrame moved with the controls around it
    // (their dialog units follow the font), its size kept.
    static region::Edges PreviewFrame();

protected:
    void OnEnter(int id) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void OnModeClicked();
    void OnSpin(region::Field field, int direction);
    void OnFullArea();
    void OnPatternClicked(int id, bool ticked);
    // The texts of the region controls for the whole sensor.
    void ShowWholeSensor() const;
    void ShowText(int id, const QString& text) const;
    region::Roi RecordRoi() const;
    void StoreRoi(const region::Roi& roi) const;
};

}  // namespace tarnel
