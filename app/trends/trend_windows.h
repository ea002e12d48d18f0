// The trend windows and the readings behind them. The main window hands over every control text
// the engine sets (TakeText); the readings among them go into the histories, and the open
// windows follow them live. "Temperature Trend" opens on a double click on the temperature button
// (its click still reads the temperature) and from the context menu; "Frame Rate Trend" from the
// context menu. Each is non-modal and exists once: opening it again brings it to the front.
#pragma once

#include <QDialog>
#include <QList>
#include <QObject>
#include <QPointer>
#include <cstdint>
#include <functional>

#include "engine/trend_readings.h"

class QAbstractButton;
class QLabel;

namespace tarnel {

class TrendPanel;

// A window of one or more trend panels, with a note on where the readings come from.
class TrendWindow : public QDialog {
    Q_OBJECT
public:
    TrendWindow(const QString& title, const QList<int>& series, const TrendReadings& readings,
                const QString& note, QWidget* parent = nullptr);

    // Series `series` has a new reading: its panel follows.
    void Refresh(int series);

    QList<TrendPanel*> Panels() const { return m_panels; }
    TrendPanel* PanelOf(int series) const;
    QLabel* Note() const { return m_note; }

private:
    QList<int> m_series;
    QList<TrendPanel*> m_panels;
    QLabel* m_note = nullptr;
};

class TrendWindows : public QObject {
    Q_OBJECT
public:
    // Milliseconds since the epoch. The default follows a steady clock from the wall-clock time
    // at the start, so the readings' times never jump when the system clock is set.
    using Clock = std::function<std::int64_t()>;

    explicit TrendWindows(QWidget* mainWindow, Clock clock = {});

    // A control's new text (GUI thread): recorded when it is a reading.
    void TakeText(int dlg, int id, const QString& text);
    // A double click on `button` opens the temperature trend; its tooltip says so and gives the
    // latest figures.
    void OpenOnDoubleClick(QAbstractButton* button);

    void ShowTemperature();
    void ShowFrameRates();
    TrendWindow* TemperatureWindow() const { return m_temperature; }
    TrendWindow* FrameRateWindow() const { return m_frameRates; }
    const TrendReadings& Readings() const { return m_readings; }

signals:
    void Recorded(int series);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Show(QPointer<TrendWindow>& window, const QString& title, const QList<int>& series,
              const QString& note);
    void UpdateButtonTip();

    QWidget* m_mainWindow;
    Clock m_clock;
    TrendReadings m_readings;
    QPointer<QAbstractButton> m_button;
    QPointer<TrendWindow> m_temperature;
    QPointer<TrendWindow> m_frameRates;
};

}  // namespace tarnel
