#include "app/trends/trend_plot.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace tarnel {

namespace {

constexpr int kGap = 4;  // between a label and the frame

}  // namespace

TrendPlot::TrendPlot(const TrendSeries& series, const ReadingHistory& history, QWidget* parent)
    : QWidget(parent), m_series(series), m_history(history) {
    setAccessibleName(QStringLiteral("%1 trend plot").arg(QString::fromUtf8(series.name)));
    setAttribute(Qt::WA_OpaquePaintEvent);
    Refresh();
}

void TrendPlot::Refresh() {
    // A value label every two lines of text at most; time labels a label's width apart at least
    // ("13:05", or "13:05:10" when ticks come less than a minute apart). The room is estimated
    // before the labels are known.
    const QFontMetrics fm = fontMetrics();
    const int lineHeight = fm.height();
    const int valueSteps =
        std::clamp((height() - 3 * lineHeight - 2 * kGap) / (2 * lineHeight), 1, kValueSteps);
    const int wide = width() - fm.horizontalAdvance(QStringLiteral("00:00:00")) -
                     fm.horizontalAdvance(QStringLiteral("-0000.00")) - 3 * kGap;
    auto timeSteps = [&](const QString& label) {
        return std::clamp(wide / (fm.horizontalAdvance(label) + 2 * kGap), 1, kTimeSteps);
    };
    m_scale = ScaleFor(m_history, valueSteps, timeSteps(QStringLiteral("00:00")));
    if (!m_scale.timeTicks.isEmpty() && m_scale.timeTicks.first().label.size() > 5)
        m_scale = ScaleFor(m_history, valueSteps, timeSteps(QStringLiteral("00:00:00")));
    const QString description = SummaryOf(m_series, m_history).description;
    if (description != accessibleDescription()) setAccessibleDescription(description);
    update();
}

QRectF TrendPlot::PlotArea() const {
    const QFontMetrics fm = fontMetrics();
    int labelWidth = 0;
    for (const AxisTick& tick : m_scale.valueTicks)
        labelWidth = std::max(labelWidth, fm.horizontalAdvance(tick.label));
    const int lastTimeLabel =
        m_scale.timeTicks.isEmpty() ? 0 : fm.horizontalAdvance(m_scale.timeTicks.last().label);
    // Above, the unit, then half the top value label; below, half the bottom value label, then
    // the time labels.
    const double left = labelWidth + 2 * kGap;
    const double top = 1.5 * fm.height() + kGap;
    const double right = std::max(kGap, lastTimeLabel / 2 + 1);
    const double bottom = 1.5 * fm.height() + kGap;
    return QRectF(left, top, std::max(1.0, width() - left - right),
                  std::max(1.0, height() - top - bottom));
}

QSize TrendPlot::sizeHint() const {
    return {480, 160};
}

QSize TrendPlot::minimumSizeHint() const {
    return {240, 100};
}

void TrendPlot::changeEvent(QEvent* event) {
    // A new font changes the room for labels; a new palette repaints by itself.
    if (event->type() == QEvent::FontChange) Refresh();
    QWidget::changeEvent(event);
}

void TrendPlot::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Refresh();
}

void TrendPlot::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QPalette& pal = palette();
    p.fillRect(rect(), pal.color(QPalette::Window));
    const QRectF area = PlotArea();
    p.fillRect(area, pal.color(QPalette::Base));

    const QFontMetrics fm = fontMetrics();
    QColor grid = pal.color(QPalette::Text);
    grid.setAlphaF(0.18);
    const QColor text = pal.color(QPalette::WindowText);

    // Value axis: grid lines, labels left of the frame, the unit above them.
    for (const AxisTick& tick : m_scale.valueTicks) {
        const double y = MapReading(m_scale, area, m_scale.fromMs, tick.at).y();
        p.setPen(grid);
        p.drawLine(QPointF(area.left(), y), QPointF(area.right(), y));
        p.setPen(text);
        const QRectF box(0, y - fm.height() / 2.0, area.left() - kGap, fm.height());
        p.drawText(box, Qt::AlignRight | Qt::AlignVCenter, tick.label);
    }
    p.drawText(QRectF(0, 0, width(), fm.height()), Qt::AlignLeft | Qt::AlignVCenter,
               QString::fromUtf8(m_series.unit));

    // Time axis: grid lines, clock times centred below them.
    for (const AxisTick& tick : m_scale.timeTicks) {
        const double x =
            MapReading(m_scale, area, static_cast<std::int64_t>(tick.at), m_scale.low).x();
        p.setPen(grid);
        p.drawLine(QPointF(x, area.top()), QPointF(x, area.bottom()));
        p.setPen(text);
        const double w = fm.horizontalAdvance(tick.label);
        p.drawText(
            QRectF(x - w / 2, area.bottom() + fm.height() / 2.0 + kGap / 2.0, w, fm.height()),
            Qt::AlignCenter, tick.label);
    }

    QColor frame = pal.color(QPalette::Text);
    frame.setAlphaF(0.5);
    p.setPen(frame);
    p.drawRect(area);

    if (m_history.Empty()) {
        p.setPen(pal.color(QPalette::PlaceholderText));
        p.drawText(area, Qt::AlignCenter, QStringLiteral("No readings yet"));
        return;
    }
    p.setRenderHint(QPainter::Antialiasing);
    p.setClipRect(area.adjusted(-2, -2, 2, 2));
    const QList<QPolygonF> lines = PlotLines(m_history, m_scale, area, m_series.gapMs);
    QPen pen(pal.color(QPalette::Highlight), 1.5);
    pen.setJoinStyle(Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(pal.color(QPalette::Highlight));
    // A reading alone between silences is a dot; the latest reading stands out as one too.
    for (const QPolygonF& line : lines) {
        if (line.size() == 1)
            p.drawEllipse(line.first(), 1.5, 1.5);
        else
            p.drawPolyline(line);
    }
    p.drawEllipse(lines.last().last(), 2.5, 2.5);
}

}  // namespace tarnel
