/*
 * Shows a square picture that can be zoomed and dragged, and reports the scale and the sensor
 * pixel under the pointer. The view's transform is the only store of the scale: the wheel, the
 * keys and Fit change it, then Resample chooses a pixmap to suit it, and scaleChanged follows. The
 * scene keeps the full picture's size whichever pixmap is shown, so pointer positions translate
 * the same way at every zoom.
 */
#include "app/viewer/map_view.h"

#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QKeyEvent>
#include <QPixmap>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "defectmap/map_stats.h"

namespace tarnel {

CMapView::CMapView(QWidget* parent) : QGraphicsView(parent) {
    setScene(new QGraphicsScene(this));
    m_item = scene()->addPixmap(QPixmap());
    m_item->setTransformationMode(Qt::FastTransformation);  // keep each defect a sharp block
    setDragMode(QGraphicsView::ScrollHandDrag);
    setTransformationAnchor(QGraphicsView::AnchorUnderMouse);
    setResizeAnchor(QGraphicsView::AnchorViewCenter);
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, moves would arrive only while a button is held, and pointerMoved with
    // them.
    viewport()->setMouseTracking(true);
    setBackgroundRole(QPalette::Window);
}

void CMapView::SetPicture(const QImage& picture, int sensorSize, bool fit) {
    m_picture = picture;
    m_sensorSize = sensorSize;
    // No pixmap has size 0, so Resample cannot take the new picture for the one already shown when
    // both have the same size.
    m_shownSize = 0;
    scene()->setSceneRect(QRectF(QPointF(0, 0), picture.size()));
    if (fit)
        Fit();
    else
        Resample();
}

void CMapView::Resample() {
    if (m_picture.isNull()) return;
    // At least one screen pixel for every pixmap pixel, so none is skipped.
    int shown = m_sensorSize;
    if (drawAt && Scale() < 1.0)
        shown = std::clamp(int(std::floor(m_sensorSize * Scale())), 1, m_sensorSize);
    if (shown == m_shownSize) return;
    m_shownSize = shown;
    m_item->setPixmap(QPixmap::fromImage(shown == m_sensorSize ? m_picture : drawAt(shown)));
    // Enlarges a smaller pixmap back to the scene's size: at scale 0.25 a picture of 3000 is drawn
    // at 750 and its item scaled by 4, which makes one screen pixel for each pixmap pixel.
    m_item->setScale(double(m_sensorSize) / shown);
}

void CMapView::Clear() {
    m_item->setPixmap(QPixmap());
    m_picture = QImage();
    m_sensorSize = 0;
    m_shownSize = 0;
    scene()->setSceneRect(QRectF());
    resetTransform();
    emit scaleChanged(Scale());
}

QImage CMapView::Picture() const {
    return m_picture;
}

double CMapView::Scale() const {
    return transform().m11();
}

void CMapView::ZoomIn() {
    ZoomBy(kZoomStep);
}

void CMapView::ZoomOut() {
    ZoomBy(1.0 / kZoomStep);
}

void CMapView::Fit() {
    if (m_picture.isNull()) return;
    fitInView(sceneRect(), Qt::KeepAspectRatio);
    // After fitInView, since the pixmap's size follows from the new scale.
    Resample();
    emit scaleChanged(Scale());
}

double CMapView::MinScale() const {
    const QRectF r = sceneRect();
    if (r.isEmpty()) return 1.0;
    const QSize v = viewport()->size();
    // The scale at which the whole picture fits, but at most 1 and at least 1/8: a picture of 3000
    // in a viewport of 600 by 900 gives 0.2, in one of 300 by 300 it gives 0.125 instead of 0.1.
    const double fit = std::min({1.0, v.width() / r.width(), v.height() / r.height()});
    return std::max(fit, 1.0 / 8);
}

void CMapView::ZoomBy(double factor) {
    if (m_picture.isNull()) return;
    const double now = Scale();
    // Fit can go below MinScale, so the lower limit drops to the present scale: at 0.1, zooming
    // out stays at 0.1 and does not jump up to 0.125.
    const double next = std::clamp(now * factor, std::min(MinScale(), now), kMaxScale);
    if (next == now) return;
    // scale() multiplies the present transform, hence the ratio and not `next` itself.
    scale(next / now, next / now);
    Resample();
    emit scaleChanged(Scale());
}

std::optional<QPoint> CMapView::SensorPixelAt(QPoint viewportPoint) const {
    if (m_sensorSize <= 0) return std::nullopt;
    const QPointF p = mapToScene(viewportPoint);
    const double perPicturePixel = double(defectmap::kSensorSize) / m_sensorSize;
    // Rounded down before the range check: -0.5 becomes -1 and is refused, where a plain cast to
    // int would make it pixel 0.
    const double x = std::floor(p.x() * perPicturePixel);
    const double y = std::floor(p.y() * perPicturePixel);
    if (x < 0 || y < 0 || x >= defectmap::kSensorSize || y >= defectmap::kSensorSize)
        return std::nullopt;
    return QPoint(int(x), int(y));
}

void CMapView::wheelEvent(QWheelEvent* event) {
    // The wheel zooms (with or without Ctrl, as image viewers do); the scroll bars and dragging
    // pan. A high-resolution wheel sends fractions of a notch.
    const double notches = event->angleDelta().y() / 120.0;
    if (notches == 0) return QGraphicsView::wheelEvent(event);
    // As a power, the fractions multiply up to the whole: four quarter notches zoom as far as one
    // full notch, and negative ones zoom out.
    ZoomBy(std::pow(kZoomStep, notches));
    event->accept();
}

void CMapView::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Plus:
        case Qt::Key_Equal:  // + without Shift on many layouts
            ZoomIn();
            return event->accept();
        case Qt::Key_Minus:
            ZoomOut();
            return event->accept();
        case Qt::Key_0:
            Fit();
            return event->accept();
        default:
            QGraphicsView::keyPressEvent(event);  // arrows and page keys scroll
    }
}

void CMapView::mouseMoveEvent(QMouseEvent* event) {
    // The base class goes first because it pans during a drag; the position is then looked up in
    // the view as moved.
    QGraphicsView::mouseMoveEvent(event);
    emit pointerMoved(SensorPixelAt(event->position().toPoint()));
}

void CMapView::leaveEvent(QEvent* event) {
    QGraphicsView::leaveEvent(event);
    emit pointerMoved(std::nullopt);
}

}  // namespace tarnel
