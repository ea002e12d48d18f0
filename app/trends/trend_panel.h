// One trend series in a window: its plot under a titled frame, and below it, in labels, the
// latest reading, the min, the max and the time the readings cover.
#pragma once

#include <QGroupBox>

#include "engine/trend_readings.h"

class QLabel;

namespace tarnel {

class TrendPlot;

class TrendPanel : public QGroupBox {
    Q_OBJECT
public:
    TrendPanel(const TrendSeries& series, const ReadingHistory& history, QWidget* parent = nullptr);

    void Refresh();

    TrendPlot* Plot() const { return m_plot; }
    QLabel* Latest() const { return m_latest; }
    QLabel* Min() const { return m_min; }
    QLabel* Max() const { return m_max; }
    QLabel* Span() const { return m_span; }

private:
    const TrendSeries& m_series;
    const ReadingHistory& m_history;
    TrendPlot* m_plot = nullptr;
    QLabel* m_latest = nullptr;
    QLabel* m_min = nullptr;
    QLabel* m_max = nullptr;
    QLabel* m_span = nullptr;
};

}  // namespace tarnel
