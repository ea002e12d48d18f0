// A small painted plot of one trend series: its readings as a line, the value axis labelled with
// the unit, the time axis with clock times. It takes no input; what it shows is also its
// accessible description, and the panel beside it repeats the figures in labels.
#pragma once

#include <QWidget>

#include "app/trends/trend_scale.h"

namespace tarnel {

class TrendPlot : public QWidget {
    Q_OBJECT
public:
    TrendPlot(const TrendSeries& series, const ReadingHistory& history, QWidget* parent = nullptr);

    // The history changed: new scale, description and drawing.
    void Refresh();

    const TrendScale& Scale() const { return m_scale; }
    // Where the readings are drawn, inside the room for the axis labels.
    QRectF PlotArea() const;
    QList<QPolygonF> Lines() const {
        return PlotLines(m_history, m_scale, PlotArea(), m_series.gapMs);
    }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    const TrendSeries& m_series;
    const ReadingHistory& m_history;
    TrendScale m_scale;
};

}  // namespace tarnel
