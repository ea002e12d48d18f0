// The sensor picture of the map viewer: a QGraphicsView that zooms by the wheel and by the
// +, - and 0 keys, pans by dragging, the arrow keys and its scroll bars, and reports the sensor
// pixel under the pointer.
#pragma once

#include <QGraphicsView>
#include <QImage>
#include <QPoint>
#include <functional>
#include <optional>

class QGraphicsPixmapItem;

namespace tarnel {

class CMapView : public QGraphicsView {
    Q_OBJECT
public:
    static constexpr double kZoomStep = 1.25;
    static constexpr double kMaxScale = 32.0;  // a picture pixel as 32 x 32 screen pixels

    explicit CMapView(QWidget* parent = nullptr);

    // The picture of the whole sensor, its top left `sensorSize` x `sensorSize` pixels showing the
    // 5120 x 5120 sensor. Fits it in the view when `fit` (a new map), else keeps the zoom.
    void SetPicture(const QImage& picture, int sensorSize, bool fit);
    // Draws the picture with its sensor at `size` x `size` pixels. Where the view shows the
    // sensor smaller than the picture, it shows a picture drawn at that size instead: a pixmap
    // scaled down skips pixels, and with them defects.
    std::function<QImage(int size)> drawAt;
    void Clear();

    // The picture given to SetPicture (null when none).
    QImage Picture() const;
    // Picture pixels per view pixel, 1 when the picture shows at its own size.
    double Scale() const;
    void ZoomIn();
    void ZoomOut();
    // The whole picture in the view.
    void Fit();

    // The sensor pixel (x, y) at a point of the viewport, if the sensor is shown there.
    std::optional<QPoint> SensorPixelAt(QPoint viewportPoint) const;

signals:
    // The pointer moved over the sensor pixel `pixel`, or off the sensor (nothing).
    void pointerMoved(std::optional<QPoint> pixel);
    void scaleChanged(double scale);

protected:
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void ZoomBy(double factor);
    // Smallest scale: the whole picture fits, or 1/8 for a tiny view.
    double MinScale() const;
    // The pixmap for the current scale: the picture itself, or one drawn at the size shown.
    void Resample();

    QGraphicsPixmapItem* m_item = nullptr;
    QImage m_picture;
    int m_sensorSize = 0;
    int m_shownSize = 0;  // the sensor's size in the pixmap shown
};

}  // namespace tarnel
