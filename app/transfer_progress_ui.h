// The window that shows a map transfer while it runs: records done and in all, the percentage and
// the time left. A backup can be cancelled from it; a download cannot (it would leave a partial
// map in the camera), so its window has no Cancel button, says why, and refuses to close.
#pragma once

#include <QDialog>
#include <QElapsedTimer>
#include <QString>

#include "engine/controls.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace tarnel {

// "about 1 min 05 s": the time the `total - done` records left take at the rate since
// `doneAtStart` records were done `elapsedMs` ago; empty while there is no rate to go by.
QString TimeLeftText(int done, int total, int doneAtStart, qint64 elapsedMs);

class CTransferProgressDlg : public QDialog {
    Q_OBJECT
public:
    explicit CTransferProgressDlg(Transfer kind, QWidget* parent = nullptr);

    Transfer Kind() const { return m_kind; }
    // `done` records of `total` (0: not known yet).
    void SetProgress(int done, int total);
    bool CancelAsked() const { return m_cancelAsked; }

    QLabel* Heading() const { return m_heading; }
    QLabel* Records() const { return m_records; }
    QProgressBar* Bar() const { return m_bar; }
    QLabel* TimeLeft() const { return m_timeLeft; }
    QLabel* Note() const { return m_note; }                 // a download's: why it cannot stop
    QPushButton* CancelButton() const { return m_cancel; }  // a backup's only

public slots:
    // Esc and the window's close button: a backup is asked to stop; a download goes on.
    void reject() override;

signals:
    void cancelRequested();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void AskCancel();

    Transfer m_kind;
    QLabel* m_heading = nullptr;
    QLabel* m_records = nullptr;
    QProgressBar* m_bar = nullptr;
    QLabel* m_timeLeft = nullptr;
    QLabel* m_note = nullptr;
    QPushButton* m_cancel = nullptr;
    bool m_cancelAsked = false;
    QElapsedTimer m_clock;
    int m_doneAtStart = -1;
};

}  // namespace tarnel
