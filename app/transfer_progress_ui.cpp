/*
 * Shows how far a defect map transfer has come and estimates the time it still needs. The
 * constructor builds one of two layouts, a download with a note or a backup with a Cancel button,
 * and SetProgress() then refreshes the labels and the bar on each report. Cancel, Esc and the
 * close button all end in the same request, which goes out as cancelRequested at most once. None
 * of them hides the window.
 */
#include "app/transfer_progress_ui.h"

#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace tarnel {

// Scales the elapsed time by records left over records done since the start. With done 30, total
// 101, doneAtStart 10 and 4000 ms, 20 records took 4 s, so the 71 left need 14.2 s, shown as
// "about 15 s".
QString TimeLeftText(int done, int total, int doneAtStart, qint64 elapsedMs) {
    // Past this check the divisor below is above zero.
    if (total <= 0 || done <= doneAtStart || elapsedMs <= 0) return QString();
    const qint64 left = std::max(0, total - done);
    // Rounded up: "0 s" only once nothing is left.
    const qint64 seconds = (left * elapsedMs + qint64(done - doneAtStart) * 1000 - 1) /
                           (qint64(done - doneAtStart) * 1000);
    if (seconds < 60) return QStringLiteral("about %1 s").arg(seconds);
    if (seconds < 3600)
        return QStringLiteral("about %1 min %2 s")
            .arg(seconds / 60)
            .arg(seconds % 60, 2, 10, QLatin1Char('0'));
    // Seconds are dropped from an hour on: 3725 s gives "about 1 h 02 min".
    return QStringLiteral("about %1 h %2 min")
        .arg(seconds / 3600)
        .arg(seconds % 3600 / 60, 2, 10, QLatin1Char('0'));
}

CTransferProgressDlg::CTransferProgressDlg(Transfer kind, QWidget* parent)
    : QDialog(parent), m_kind(kind) {
    const bool download = kind == Transfer::Download;
    setWindowTitle(download ? QStringLiteral("Defect map download")
                            : QStringLiteral("Defect map backup"));
    setModal(false);  // the main window stays usable: its log shows the transfer too

    auto* layout = new QVBoxLayout(this);
    m_heading = new QLabel(download ? QStringLiteral("Downloading the defect map to the camera")
                                    : QStringLiteral("Backing up the defect map from the camera"),
                           this);
    m_records = new QLabel(this);
    m_records->setAccessibleName(QStringLiteral("Records"));
    m_bar = new QProgressBar(this);
    m_bar->setAccessibleName(QStringLiteral("Progress"));
    m_bar->setFormat(QStringLiteral("%p %"));
    m_bar->setMinimumWidth(320);
    m_timeLeft = new QLabel(this);
    m_timeLeft->setAccessibleName(QStringLiteral("Time left"));
    layout->addWidget(m_heading);
    layout->addWidget(m_records);
    layout->addWidget(m_bar);
    layout->addWidget(m_timeLeft);
    if (download) {
        m_note = new QLabel(
            QStringLiteral("A download cannot be stopped halfway: the camera would keep a partial "
                           "map. Please wait until it is done."),
            this);
        m_note->setWordWrap(true);
        layout->addWidget(m_note);
    } else {
        auto* buttons = new QDialogButtonBox(this);
        m_cancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
        connect(m_cancel, &QPushButton::clicked, this, &CTransferProgressDlg::AskCancel);
        layout->addWidget(buttons);
    }
    m_clock.start();
    // A total of 0 puts the window in its waiting state until a report brings the real total.
    SetProgress(0, 0);
}

void CTransferProgressDlg::SetProgress(int done, int total) {
    if (m_doneAtStart < 0) {
        m_doneAtStart = done;
        m_clock.restart();
    }
    if (total > 0) {
        m_records->setText(QStringLiteral("Record %1 of %2").arg(done).arg(total));
        m_bar->setRange(0, total);
        // QProgressBar ignores a value outside its range, so a count above the total is cut to
        // show a full bar.
        m_bar->setValue(std::min(done, total));
    } else {
        m_records->setText(
            QStringLiteral("Record %1 (waiting for the number of records)").arg(done));
        m_bar->setRange(0, 0);  // busy: no percentage yet
    }
    const QString left = TimeLeftText(done, total, m_doneAtStart, m_clock.elapsed());
    m_timeLeft->setText(QStringLiteral("Time left: ") +
                        (left.isEmpty() ? QStringLiteral("estimating...") : left));
}

void CTransferProgressDlg::AskCancel() {
    // The slot can be reached again through Esc or the close button after Cancel is disabled.
    if (m_cancelAsked) return;
    m_cancelAsked = true;
    m_cancel->setEnabled(false);
    m_heading->setText(QStringLiteral("Cancelling the backup after the current record"));
    emit cancelRequested();
}

void CTransferProgressDlg::reject() {
    // Doesn't call QDialog::reject(), which would hide the window. The check on the kind also
    // matters because a download has no m_cancel for AskCancel() to disable.
    if (m_kind == Transfer::Backup) AskCancel();
}

void CTransferProgressDlg::closeEvent(QCloseEvent* event) {
    // The window goes when the transfer ends, not before.
    reject();
    event->ignore();
}

}  // namespace tarnel
