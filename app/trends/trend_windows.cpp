/*
 * Records the readings found among the control texts and shows them in two windows, each made when
 * first opened. A text passes through TakeText into the one set of histories that the panels and
 * the button's tooltip read; a text that is no reading stops there. A visible window refreshes
 * only the panel of the series that changed, while a hidden one is left alone and catches up in
 * Show. The histories belong to TrendWindows and not to a window, so they go on filling while
 * nothing is open.
 */
#include "app/trends/trend_windows.h"

#include <QAbstractButton>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <memory>

#include "app/trends/trend_panel.h"
#include "app/trends/trend_scale.h"

namespace tarnel {

namespace {

TrendWindows::Clock SteadyWallClock() {
    auto started = std::make_shared<QElapsedTimer>();
    started->start();
    const std::int64_t wallAtStart = QDateTime::currentMSecsSinceEpoch();
    // The timer is shared because a std::function may be copied: all copies keep the same timer
    // alive and count from the same start. With a start of 1000000 and 2500 ms elapsed the result
    // is 1002500.
    return [started, wallAtStart] { return wallAtStart + started->elapsed(); };
}

const QList<int> kTemperatureSeries = {TrendTemperature};
const QList<int> kFrameRateSeries = {TrendRateC1, TrendRateC9, TrendRateD1, TrendRatioD3};

}  // namespace

// ---- a window ----------------------------------------------------------------------------------

TrendWindow::TrendWindow(const QString& title, const QList<int>& series,
                         const TrendReadings& readings, const QString& note, QWidget* parent)
    : QDialog(parent), m_series(series) {
    setWindowTitle(title);
    setModal(false);
    // Two panels a row, so that four still fit a small screen with room for their ticks.
    auto* layout = new QGridLayout(this);
    const int columns = series.size() > 1 ? 2 : 1;
    for (int s : series) {
        auto* panel = new TrendPanel(kTrendSeries[s], readings.History(s), this);
        // The number of panels made so far is this panel's place: with two columns the third one
        // (2) goes to row 1, column 0.
        layout->addWidget(panel, int(m_panels.size()) / columns, int(m_panels.size()) % columns);
        m_panels.append(panel);
    }
    // The first row under the panels, their number divided by the columns and rounded up: 4 panels
    // in 2 columns give row 2, 1 panel in 1 column gives row 1.
    const int below = (int(m_panels.size()) + columns - 1) / columns;
    m_note = new QLabel(note, this);
    m_note->setWordWrap(true);
    layout->addWidget(m_note, below, 0, 1, columns);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons, below + 1, 0, 1, columns);
}

TrendPanel* TrendWindow::PanelOf(int series) const {
    // The constructor fills m_panels in the order of m_series, so a place in one holds for the
    // other. A series this window does not show yields null, which lets TakeText offer each
    // reading to both windows.
    const qsizetype at = m_series.indexOf(series);
    return at < 0 ? nullptr : m_panels[at];
}

void TrendWindow::Refresh(int series) {
    if (TrendPanel* panel = PanelOf(series)) panel->Refresh();
}

// ---- the windows and the readings --------------------------------------------------------------

TrendWindows::TrendWindows(QWidget* mainWindow, Clock clock)
    : QObject(mainWindow),
      m_mainWindow(mainWindow),
      m_clock(clock ? std::move(clock) : SteadyWallClock()) {}

void TrendWindows::TakeText(int dlg, int id, const QString& text) {
    const int series = m_readings.Take(dlg, id, text, m_clock());
    if (series < 0) return;
    for (TrendWindow* w : {m_temperature.data(), m_frameRates.data()})
        if (w && w->isVisible()) w->Refresh(series);
    if (series == TrendTemperature) UpdateButtonTip();
    emit Recorded(series);
}

void TrendWindows::OpenOnDoubleClick(QAbstractButton* button) {
    // Set before the tooltip is made, since UpdateButtonTip does nothing without a button.
    m_button = button;
    button->installEventFilter(this);
    UpdateButtonTip();
}

void TrendWindows::UpdateButtonTip() {
    if (!m_button) return;
    const ReadingHistory& h = m_readings.History(TrendTemperature);
    QString tip = QStringLiteral("Double-click: Temperature Trend");
    if (!h.Empty()) {
        const TrendSummary s = SummaryOf(kTrendSeries[TrendTemperature], h);
        tip = QStringLiteral("%1\n%2, %3\n%4").arg(s.latest, s.min, s.max, tip);
    }
    m_button->setToolTip(tip);
}

bool TrendWindows::eventFilter(QObject* watched, QEvent* event) {
    // Not taken: the button still sees the double click as its second click. The event's type
    // is asked first: while the button is being destroyed it is no button any more, and the
    // QPointer's comparison would cast it to one.
    if (event->type() == QEvent::MouseButtonDblClick && watched == m_button &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
        ShowTemperature();
    return QObject::eventFilter(watched, event);
}

void TrendWindows::Show(QPointer<TrendWindow>& window, const QString& title,
                        const QList<int>& series, const QString& note) {
    // The pointer is taken by reference, so the new window lands in the caller's member. A
    // QPointer turns null when its window is destroyed, and the next call then makes another.
    if (!window) window = new TrendWindow(title, series, m_readings, note, m_mainWindow);
    for (int s : series) window->Refresh(s);  // it missed what came while it was hidden
    window->show();
    window->raise();
    window->activateWindow();
}

void TrendWindows::ShowTemperature() {
    Show(m_temperature, QStringLiteral("Temperature Trend"), kTemperatureSeries,
         QStringLiteral("The camera's temperature as read while connected (every 2 s and on "
                        "each click on the temperature button); the newest 24 hours are kept."));
}

void TrendWindows::ShowFrameRates() {
    Show(m_frameRates, QStringLiteral("Frame Rate Trend"), kFrameRateSeries,
         QStringLiteral("The rates read while \"Check Frame Rate\" on the FPNC page is checked; "
                        "the newest 10 minutes are kept."));
}

}  // namespace tarnel
