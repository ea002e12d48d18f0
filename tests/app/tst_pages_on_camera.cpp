// The pages on the whole window against the simulated camera: what the operator does on a page
// reaches the camera as exact lines, and a read-back shows every value of the camera's report
// on its control.
#include <QAbstractButton>
#include <QAbstractSlider>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>

#include "app/tarnel_dlg.h"
#include "connected_window.h"
#include "defectmap/map_files.h"
#include "engine/exposure.h"
#include "modal.h"
#include "pages/isp_page.h"
#include "res/ids.h"
#include "sim/pty_camera.h"

using namespace tarnel;

namespace {

// A request has ended once the gating has enabled the controls again, down to the pages'.
struct Connected : test::ConnectedWindow {
    Connected()
        : ConnectedWindow(Controls{{dlg::Main, idc::main::ConfigSelector},
                                   {dlg::Main, idc::main::Tabs},
                                   {dlg::Main, idc::main::CommandLine},
                                   {dlg::Trigger, idc::trigger::ExposureSpin},
                                   {dlg::Gain, idc::gain::DigitalGain}}) {}
    void ShowTab(int index) { window->Tabs()->Bar()->setCurrentIndex(index); }
};

using Action = std::function<void(Connected&)>;

}  // namespace

Q_DECLARE_METATYPE(Action)

class TestPagesOnCamera : public QObject {
    Q_OBJECT

private slots:
    void init() {
        QSettings(QStringLiteral("Brenlow Corporation"), QStringLiteral("tarnel")).clear();
    }

    // Every value of the report lands on its control, at connection and after "Reflash".
    void readBackShowsTheReport() {
        Connected c;
        QVERIFY(c.WaitServing());
        const std::map<std::string, std::string> report = {
            {"ExposureTime_usec", "12500"},
            {"TriggerMode", "2"},
            {"TriggerSource", "1"},
            {"TriggerSourcePolarity", "0"},
            {"Vita25kBlackOffset", "17"},
            {"Vita25kAnalogGain", "2"},
            {"Vita25kDigitalGain", "2.5"},
            {"dpc_enable", "0"},
            {"ffc_enable", "1"},
            {"readout_mode", "1"},
            {"roi_start_x", "100"},
            {"roi_end_x", "1099"},
            {"roi_start_y", "20"},
            {"roi_end_y", "519"},
            {"Exposure_Delay", "100"},
            {"StrobOut_Delay", "2000"},
            {"StrobOut_Width", "3000000"},
            {"StrobOut_Enable", "1"},
            {"StrobOut_Polarity", "0"},
            {"defect_thr_dark", "41"},
            {"defect_thr_hot", "201"},
            {"ffc_offset", "129"},
            {"ffc_gain", "1.375"},
        };
        c.camera.WithModel([&](sim::CameraModel& m) {
            for (const auto& [key, value] : report) m.params[key] = value;
        });
        // "Reflash" is a factory-mode button.
        QTest::mouseDClick(c.window.get(), Qt::LeftButton, {}, QPoint(17, 46));
        auto* code = c.W<QLineEdit>(dlg::Main, idc::main::AccessCode);
        QTest::keyClicks(code, "8526");
        QTest::keyClick(code, Qt::Key_Return);
        QVERIFY(c.window->FactoryMode());
        QTest::mouseClick(c.W<QPushButton>(dlg::Main, idc::main::Reflash), Qt::LeftButton);
        QVERIFY(c.WaitDone(2));

        namespace t = idc::trigger;
        namespace g = idc::gain;
        namespace mp = idc::mainpage;
        const QList<std::tuple<int, int, QString>> shown = {
            {dlg::Trigger, t::ExposureEdit, "12500"},
            {dlg::Trigger, t::ExposureSlider, QString::number(ExposureToSliderPos(12500))},
            {dlg::Trigger, t::ExposureUnit, "12.50 msec"},
            {dlg::Trigger, t::FreeRun, "clear"},
            {dlg::Trigger, t::TrigSlave, "checked"},
            {dlg::Trigger, t::External, "checked"},
            {dlg::Trigger, t::CameraLink, "clear"},
            {dlg::Trigger, t::ActiveLow, "checked"},
            {dlg::Trigger, t::ActiveHigh, "clear"},
            {dlg::Trigger, t::ExposureDelay, "100"},
            {dlg::Trigger, t::ExposureDelayText, "100 usec"},
            {dlg::Trigger, t::StrobeDelay, "2000"},
            {dlg::Trigger, t::StrobeDelayText, "2 msec"},
            {dlg::Trigger, t::StrobeWidth, "3000000"},
            {dlg::Trigger, t::StrobeWidthText, "3 sec"},
            {dlg::Trigger, t::StrobeEnable, "checked"},
            {dlg::Trigger, t::StrobeActiveLow, "checked"},
            {dlg::Trigger, t::StrobeActiveHigh, "clear"},
            {dlg::Gain, g::BlackOffset, "17"},
            {dlg::Gain, g::AnalogGain, "1.94x"},
            {dlg::Gain, g::DigitalGain, "2.5"},
            {dlg::MainPage, mp::Normal, "clear"},
            {dlg::MainPage, mp::Roi, "checked"},
            {dlg::MainPage, mp::RoiStartX, "100"},
            {dlg::MainPage, mp::RoiEndXLabel, "1099"},
            {dlg::MainPage, mp::RoiWidth, "1000"},
            {dlg::MainPage, mp::RoiStartY, "20"},
            {dlg::MainPage, mp::RoiEndYLabel, "519"},
            {dlg::MainPage, mp::RoiHeight, "500"},
            {dlg::MainPage, mp::Dpc, "clear"},
            {dlg::MainPage, mp::Prnu, "checked"},
            {dlg::Isp, idc::isp::DarkLevel, "41"},
            {dlg::Isp, idc::isp::HotLevel, "201"},
            {dlg::Isp, idc::isp::PrnuLevel, "129"},
            {dlg::Isp, idc::isp::PrnuGain, "1.375"},
            {dlg::Isp, idc::isp::DpcCorrection, "clear"},
            {dlg::Isp, idc::isp::PrnuCorrection, "checked"},
        };
        for (const auto& [dlgId, id, text] : shown)
            QVERIFY2(c.TextOf(dlgId, id) == text,
                     qPrintable(QString("%1/%2 shows \"%3\", expected \"%4\"")
                                    .arg(dlgId)
                                    .arg(id)
                                    .arg(c.TextOf(dlgId, id), text)));
        // In ROI mode the region can be edited.
        QVERIFY(c.W(dlg::MainPage, mp::RoiStartX)->isEnabled());
        QVERIFY(c.W(dlg::MainPage, mp::FullArea)->isEnabled());
        QVERIFY(c.TextOf(dlg::MainPage, mp::FpgaVersion) != "---");
        QVERIFY(c.TextOf(dlg::MainPage, mp::McuVersion) != "---");
    }

    // What the operator does on each page reaches the camera as exact lines.
    void pageActionsReachTheCamera_data() {
        QTest::addColumn<int>("tab");
        QTest::addColumn<Action>("action");
        QTest::addColumn<QStringList>("lines");
        namespace t = idc::trigger;
        namespace g = idc::gain;
        namespace mp = idc::mainpage;
        QTest::newRow("Main: ROI")
            << 0 << Action([](Connected& c) { c.Click(dlg::MainPage, mp::Roi); })
            << QStringList{"srm 1"};
        QTest::newRow("Main: Pattern #3")
            << 0 << Action([](Connected& c) { c.Click(dlg::MainPage, mp::Pattern3); })
            << QStringList{"ste 7"};
        QTest::newRow("Main: PRNU correction")
            << 0 << Action([](Connected& c) { c.Click(dlg::MainPage, mp::Prnu); })
            << QStringList{"sfc 1"};
        // A camera that reports its region's end before its start (each value in range on its
        // own): a new start keeps the smallest width rather than sending the region reversed.
        QTest::newRow("Main: start after a reversed report") << 0 << Action([](Connected& c) {
            c.camera.WithModel([](sim::CameraModel& m) {
                m.params["readout_mode"] = "1";
                m.params["roi_start_x"] = "5000";
                m.params["roi_end_x"] = "9";
            });
            c.window->Session().PostRequest(Request::ReadBack);
            QVERIFY(c.WaitDone(2));
            c.camera.ClearReceived();
            c.Type(dlg::MainPage, mp::RoiStartX, "100");
        }) << QStringList{"sha 100 109"};
        QTest::newRow("Trigger: Master")
            << 1 << Action([](Connected& c) { c.Click(dlg::Trigger, t::TrigMaster); })
            << QStringList{"stm 1"};
        QTest::newRow("Trigger: exposure typed")
            << 1 << Action([](Connected& c) { c.Type(dlg::Trigger, t::ExposureEdit, "1234"); })
            << QStringList{"set 1234"};
        QTest::newRow("Trigger: strobe delay")
            << 1 << Action([](Connected& c) { c.Type(dlg::Trigger, t::StrobeDelay, "2500"); })
            << QStringList{"ssd 2500"};
        QTest::newRow("Gain: black offset above range")
            << 2 << Action([](Connected& c) { c.Type(dlg::Gain, g::BlackOffset, "300"); })
            << QStringList{"sto 255"};
        QTest::newRow("Gain: digital gain")
            << 2 << Action([](Connected& c) { c.Type(dlg::Gain, g::DigitalGain, "1.26"); })
            << QStringList{"sdg 1.3"};
        QTest::newRow("Gain: analog gain") << 2 << Action([](Connected& c) {
            auto* list = c.W<QComboBox>(dlg::Gain, g::AnalogGain);
            list->setFocus();
            QTest::keyClick(list, Qt::Key_Down);
        }) << QStringList{"sag 1"};
    }
    void pageActionsReachTheCamera() {
        QFETCH(int, tab);
        QFETCH(Action, action);
        QFETCH(QStringList, lines);
        Connected c;
        QVERIFY(c.WaitServing());
        c.ShowTab(tab);
        QTest::qWait(20);
        c.camera.ClearReceived();
        action(c);
        // The worker's calls to the controls run on this thread: keep serving events.
        QVERIFY(
            QTest::qWaitFor([&] { return c.Received().size() >= lines.size() && c.Idle(); }, 5000));
        QTest::qWait(100);  // nothing more follows
        QStringList received = c.Received();
        received.removeAll(QStringLiteral("gct"));  // the link watchdog may poll meanwhile
        QCOMPARE(received, lines);
    }

    // What a page sends changes the camera: a read-back then shows it.
    void changesSurviveAReadBack() {
        Connected c;
        QVERIFY(c.WaitServing());
        c.ShowTab(2);
        c.Type(dlg::Gain, idc::gain::BlackOffset, "42");
        QVERIFY(QTest::qWaitFor([&] { return c.Received().contains("sto 42") && c.Idle(); }, 5000));
        c.W<QLineEdit>(dlg::Gain, idc::gain::BlackOffset)->clear();
        c.window->Session().PostRequest(Request::ReadBack);
        QVERIFY(c.WaitDone(2));
        QCOMPARE(c.TextOf(dlg::Gain, idc::gain::BlackOffset), QString("42"));
    }
    // A report that ends without some of the camera's lines (lost on the way, as a device
    // server may lose the first ones) is logged as a failed update naming them; the lines that
    // came still reach their controls.
    void aReportLackingLinesIsAFailedUpdate() {
        Connected c;
        QVERIFY(c.WaitServing());
        c.camera.WithModel([](sim::CameraModel& m) {
            m.params["ExposureTime_usec"] = "12500";
            m.droppedReportKeys = {"ModelNumber", "DeviceSerialNo"};
        });
        c.window->Session().PostRequest(Request::ReadBack);
        const QString failed = QStringLiteral(
            "Camera Configurations Not Updated - the report lacks ModelNumber, DeviceSerialNo\n");
        QVERIFY(QTest::qWaitFor([&] { return c.Log().contains(failed) && c.Idle(); }, 15000));
        const QString update = c.Log().mid(c.Log().lastIndexOf("Camera Configurations Update\n"));
        QCOMPARE(update, "Camera Configurations Update\n" + QString(25, '.') + "\n" + failed);
        QCOMPARE(c.Log().count("\nDone\n"), 1);  // the connection's only
        QCOMPARE(c.TextOf(dlg::Trigger, idc::trigger::ExposureEdit), QString("12500"));
    }

    // The operator's round trip of a defect map: a CSV loads on the ISP page, downloads into
    // the camera, and "Backup from Flash to *.csv" saves it again as the very same file.
    void aDownloadedMapBacksUpToTheSameCsv() {
        QTemporaryDir dir;
        const QString previous = QDir::currentPath();
        QDir::setCurrent(dir.path());  // the import's fixed intermediate files go here
        const auto restore = qScopeGuard([&] { QDir::setCurrent(previous); });
        QByteArray csv = defectmap::HeaderText(700).toLatin1() +
                         "\n(Horizental Pixel Number, Vertical Line Number)\n";
        for (int i = 0; i < 700; ++i)
            csv += QByteArray::number((i * 7919) % 5120) + ',' + QByteArray::number(i * 7 % 5120) +
                   '\n';
        QFile in(dir.filePath("map.csv"));
        QVERIFY(in.open(QIODevice::WriteOnly) && in.write(csv) == csv.size());
        in.close();

        Connected c;
        sim::Knobs knobs = c.camera.GetKnobs();
        knobs.mdtDelayMs = 10;
        c.camera.SetKnobs(knobs);
        QVERIFY(c.WaitServing());
        c.window->SetFactoryMode(true);
        auto* isp = qobject_cast<CDlg_5th*>(c.window->Page(dlg::Isp));
        QVERIFY(isp);
        isp->askCsvPath = [&] { return in.fileName(); };
        c.ShowTab(3);
        c.Click(dlg::Isp, idc::isp::LoadCsv);
        QVERIFY(QTest::qWaitFor([&] { return c.W(dlg::Isp, idc::isp::Download)->isEnabled(); }));
        c.Click(dlg::Isp, idc::isp::Download);
        QVERIFY(QTest::qWaitFor([&] { return c.Log().contains("Download Done\n") && c.Idle(); },
                                60000));

        const QString out = dir.filePath("backup.csv");
        test::OnNextModal([&](QDialog* d) {
            auto* files = qobject_cast<QFileDialog*>(d);
            QVERIFY(files);
            files->selectFile(out);
            d->accept();  // QFileDialog::accept, through the public base
        });
        // The gating enables the controls one by one: wait for this one, not only for Idle().
        QVERIFY(QTest::qWaitFor([&] { return c.W(dlg::Isp, idc::isp::BackupToCsv)->isEnabled(); }));
        c.Click(dlg::Isp, idc::isp::BackupToCsv);
        QVERIFY2(
            QTest::qWaitFor([&] { return c.Log().contains("Save Done\n") && c.Idle(); }, 60000),
            qPrintable(c.Log().right(400) + " | sent: " + c.Received().mid(0, 4).join(",") +
                       " | modal: " +
                       (QApplication::activeModalWidget()
                            ? QApplication::activeModalWidget()->metaObject()->className()
                            : "none")));
        QFile back(out);
        QVERIFY(back.open(QIODevice::ReadOnly));
        QCOMPARE(back.readAll(), csv);
    }

    // Started where no file can be made (an installation folder; /proc/self even for root), the
    // import writes into the per-user data folder, says so once, and the download sends from
    // there.
    void aMapLoadsWhereTheCurrentFolderTakesNoFiles() {
        QStandardPaths::setTestModeEnabled(true);
        const QString data = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
        QDir(data).removeRecursively();
        QTemporaryDir dir;
        QFile in(dir.filePath("map.csv"));
        const QByteArray csv = defectmap::HeaderText(2).toLatin1() + "\n\n12,34\n56,78\n";
        QVERIFY(in.open(QIODevice::WriteOnly) && in.write(csv) == csv.size());
        in.close();
        const QString previous = QDir::currentPath();
        QVERIFY(QDir::setCurrent(QStringLiteral("/proc/self")));
        const auto restore = qScopeGuard([&] { QDir::setCurrent(previous); });

        Connected c;
        QVERIFY(c.WaitServing());
        c.window->SetFactoryMode(true);
        auto* isp = qobject_cast<CDlg_5th*>(c.window->Page(dlg::Isp));
        QVERIFY(isp);
        isp->askCsvPath = [&] { return in.fileName(); };
        c.ShowTab(3);
        for (int load = 1; load <= 2; ++load) {
            c.Click(dlg::Isp, idc::isp::LoadCsv);
            QVERIFY(QTest::qWaitFor([&] { return c.Log().count("Load Done\n") == load; }));
        }
        const QString said = "The current folder is read-only; map files go to " +
                             QDir::toNativeSeparators(data) + "\n";
        QCOMPARE(c.Log().count(said), 1);
        QVERIFY(!c.Log().contains("Load Failed"));
        QFile records(QDir(data).filePath(defectmap::SRecordFile()));
        QVERIFY(records.open(QIODevice::ReadOnly));
        QVERIFY(QFileInfo::exists(QDir(data).filePath(defectmap::BinaryMapFile())));
        const QString first = QString::fromLatin1(records.readLine()).trimmed();

        c.Click(dlg::Isp, idc::isp::Download);
        QVERIFY(QTest::qWaitFor([&] { return c.Log().contains("Download Done\n") && c.Idle(); },
                                60000));
        QVERIFY(!c.Log().contains("Currupted"));
        QVERIFY(c.Received().contains(first));
    }
};

QTEST_MAIN(TestPagesOnCamera)
#include "tst_pages_on_camera.moc"
