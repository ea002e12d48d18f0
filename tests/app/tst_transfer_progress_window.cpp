// The transfer window on the whole main window against the simulated camera: what it shows for a
// download and a backup, that a download cannot be stopped from it and closing the main window
// asks first, and that a backup cancelled from it leaves no file and a worker ready for more.
#include <QAbstractButton>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QtTest>

#include "app/modal.h"
#include "app/tarnel_dlg.h"
#include "app/transfer_progress_ui.h"
#include "connected_window.h"
#include "defectmap/map_files.h"
#include "sim/pty_camera.h"

using namespace tarnel;
namespace dm = tarnel::defectmap;

namespace {

constexpr int kEntries = 536;     // 70 lines in the S-record file
constexpr int kSimEntries = 300;  // the simulated camera's generated map: 38 data records

// Its waits watch the lines only; they do not wait for the request to end.
struct Connected : test::ConnectedWindow {
    Connected() : ConnectedWindow(std::nullopt) {}
    // Each reply line now comes after `ms`: a transfer that lasts long enough to watch.
    void Slow(int ms) {
        sim::Knobs k = camera.GetKnobs();
        k.latencyMs = ms;
        k.mdtDelayMs = 0;
        camera.SetKnobs(k);
    }
    CTransferProgressDlg* Progress() const { return window->Controls().TransferWindow(); }
};

bool WriteAll(const QString& path, const QByteArray& data) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(data) == data.size();
}

QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

class TestTransferProgressWindow : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init() {
        QSettings(QStringLiteral("Brenlow Corporation"), QStringLiteral("tarnel")).clear();
    }

    void timeLeft_data();
    void timeLeft();
    void downloadWindowCannotBeStopped();
    void closingDuringADownloadAsks_data();
    void closingDuringADownloadAsks();
    void backupCancelledFromItsWindow();

private:
    QTemporaryDir m_dir;
    QString m_oldDir;
};

void TestTransferProgressWindow::initTestCase() {
    QVERIFY(m_dir.isValid());
    m_oldDir = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_dir.path()));
    QByteArray binary;
    for (int i = 0; i < kEntries; ++i) {
        const std::uint32_t e = dm::Entry(i % 5000, i / 7);
        for (int b = 0; b < 4; ++b) binary += static_cast<char>(e >> (8 * b));
    }
    QVERIFY(
        WriteAll(dm::SRecordFile(), dm::SRecordText(binary, dm::HeaderText(kEntries).toLatin1())));
}

void TestTransferProgressWindow::cleanupTestCase() {
    QDir::setCurrent(m_oldDir);
}

void TestTransferProgressWindow::timeLeft_data() {
    QTest::addColumn<int>("done");
    QTest::addColumn<int>("total");
    QTest::addColumn<int>("doneAtStart");
    QTest::addColumn<qint64>("elapsedMs");
    QTest::addColumn<QString>("text");

    // 41 ms a record, a full map of 6250 records: 256 s in all.
    QTest::newRow("full map at the start") << 10 << 6250 << 0 << qint64(410) << "about 4 min 16 s";
    QTest::newRow("seconds rounded up") << 69 << 70 << 0 << qint64(69 * 41) << "about 1 s";
    QTest::newRow("from the first figures seen") << 30 << 70 << 20 << qint64(1000) << "about 4 s";
    QTest::newRow("hours") << 1 << 6250 << 0 << qint64(1000) << "about 1 h 44 min";
    QTest::newRow("nothing left") << 70 << 70 << 0 << qint64(2870) << "about 0 s";
    QTest::newRow("no record yet") << 0 << 70 << 0 << qint64(500) << "";
    QTest::newRow("total not known") << 5 << 0 << 0 << qint64(500) << "";
}

void TestTransferProgressWindow::timeLeft() {
    QFETCH(int, done);
    QFETCH(int, total);
    QFETCH(int, doneAtStart);
    QFETCH(qint64, elapsedMs);
    QFETCH(QString, text);
    QCOMPARE(TimeLeftText(done, total, doneAtStart, elapsedMs), text);
}

void TestTransferProgressWindow::downloadWindowCannotBeStopped() {
    Connected c;
    QVERIFY(c.WaitServing());
    c.Slow(20);
    c.window->Session().PostRequest(Request::DownloadDefectMap);
    QVERIFY(QTest::qWaitFor([&] { return c.Progress() && c.Progress()->Bar()->maximum() > 0; }));

    CTransferProgressDlg* d = c.Progress();
    QCOMPARE(d->Kind(), Transfer::Download);
    QVERIFY(d->isVisible());
    QVERIFY(!d->isModal());
    QCOMPARE(d->windowTitle(), QString("Defect map download"));
    QCOMPARE(d->Heading()->text(), QString("Downloading the defect map to the camera"));
    QCOMPARE(d->Bar()->minimum(), 0);
    QCOMPARE(d->Bar()->maximum(), 70);
    QVERIFY2(QRegularExpression("^Record \\d+ of 70$").match(d->Records()->text()).hasMatch(),
             qPrintable(d->Records()->text()));
    QVERIFY(d->Bar()->text().endsWith(" %"));
    QVERIFY(d->TimeLeft()->text().startsWith("Time left: "));
    // No way to stop it: no button at all, a note that says why, and it stays open.
    QCOMPARE(d->CancelButton(), nullptr);
    QVERIFY(d->findChildren<QAbstractButton*>().isEmpty());
    QVERIFY(d->Note()->text().contains("cannot be stopped"));
    QTest::keyClick(d, Qt::Key_Escape);
    d->close();
    QVERIFY(d->isVisible());
    QVERIFY(!c.window->Controls().TransferCancelled());

    // Records done keep rising, with a time left once there is a rate.
    const int seen = d->Bar()->value();
    QVERIFY(QTest::qWaitFor([&] { return c.Progress() && c.Progress()->Bar()->value() > seen; }));
    QVERIFY(QTest::qWaitFor(
        [&] { return c.Progress() && c.Progress()->TimeLeft()->text().contains(" s"); }));

    QVERIFY(QTest::qWaitFor([&] { return c.Log().contains("Download Done\n"); }, 15000));
    QVERIFY(QTest::qWaitFor([&] { return c.Progress() == nullptr; }));
    QVERIFY(c.Received().contains("adt"));
}

void TestTransferProgressWindow::closingDuringADownloadAsks_data() {
    QTest::addColumn<bool>("yes");
    QTest::newRow("No keeps the window and the download") << false;
    QTest::newRow("Yes closes") << true;
}

void TestTransferProgressWindow::closingDuringADownloadAsks() {
    QFETCH(bool, yes);
    Connected c;
    QVERIFY(c.WaitServing());
    c.Slow(20);
    c.window->Session().PostRequest(Request::DownloadDefectMap);
    QVERIFY(QTest::qWaitFor([&] { return c.Progress() && c.Progress()->Bar()->value() > 0; }));

    QString question;
    test::OnNextModal([&](QDialog* d) {
        auto* box = qobject_cast<QMessageBox*>(d);
        QVERIFY(box);
        question = box->text();
        box->button(yes ? QMessageBox::Yes : QMessageBox::No)->click();
    });
    c.window->close();
    QVERIFY(question.contains("partial map"));

    if (!yes) {
        QVERIFY(c.window->isVisible());
        QVERIFY(c.window->Session().WorkerRunning());
        QVERIFY(QTest::qWaitFor([&] { return c.Log().contains("Download Done\n"); }, 15000));
        QCOMPARE(c.Received().filter(QRegularExpression("^S")).size(), 70);
        QVERIFY(c.Received().contains("adt"));
        // Once it is over, closing no longer asks.
        QVERIFY(QTest::qWaitFor([&] { return c.Progress() == nullptr; }));
        c.window->close();
        QVERIFY(!c.window->isVisible());
    } else {
        QVERIFY(!c.window->isVisible());
        QVERIFY(!c.window->Session().WorkerRunning());
        QVERIFY(!c.Received().contains("adt"));
    }
}

void TestTransferProgressWindow::backupCancelledFromItsWindow() {
    Connected c;
    QVERIFY(c.WaitServing());
    c.Slow(20);
    const QString kept = m_dir.filePath("kept.csv");
    QVERIFY(WriteAll(kept, "an earlier backup\n"));

    c.window->Session().PostRequest(Request::BackupDefectMap);
    QVERIFY(QTest::qWaitFor([&] { return c.Progress() && c.Progress()->Bar()->value() >= 3; }));
    CTransferProgressDlg* d = c.Progress();
    QCOMPARE(d->Kind(), Transfer::Backup);
    QCOMPARE(d->windowTitle(), QString("Defect map backup"));
    QCOMPARE(d->Heading()->text(), QString("Backing up the defect map from the camera"));
    QCOMPARE(d->Bar()->maximum(), (kSimEntries + 7) / 8);
    QVERIFY2(QRegularExpression("^Record \\d+ of 38$").match(d->Records()->text()).hasMatch(),
             qPrintable(d->Records()->text()));
    QVERIFY(d->CancelButton());
    QCOMPARE(d->CancelButton()->text(), QString("Cancel"));

    // A save dialog would mean a file: none may open.
    bool saveAsked = false;
    test::OnNextModal([&](QDialog* dialog) {
        saveAsked = qobject_cast<QFileDialog*>(dialog) != nullptr;
        dialog->reject();
    });
    QTest::mouseClick(d->CancelButton(), Qt::LeftButton);
    QVERIFY(!d->CancelButton()->isEnabled());
    QVERIFY(QTest::qWaitFor([&] { return c.Log().contains("Backup cancelled\n"); }, 15000));
    QVERIFY(QTest::qWaitFor([&] { return c.Progress() == nullptr; }));
    QCOMPARE(c.Received().last(), QString("gct"));
    QVERIFY(!c.Log().contains("Backup Currupted"));
    QVERIFY(!saveAsked);
    QCOMPARE(ReadAll(kept), QByteArray("an earlier backup\n"));

    // The worker takes the next backup, which runs to its end: the cancel is not carried over.
    const int before = c.Received().size();
    c.window->Session().PostRequest(Request::BackupDefectMap);
    QVERIFY(QTest::qWaitFor([&] { return saveAsked; }, 15000));
    const QStringList second = c.Received().mid(before);
    QCOMPARE(second.count("OK"), 1 + (kSimEntries + 7) / 8 + 2);  // S0, the data, S5, S7
}

QTEST_MAIN(TestTransferProgressWindow)
#include "tst_transfer_progress_window.moc"
