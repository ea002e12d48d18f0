/*
 * Puts a plot and four text labels over the same series and renews them together in Refresh().
 * Series and history are held by reference, so both must outlive the panel.
 */
#include "app/trends/trend_panel.h"

#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "app/trends/trend_plot.h"
#include "app/trends/trend_scale.h"

namespace tarnel {

TrendPanel::TrendPanel(const TrendSeries& series, const ReadingHistory& history, QWidget* parent)
    : QGroupBox(QString::fromUtf8(series.name), parent), m_series(series), m_history(history) {
    m_plot = new TrendPlot(series, history, this);
    auto label = [this] {
        auto* l = new QLabel(this);
        l->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        return l;
    };
    m_latest = label();
    m_min = label();
    m_max = label();
    m_span = label();
    auto* figures = new QGridLayout;
    figures->addWidget(m_latest, 0, 0);
    figures->addWidget(m_min, 0, 1);
    figures->addWidget(m_max, 0, 2);
    figures->addWidget(m_span, 1, 0, 1, 3);
    auto* layout = new QVBoxLayout(this);
    // The stretch of 1 gives extra height to the plot rather than to the labels.
    layout->addWidget(m_plot, 1);
    layout->addLayout(figures);
    // Comes last because it writes to the plot and to all four labels.
    Refresh();
}

void TrendPanel::Refresh() {
    // The texts are a snapshot, so a change in the history shows only after another call.
    const TrendSummary s = SummaryOf(m_series, m_history);
    m_latest->setText(s.latest);
    m_min->setText(s.min);
    m_max->setText(s.max);
    m_span->setText(s.span);
    m_plot->Refresh();
}

}  // namespace tarnel
