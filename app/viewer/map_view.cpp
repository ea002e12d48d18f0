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
    viewport()->setMouseTracking(true);
    setBackgroundRole(QPalette::Window);
}

void CMapView::SetPicture(const QImage& picture, int sensorSize, bool fit) {
    m_item->setPixmap(QPixmap::fromImage(picture));
    m_sensorSize = sensorSize;
    scene()->setSceneRect(m_item->boundingRect());
    if (fit) Fit();
}

void CMapView::Clear() {
    m_item->setPixmap(QPixmap());
    m_sensorSize = 0;
    scene()->setSceneRect(QRectF());
    resetTransform();
    emit scaleChanged(Scale());
}

QImage CMapView::Picture() const {
    return m_item->pixmap().toImage();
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
    if (m_item->pixmap().isNull()) return;
    fitInView(m_item, Qt::KeepAspectRatio);
    emit scaleChanged(Scale());
}

double CMapView::MinScale() const {
    const QRectF r = m_item->boundingRect();
    if (r.isEmpty()) return 1.0;
    const QSize v = viewport()->size();
    const double fit = std::min({1.0, v.width() / r.width(), v.height() / r.height()});
    return std::max(fit, 1.0 / 8);
}

void CMapView::ZoomBy(double factor) {
    if (m_item->pixmap().isNull()) return;
    const double now = Scale();
    const double next = std::clamp(now * factor, std::min(MinScale(), now), kMaxScale);
    if (next == now) return;
    scale(next / now, next / now);
    emit scaleChanged(Scale());
}

std::optional<QPoint> CMapView::SensorPixelAt(QPoint viewportPoint) const {
    if (m_sensorSize <= 0) return std::nullopt;
    const QPointF p = mapToScene(viewportPoint);
    const double perPicturePixel = double(defectmap::kSensorSize) / m_sensorSize;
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
    QGraphicsView::mouseMoveEvent(event);
    emit pointerMoved(SensorPixelAt(event->position().toPoint()));
}

void CMapView::leaveEvent(QEvent* event) {
    QGraphicsView::leaveEvent(event);
    emit pointerMoved(std::nullopt);
}

}  // namespace tarnel
