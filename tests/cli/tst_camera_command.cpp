// `tarnel camera`, run as a program against simulated cameras on ptys: exact stdout, exit
// status, the lines on the wire, and the files it leaves.
#include <signal.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>

#include "clsim.h"
#include "defectmap/map_files.h"
#include "engine/settings.h"
#include "relay_server.h"
#include "responder.h"
#include "ser2net.h"
#include "serial/holding_process.h"
#include "sim/pty_camera.h"

using namespace tarnel;
using sim::CameraModel;
using sim::Knobs;
using sim::PtyCamera;

namespace {

// initTestCase stores this code in the test's profile, and Start passes it through
// TARNEL_ACCESS_CODE when a test asks for it. Both must hold the same text, or a run with
// --factory ends as wrong usage.
const QString kCode = QStringLiteral("cli-test-code");

// The starting point for the simulated cameras: mdt is answered without the delay it has
// otherwise. A test that needs a slow, silent or refusing camera changes its own copy before it
// creates the camera, as verifyFindsAMapThatDiffers does to get the delay back.
Knobs Quick() {
    Knobs k;
    k.mdtDelayMs = 0;
    return k;
}

QString Dev(const PtyCamera& c) {
    return QString::fromStdString(c.DevicePath());
}

// The lines the camera has received so far, in order. They add up over several runs on one camera:
// two runs of a command that only connects leave kConnect twice. A test that wants the second run
// alone calls ClearReceived in between.
QStringList Received(const PtyCamera& c) {
    QStringList out;
    for (const auto& l : c.Received()) out << QString::fromStdString(l);
    return out;
}

// The report as `show` prints it: the simulated camera's keys and values, in its order.
QByteArray ShowText(const CameraModel& m) {
    // Built from a model and not from fixed text, so a test that changes a parameter can ask the
    // same model for the output to expect. A key the model does not hold makes at() throw, which
    // ends the test and does not leave a gap in the text.
    QByteArray text;
    for (const std::string& key : CameraModel::ParameterKeys())
        text += QByteArray::fromStdString(key + " " + m.params.at(key) + "\n");
    return text;
}

// A missing file gives a text of its own, so that it can be told from an empty one.
// silenceMidTransfer compares with it to see that no file was created.
QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// A failing QVERIFY returns from this helper alone: the test is marked as failed, but its
// remaining lines still run.
void Write(const QString& path, const QByteArray& data) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// What `info` prints for the simulated camera on `port`.
QByteArray InfoText(const QString& port) {
    // The identity and the temperature are those the simulated camera starts with. The last line
    // repeats the port as the user named it, so the same text serves for a device path, a server's
    // URL or a placeholder that is replaced later.
    return "model VZ-701R-HB\n"
           "device_serial_number VZ16050123\n"
           "sensor_serial_number V25K-A1-00871\n"
           "fpga_version V1.07\n"
           "mcu_version V2.31\n"
           "temperature 43.5C\n"
           "port " +
           port.toUtf8() + "\n";
}

// What discovery and the read-back send before a command's own lines.
const QStringList kConnect{"gmn", "gci", "GetParameter", "gfv", "gmv", "gbd"};

// Four cameras as a line has them: the first silent, one slow, one that refuses a trigger
// mode, each with its own serial number.
struct Line {
    // Each camera stands behind its own pointer, so it keeps its address while the vector grows.
    // `ports` holds the device paths in the same order, and the tests use one index for both.
    std::vector<std::unique_ptr<PtyCamera>> cams;
    QStringList ports;
    Line() {
        // The last digit is the camera's index. fleetShowAsJson and fleetLoad build the serial
        // number they expect from that digit, so the two have to change together.
        const char* serials[] = {"VZ16050900", "VZ16050901", "VZ16050902", "VZ16050903"};
        for (int i = 0; i < 4; ++i) {
            Knobs k = Quick();
            // Index 0 never answers, 2 answers late and 3 keeps its TriggerMode whatever it is
            // sent; 1 is an ordinary camera. The fleet tests count on these places: their loops
            // over the cameras that answer run from 1 to 3.
            k.silent = i == 0;
            k.latencyMs = i == 2 ? 40 : 0;
            if (i == 3) k.refusedKey = "TriggerMode";
            cams.push_back(std::make_unique<PtyCamera>(k));
            const std::string serial = serials[i];
            cams.back()->WithModel(
                [serial](CameraModel& m) { m.params["DeviceSerialNo"] = serial; });
            ports << Dev(*cams.back());
        }
    }
    // One --port per camera in the order of `cams`. The program reports in the order the ports are
    // named, so this also fixes the order of the expected output.
    QStringList Options() const {
        QStringList o;
        for (const QString& p : ports) o << "--port" << p;
        return o;
    }
    PtyCamera& operator[](int i) { return *cams[static_cast<std::size_t>(i)]; }
};

}  // namespace

// Each test starts the real program and plays the other end of its ports. The simulated cameras go
// on answering while the test is blocked in waitForFinished, so their state is read and changed
// through WithModel. A run is then judged by exit status, both output streams, the lines a camera
// received and the files in m_dir.
class TstCameraCommand : public QObject {
    Q_OBJECT

    struct Result {
        // -1 stands for a program that had to be killed after the time limit and -2 for one that
        // crashed. No test expects either, so both fail where the status is compared.
        int status = -1;
        QByteArray out, err;
    };

    // Also the working directory of the programs started by Start, so a relative file name in the
    // arguments lands here. The tests share it; those that reuse a name or look for a missing file
    // remove or overwrite it first.
    QTemporaryDir m_dir;

    // `extraEnv`: VAR=value words.
    void Start(QProcess& p, const QStringList& args, bool factoryCode,
               const QStringList& extraEnv = {}) {
        // Whatever the person running the tests has set for the access code, the library folders
        // or the test library would change the outcome, so these three are taken out. The words of
        // `extraEnv` are added last and can put one back.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("TARNEL_ACCESS_CODE"));
        env.remove(QStringLiteral("CLSERIALPATH"));
        env.remove(QStringLiteral("TARNEL_CLSIM"));
        // Gives the code only; the option --factory has to be among the arguments as well. A test
        // that passes the option without the code would be asked for it.
        if (factoryCode) env.insert(QStringLiteral("TARNEL_ACCESS_CODE"), kCode);
        for (const QString& word : extraEnv)
            env.insert(word.section('=', 0, 0), word.section('=', 1));
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(m_dir.path());
        p.start(QStringLiteral(TARNEL_BINARY), QStringList{"camera"} + args);
    }
    static Result Finish(QProcess& p) {
        // It may have ended already, while the test waited.
        if (p.state() != QProcess::NotRunning && !p.waitForFinished(120000)) {
            // The second wait collects the killed process, so that the QProcess is not destroyed
            // while its program is still running. The default Result that follows has status -1.
            p.kill();
            p.waitForFinished();
            return {};
        }
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2,
                p.readAllStandardOutput(), p.readAllStandardError()};
    }
    // Blocks until the program has ended. A test that has to act during the run, with a signal or
    // a change of the camera, calls Start and Finish itself and does its part between them.
    Result Run(const QStringList& args, bool factoryCode = false,
               const QStringList& extraEnv = {}) {
        QProcess p;
        Start(p, args, factoryCode, extraEnv);
        return Finish(p);
    }
    QString Path(const QString& name) const { return m_dir.filePath(name); }

private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        // The test's own profile (XDG_CONFIG_HOME), which the program reads as well.
        SetAccessCode(kCode);
    }

    void info() {
        PtyCamera cam(Quick());
        const Result r = Run({"--port", Dev(cam), "info"});
        QCOMPARE(r.status, 0);
        QCOMPARE(r.out, InfoText(Dev(cam)));
        // The temperature is not part of the parameter report, so info sends one line of its own,
        // gct, after those of the connection.
        QCOMPARE(Received(cam), kConnect + QStringList{"gct"});
    }

    void infoAsJson() {
        PtyCamera cam(Quick());
        const Result r = Run({"--port", Dev(cam), "--json", "info"});
        QCOMPARE(r.status, 0);
        const QJsonObject o = QJsonDocument::fromJson(r.out).object();
        // The seven lines of the text form, and temperature_unit, which is split off from the
        // temperature.
        QCOMPARE(int(o.size()), 8);
        QCOMPARE(o.value("device_serial_number").toString(), QString("VZ16050123"));
        // The camera's "43.5C": a number, and its unit beside it.
        QVERIFY(o.value("temperature").isDouble());
        QCOMPARE(o.value("temperature").toDouble(), 43.5);
        QCOMPARE(o.value("temperature_unit").toString(), QString("C"));
        QCOMPARE(o.value("fpga_version").toString(), QString("V1.07"));
        QCOMPARE(o.value("port").toString(), Dev(cam));
    }

    void show() {
        PtyCamera cam(Quick());
        const Result r = Run({"--port", Dev(cam), "show"});
        QCOMPARE(r.status, 0);
        QCOMPARE(r.out, ShowText(CameraModel()));
        QCOMPARE(r.err, QByteArray());  // the log is not shown on success
        // The report read while connecting is the one printed: show adds no line of its own.
        QCOMPARE(Received(cam), kConnect);
    }

    // --verbose shows the whole log: the port probed, the read-back.
    void verboseShowsTheLog() {
        PtyCamera cam(Quick());
        const Result r = Run({"--port", Dev(cam), "--verbose", "show"});
        QCOMPARE(r.status, 0);
        QCOMPARE(r.out, ShowText(CameraModel()));
        // The log goes to standard error and begins with the port and the model that answered
        // there; standard output stays the same as without --verbose. The two lines looked for
        // below carry a line feed on both sides, so that only whole lines match.
        QVERIFY2(r.err.startsWith("\"" + Dev(cam).toUtf8() + "\" - VZ-701R-HB\n"),
                 r.err.constData());
        for (const char* line : {"\nCamera Configurations Update\n", "\nDone\n"})
            QVERIFY2(r.err.contains(line), r.err.constData());
    }

    void showAsJson() {
        PtyCamera cam(Quick());
        // A serial number made of digits alone would pass for a number. The check at the end shows
        // that the type is chosen by the key and not by the look of the value.
        cam.WithModel([](CameraModel& m) { m.params["DeviceSerialNo"] = "12345"; });
        const Result r = Run({"--port", Dev(cam), "--json", "show"});
        QCOMPARE(r.status, 0);
        const QJsonObject o = QJsonDocument::fromJson(r.out).object();
        QCOMPARE(int(o.size()), int(CameraModel::ParameterKeys().size()));
        QVERIFY(o.value("ExposureTime_usec").isDouble());
        QCOMPARE(o.value("ExposureTime_usec").toInt(), 20000);
        QCOMPARE(o.value("ffc_gain").toDouble(), 1.25);
        // Every value the camera reports as a number is a JSON number.
        for (const std::string& key : CameraModel::ParameterKeys())
            if (key != "ModelNumber" && key != "DeviceSerialNo" && key != "SensorSerialNo")
                QVERIFY2(o.value(QString::fromStdString(key)).isDouble(), key.c_str());
        // A serial number of digits stays text.
        QCOMPARE(o.value("DeviceSerialNo").toString(), QString("12345"));
    }

    void send_data() {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<bool>("answerGct");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("out");
        QTest::newRow("one line") << QStringList{"gct"} << true << 0
                                  << QByteArray("Temperature 43.5C\n");
        // One command, four lines of answer: all of them belong to it and are printed.
        QTest::newRow("an answer of several lines")
            << QStringList{"rst 1"} << true << 0
            << QByteArray("Restarting\nFPGA Configured\nSensor Initialized\nInitialization OK\n");
        QTest::newRow("two commands, in order")
            << QStringList{"gfv", "gmv"} << true << 0 << QByteArray("V1.07\nV2.31\n");
        // The text holds printf conversions, which must reach the camera and come back unchanged;
        // passed on as a format they would be expanded.
        QTest::newRow("percent signs go out as typed")
            << QStringList{"WriteModelNumber %s%d"} << true << 0
            << QByteArray("ModelNumber %s%d\n");
        // The unanswered command does not stop the one after it: gfv is still sent and its answer
        // printed, and the run ends with 3 for the one that failed.
        QTest::newRow("no answer is a time-out")
            << QStringList{"gct", "gfv"} << false << 3 << QByteArray("V1.07\n");
    }
    void send() {
        QFETCH(QStringList, lines);
        QFETCH(bool, answerGct);
        QFETCH(int, status);
        QFETCH(QByteArray, out);
        Knobs k = Quick();
        // With this off the camera leaves gct unanswered while it answers everything else, so the
        // program finds the camera and fails at that one line.
        k.answerGct = answerGct;
        PtyCamera cam(k);
        const Result r = Run(QStringList{"--port", Dev(cam), "send"} + lines);
        QCOMPARE(r.status, status);
        QCOMPARE(r.out, out);
        // Each line goes out exactly once and in the order given. The unanswered gct is not sent a
        // second time either.
        QCOMPARE(Received(cam), kConnect + lines);
        if (!answerGct) QVERIFY2(r.err.contains("no answer to \"gct\""), r.err.constData());
    }

    // `sent` holds the command's own lines only; set() puts those of the connection before them
    // and those of the read-back after them. `errHolds` may be empty, and then it matches any
    // text.
    void set_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("factory");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("out");
        QTest::addColumn<QStringList>("sent");
        QTest::addColumn<QByteArray>("errHolds");
        const int usage = 64;
        // Printed and sent in different orders: the output follows the camera's report, with the
        // exposure first, while the trigger mode is the first to go out.
        QTest::newRow("two keys, printed in report order")
            << QStringList{"TriggerMode", "1", "ExposureTime_usec", "12500"} << false << 0
            << QByteArray("ExposureTime_usec 20000 -> 12500\nTriggerMode 0 -> 1\n")
            << QStringList{"stm 1", "set 12500"} << QByteArray();
        // The region is named first but the readout mode is sent first, so the order of the
        // arguments does not decide. The camera takes both ends of a side in one command: sva 0 99
        // joins the camera's own start, 0, with the new end, 99.
        QTest::newRow("readout mode goes before the region")
            << QStringList{"roi_end_y", "99", "readout_mode", "1"} << false << 0
            << QByteArray("readout_mode 0 -> 1\nroi_end_y 5119 -> 99\n")
            << QStringList{"srm 1", "sva 0 99"} << QByteArray();
        QTest::newRow("digital gain with one decimal")
            << QStringList{"Vita25kDigitalGain", "2.5"} << false << 0
            << QByteArray("Vita25kDigitalGain 1.0 -> 2.5\n") << QStringList{"sdg 2.5"}
            << QByteArray();
        QTest::newRow("unknown key lists the known ones")
            << QStringList{"Exposure", "5"} << false << usage << QByteArray() << QStringList()
            << QByteArray("unknown key \"Exposure\"; the keys are:\n  readout_mode\n");
        QTest::newRow("out of range names the range")
            << QStringList{"TriggerMode", "3"} << false << usage << QByteArray() << QStringList()
            << QByteArray("TriggerMode: 3 is out of range (0 ~ 2)");
        QTest::newRow("below the range")
            << QStringList{"ExposureTime_usec", "9"} << false << usage << QByteArray()
            << QStringList() << QByteArray("(10 ~ 10000000)");
        // The whole word has to be a number; the leading 1 is not taken on its own.
        QTest::newRow("not a number")
            << QStringList{"TriggerMode", "1x"} << false << usage << QByteArray() << QStringList()
            << QByteArray("TriggerMode: \"1x\" is not a whole number (0 ~ 2)");
        QTest::newRow("a key without value")
            << QStringList{"TriggerMode", "1", "TriggerSource"} << false << usage << QByteArray()
            << QStringList() << QByteArray("has no value");
        QTest::newRow("factory-only key without --factory")
            << QStringList{"fpnc_enable", "1"} << false << usage << QByteArray() << QStringList()
            << QByteArray("fpnc_enable needs --factory");
        // The same arguments as in the row above. Only the factory mode makes the difference
        // between a refusal and sfe 1.
        QTest::newRow("factory-only key with --factory")
            << QStringList{"fpnc_enable", "1"} << true << 0 << QByteArray("fpnc_enable 0 -> 1\n")
            << QStringList{"sfe 1"} << QByteArray();
        // Everything after the command word is an argument: "-5" is a value, not an option.
        QTest::newRow("a negative value reaches the range check")
            << QStringList{"Vita25kBlackOffset", "-5"} << false << usage << QByteArray()
            << QStringList() << QByteArray("Vita25kBlackOffset: -5 is out of range (0 ~ 255)");
        QTest::newRow("a value that looks like an option")
            << QStringList{"TriggerMode", "--1"} << false << usage << QByteArray() << QStringList()
            << QByteArray("TriggerMode: \"--1\" is not a whole number (0 ~ 2)");
        // --json is an option wherever it cannot be a value: after a key it is the key's value.
        QTest::newRow("--json as a value")
            << QStringList{"TriggerMode", "--json"} << false << usage << QByteArray()
            << QStringList() << QByteArray("TriggerMode: \"--json\" is not a whole number (0 ~ 2)");
        // Words after set alternate between key and value. TriggerMode and 1 make a pair, so the
        // third word stands where a key would and is read as the option, which set does not take.
        QTest::newRow("--json in a key's place")
            << QStringList{"TriggerMode", "1", "--json"} << false << usage << QByteArray()
            << QStringList() << QByteArray("--json applies to list, info, show and load only");
        // Only the start is given, so the end is the camera's 5119. The width is 5119 - 4000 + 1 =
        // 1120, a multiple of 10 within 10 ~ 5120, and the command carries both ends.
        QTest::newRow("a region the Main page keeps")
            << QStringList{"roi_start_x", "4000"} << false << 0
            << QByteArray("roi_start_x 0 -> 4000\n") << QStringList{"sha 4000 5119"}
            << QByteArray();
    }
    void set() {
        QFETCH(QStringList, args);
        QFETCH(bool, factory);
        QFETCH(int, status);
        QFETCH(QByteArray, out);
        QFETCH(QStringList, sent);
        QFETCH(QByteArray, errHolds);
        PtyCamera cam(Quick());
        QStringList options{"--port", Dev(cam)};
        if (factory) options << "--factory";
        // The option and the code go together: with the option alone the program would have no
        // code to check.
        const Result r = Run(options + QStringList{"set"} + args, factory);
        QCOMPARE(r.status, status);
        QCOMPARE(r.out, out);
        QVERIFY2(r.err.contains(errHolds), r.err.constData());
        // Wrong usage is found before the camera is asked anything.
        if (status == 64 && !errHolds.contains("needs --factory"))
            QCOMPARE(Received(cam), QStringList());
        // kConnect without its first two lines is the read-back: the report, the two versions and
        // gbd. A set that succeeds ends with one, after its own commands.
        if (status == 0) QCOMPARE(Received(cam), kConnect + sent + kConnect.mid(2));
        if (status == 0) QCOMPARE(r.err, QByteArray());
    }

    // The region keeps the Main page's rules, with the camera's own values for what is not given;
    // a region against them is refused after the read-back, before anything is sent.
    void regionAgainstTheRules_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QByteArray>("err");
        // The test gives the camera roi_end_x 100 and roi_start_y 300. Here the end is missing
        // from the arguments, so the camera's counts: 100 - 4000 + 1 = -3899.
        QTest::newRow("start beyond the camera's end")
            << QStringList{"roi_start_x", "4000"}
            << QByteArray(
                   "roi_start_x 4000, roi_end_x 100: a width of -3899; the width must be "
                   "10 ~ 5120 columns\n");
        // 104 - 0 + 1 = 105 lies within 10 ~ 5120, so it is the multiple of 10 that fails here and
        // not the range.
        QTest::newRow("a width that is no multiple of 10")
            << QStringList{"roi_end_x", "104"}
            << QByteArray(
                   "roi_start_x 0, roi_end_x 104: a width of 105; the width must be a "
                   "multiple of 10\n");
        // Both ends come from the arguments, in either order: 5004 - 5000 + 1 = 5. This is no
        // multiple of 10 either, but the message names the range, so the range is judged first.
        QTest::newRow("both sides given, the camera's not used")
            << QStringList{"roi_end_x", "5004", "roi_start_x", "5000"}
            << QByteArray(
                   "roi_start_x 5000, roi_end_x 5004: a width of 5; the width must be "
                   "10 ~ 5120 columns\n");
        // The end equals the camera's start, 300, so the height is 300 - 300 + 1 = 1. The smallest
        // height is 2, where the smallest width is 10.
        QTest::newRow("a height of 1 with the camera's start")
            << QStringList{"roi_end_y", "300"}
            << QByteArray(
                   "roi_start_y 300, roi_end_y 300: a height of 1; the height must be "
                   "2 ~ 5120 lines\n");
    }
    void regionAgainstTheRules() {
        QFETCH(QStringList, args);
        QFETCH(QByteArray, err);
        PtyCamera cam(Quick());
        cam.WithModel([](CameraModel& m) {
            m.params["roi_end_x"] = "100";
            m.params["roi_start_y"] = "300";
        });
        const Result r = Run(QStringList{"--port", Dev(cam), "set"} + args);
        QCOMPARE(r.status, 64);
        QCOMPARE(r.out, QByteArray());
        // Only the end of standard error is compared, as other lines may come before the message
        // when a run fails.
        QVERIFY2(r.err.endsWith("tarnel camera: " + err), r.err.constData());
        QCOMPARE(Received(cam), kConnect);
    }

    // ---- stored sets ----------------------------------------------------------------------------

    void config_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("factory");
        QTest::addColumn<int>("active");  // the camera's set before
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("out");
        QTest::addColumn<QStringList>("sent");  // after discovery and read-back
        QTest::addColumn<int>("activeAfter");
        // The lines that read the camera's state again after a change. Discovery sends the same
        // four after its gmn and gci.
        const QStringList readBack{"GetParameter", "gfv", "gmv", "gbd"};
        QTest::newRow("show the active set")
            << QStringList() << false << 2 << 0 << QByteArray("User2\n") << QStringList() << 2;
        // Outside factory mode the camera has to restart into the new set. Set 1 is chosen, the
        // camera restarted and read; then gci asks which set is active, and the camera is read
        // once more.
        QTest::newRow("switch: restart, read-back, then gci and read-back")
            << QStringList{"User1"} << false << 0 << 0 << QByteArray("Factory -> User1\n")
            << QStringList{"sci 1", "rst 1"} + readBack + QStringList{"gci"} + readBack << 1;
        // In factory mode the new set is chosen without rst, so a single gci and one read-back
        // follow.
        QTest::newRow("switch in factory mode: no restart")
            << QStringList{"Factory"} << true << 2 << 0 << QByteArray("User2 -> Factory\n")
            << QStringList{"sci 0", "gci"} + readBack << 0;
        // The name is matched whatever its case, and printed in its usual spelling. As that set is
        // already active, neither a restart nor a read-back is due.
        QTest::newRow("the active set: nothing sent")
            << QStringList{"user2"} << false << 2 << 0 << QByteArray("User2\n") << QStringList()
            << 2;
        // sct takes the number of the active set: 0 for Factory, 1 for User1, 2 for User2.
        QTest::newRow("save into a user set")
            << QStringList{"--save"} << false << 2 << 0
            << QByteArray("settings stored into User2\n") << QStringList{"sct 2"} << 2;
        QTest::newRow("save with Factory active, normal mode")
            << QStringList{"--save"} << false << 0 << 0
            << QByteArray("settings stored into Factory\n") << QStringList{"sct 0"} << 0;
        // The one case that uses SaveConfig: Factory active and factory mode on. The row above,
        // without factory mode, sends sct 0, and the row below, with a user set active, sends sct
        // 1.
        QTest::newRow("save with Factory active, factory mode")
            << QStringList{"--save"} << true << 0 << 0
            << QByteArray("settings stored into Factory\n") << QStringList{"SaveConfig"} << 0;
        QTest::newRow("save into a user set, factory mode")
            << QStringList{"--save"} << true << 1 << 0 << QByteArray("settings stored into User1\n")
            << QStringList{"sct 1"} << 1;
    }
    void config() {
        QFETCH(QStringList, args);
        QFETCH(bool, factory);
        QFETCH(int, active);
        QFETCH(int, status);
        QFETCH(QByteArray, out);
        QFETCH(QStringList, sent);
        QFETCH(int, activeAfter);
        PtyCamera cam(Quick());
        // Chosen before the program starts, so discovery's gci finds it.
        cam.WithModel([active](CameraModel& m) { m.configSet = active; });
        QStringList options{"--port", Dev(cam)};
        if (factory) options << "--factory";
        const Result r = Run(options + QStringList{"config"} + args, factory);
        QCOMPARE(r.status, status);
        QCOMPARE(r.out, out);
        if (status == 0) QCOMPARE(r.err, QByteArray());  // a restart's log included
        QCOMPARE(Received(cam), kConnect + sent);
        // Asks the simulated camera itself, so a switch that the program only announced would be
        // noticed.
        QCOMPARE(cam.WithModel([](CameraModel& m) { return m.configSet; }), activeAfter);
    }

    void savedSetSurvivesTheSwitch() {
        // Stored into User 1, the exposure comes back when the camera restarts into User 1.
        PtyCamera cam(Quick());
        cam.WithModel([](CameraModel& m) { m.configSet = 1; });
        // The exposure is stored with --save before the switch. The detour over User2 is needed
        // because choosing the set that is already active sends nothing; only leaving User1 and
        // coming back makes the camera restart into it.
        QCOMPARE(Run({"--port", Dev(cam), "set", "ExposureTime_usec", "777"}).status, 0);
        QCOMPARE(Run({"--port", Dev(cam), "config", "--save"}).status, 0);
        QCOMPARE(Run({"--port", Dev(cam), "config", "User2"}).status, 0);
        QCOMPARE(Run({"--port", Dev(cam), "config", "User1"}).status, 0);
        const Result r = Run({"--port", Dev(cam), "show"});
        // The line feeds on both sides make it a whole line: 7770, or a key that merely ends in
        // this name, would not match.
        QVERIFY2(r.out.contains("\nExposureTime_usec 777\n"), r.out.constData());
    }

    void factoryNeedsTheRightCode() {
        PtyCamera cam(Quick());
        QProcess p;
        // The right code first, on the same camera and with the same options, so that the failure
        // below can come only from the changed code.
        Start(p, {"--port", Dev(cam), "--factory", "show"}, true);
        p.waitForFinished();
        QCOMPARE(p.exitCode(), 0);
        // The environment of the first run with one value replaced. Run cannot be used here, since
        // it gives either the right code or none.
        QProcessEnvironment env = p.processEnvironment();
        env.insert("TARNEL_ACCESS_CODE", kCode + "x");
        QProcess q;
        q.setProcessEnvironment(env);
        q.start(QStringLiteral(TARNEL_BINARY), {"camera", "--port", Dev(cam), "--factory", "show"});
        const Result r = Finish(q);
        QCOMPARE(r.status, 64);
        QVERIFY2(r.err.contains("wrong access code"), r.err.constData());
        // The second run has left no line, so the code was checked before the port was asked
        // anything.
        QCOMPARE(Received(cam), kConnect);  // the first run only
    }

    // ---- settings files -------------------------------------------------------------------

    void settingsFileGoesFromOneCameraToAnother_data() {
        QTest::addColumn<bool>("factory");
        QTest::newRow("normal mode") << false;
        QTest::newRow("factory mode") << true;
    }
    void settingsFileGoesFromOneCameraToAnother() {
        QFETCH(bool, factory);
        PtyCamera a(Quick());
        PtyCamera b(Quick());
        // Nine settings that a normal load may change, each different from what the other camera
        // starts with, and three more that need factory mode. The region keeps the rules: 1099 -
        // 100 + 1 = 1000 columns and 999 - 200 + 1 = 800 lines.
        a.WithModel([factory](CameraModel& m) {
            m.params["ExposureTime_usec"] = "12500";
            m.params["TriggerMode"] = "2";
            m.params["Vita25kDigitalGain"] = "2.5";
            m.params["readout_mode"] = "1";
            m.params["roi_start_x"] = "100";
            m.params["roi_end_x"] = "1099";
            m.params["roi_start_y"] = "200";
            m.params["roi_end_y"] = "999";
            m.params["StrobOut_Polarity"] = "0";
            if (factory) {
                m.params["fpnc_enable"] = "1";
                m.params["ffc_gain"] = "1.500";
                m.params["ffc_offset"] = "64";
            }
        });
        // The cameras differ in their serial numbers too, which must survive the load: it is an
        // identity and not a setting.
        b.WithModel([](CameraModel& m) { m.params["DeviceSerialNo"] = "VZ16050999"; });
        const QString file = Path("camera.ini");
        QFile::remove(file);

        Result r = Run({"--port", Dev(a), "save", file});
        QCOMPARE(r.status, 0);
        QCOMPARE(r.out, QByteArray());
        // Reading the file back with QSettings also shows that it is a proper INI file with the
        // groups the names below expect.
        QSettings ini(file, QSettings::IniFormat);
        QCOMPARE(ini.value("camera/model").toString(), QString("VZ-701R-HB"));
        QCOMPARE(ini.value("camera/device_serial_number").toString(), QString("VZ16050123"));
        QCOMPARE(ini.value("camera/fpga_version").toString(), QString("V1.07"));
        QCOMPARE(ini.value("camera/mcu_version").toString(), QString("V2.31"));
        const QDateTime saved =
            QDateTime::fromString(ini.value("camera/saved").toString(), Qt::ISODate);
        QVERIFY(saved.isValid());
        QVERIFY(saved.timeSpec() != Qt::LocalTime);  // "Z" or an offset, never a bare time
        QVERIFY(qAbs(saved.secsTo(QDateTime::currentDateTime())) < 60);
        // Nothing left beside it: no temporary file, no lock file.
        QCOMPARE(QDir(m_dir.path()).entryList({"*camera.ini*"}, QDir::Files | QDir::Hidden),
                 QStringList{"camera.ini"});
        QCOMPARE(ini.value("camera/tool_version").toString(), QString(TARNEL_PROJECT_VERSION));
        ini.beginGroup("settings");
        // The number of settings a camera has. The counts of changed, unchanged and skipped keys
        // after a load of a full file add up to it.
        QCOMPARE(int(ini.childKeys().size()), 24);
        QCOMPARE(ini.value("ExposureTime_usec").toString(), QString("12500"));
        QCOMPARE(ini.value("Vita25kDigitalGain").toString(), QString("2.5"));
        // Identity strings belong to one camera and are not settings.
        QVERIFY(!ini.contains("DeviceSerialNo"));
        ini.endGroup();

        QStringList options{"--port", Dev(b)};
        if (factory) options << "--factory";
        b.ClearReceived();
        r = Run(options + QStringList{"load", file}, factory);
        // Without --factory the two PRNU values (set "Factory" active) and the FPN correction are
        // not applied, and said so; as both cameras hold the same values, the camera is as the
        // file says and the load succeeds.
        QCOMPARE(r.status, 0);
        // 24 settings in the file. In factory mode 12 differ and 12 do not. Without it 3 are
        // skipped and 21 remain, of which 9 differ and 12 do not.
        QCOMPARE(r.out, factory
                            ? QByteArray("12 changed, 12 already as the file says\n")
                            : QByteArray("9 changed, 12 already as the file says, 3 skipped\n"));
        QCOMPARE(r.err, factory ? QByteArray()
                                : QByteArray("tarnel camera: ffc_offset, ffc_gain, fpnc_enable not "
                                             "applied: they need --factory\n"));
        // Readout mode before the region, the region before the rest.
        const QStringList sent = Received(b).mid(kConnect.size());
        // indexOf gives -1 for a line that is not there. The first check rules that out for srm 1,
        // and each following place must be greater than the one before, so the chain also proves
        // that all four lines were sent.
        QVERIFY(sent.indexOf("srm 1") >= 0);
        QVERIFY(sent.indexOf("srm 1") < sent.indexOf("sha 100 1099"));
        QVERIFY(sent.indexOf("sha 100 1099") < sent.indexOf("sva 200 999"));
        QVERIFY(sent.indexOf("sva 200 999") < sent.indexOf("stm 2"));

        // Both cameras are read through the program again, and after the serial number has been
        // put right the two reports must match to the byte, the untouched settings included.
        const Result showA = Run({"--port", Dev(a), "show"});
        const Result showB = Run({"--port", Dev(b), "show"});
        QCOMPARE(QByteArray(showB.out).replace("VZ16050999", "VZ16050123"), showA.out);
    }

    void settingsFileDifferencesAreReported() {
        // Without --factory the FPN correction is not applied; the read-back shows the camera's.
        PtyCamera a(Quick());
        PtyCamera b(Quick());
        // The only difference between the cameras is a setting that needs factory mode, so a load
        // without it finds nothing to send.
        a.WithModel([](CameraModel& m) { m.params["fpnc_enable"] = "1"; });
        const QString file = Path("fpn.ini");
        QCOMPARE(Run({"--port", Dev(a), "save", file}).status, 0);
        b.ClearReceived();
        const Result r = Run({"--port", Dev(b), "load", file});
        QCOMPARE(r.status, 4);  // a key not sent whose value differs: the file did not fit
        // 24 settings: 3 are skipped for want of factory mode and the other 21 agree. Of the three
        // skipped ones only fpnc_enable differs, so it alone gets a line.
        QCOMPARE(r.out, QByteArray("fpnc_enable: file 1, camera 0\n0 changed, 21 already as the "
                                   "file says, 3 skipped\n"));
        QVERIFY2(r.err.contains("fpnc_enable not applied: they need --factory"), r.err.constData());
        QVERIFY(!Received(b).contains("sfe 1"));
    }

    void settingsFileRefusals_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("errHolds");
        QTest::addColumn<QStringList>("sent");  // after discovery and read-back
        QTest::addColumn<QByteArray>("out");
        // The [camera] group names the model the file came from; load compares it with the model
        // that answers. The rows put one of these two headers before their settings.
        const QByteArray camera = "[camera]\nmodel=VZ-701R-HB\n";
        const QByteArray other = "[camera]\nmodel=VZ-500M\n";
        QTest::newRow("another model")
            << other + "[settings]\nTriggerMode=1\n"
            << QStringList() << 4 << QByteArray("saved from a VZ-500M camera") << QStringList()
            << QByteArray();
        // --force lets a file from another model through. The rest goes as usual: one command and
        // the read-back.
        QTest::newRow("another model, forced")
            << other + "[settings]\nTriggerMode=1\n"
            << QStringList{"--force"} << 0 << QByteArray() << QStringList{"stm 1"} + kConnect.mid(2)
            << QByteArray("1 changed, 0 already as the file says\n");
        // What the file holds and the camera did not take fails the load, with the count.
        QTest::newRow("unknown key: reported, never sent")
            << camera + "[settings]\nBogus=7\nTriggerMode=1\n"
            << QStringList() << 4 << QByteArray("tarnel camera: unknown key \"Bogus\" skipped\n")
            << QStringList{"stm 1"} + kConnect.mid(2)
            << QByteArray("1 changed, 0 already as the file says, 1 skipped\n");
        // Keys are compared with their case, so this one is unknown and not applied, although the
        // message offers the known spelling. The other key in the file is still sent.
        QTest::newRow("a key in the wrong case")
            << camera + "[settings]\ntriggermode=1\nExposureTime_usec=12500\n"
            << QStringList() << 4
            << QByteArray(
                   "tarnel camera: unknown key \"triggermode\" skipped; did you mean "
                   "TriggerMode?\n")
            << QStringList{"set 12500"} + kConnect.mid(2)
            << QByteArray("1 changed, 0 already as the file says, 1 skipped\n");
        // A key not sent fails the load only where the camera holds it otherwise.
        QTest::newRow("a key that needs --factory, the camera's value already")
            << camera + "[settings]\nffc_gain=1.250\nTriggerMode=1\n"
            << QStringList() << 0
            << QByteArray("tarnel camera: ffc_gain not applied: it needs --factory\n")
            << QStringList{"stm 1"} + kConnect.mid(2)
            << QByteArray("1 changed, 0 already as the file says, 1 skipped\n");
        // Compare with the row before: the same key is skipped, but the file's 1.500 is not the
        // camera's 1.250, so the load fails and the difference is printed. TriggerMode is applied
        // all the same.
        QTest::newRow("a key that needs --factory, another value")
            << camera + "[settings]\nffc_gain=1.500\nTriggerMode=1\n"
            << QStringList() << 4
            << QByteArray("tarnel camera: ffc_gain not applied: it needs --factory\n")
            << QStringList{"stm 1"} + kConnect.mid(2)
            << QByteArray(
                   "ffc_gain: file 1.500, camera 1.250\n1 changed, 0 already as the file says, "
                   "1 skipped\n");
        // The first setting is in range and would be a change, yet it is not sent: the whole file
        // is checked before the first command goes out.
        QTest::newRow("a value out of range: nothing sent")
            << camera + "[settings]\nTriggerMode=1\nVita25kAnalogGain=9\n"
            << QStringList() << 4 << QByteArray("Vita25kAnalogGain: 9 is out of range (0 ~ 3)")
            << QStringList() << QByteArray();
        // Both ends are in the file: 100 - 4000 + 1 = -3899. As with a value out of range, the
        // valid TriggerMode beside it is held back.
        QTest::newRow("a region against the rules: nothing sent")
            << camera + "[settings]\nTriggerMode=1\nroi_start_x=4000\nroi_end_x=100\n"
            << QStringList() << 4
            << QByteArray(
                   "roi_start_x 4000, roi_end_x 100: a width of -3899; the width must be "
                   "10 ~ 5120 columns\ntarnel camera: nothing loaded\n")
            << QStringList() << QByteArray();
        // The file has the start only, and with the camera's end, 5119, the width is 1120. A
        // partial file is judged together with what the camera holds.
        QTest::newRow("a region kept by the file with the camera's other side")
            << camera + "[settings]\nroi_start_x=4000\n"
            << QStringList() << 0 << QByteArray() << QStringList{"sha 4000 5119"} + kConnect.mid(2)
            << QByteArray("1 changed, 0 already as the file says\n");
    }
    void settingsFileRefusals() {
        QFETCH(QByteArray, file);
        QFETCH(QStringList, options);
        QFETCH(int, status);
        QFETCH(QByteArray, errHolds);
        QFETCH(QStringList, sent);
        QFETCH(QByteArray, out);
        PtyCamera cam(Quick());
        const QString path = Path("refused.ini");
        Write(path, file);
        // The options stand after the file name, since --force belongs to load and not to the
        // program's options before the command word.
        const Result r = Run(QStringList{"--port", Dev(cam), "load", path} + options);
        QCOMPARE(r.status, status);
        QVERIFY2(r.err.contains(errHolds), r.err.constData());
        if (status == 0) QCOMPARE(r.err, errHolds);  // quiet on success, but for a warning
        // The lines of the connection are cut off first. For a refused file nothing may remain,
        // although the model could be compared only after the camera had been read.
        QCOMPARE(Received(cam).mid(kConnect.size()), sent);
        QCOMPARE(r.out, out);
    }

    void settingsFileCannotBeRead() {
        PtyCamera cam(Quick());
        const Result r = Run({"--port", Dev(cam), "load", Path("absent.ini")});
        QCOMPARE(r.status, 4);
        QCOMPARE(Received(cam), QStringList());  // found out before the camera is asked
    }

    // A camera already as the file says is sent nothing: connecting reads all that load needs.
    void loadOfASavedCameraSendsNothing() {
        PtyCamera cam(Quick());
        cam.WithModel([](CameraModel& m) {
            m.params["ExposureTime_usec"] = "12500";
            m.params["Vita25kDigitalGain"] = "2.5";
        });
        const QString file = Path("same.ini");
        // With factory mode on both sides all 24 settings are written and none is skipped on the
        // way back, so the count below has no skipped part.
        QCOMPARE(Run({"--port", Dev(cam), "--factory", "save", file}, true).status, 0);
        // Drops the lines of the save, so that the comparison at the end covers the load alone.
        cam.ClearReceived();
        const Result r = Run({"--port", Dev(cam), "--factory", "load", file, "--diff"}, true);
        QCOMPARE(r.status, 0);
        QCOMPARE(r.out, QByteArray("0 changed, 24 already as the file says\n"));
        QCOMPARE(r.err, QByteArray());
        QCOMPARE(Received(cam), kConnect);
    }

    // Only the values the camera holds otherwise go out, in the camera's order; a check sends
    // none and tells what would change.
    void loadSendsOnlyWhatDiffers_data() {
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("refusedKey");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("out");
        QTest::addColumn<QByteArray>("err");
        QTest::addColumn<QStringList>("sent");  // after discovery and read-back
        const QStringList readBack = kConnect.mid(2);
        // Two values the camera holds otherwise, two it holds as written (1.00 is its 1.0).
        const QByteArray two =
            "ExposureTime_usec=12500\nTriggerMode=1\nVita25kDigitalGain=1.00\ndpc_enable=1\n";
        // In the camera's order and not the file's: the file names the exposure first, the output
        // and the commands begin with the trigger mode.
        const QByteArray twoDiff = "TriggerMode: 0 -> 1\nExposureTime_usec: 20000 -> 12500\n";
        QTest::newRow("two values differ: those two sent")
            << two << QStringList() << "" << 0
            << QByteArray("2 changed, 2 already as the file says\n") << QByteArray()
            << QStringList{"stm 1", "set 12500"} + readBack;
        QTest::newRow("--diff") << two << QStringList{"--diff"} << "" << 0
                                << twoDiff + "2 changed, 2 already as the file says\n"
                                << QByteArray() << QStringList{"stm 1", "set 12500"} + readBack;
        // The same two lines as --diff prints, but the count says "would change" and neither a
        // command nor a read-back follows.
        QTest::newRow("--check: nothing sent")
            << two << QStringList{"--check"} << "" << 0
            << twoDiff + "2 would change, 2 already as the file says\n"
            << QByteArray() << QStringList();
        // The values are compared as numbers: 1 is the camera's 1.0 and 00 its 0. A comparison of
        // the texts would send both.
        QTest::newRow("a camera as written, in its own way")
            << QByteArray("Vita25kDigitalGain=1\nTriggerMode=00\n") << QStringList{"--diff"} << ""
            << 0 << QByteArray("0 changed, 2 already as the file says\n") << QByteArray()
            << QStringList();
        // The command carries both ends; the one already right goes with the camera's value.
        QTest::newRow("one end of a region differs")
            << QByteArray("roi_start_x=0\nroi_end_x=1099\n") << QStringList{"--diff"} << "" << 0
            << QByteArray("roi_end_x: 5119 -> 1099\n1 changed, 1 already as the file says\n")
            << QByteArray() << QStringList{"sha 0 1099"} + readBack;
        // --diff prints both intended changes before they are sent. The read-back then shows
        // TriggerMode still at 0, which adds the line "file 1, camera 0" and the status 3. The
        // count stays at 2, as it covers what was sent.
        QTest::newRow("a value the camera refuses")
            << two << QStringList{"--diff"} << "TriggerMode" << 3
            << twoDiff + "TriggerMode: file 1, camera 0\n2 changed, 2 already as the file says\n"
            << QByteArray() << QStringList{"stm 1", "set 12500"} + readBack;
        // A check fails only where the load would for the file: a key it would not send.
        QTest::newRow("--check: a key that needs --factory, another value")
            << QByteArray("ffc_gain=1.500\nTriggerMode=1\n") << QStringList{"--check"} << "" << 4
            << QByteArray(
                   "TriggerMode: 0 -> 1\nffc_gain: file 1.500, camera 1.250\n1 would change, 0 "
                   "already as the file says, 1 skipped\n")
            << QByteArray("tarnel camera: ffc_gain not applied: it needs --factory\n")
            << QStringList();
        // The known key already agrees, so the failure comes from the unknown one alone. A check
        // gives the status the load itself would give for such a file.
        QTest::newRow("--check: an unknown key")
            << QByteArray("Bogus=7\nTriggerMode=0\n") << QStringList{"--check"} << "" << 4
            << QByteArray("0 would change, 1 already as the file says, 1 skipped\n")
            << QByteArray("tarnel camera: unknown key \"Bogus\" skipped\n") << QStringList();
    }
    void loadSendsOnlyWhatDiffers() {
        QFETCH(QByteArray, settings);
        QFETCH(QStringList, options);
        QFETCH(QString, refusedKey);
        QFETCH(int, status);
        QFETCH(QByteArray, out);
        QFETCH(QByteArray, err);
        QFETCH(QStringList, sent);
        Knobs knobs = Quick();
        // Empty in the rows where the camera accepts everything.
        knobs.refusedKey = refusedKey.toStdString();
        PtyCamera cam(knobs);
        const QString path = Path("converge.ini");
        Write(path, "[camera]\nmodel=VZ-701R-HB\n[settings]\n" + settings);
        const Result r = Run(QStringList{"--port", Dev(cam), "load", path} + options);
        QCOMPARE(r.status, status);
        QCOMPARE(r.out, out);
        QCOMPARE(r.err, err);
        // No row has a command outside its `sent` list: where that list is empty, the lines of the
        // connection are all the camera got.
        QCOMPARE(Received(cam), kConnect + sent);
    }

    // What changed, before and after, as JSON values; a check's alike, with nothing sent.
    void loadAsJson_data() {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<int>("status");
        QTest::addColumn<QJsonObject>("differences");
        // The camera refuses TriggerMode, which shows only in the read-back after a real load:
        // file 1, camera 0, and status 3. The check below sends nothing, so it cannot notice the
        // refusal and has no differences.
        QTest::newRow("load") << QStringList() << 3
                              << QJsonObject{
                                     {"TriggerMode", QJsonObject{{"file", 1}, {"camera", 0}}}};
        QTest::newRow("--check") << QStringList{"--check"} << 0 << QJsonObject();
    }
    void loadAsJson() {
        QFETCH(QStringList, options);
        QFETCH(int, status);
        QFETCH(QJsonObject, differences);
        Knobs knobs = Quick();
        knobs.refusedKey = "TriggerMode";
        PtyCamera cam(knobs);
        const QString path = Path("converge.ini");
        // Three of the four settings differ from the camera's; dpc_enable=1 is what it holds,
        // hence "already" 1. The gain 2.50 appears below as the number 2.5.
        Write(path,
              "[camera]\nmodel=VZ-701R-HB\n[settings]\nExposureTime_usec=12500\nTriggerMode=1\n"
              "Vita25kDigitalGain=2.50\ndpc_enable=1\n");
        const Result r = Run(QStringList{"--port", Dev(cam), "--json", "load", path} + options);
        QCOMPARE(r.status, status);
        // `changes` is what the load set out to do, so TriggerMode is in it with 1 as its new
        // value although the camera refuses it. `differences` tells what the camera holds against
        // the file afterwards.
        const QJsonObject expected{
            {"changed", 3},
            {"already", 1},
            {"skipped", 0},
            {"changes",
             QJsonObject{{"ExposureTime_usec", QJsonObject{{"before", 20000}, {"after", 12500}}},
                         {"TriggerMode", QJsonObject{{"before", 0}, {"after", 1}}},
                         {"Vita25kDigitalGain", QJsonObject{{"before", 1.0}, {"after", 2.5}}}}},
            {"differences", differences}};
        QCOMPARE(QJsonDocument::fromJson(r.out).object(), expected);
    }

    // An output file that cannot be written is found before the command sends a thing (a
    // backup's minutes of map generation and transfer included), by the same check for both.
    void outputFileRefusedFirst_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("file");     // {dir}: the test's folder
        QTest::addColumn<QString>("written");  // the file the command names, its template filled
        QTest::addColumn<int>("error");
        QTest::newRow("save into a folder that is not there")
            << "save"
            << "{dir}/no/such/folder/x.ini"
            << "{dir}/no/such/folder/x.ini" << ENOENT;
        QTest::newRow("backup into a folder that is not there")
            << "backup"
            << "{dir}/no/such/folder/x.csv"
            << "{dir}/no/such/folder/x.csv" << ENOENT;
        // The name has a placeholder, and the message gives the finished name. That needs the
        // camera's serial number, so the check comes after the connection and before the command's
        // first line.
        QTest::newRow("backup named by its serial number")
            << "backup"
            << "{dir}/no/DPM_{serial}.csv"
            << "{dir}/no/DPM_VZ16050123.csv" << ENOENT;
        // The target is a folder that exists. It could not be replaced by a file, and the test
        // must see EISDIR before the transfer and not after it.
        QTest::newRow("backup onto a folder") << "backup"
                                              << "{dir}"
                                              << "{dir}" << EISDIR;
        QTest::newRow("backup below a file") << "backup"
                                             << "{dir}/plain/x.csv"
                                             << "{dir}/plain/x.csv" << ENOTDIR;
        QTest::newRow("backup into a folder that takes no file") << "backup"
                                                                 << "{dir}/locked/x.csv"
                                                                 << "{dir}/locked/x.csv" << EACCES;
    }
    void outputFileRefusedFirst() {
        QFETCH(QString, command);
        QFETCH(QString, file);
        QFETCH(QString, written);
        QFETCH(int, error);
        QTemporaryDir dir(m_dir.filePath("out-XXXXXX"));
        Write(dir.filePath("plain"), "a file\n");
        QVERIFY(QDir(dir.path()).mkdir("locked"));
        // The owner may list and enter the folder but not create a file in it. Root is not held
        // back by this, so that row is skipped for root.
        QVERIFY(QFile::setPermissions(dir.filePath("locked"), QFile::ReadOwner | QFile::ExeOwner));
        if (error == EACCES && ::geteuid() == 0) QSKIP("root writes into any folder");
        file.replace("{dir}", dir.path());
        written.replace("{dir}", dir.path());
        PtyCamera cam(Quick());
        const Result r = Run({"--port", Dev(cam), command, file});
        QCOMPARE(r.status, 4);
        // The whole of standard error is compared: one message with the finished name and the
        // system's text for the error, taken from strerror as in the expected value.
        QCOMPARE(QString::fromUtf8(r.err),
                 QString("tarnel camera: cannot write \"%1\": %2\n")
                     .arg(written, QString::fromLocal8Bit(std::strerror(error))));
        QCOMPARE(Received(cam), kConnect);  // discovery's lines, nothing of the command
        // isFile and not exists, because in one row the name is that of a folder that was there
        // before.
        QVERIFY(!QFileInfo(written).isFile());
    }

    // ---- defect maps --------------------------------------------------------------------------

    void backup() {
        PtyCamera cam(Quick());
        const QString out = Path("backup.csv");
        QFile::remove(out);
        const Result r = Run({"--port", Dev(cam), "backup", out});
        QCOMPARE(r.status, 0);
        QCOMPARE(r.out, QByteArray());
        const QByteArray csv = ReadAll(out);
        QVERIFY(csv.startsWith("VZ-700 CMOS Camera Defective Pixels 300\n"));
        // 300 entries below two lines of heading, each line with its own line end.
        QCOMPARE(int(csv.count(QByteArrayView("\n"))), 302);
        const QStringList sent = Received(cam).mid(kConnect.size());
        // mdt has the camera generate its map and tdt starts the transfer, so a backup always
        // begins with this pair.
        QCOMPARE(sent.mid(0, 2), (QStringList{"mdt", "tdt"}));
    }

    // The CSV on stdout, everything else on stderr.
    void backupToStandardOutput() {
        PtyCamera cam(Quick());
        const Result r = Run({"--port", Dev(cam), "backup", "/dev/stdout"});
        QCOMPARE(r.status, 0);
        // Standard output must be the file and nothing else, so its very first bytes are compared:
        // the heading with the count and the line that names the columns.
        QVERIFY(
            r.out.startsWith("VZ-700 CMOS Camera Defective Pixels 300\n"
                             "(Horizental Pixel Number, Vertical Line Number)\n"));
        QCOMPARE(int(r.out.count(QByteArrayView("\n"))), 302);
        // On success stderr holds the progress alone, none of the log.
        for (const QByteArray& line : r.err.split('\n'))
            QVERIFY2(line.isEmpty() || line.startsWith("Transfer "), r.err.constData());
    }

    // The camera is at fault when its map holds fewer entries than its header counts: nothing
    // is written, and the exit status says so.
    void backupOfAMapShortOfItsCount() {
        PtyCamera cam(Quick());
        cam.WithModel([](CameraModel& m) {
            // Eight entries under a heading that counts nine. The records themselves are well
            // formed, so only the comparison of the two numbers can find the fault.
            m.storedMap = CameraModel::EncodeMap(CameraModel::GenerateEntries(8, 2),
                                                 "VZ-700 CMOS Camera Defective Pixels 9");
        });
        const QString out = Path("short.csv");
        QFile::remove(out);
        const Result r = Run({"--port", Dev(cam), "backup", out});
        // 3 is the status for a camera that did not do its part; a file that cannot be written
        // gives 4. The check for "cannot write" below guards the same distinction in the text.
        QCOMPARE(r.status, 3);
        QVERIFY2(r.err.endsWith("tarnel camera: the camera's defect map does not hold what its "
                                "counts say; nothing written\n"),
                 r.err.constData());
        QVERIFY2(!r.err.contains("cannot write"), r.err.constData());
        QVERIFY(!QFile::exists(out));
    }

    // Ctrl-C cancels a backup as the window's Cancel does: "gct", no file, 130.
    void interruptedBackup() {
        Knobs k = Quick();
        // Slows each answer, so that the transfer is still running when the signal arrives.
        k.latencyMs = 20;
        PtyCamera cam(k);
        cam.WithModel([](CameraModel& m) {
            m.storedMap = CameraModel::EncodeMap(CameraModel::GenerateEntries(2000, 3),
                                                 "VZ-700 CMOS Camera Defective Pixels 2000");
        });
        const QString out = Path("interrupted.csv");
        QFile::remove(out);
        QProcess p;
        Start(p, {"--port", Dev(cam), "backup", out}, false);
        // Twenty lines past the connection the transfer is well under way, so the signal cannot
        // fall into discovery, where nothing would have to be cancelled.
        QVERIFY(cam.WaitReceived(kConnect.size() + 20, 20000));
        QVERIFY(::kill(static_cast<pid_t>(p.processId()), SIGINT) == 0);
        const Result r = Finish(p);
        QCOMPARE(r.status, 130);
        QVERIFY2(r.err.endsWith("tarnel camera: backup cancelled; no file written\n"),
                 r.err.constData());
        QCOMPARE(Received(cam).last(), QString("gct"));
        // 2000 entries of 4 bytes in records of 32 bytes are 250 records. Fewer than 200 lines
        // after the connection mean that the backup was cut short and not merely reported as
        // cancelled.
        QVERIFY(Received(cam).size() < kConnect.size() + 200);
        QVERIFY(!QFile::exists(out));
    }

    // A download cannot stop halfway: one Ctrl-C says how much is left and it goes on; a second
    // within 3 s stops it at once, leaving the camera's map incomplete.
    void interruptedDownload_data() {
        QTest::addColumn<int>("presses");
        QTest::newRow("once: goes on") << 1;
        QTest::newRow("twice: stops") << 2;
    }
    void interruptedDownload() {
        QFETCH(int, presses);
        Knobs k = Quick();
        k.latencyMs = 20;
        PtyCamera cam(k);
        const auto entries = CameraModel::GenerateEntries(2000, 5);
        // The CSV that the program reads and the entries come from the same list; the heading has
        // to state the same count, 2000.
        Write(Path("in.csv"), defectmap::CsvText(defectmap::HeaderText(2000).toLatin1(),
                                                 {entries.begin(), entries.end()}, 2000));
        QProcess p;
        Start(p, {"--port", Dev(cam), "--factory", "download", Path("in.csv")}, true);
        QVERIFY(cam.WaitReceived(kConnect.size() + 20, 20000));
        for (int i = 0; i < presses; ++i) {
            QVERIFY(::kill(static_cast<pid_t>(p.processId()), SIGINT) == 0);
            // Gives the program time to handle one signal before the next: two that are pending at
            // once would arrive as one. It stays far below the 3 s in which a second press counts
            // as such.
            QTest::qWait(200);
        }
        const Result r = Finish(p);
        QVERIFY2(QRegularExpression("a download cannot stop halfway; \\d+ records left")
                     .match(QString::fromUtf8(r.err))
                     .hasMatch(),
                 r.err.constData());
        const QStringList sent = Received(cam);
        if (presses == 1) {
            QCOMPARE(r.status, 0);
            QCOMPARE(sent.last(), QString("adt"));
            // rdt, then 2000 * 4 / 32 = 250 data records with S0, S5 and S7 around them, then adt:
            // 255 lines after the connection, the same as for a download nobody interrupted.
            QCOMPARE(sent.size(), kConnect.size() + 1 + 250 + 3 + 1);  // rdt, records, adt
        } else {
            QCOMPARE(r.status, 130);
            QVERIFY2(r.err.contains("download stopped: the camera's map is now incomplete"),
                     r.err.constData());
            // adt closes a download, so it must be missing from one that was stopped.
            QVERIFY(!sent.contains("adt"));
            QVERIFY(sent.size() < kConnect.size() + 200);
        }
    }

    // 50000 entries each way over the pty: a few seconds (not a timed test; the limit in
    // CMakeLists.txt only catches a hang).
    void downloadAndVerifyAFullMap() {
        PtyCamera cam(Quick());
        // The largest map there is. The entries are generated, and the same list gives both the
        // file and the camera's content to compare with.
        const auto entries = CameraModel::GenerateEntries(defectmap::kMaxEntries, 77);
        const QByteArray header = defectmap::HeaderText(defectmap::kMaxEntries).toLatin1();
        const QString in = Path("full.csv");
        Write(in,
              defectmap::CsvText(header, {entries.begin(), entries.end()}, defectmap::kMaxEntries));
        const Result r = Run({"--port", Dev(cam), "--factory", "download", in, "--verify"}, true);
        QCOMPARE(r.status, 0);
        // --verify reads the map back and compares it with the file; the message counts the
        // entries found equal.
        QVERIFY2(r.err.contains("verified: the camera holds the 50000 entries"), r.err.constData());
        const auto stored = cam.WithModel([](CameraModel& m) { return m.storedMap; });
        // 50000 entries of 4 bytes make 6250 data records of 32 bytes, and S0, S5 and S7 bring the
        // stored map to 6253 lines.
        QCOMPARE(int(stored.size()), 50000 * 4 / 32 + 3);
    }

    // A map the import refuses is named with the line at fault and the reason, as `tarnel dpm`
    // names it, in one message and before the camera is asked.
    void downloadOfARefusedMap_data() {
        QTest::addColumn<QByteArray>("csv");  // empty: no file
        QTest::addColumn<QString>("why");     // after "PATH"
        QTest::newRow("no file") << QByteArray()
                                 << ": " + QString::fromLocal8Bit(std::strerror(ENOENT));
        // Columns run from 0 to 5119, so 5120 is the first value outside. It stands on the third
        // line of the file, after the heading and a good entry, and the message gives that number.
        QTest::newRow("a coordinate out of range")
            << defectmap::HeaderText(2).toLatin1() + "\n1,2\n5120,2\n"
            << ":3: \"5120,2\": a coordinate outside 0 ~ 5119";
    }
    void downloadOfARefusedMap() {
        QFETCH(QByteArray, csv);
        QFETCH(QString, why);
        PtyCamera cam(Quick());
        const QString path = Path("refused.csv");
        QFile::remove(path);
        if (!csv.isEmpty()) Write(path, csv);
        const Result r = Run({"--port", Dev(cam), "--factory", "download", path}, true);
        QCOMPARE(r.status, 4);
        // Nothing but this one line is on standard error, and the camera below has received
        // nothing: the file is read before the port is opened.
        QCOMPARE(QString::fromUtf8(r.err), "tarnel camera: " + path + why + "\n");
        QCOMPARE(Received(cam), QStringList());
    }

    void downloadNeedsAUserSetOrFactoryMode() {
        PtyCamera cam(Quick());
        Write(Path("one.csv"), defectmap::HeaderText(1).toLatin1() + "\n(x,y)\n1,2\n");
        // The camera starts with the set Factory active, and there a download needs factory mode.
        // The refusal comes before rdt, the first line of a download. With User1 active, as set
        // below, the same command succeeds without it.
        const Result r = Run({"--port", Dev(cam), "download", Path("one.csv")});
        QCOMPARE(r.status, 64);
        QVERIFY(!Received(cam).contains("rdt"));
        cam.WithModel([](CameraModel& m) { m.configSet = 1; });
        QCOMPARE(Run({"--port", Dev(cam), "download", Path("one.csv")}).status, 0);
    }

    void verifyFindsAMapThatDiffers() {
        // The flash is changed behind the tool's back between the download and the backup.
        Knobs k = Quick();
        // Makes the camera take a second over mdt, the line that begins the read-back of --verify.
        // In that second the test exchanges the stored map.
        k.mdtDelayMs = 1000;
        PtyCamera cam(k);
        Write(Path("one.csv"), defectmap::HeaderText(1).toLatin1() + "\n(x,y)\n1,2\n");
        QProcess p;
        Start(p, {"--port", Dev(cam), "--factory", "download", Path("one.csv"), "--verify"}, true);
        // rdt, S0, S3, S5, S7, adt, mdt
        QVERIFY(cam.WaitReceived(kConnect.size() + 7, 10000));
        // One entry, as in the file, but with the halves 3 and 4 where the file has 1 and 2. The
        // count agrees, so only a comparison of the entries can tell the maps apart.
        cam.WithModel([](CameraModel& m) {
            m.storedMap =
                CameraModel::EncodeMap({(3u << 16) | 4u}, "VZ-700 CMOS Camera Defective Pixels 1");
        });
        const Result r = Finish(p);
        QCOMPARE(r.status, 3);
        QVERIFY2(r.err.contains("differs from"), r.err.constData());
    }

    void silenceMidTransfer_data() {
        QTest::addColumn<bool>("backup");
        QTest::addColumn<bool>("existing");
        QTest::newRow("backup, no file before") << true << false;
        QTest::newRow("backup, a file before stays as it was") << true << true;
        QTest::newRow("download") << false << false;
    }
    void silenceMidTransfer() {
        QFETCH(bool, backup);
        QFETCH(bool, existing);
        PtyCamera cam(Quick());
        const QString out = Path("partial.csv");
        QFile::remove(out);
        // A backup that fails must not touch a file that already bears its name, so its old
        // content is compared at the end.
        if (existing) Write(out, "precious\n");
        const auto entries = CameraModel::GenerateEntries(2000, 5);
        Write(Path("in.csv"), defectmap::CsvText(defectmap::HeaderText(2000).toLatin1(),
                                                 {entries.begin(), entries.end()}, 2000));
        cam.WithModel([](CameraModel& m) {
            m.storedMap = CameraModel::EncodeMap(CameraModel::GenerateEntries(2000, 3),
                                                 "VZ-700 CMOS Camera Defective Pixels 2000");
        });
        QProcess p;
        Start(p,
              backup ? QStringList{"--port", Dev(cam), "backup", out}
                     : QStringList{"--port", Dev(cam), "--factory", "download", Path("in.csv")},
              !backup);
        // Waits until the transfer is running in either direction, and only then lets the camera
        // fall silent: from the start it would not have been found at all.
        QVERIFY(cam.WaitReceived(kConnect.size() + 50, 20000));
        Knobs k = Quick();
        k.silent = true;
        cam.SetKnobs(k);
        const Result r = Finish(p);
        QCOMPARE(r.status, 3);
        // The download row never names this file, so for that row the check just finds it absent;
        // both backup rows depend on it.
        QCOMPARE(ReadAll(out), existing ? QByteArray("precious\n") : QByteArray("<missing>"));
        // Nothing of a half-written file beside it either.
        QCOMPARE(QDir(m_dir.path())
                     .entryList({"partial.csv*", ".partial.csv*"}, QDir::Files | QDir::Hidden),
                 existing ? QStringList{"partial.csv"} : QStringList());
    }

    // ---- every port: list ------------------------------------------------------------------

    void list_data() {
        // A pty each: camera, silent, busy, hangupN (hangs up after N answers), or a model.
        QTest::addColumn<QStringList>("ttys");
        // A value also puts the test library's folder on the command line; with "" the program
        // gets no folder for grabbers at all.
        QTest::addColumn<QString>("grabber");     // the test library's knobs; "" for no library
        QTest::addColumn<bool>("brokenLibrary");  // a file that is no library beside it
        QTest::addColumn<QStringList>("ports");   // --port; {tty0} the first pty
        QTest::addColumn<int>("status");
        // {tty0}; {lib}: the test library; {holders}: the processes that hold the first pty
        QTest::addColumn<QString>("out");
        QTest::addColumn<QStringList>("wire");  // what the first pty received
        // list reads the report for the serial number but leaves out gci, which is why kConnect
        // cannot be used here.
        const QStringList readBack{"gmn", "GetParameter", "gfv", "gmv", "gbd"};
        // A device that does not answer is asked gmn five times before it counts as no camera.
        const QStringList fiveTimes(5, "gmn");
        QTest::newRow("a tty camera")
            << QStringList{"camera"} << "" << false << QStringList{"{tty0}"} << 0
            << "{tty0} (tty): VZ-701R-HB, serial number VZ20990007\n"
            << readBack;
        QTest::newRow("a silent tty") << QStringList{"silent"} << "" << false
                                      << QStringList{"{tty0}"} << 2 << "{tty0} (tty): no camera\n"
                                      << fiveTimes;
        // One answer settles it: the device is named by what it said, and neither a second try nor
        // a read-back follows.
        QTest::newRow("another device")
            << QStringList{"VZ-500M"} << "" << false << QStringList{"{tty0}"} << 2
            << "{tty0} (tty): another device answered: VZ-500M\n"
            << QStringList{"gmn"};
        QTest::newRow("a device that hangs up")
            << QStringList{"hangup0"} << "" << false << QStringList{"{tty0}"} << 2
            << "{tty0} (tty): failed: Input/output error\n"
            << QStringList{"gmn"};
        // gmn is answered and the line breaks at the next command. The port has already proved to
        // be a camera, but without a serial number it is reported as a failure.
        QTest::newRow("a camera that hangs up during its read-back")
            << QStringList{"hangup1"} << "" << false << QStringList{"{tty0}"} << 2
            << "{tty0} (tty): failed: Input/output error\n"
            << QStringList{"gmn", "GetParameter"};
        // The port is held by other processes, so the program does not write to it, and the list
        // of received lines stays empty.
        QTest::newRow("a busy tty")
            << QStringList{"busy"} << "" << false << QStringList{"{tty0}"} << 2
            << "{tty0} (tty): cannot open: {tty0} is in use by {holders}\n"
            << QStringList();
        // One camera among the ports is enough for status 0. The row after this one asks only for
        // the port without a camera and gets 2.
        QTest::newRow("a grabber with two ports, one with no camera")
            << QStringList() << "ports=2,nocam=1" << false
            << QStringList{"tarnelsim#port0", "tarnelsim#port1"} << 0
            << "tarnelsim#port0 (Camera Link, {lib}): VZ-701R-HB, serial number VZ16050123\n"
               "tarnelsim#port1 (Camera Link, {lib}): no camera\n"
            << QStringList();
        QTest::newRow("a grabber's port without a camera is no camera, not a failure")
            << QStringList() << "ports=2,nocam=1" << false << QStringList{"tarnelsim#port1"} << 2
            << "tarnelsim#port1 (Camera Link, {lib}): no camera\n"
            << QStringList();
        QTest::newRow("--port names one of the grabber's ports")
            << QStringList() << "ports=2" << false << QStringList{"tarnelsim#port1"} << 0
            << "tarnelsim#port1 (Camera Link, {lib}): VZ-701R-HB, serial number VZ16050123\n"
            << QStringList();
        QTest::newRow("a busy grabber port")
            << QStringList() << "ports=1,busy=0" << false << QStringList{"tarnelsim#port0"} << 2
            << "tarnelsim#port0 (Camera Link, {lib}): cannot open: tarnelsim#port0 is in use by "
               "another program (the frame grabber's own tools, for example)\n"
            << QStringList();
        // The broken library is in a folder that is searched first. It costs a message on standard
        // error, while the ports of the good library are still listed.
        QTest::newRow("a library that fails to load does not hide the others")
            << QStringList() << "ports=1" << true << QStringList{"tarnelsim#port0"} << 0
            << "tarnelsim#port0 (Camera Link, {lib}): VZ-701R-HB, serial number VZ16050123\n"
            << QStringList();
        QTest::newRow("a grabber's port no library offers")
            << QStringList() << "" << false << QStringList{"nosuch#0"} << 2
            << "nosuch#0 (Camera Link): cannot open: nosuch#0: no such device: no folder is "
               "searched for Camera Link serial libraries (name one with CLSERIALPATH, the "
               "setting clserial_path or --clserial-path DIR)\n"
            << QStringList();
        // The grabber's port is named first but listed second, so the kind of port decides the
        // order and not the command line.
        QTest::newRow("ttys first; a camera on any port is enough")
            << QStringList{"silent"} << "ports=1" << false
            << QStringList{"tarnelsim#port0", "{tty0}"} << 0
            << "{tty0} (tty): no camera\n"
               "tarnelsim#port0 (Camera Link, {lib}): VZ-701R-HB, serial number VZ16050123\n"
            << fiveTimes;
    }
    void list() {
        QFETCH(QStringList, ttys);
        QFETCH(QString, grabber);
        QFETCH(bool, brokenLibrary);
        QFETCH(QStringList, ports);
        QFETCH(int, status);
        QFETCH(QString, out);
        QFETCH(QStringList, wire);
        std::vector<std::unique_ptr<PtyCamera>> cams;
        std::unique_ptr<HoldingProcess> holder;
        for (const QString& role : ttys) {
            Knobs k = Quick();
            k.silent = role == "silent";
            if (role.startsWith("VZ-")) k.model = role.toStdString();
            // The digit at the end of the role is the number of answers before the camera hangs
            // up: hangup0 ends at the first line, hangup1 after one answer.
            if (role.startsWith("hangup")) k.hangUpAfterLines = role.back().digitValue();
            cams.push_back(std::make_unique<PtyCamera>(k));
            cams.back()->WithModel(
                [](CameraModel& m) { m.params["DeviceSerialNo"] = "VZ20990007"; });
            if (role == "busy") {
                holder = std::make_unique<HoldingProcess>(cams.back()->DevicePath(), "minicom");
                // The other process must have the port open before the program starts, or the
                // program would find it free.
                QVERIFY(holder->Holding());
            }
        }
        QStringList args;
        const QString broken = Path("broken");
        if (brokenLibrary) {
            QVERIFY(QDir().mkpath(broken));
            // The name follows the pattern under which the serial libraries are found, so the
            // program tries to load this text file and has to fail at it.
            Write(broken + "/libclserbroken.so", "not a library");
            args << "--clserial-path" << broken;
        }
        if (!grabber.isEmpty()) args << "--clserial-path" << test::ClSimFolder();
        for (const QString& port : ports)
            args << "--port" << (port == "{tty0}" ? Dev(*cams.front()) : port);
        const Result r = Run(args << "list", false, {"TARNEL_CLSIM=" + grabber});
        // The placeholders of the expected text are filled here, as the folder and the device path
        // are known only at run time.
        out.replace("{lib}", test::ClSimFolder() + "/libclsertarnelsim.so");
        if (!cams.empty()) out.replace("{tty0}", Dev(*cams.front()));
        // Both processes are expected in order of their pids, and the map sorts by its key. The
        // test itself appears as "tst_camera_comm" because Linux keeps only 15 characters of a
        // process name.
        if (holder) {
            // The simulated camera keeps its side open as well; the holders go by pid.
            QMap<qint64, QString> holders{{QCoreApplication::applicationPid(), "tst_camera_comm"},
                                          {holder->Pid(), "minicom"}};
            QStringList named;
            for (auto it = holders.cbegin(); it != holders.cend(); ++it)
                named << QString("%1 (pid %2)").arg(it.value()).arg(it.key());
            out.replace("{holders}", named.join(", "));
        }
        // Compared before the status, so that a failure shows both output streams and not just two
        // numbers.
        QVERIFY2(r.out == out.toUtf8(), r.out + "\n" + r.err);
        QCOMPARE(r.status, status);
        if (!cams.empty()) QCOMPARE(Received(*cams.front()), wire);
        if (brokenLibrary)
            QVERIFY2(
                r.err.contains("\"" + broken.toUtf8() + "/libclserbroken.so\" - cannot load: "),
                r.err.constData());
    }

    void listAsJson() {
        PtyCamera cam(Quick());
        const QString lib = test::ClSimFolder() + "/libclsertarnelsim.so";
        // The ports are named in a mixed order on purpose: network, grabber, tty, grabber. The
        // array must come back sorted by kind, and the two grabber ports by number.
        const Result r = Run(
            {"--clserial-path", test::ClSimFolder(), "--port", "tcp://127.0.0.1:1", "--port",
             "tarnelsim#port1", "--port", Dev(cam), "--port", "tarnelsim#port0", "--json", "list"},
            false, {"TARNEL_CLSIM=ports=2,nocam=1"});
        QCOMPARE(r.status, 0);
        QJsonParseError error;
        const QJsonArray ports = QJsonDocument::fromJson(r.out, &error).array();
        QVERIFY2(error.error == QJsonParseError::NoError, r.out.constData());
        QCOMPARE(ports.size(), 4);
        // ttys, then the grabber's ports, then the network's.
        QCOMPARE(ports[0].toObject(), (QJsonObject{{"name", Dev(cam)},
                                                   {"kind", "tty"},
                                                   {"result", "camera"},
                                                   {"model", "VZ-701R-HB"},
                                                   {"device_serial_number", "VZ16050123"}}));
        QCOMPARE(ports[1].toObject(), (QJsonObject{{"name", "tarnelsim#port0"},
                                                   {"kind", "Camera Link"},
                                                   {"library", lib},
                                                   {"result", "camera"},
                                                   {"model", "VZ-701R-HB"},
                                                   {"device_serial_number", "VZ16050123"}}));
        // Without a camera the object has neither a model nor a serial number; the members are
        // left out and not given as empty texts.
        QCOMPARE(ports[2].toObject(), (QJsonObject{{"name", "tarnelsim#port1"},
                                                   {"kind", "Camera Link"},
                                                   {"library", lib},
                                                   {"result", "no camera"}}));
        // A network port is one more kind; whatever stops it, the reason is given.
        const QJsonObject network = ports[3].toObject();
        QCOMPARE(network.value("name").toString(), QString("tcp://127.0.0.1:1"));
        QCOMPARE(network.value("kind").toString(), QString("TCP"));
        QCOMPARE(network.value("result").toString(), QString("cannot open"));
        QVERIFY(!network.value("reason").toString().isEmpty());
        QVERIFY(!network.contains("library"));
    }

    // The grabbers' libraries are searched in CLSERIALPATH, the setting and --clserial-path, for
    // every command; a folder of the setting or the option that is not there is warned of.
    void grabberFolders_data() {
        QTest::addColumn<QString>("source");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("err");  // {lib}: the test library's folder
        QTest::newRow("none")
            << "" << 2
            << "tarnel camera: tarnelsim#port0: no such device: no folder is "
               "searched for Camera Link serial libraries (name one with "
               "CLSERIALPATH, the setting clserial_path or --clserial-path DIR)\n";
        QTest::newRow("--clserial-path") << "option" << 0 << "";
        // The setting holds two folders separated by a colon. The first does not exist and is
        // warned of, and the search goes on to the second, so the command succeeds.
        QTest::newRow("the setting clserial_path")
            << "setting" << 0
            << "tarnel camera: warning: the setting clserial_path names \"/nonexistent\": no such "
               "folder\n";
        QTest::newRow("CLSERIALPATH") << "environment" << 0 << "";
        // Two messages: the warning about the folder, then the reason why the port was not found,
        // which names the folders that were searched.
        QTest::newRow("--clserial-path that is not there")
            << "missing" << 2
            << "tarnel camera: warning: --clserial-path \"/nonexistent\": no such folder\n"
               "tarnel camera: tarnelsim#port0: no such device: no Camera Link serial library in "
               "/nonexistent offers it (tarnel camera list shows the ports there are)\n";
        QTest::newRow("--clserial-path that is a file")
            << "file" << 2
            << "tarnel camera: warning: --clserial-path \"{lib}/libclsertarnelsim.so\": "
               "not a folder\n";
    }
    void grabberFolders() {
        QFETCH(QString, source);
        QFETCH(int, status);
        QFETCH(QString, err);
        // The test's own profile, which the started program reads too. The sync below writes it
        // out before the program starts.
        QSettings profile("Brenlow Corporation", "tarnel");
        profile.setValue("Setting/clserial_path",
                         source == "setting" ? "/nonexistent:" + test::ClSimFolder() : QString());
        profile.sync();
        QStringList args;
        if (source == "option") args << "--clserial-path" << test::ClSimFolder();
        if (source == "missing")
            args << "--clserial-path"
                 << "/nonexistent";
        if (source == "file")
            args << "--clserial-path" << test::ClSimFolder() + "/libclsertarnelsim.so";
        QStringList env;
        if (source == "environment") env << "CLSERIALPATH=" + test::ClSimFolder();
        const Result r = Run(args << "--port"
                                  << "tarnelsim#port0"
                                  << "info",
                             false, env);
        // Removed before the first comparison: a failing one returns from the test, and the
        // setting would then stay for the tests after it.
        profile.remove("Setting/clserial_path");
        QCOMPARE(r.status, status);
        if (status == 0) QVERIFY2(r.out.endsWith("port tarnelsim#port0\n"), r.out.constData());
        err.replace("{lib}", test::ClSimFolder());
        // With a file in place of a folder only the warning is fixed here; the message after it is
        // not compared. The other rows must match in full.
        if (source == "file")
            QVERIFY2(r.err.startsWith(err.toUtf8()), r.err.constData());
        else
            QCOMPARE(QString::fromUtf8(r.err), err);
    }

    // ---- which camera ---------------------------------------------------------------------------

    // The last line says why: silence, no such device, no serial device, another model.
    void noCamera_data() {
        QTest::addColumn<QString>("port");   // "" for the simulated camera, "{file}" a plain file
        QTest::addColumn<QString>("model");  // the simulated camera's; "" for a silent one
        QTest::addColumn<QString>("why");    // {port}: the port named
        QTest::newRow("a silent device") << ""
                                         << ""
                                         << "no camera answers on {port}";
        QTest::newRow("no such device")
            << "/dev/tarnel-no-such-device"
            << ""
            << "{port}: no such device (tarnel camera list shows the ports there are)";
        // A plain file exists and can be opened, so the program has to notice for itself that no
        // serial line is behind it.
        QTest::newRow("not a tty") << "{file}"
                                   << ""
                                   << "{port} is not a serial device";
        QTest::newRow("another model") << ""
                                       << "VZ-500M"
                                       << "{port}: another model answers: VZ-500M (not a "
                                          "VZ-701R-HB)";
    }
    void noCamera() {
        QFETCH(QString, port);
        QFETCH(QString, model);
        QFETCH(QString, why);
        Knobs k = Quick();
        k.silent = model.isEmpty();
        if (!model.isEmpty()) k.model = model.toStdString();
        PtyCamera cam(k);
        // The rows that name a port of their own leave the simulated camera unused; it is created
        // for every row to keep the test in one piece.
        if (port.isEmpty()) port = Dev(cam);
        if (port == "{file}") {
            port = Path("notes.txt");
            Write(port, "not a port\n");
        }
        const Result r = Run({"--port", port, "show"});
        QCOMPARE(r.status, 2);
        QCOMPARE(r.out, QByteArray());
        // The whole of standard error: one line with the reason and nothing of the log, though the
        // run has failed.
        QCOMPARE(QString::fromUtf8(r.err), "tarnel camera: " + why.replace("{port}", port) + "\n");
    }

    // Without --port every port is probed; of several cameras none is guessed.
    void twoCamerasNeedAPort() {
        // No --port, so the test library's two ports are found by the search. Other ports of the
        // machine may add messages, which is why the text is looked for and not compared as a
        // whole.
        const Result r =
            Run({"--clserial-path", test::ClSimFolder(), "info"}, false, {"TARNEL_CLSIM=ports=2"});
        QCOMPARE(r.status, 2);
        QCOMPARE(r.out, QByteArray());
        QVERIFY2(r.err.contains("several cameras answer: " + test::ClSimPort(0).toUtf8() + ", " +
                                test::ClSimPort(1).toUtf8() +
                                "\nname one with --port DEVICE, or give --all for every one"),
                 r.err.constData());
    }

    void portNameUnderDev() {
        PtyCamera cam(Quick());
        // Cuts the folder off: /dev/pts/5 becomes pts/5, and the program has to complete it.
        const QString name = Dev(cam).mid(QStringLiteral("/dev/").size());
        const Result r = Run({"--port", name, "show"});
        QCOMPARE(r.status, 0);
        QCOMPARE(r.out, ShowText(CameraModel()));
    }

    // One line: what is wrong, the word that was most likely meant, and where the usage is.
    void usage_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QByteArray>("errHolds");
        QTest::addColumn<QByteArray>("nearest");  // the word suggested; empty for none
        QTest::newRow("no command")
            << QStringList() << QByteArray("no command given") << QByteArray();
        QTest::newRow("unknown command")
            << QStringList{"shw"} << QByteArray("unknown command") << QByteArray("show");
        // Two neighbouring letters exchanged are close enough for a suggestion. The option before
        // the word shows that the options are skipped when the command is looked for.
        QTest::newRow("two letters swapped")
            << QStringList{"--port", "x", "bakcup", "a.csv"} << QByteArray("unknown command")
            << QByteArray("backup");
        // "loft" is two letters away from both load and list. In a word of four letters that is
        // too much for a guess, so none is made.
        QTest::newRow("a short word two letters off")
            << QStringList{"loft"} << QByteArray("unknown command \"loft\"") << QByteArray();
        QTest::newRow("a word far from every command")
            << QStringList{"photograph"} << QByteArray("unknown command \"photograph\"")
            << QByteArray();
        QTest::newRow("missing file")
            << QStringList{"save"} << QByteArray("wrong number") << QByteArray();
        QTest::newRow("extra argument")
            << QStringList{"show", "x"} << QByteArray("wrong number") << QByteArray();
        QTest::newRow("list with an argument")
            << QStringList{"list", "tarnelsim#port0"} << QByteArray("wrong number") << QByteArray();
        QTest::newRow("a folder missing")
            << QStringList{"--clserial-path"} << QByteArray("Missing value after '--clserial-path'")
            << QByteArray();
        QTest::newRow("json with set") << QStringList{"--json", "set", "TriggerMode", "1"}
                                       << QByteArray("--json applies") << QByteArray();
        QTest::newRow("json after send")
            << QStringList{"send", "gct", "--json"} << QByteArray("--json applies") << QByteArray();
        // save has no such flag, so it is counted as one argument too many. The message adds a
        // hint, because the word looks like an option in the wrong place.
        QTest::newRow("force with save")
            << QStringList{"save", "x.ini", "--force"}
            << QByteArray(
                   "wrong number of arguments for \"save\" (\"--force\" is not one of its "
                   "options; options go before the command)")
            << QByteArray();
        // load does have flags of its own, so the nearest of them is offered and the hint about
        // options before the command is left out.
        QTest::newRow("a slip in the command's own flag")
            << QStringList{"load", "x.ini", "--froce"}
            << QByteArray("(\"--froce\" is not one of its options)") << QByteArray("--force");
        // Before the command word only the options of `tarnel camera` count, and --force is not
        // one of them. It is spelt correctly, so there is no better word to offer.
        QTest::newRow("a command's flag before the command")
            << QStringList{"--force", "load", "x.ini"} << QByteArray("Unknown option 'force'")
            << QByteArray();
        QTest::newRow("an option after the command")
            << QStringList{"show", "--verbose"} << QByteArray("options go before the command")
            << QByteArray();
        QTest::newRow("a slip in an option after the command")
            << QStringList{"show", "--verbos"} << QByteArray("options go before the command")
            << QByteArray("--verbose");
        QTest::newRow("unknown option")
            << QStringList{"--colour", "show"} << QByteArray("colour") << QByteArray();
        QTest::newRow("a slip in an option")
            << QStringList{"--jsn", "show"} << QByteArray("Unknown option 'jsn'")
            << QByteArray("--json");
        // Options are matched with their case, but the suggestion disregards it.
        QTest::newRow("an option in capitals")
            << QStringList{"--PORT", "x", "show"} << QByteArray("Unknown option 'PORT'")
            << QByteArray("--port");
        QTest::newRow("unknown set")
            << QStringList{"config", "User3"}
            << QByteArray("unknown set \"User3\"; the sets are Factory, User1 and User2")
            << QByteArray();
        QTest::newRow("a set and --save")
            << QStringList{"config", "User1", "--save"}
            << QByteArray("config takes a set or --save, not both") << QByteArray();
        QTest::newRow("config with two sets") << QStringList{"config", "User1", "User2"}
                                              << QByteArray("wrong number") << QByteArray();
    }
    void usage() {
        QFETCH(QStringList, args);
        QFETCH(QByteArray, errHolds);
        QFETCH(QByteArray, nearest);
        // No camera is set up: wrong usage has to be found without one, or the status would be
        // that of a missing camera.
        const Result r = Run(args);
        QCOMPARE(r.status, 64);
        QCOMPARE(r.out, QByteArray());
        QVERIFY2(r.err.contains(errHolds), r.err.constData());
        QVERIFY2(r.err.startsWith("tarnel camera: "), r.err.constData());
        // Exactly one line feed, so the message is a single line.
        QCOMPARE(r.err.count('\n'), 1);  // never the whole help
        if (!nearest.isEmpty())
            QVERIFY2(r.err.endsWith("; did you mean " + nearest + "? (see tarnel camera --help)\n"),
                     r.err.constData());
        else
            QVERIFY2(!r.err.contains("did you mean"), r.err.constData());
    }

    // --json may also follow the command word, as the map views take it.
    void jsonAfterTheCommand_data() {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("before the command") << QStringList{"--json", "info"};
        QTest::newRow("after the command") << QStringList{"info", "--json"};
    }
    void jsonAfterTheCommand() {
        QFETCH(QStringList, args);
        PtyCamera cam(Quick());
        const Result r = Run(QStringList{"--port", Dev(cam)} + args);
        QCOMPARE(r.status, 0);
        // Either place must give the JSON form: text output would not parse, and the port would
        // then come out empty.
        QCOMPARE(QJsonDocument::fromJson(r.out).object().value("port").toString(), Dev(cam));
        QCOMPARE(Received(cam), kConnect + QStringList{"gct"});
    }

    // ---- the program as a whole ----------------------------------------------------------------

    // Wrong usage ends with the same status whichever command was meant, in one line that names
    // the word most likely meant and where the whole usage is.
    void oneUsageStatus_data() {
        QTest::addColumn<QStringList>("args");  // after the program
        QTest::addColumn<QByteArray>("err");
        // The rows cover three levels: the program itself, `tarnel camera` and `tarnel dpm`. Each
        // message begins with the level that found the mistake and ends with the help of that
        // level.
        QTest::newRow("tarnel: unknown option")
            << QStringList{"--colour"}
            << QByteArray("tarnel: Unknown option 'colour' (see tarnel --help)\n");
        QTest::newRow("tarnel: a slip in an option")
            << QStringList{"--simulat"}
            << QByteArray(
                   "tarnel: Unknown option 'simulat'; did you mean --simulate? (see tarnel "
                   "--help)\n");
        QTest::newRow("tarnel: missing value")
            << QStringList{"--port"}
            << QByteArray("tarnel: Missing value after '--port' (see tarnel --help)\n");
        QTest::newRow("tarnel: an argument")
            << QStringList{"show"}
            << QByteArray("tarnel: Unexpected argument: show (see tarnel --help)\n");
        // The first word is no command, so the program takes it for an argument it does not
        // expect. It is close to camera, and the suggestion comes although the word was not read
        // as a command.
        QTest::newRow("tarnel: a slip in a command word")
            << QStringList{"camra", "list"}
            << QByteArray(
                   "tarnel: Unexpected argument: camra; did you mean camera? (see tarnel "
                   "--help)\n");
        QTest::newRow("camera: no command")
            << QStringList{"camera"}
            << QByteArray("tarnel camera: no command given (see tarnel camera --help)\n");
        QTest::newRow("camera: unknown option")
            << QStringList{"camera", "--colour", "show"}
            << QByteArray("tarnel camera: Unknown option 'colour' (see tarnel camera --help)\n");
        QTest::newRow("camera: a slip in a command word")
            << QStringList{"camera", "lsit"}
            << QByteArray(
                   "tarnel camera: unknown command \"lsit\"; did you mean list? (see tarnel "
                   "camera --help)\n");
        QTest::newRow("dpm: no file")
            << QStringList{"dpm", "import"}
            << QByteArray(
                   "tarnel dpm import: wrong number of files (1 wanted) (see tarnel dpm --help)\n");
        // Options before the command word are checked by dpm itself, and those after it under the
        // name of the command, as in the row further down. The two wordings differ, and both are
        // fixed here.
        QTest::newRow("dpm: unknown option")
            << QStringList{"dpm", "--colour", "import", "x.csv"}
            << QByteArray("tarnel dpm: unknown option \"--colour\" (see tarnel dpm --help)\n");
        QTest::newRow("dpm: a slip in an option")
            << QStringList{"dpm", "--verbos", "import", "x.csv"}
            << QByteArray(
                   "tarnel dpm: unknown option \"--verbos\"; did you mean --verbose? (see tarnel "
                   "dpm --help)\n");
        QTest::newRow("dpm: an unknown option after the command")
            << QStringList{"dpm", "import", "x.csv", "--colour"}
            << QByteArray("tarnel dpm import: Unknown option 'colour' (see tarnel dpm --help)\n");
        QTest::newRow("dpm: a slip in a command word")
            << QStringList{"dpm", "stat", "x.csv"}
            << QByteArray(
                   "tarnel dpm: unknown command \"stat\"; did you mean stats? (see tarnel dpm "
                   "--help)\n");
        QTest::newRow("dpm: a slip in a map view's option")
            << QStringList{"dpm", "stats", "x.csv", "--jsno"}
            << QByteArray(
                   "tarnel dpm stats: Unknown option 'jsno'; did you mean --json? (see tarnel dpm "
                   "--help)\n");
    }
    void oneUsageStatus() {
        QFETCH(QStringList, args);
        QFETCH(QByteArray, err);
        // Not Start, which would put the word camera before the arguments. No port is opened in
        // these runs, so the inherited environment does not matter.
        QProcess p;
        p.setWorkingDirectory(m_dir.path());
        p.start(QStringLiteral(TARNEL_BINARY), args);
        const Result r = Finish(p);
        QCOMPARE(r.status, 64);
        QCOMPARE(r.out, QByteArray());
        QCOMPARE(r.err, err);
    }

    // ---- several cameras at once -------------------------------------------------------------

    // The results of every camera that answered, in the order named, each line after its port;
    // then one summary row each.
    void fleetShow() {
        Line line;
        // One camera differs from the rest in a setting, so that output shown under the wrong port
        // would be noticed.
        line[1].WithModel([](CameraModel& m) { m.params["ExposureTime_usec"] = "12500"; });
        const Result r = Run(line.Options() + QStringList{"show"});
        // The silent camera alone decides the status. The results of the three others are printed
        // all the same.
        QCOMPARE(r.status, 2);
        QString results;
        for (int i = 1; i < 4; ++i) {
            // The expected text is taken from each camera's own model, with the port put before
            // every line.
            const QByteArray show = line[i].WithModel([](CameraModel& m) { return ShowText(m); });
            for (const QByteArray& row : show.split('\n'))
                if (!row.isEmpty()) results += line.ports[i] + ": " + QString::fromUtf8(row) + "\n";
        }
        const QString out = QString::fromUtf8(r.out);
        QVERIFY2(out.startsWith(results), r.out.constData());
        const QStringList summary = out.mid(results.size()).split('\n', Qt::SkipEmptyParts);
        // One line of headings and four rows. The silent camera has a row too, though it has no
        // results above.
        QCOMPARE(summary.size(), 5);
        QVERIFY2(QRegularExpression("^PORT +SERIAL +TIME +RESULT$").match(summary[0]).hasMatch(),
                 r.out.constData());
        // The times vary, so they are matched by pattern. The silent camera has "-" for its serial
        // number, which was never read.
        const QStringList rows{"- +[0-9]+\\.[0-9] s +no camera or port failure: no camera answers",
                               "VZ16050901 +[0-9.]+ s +ok", "VZ16050902 +[0-9.]+ s +ok",
                               "VZ16050903 +[0-9.]+ s +ok"};
        for (int i = 0; i < 4; ++i)
            QVERIFY2(QRegularExpression("^" + QRegularExpression::escape(line.ports[i]) + " +" +
                                        rows[i] + "$")
                         .match(summary[i + 1])
                         .hasMatch(),
                     qPrintable(summary[i + 1]));
        QVERIFY2(r.err.contains(line.ports[0].toUtf8() + ": no camera answers\n"),
                 r.err.constData());
        for (int i = 1; i < 4; ++i) QCOMPARE(Received(line[i]), kConnect);
        // The slow camera held nobody back, not even the one named after it: by the cameras'
        // own time stamps, every other camera had its whole exchange before the slow one's end.
        const auto slowLast = line[2].ReceivedTimes().back();
        // Index 1 stands before the slow camera and 3 after it. Were the cameras worked through
        // one by one, the last line of 3 would be later than that of 2.
        for (int i : {1, 3}) QVERIFY(line[i].ReceivedTimes().back() < slowLast);
    }

    void fleetShowAsJson() {
        Line line;
        const Result r = Run(line.Options() + QStringList{"--json", "show"});
        QCOMPARE(r.status, 2);
        QJsonParseError error;
        const QJsonArray cameras = QJsonDocument::fromJson(r.out, &error).array();
        QVERIFY2(error.error == QJsonParseError::NoError, r.out.constData());
        // The array has an entry for the silent camera as well, with its status and message but no
        // output, so a script finds every port it named.
        QCOMPARE(cameras.size(), 4);
        const QJsonObject silent = cameras[0].toObject();
        QCOMPARE(silent.value("port").toString(), line.ports[0]);
        QCOMPARE(silent.value("status").toInt(), 2);
        QCOMPARE(silent.value("messages").toArray(), QJsonArray{"no camera answers"});
        QVERIFY(!silent.contains("output"));
        for (int i = 1; i < 4; ++i) {
            const QJsonObject o = cameras[i].toObject();
            QCOMPARE(o.value("port").toString(), line.ports[i]);
            QCOMPARE(o.value("status").toInt(), 0);
            QCOMPARE(o.value("result").toString(), QString("ok"));
            QCOMPARE(o.value("model").toString(), QString("VZ-701R-HB"));
            // The index is the last digit of the serial number in Line, so each object must carry
            // the identity of its own port.
            const QString serial = QString("VZ1605090%1").arg(i);
            QCOMPARE(o.value("device_serial_number").toString(), serial);
            // The command's own JSON object, numbers as numbers.
            const QJsonObject show = o.value("output").toObject();
            QCOMPARE(show.value("DeviceSerialNo").toString(), serial);
            QCOMPARE(show.value("ExposureTime_usec").toInt(), 20000);
            QVERIFY(o.value("seconds").isDouble());
        }
    }

    // One file to the whole line: every camera that can take it reads back the same settings,
    // each reports its own differences, and nothing of one unit reaches another.
    void fleetLoad() {
        PtyCamera source(Quick());
        // Two settings differ from what the cameras of the line hold, and the serial number
        // differs too, so that the end of the test can see whether it was copied.
        source.WithModel([](CameraModel& m) {
            m.params["ExposureTime_usec"] = "12500";
            m.params["TriggerMode"] = "1";
            m.params["DeviceSerialNo"] = "VZ16050777";
        });
        const QString file = Path("line.ini");
        QCOMPARE(Run({"--port", Dev(source), "save", file}).status, 0);
        Line line;
        // In factory mode, so that every setting of the file is applied.
        const Result r = Run(line.Options() + QStringList{"--factory", "load", file}, true);
        // The silent camera would give 2 and the refusing one gives 3; the higher number is the
        // status of the run.
        QCOMPARE(r.status, 3);  // the worst: the camera that kept its trigger mode
        const QString out = QString::fromUtf8(r.out);
        // 2 of the file's 24 settings differ and 22 agree, for each camera. The refusing camera
        // counts 2 as well, since both were sent, and then reports the one it did not keep.
        QVERIFY2(out.startsWith(line.ports[1] + ": 2 changed, 22 already as the file says\n" +
                                line.ports[2] + ": 2 changed, 22 already as the file says\n" +
                                line.ports[3] + ": TriggerMode: file 1, camera 0\n" +
                                line.ports[3] + ": 2 changed, 22 already as the file says\n"),
                 r.out.constData());
        const QByteArray wanted = source.WithModel([](CameraModel& m) { return ShowText(m); });
        for (int i = 1; i < 4; ++i) {
            QByteArray show = line[i].WithModel([](CameraModel& m) { return ShowText(m); });
            // Two differences from the source are allowed for: each camera's own serial number,
            // and the trigger mode of the camera that refuses it. Everything else must match.
            show.replace(QByteArray("VZ1605090") + char('0' + i), "VZ16050777");
            if (i == 3) show.replace("TriggerMode 0", "TriggerMode 1");
            QCOMPARE(show, wanted);
            // Neither the source's identity nor a map: no "Write..." and no map transfer.
            const QStringList mapTransfer{"rdt", "adt", "mdt", "tdt"};
            // A line that begins with Write would change an identity, and the four others belong
            // to the transfer of a map. A load sends neither kind.
            for (const QString& sent : Received(line[i]))
                QVERIFY2(!sent.startsWith("Write") && !mapTransfer.contains(sent),
                         qPrintable(sent));
        }
    }

    // A check of the line: each camera tells what would change, and none is sent a thing.
    void fleetLoadCheck() {
        // One camera is as the file says and the other is not, so the two outputs differ and each
        // must stand under its own port.
        PtyCamera same(Quick()), other(Quick());
        other.WithModel([](CameraModel& m) {
            m.params["TriggerMode"] = "2";
            m.params["DeviceSerialNo"] = "VZ16050124";
        });
        const QString path = Path("check.ini");
        Write(path,
              "[camera]\nmodel=VZ-701R-HB\n[settings]\nTriggerMode=0\nExposureTime_usec=20000\n");
        const QStringList ports{"--port", Dev(same), "--port", Dev(other)};
        Result r = Run(ports + QStringList{"load", path, "--check"});
        // A difference is no failure for a check: the status stays 0, although one camera would
        // change.
        QCOMPARE(r.status, 0);
        QVERIFY2(
            r.out.startsWith(Dev(same).toUtf8() + ": 0 would change, 2 already as the file says\n" +
                             Dev(other).toUtf8() + ": TriggerMode: 2 -> 0\n" + Dev(other).toUtf8() +
                             ": 1 would change, 1 already as the file says\n"),
            r.out.constData());
        r = Run(ports + QStringList{"--json", "load", path, "--check"});
        QCOMPARE(r.status, 0);
        const QJsonArray cameras = QJsonDocument::fromJson(r.out).array();
        QCOMPARE(cameras.size(), 2);
        QCOMPARE(cameras[0]["output"]["changed"].toInt(), 0);
        QCOMPARE(cameras[1]["output"]["changed"].toInt(), 1);
        QCOMPARE(cameras[1]["output"]["changes"]["TriggerMode"]["before"].toInt(), 2);
        // Two runs, the text form and the JSON form, and each has only connected.
        QCOMPARE(Received(same), kConnect + kConnect);
        QCOMPARE(Received(other), kConnect + kConnect);
    }

    // save and backup name a file per camera; names that would meet are refused before anything
    // is sent, and a camera's answer never picks a folder.
    void fleetBackupNames_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("serials");
        QTest::addColumn<int>("status");
        QTest::addColumn<QStringList>("files");  // {0}, {1}: the ports' names without /dev/
        // Why each camera was refused: {file} its file's name.
        QTest::addColumn<QString>("refusal");
        QTest::newRow("by serial number")
            << "DPM_{serial}.csv" << QStringList{"VZ16050911", "VZ16050912"} << 0
            << QStringList{"DPM_VZ16050911.csv", "DPM_VZ16050912.csv"} << "";
        // Both cameras have the same serial number here; the port in the name is what keeps the
        // files apart. A slash within the port's name becomes an underscore.
        QTest::newRow("by port") << "{model}-{port}.csv" << QStringList{"A1", "A1"} << 0
                                 << QStringList{"VZ-701R-HB-{0}.csv", "VZ-701R-HB-{1}.csv"} << "";
        // Neither camera goes first: both names are known before a file is opened, so both are
        // refused and no file is left.
        QTest::newRow("one serial number twice: both refused")
            << "DPM_{serial}.csv" << QStringList{"VZ16050911", "VZ16050911"} << 64 << QStringList()
            << "\"{file}\" would be written by ";
        // Slashes become underscores, and so do dots at the beginning: ../../x turns into ___.._x,
        // and /etc/y into _etc_y. Both files stay in the folder the user named.
        QTest::newRow("a serial number that names a folder")
            << "DPM_{serial}.csv" << QStringList{"../../x", "/etc/y"} << 0
            << QStringList{"DPM____.._x.csv", "DPM__etc_y.csv"} << "";
        // CON and NUL name devices on Windows in either case, so an underscore is put before them
        // and the files can be used there too.
        QTest::newRow("a serial number that names a device")
            << "{serial}.csv" << QStringList{"CON", "nul"} << 0
            << QStringList{"_CON.csv", "_nul.csv"} << "";
        QTest::newRow("a folder that is not there: both refused")
            << "no/DPM_{serial}.csv" << QStringList{"VZ16050911", "VZ16050912"} << 4
            << QStringList() << "cannot write \"{file}\": No such file or directory\n";
    }
    void fleetBackupNames() {
        QFETCH(QString, name);
        QFETCH(QStringList, serials);
        QFETCH(int, status);
        QFETCH(QStringList, files);
        QFETCH(QString, refusal);
        QTemporaryDir dir(m_dir.filePath("names-XXXXXX"));
        std::vector<std::unique_ptr<PtyCamera>> cams;
        QStringList options;
        for (const QString& serial : serials) {
            cams.push_back(std::make_unique<PtyCamera>(Quick()));
            cams.back()->WithModel(
                [&serial](CameraModel& m) { m.params["DeviceSerialNo"] = serial.toStdString(); });
            options << "--port" << Dev(*cams.back());
        }
        const Result r = Run(options + QStringList{"backup", dir.filePath(name)});
        QCOMPARE(r.status, status);
        QStringList expected;
        // `f` is a copy, so the placeholders are replaced in it and not in the list. The port's
        // name is the device path without /dev/ and with its slashes turned into underscores.
        for (QString f : files)
            expected << f.replace("{0}", Dev(*cams[0]).mid(5).replace('/', '_'))
                            .replace("{1}", Dev(*cams[1]).mid(5).replace('/', '_'));
        // The complete list of files, so a leftover or a file under another name would fail the
        // test as well.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files, QDir::Name), expected);
        for (const QString& f : expected)
            QVERIFY(
                ReadAll(dir.filePath(f)).startsWith("VZ-700 CMOS Camera Defective Pixels 300\n"));
        for (std::size_t i = 0; i < cams.size(); ++i) {
            const PtyCamera& cam = *cams[i];
            const QStringList sent = Received(cam).mid(kConnect.size());
            // A refused camera has been connected to, since its name was needed, but has received
            // nothing of the backup.
            QCOMPARE(sent.isEmpty(), status != 0);
            const QString file = dir.filePath(name).replace("{serial}", serials[qsizetype(i)]);
            if (status != 0)
                QVERIFY2(r.err.contains(Dev(cam).toUtf8() + ": " +
                                        QString(refusal).replace("{file}", file).toUtf8()),
                         r.err.constData());
        }
        // The folder above the one named: a serial number with ../ in it would lead here if it
        // were used as it came.
        QCOMPARE(QDir(m_dir.path()).entryList({"*x.csv", "*y.csv"}, QDir::Files), QStringList());
    }

    // Found before any camera is asked.
    void fleetUsage_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QByteArray>("message");
        // The name has no placeholder, so the second backup would overwrite the first.
        QTest::newRow("one file for every camera")
            << QStringList{"backup", "maps.csv"} << QByteArray("would be written by every camera");
        QTest::newRow("--all with --port")
            << QStringList{"--all", "show"} << QByteArray("--all and --port exclude each other");
    }
    void fleetUsage() {
        QFETCH(QStringList, args);
        QFETCH(QByteArray, message);
        PtyCamera a(Quick()), b(Quick());
        // Two ports are always given, so --all in the second row contradicts them.
        const Result r = Run(QStringList{"--port", Dev(a), "--port", Dev(b)} + args);
        QCOMPARE(r.status, 64);
        QVERIFY2(r.err.contains(message), r.err.constData());
        QCOMPARE(Received(a), QStringList());
        QCOMPARE(Received(b), QStringList());
    }

    // A device server that loses the device's first lines to a client connecting after another
    // (as one still holding its line for the connection just closed): the connection that found
    // the camera does the command's work, so nothing is lost and the server sees one connection.
    void oneConnectionPerRun_data() {
        QTest::addColumn<QString>("command");
        QTest::newRow("info") << "info";
        QTest::newRow("show") << "show";
    }
    void oneConnectionPerRun() {
        QFETCH(QString, command);
        PtyCamera cam(Quick());
        // The server drops three lines for a client that is not the first. Had the program
        // connected once to find the camera and again to read it, the report would lack its
        // beginning.
        test::RelayServer server(cam.DevicePath(), {{}, false, 3});
        const Result r = Run({"--port", server.Url(), command});
        QVERIFY2(r.status == 0, r.err.constData());
        QCOMPARE(r.out, command == "info" ? InfoText(server.Url()) : ShowText(CameraModel()));
        // Together with the lines below this shows that discovery and command share one
        // connection: each line was received once.
        QCOMPARE(server.Connections(), 1);
        const QStringList own = command == "info" ? QStringList{"gct"} : QStringList{};
        QCOMPARE(Received(cam), kConnect + own);
    }

    // A line a device server kept from an earlier client, sent as we connect or only as our
    // first command comes (after our purge), is not taken for the camera's answer.
    void staleLineAtTheServer_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("late");
        QTest::addColumn<QString>("out");  // {url}: the server's
        // The line the server holds back reads like the answer of another device. The expected
        // output has only the camera in it, so the program must not have taken that line for an
        // answer.
        const QString list = "{url} (TCP): VZ-701R-HB, serial number VZ16050123\n";
        const QString info = QString::fromUtf8(InfoText("{url}"));
        QTest::newRow("list, on connecting") << "list" << false << list;
        QTest::newRow("info, on connecting") << "info" << false << info;
        QTest::newRow("list, after the purge") << "list" << true << list;
        QTest::newRow("info, after the purge") << "info" << true << info;
    }
    void staleLineAtTheServer() {
        QFETCH(QString, command);
        QFETCH(bool, late);
        QFETCH(QString, out);
        PtyCamera cam(Quick());
        // `late` decides whether the old line comes on connecting, where a purge can remove it, or
        // only with the first command, where the program has to tell it from the answer.
        test::RelayServer server(cam.DevicePath(), {"Unknown command\r\n", late, 0});
        const Result r = Run({"--port", server.Url(), command});
        QVERIFY2(r.status == 0, r.err.constData());
        QCOMPARE(QString::fromUtf8(r.out), out.replace("{url}", server.Url()));
    }

    // The commands end to end through each device server program in front of the camera's pty.
    void overDeviceServers_data() {
        QTest::addColumn<int>("program");       // test::ServerProgram
        QTest::addColumn<QStringList>("args");  // {file}: a file in the test's folder
        QTest::addColumn<QString>("out");       // {url}: the server's
        QTest::addColumn<QString>("err");       // a line stderr holds; "": stderr is empty
        const QString verified = "verified: the camera holds the 3 entries";
        for (const auto program : {test::ServerProgram::Ser2net, test::ServerProgram::Pyserial}) {
            const char* name = program == test::ServerProgram::Ser2net ? "ser2net" : "pyserial";
            // Starts a row named after the server program and the command, with the first column
            // already filled; each call below adds the remaining three.
            const auto row = [&](const char* what) -> QTestData& {
                return QTest::newRow(qPrintable(QString("%1: %2").arg(name, what))) << int(program);
            };
            row("list") << QStringList{"list"}
                        << "{url} (RFC 2217): VZ-701R-HB, serial number VZ16050123\n"
                        << "";
            row("info") << QStringList{"info"} << QString::fromUtf8(InfoText("{url}")) << "";
            row("show") << QStringList{"show"} << QString::fromUtf8(ShowText(CameraModel())) << "";
            // 300 entries of 4 bytes are 1200 bytes, and in records of 32 bytes that makes 37 full
            // ones and one of 16 bytes: 38.
            row("backup") << QStringList{"backup", "{file}"} << ""
                          << "Transfer 100 % (38/38 records)\n";
            row("download --verify")
                << QStringList{"--factory", "download", "{file}", "--verify"} << "" << verified;
        }
    }
    void overDeviceServers() {
        QFETCH(int, program);
        QFETCH(QStringList, args);
        QFETCH(QString, out);
        QFETCH(QString, err);
        const auto kind = test::ServerProgram(program);
        // The server programs are separate installations, so a machine without one skips its rows
        // and does not fail them.
        if (!test::Ser2Net::Available(kind)) QSKIP(test::Ser2Net::Missing(kind));
        PtyCamera cam(Quick());
        test::Ser2Net server(cam.DevicePath(), true, kind);
        QVERIFY(server.Port() != 0);
        const QString url = QString::fromStdString(server.Url());
        const QString file = Path("served.csv");
        // The rows share this name: the backup has to create the file, and the download gets one
        // of its own with three entries, the count its message must show.
        QFile::remove(file);
        if (args.contains("download"))
            Write(file, defectmap::HeaderText(3).toLatin1() + "\n(x,y)\n1,2\n3,4\n5,6\n");
        args.replaceInStrings("{file}", file);
        // The code is passed in every row. It has an effect only where the arguments include
        // --factory.
        const Result r = Run(QStringList{"--port", url} + args, true);
        QVERIFY2(r.status == 0, r.err.constData());
        QCOMPARE(QString::fromUtf8(r.out), out.replace("{url}", url));
        if (err.isEmpty())
            QCOMPARE(r.err, QByteArray());
        else
            QVERIFY2(r.err.contains(err.toUtf8()), r.err.constData());
        if (args.contains("backup")) {
            const QByteArray csv = ReadAll(file);
            QVERIFY(csv.startsWith("VZ-700 CMOS Camera Defective Pixels 300\n"));
            QCOMPARE(int(csv.count(QByteArrayView("\n"))), 302);
        }
    }

    // Every kind of port in one command: a tty, a frame grabber's port and a device server's.
    void fleetOverEveryKind() {
        PtyCamera tty(Quick()), served(Quick());
        // The camera behind the server has its own serial number, so its result cannot be mistaken
        // for that of the two others, which have the same one.
        served.WithModel([](CameraModel& m) { m.params["DeviceSerialNo"] = "VZ16050922"; });
        test::Ser2Net server(served.DevicePath());
        const Result r = Run(
            {"--clserial-path", test::ClSimFolder(), "--port", Dev(tty), "--port",
             test::ClSimPort(0), "--port", QString::fromStdString(server.Url()), "--json", "info"},
            false, {"TARNEL_CLSIM=ports=1"});
        QCOMPARE(r.status, 0);
        const QJsonArray cameras = QJsonDocument::fromJson(r.out).array();
        QCOMPARE(cameras.size(), 3);
        QStringList seen;
        // Port, serial number and temperature are joined into one text per camera, so that a
        // single comparison covers the values, their order and which port they belong to.
        for (const QJsonValue& v : cameras)
            seen << v["port"].toString() + " " + v["output"]["device_serial_number"].toString() +
                        " " + QString::number(v["output"]["temperature"].toDouble());
        QCOMPARE(seen, (QStringList{Dev(tty) + " VZ16050123 43.5",
                                    test::ClSimPort(0) + " VZ16050123 43.5",
                                    QString::fromStdString(server.Url()) + " VZ16050922 43.5"}));
    }

    // Two ports of one grabber's library at once: only one thread is ever inside the library
    // (it aborts the program otherwise), whatever its reads and writes do, and each camera's
    // results come back under its own port.
    void fleetOnOneGrabber_data() {
        // Each row changes how the library's calls behave: slow, partial or immediate reads, short
        // writes, or functions it does not offer. The expected results are the same for all.
        QTest::addColumn<QString>("grabber");  // the test library's knobs besides
        QTest::addColumn<QString>("command");
        QTest::newRow("show, slow reads") << "slow=2"
                                          << "show";
        QTest::newRow("show, partial reads") << "timeout=partial,slow=2"
                                             << "show";
        QTest::newRow("show, reads that return at once") << "timeout=zero"
                                                         << "show";
        QTest::newRow("show, short writes at the line's pace") << "shortwrite=3,linewrite"
                                                               << "show";
        QTest::newRow("show, no flush") << "noflush,slow=2"
                                        << "show";
        QTest::newRow("show, no count of bytes waiting") << "nocount,noflush"
                                                         << "show";
        QTest::newRow("backup, slow reads") << "slow=2"
                                            << "backup";
    }
    void fleetOnOneGrabber() {
        QFETCH(QString, grabber);
        QFETCH(QString, command);
        QTemporaryDir dir(m_dir.filePath("grabber-XXXXXX"));
        const QStringList ports{test::ClSimPort(0), test::ClSimPort(1)};
        QStringList args{
            "--clserial-path", test::ClSimFolder(), "--port", ports[0], "--port", ports[1],
            "--json"};
        args << command;
        // The serial numbers of the two ports are equal, so the file must be named after the port,
        // or both backups would be refused.
        if (command == "backup") args << dir.filePath("{port}.csv");
        // `onethread` makes the library abort the program when a second thread enters it. A
        // mistake in the locking then shows as a crash, status -2, and not as an occasional wrong
        // result.
        const Result r = Run(args, false, {"TARNEL_CLSIM=ports=2,onethread,mdt=0," + grabber});
        QVERIFY2(r.status == 0, r.err.constData());
        QJsonParseError error;
        const QJsonArray cameras = QJsonDocument::fromJson(r.out, &error).array();
        QVERIFY2(error.error == QJsonParseError::NoError, r.out.constData());
        QStringList seen;
        for (const QJsonValue& v : cameras)
            seen << v["port"].toString() + " " + v["result"].toString() + " " +
                        v["device_serial_number"].toString();
        QCOMPARE(seen, (QStringList{ports[0] + " ok VZ16050123", ports[1] + " ok VZ16050123"}));
        if (command == "show")
            for (const QJsonValue& v : cameras)
                QCOMPARE(v["output"]["ExposureTime_usec"].toInt(), 20000);
        const QStringList files = QDir(dir.path()).entryList(QDir::Files, QDir::Name);
        // Two files after a backup, none after show.
        QCOMPARE(files.size(), command == "backup" ? 2 : 0);
        for (const QString& f : files)
            QVERIFY(
                ReadAll(dir.filePath(f)).startsWith("VZ-700 CMOS Camera Defective Pixels 300\n"));
    }

    // One port however it is named (its path, its name under /dev, a link to it, twice the
    // same): its camera is run once, under the name given first.
    void fleetOnePortNamedTwice() {
        PtyCamera a(Quick()), b(Quick());
        const QString link = Path("camera-a");
        QFile::remove(link);
        QVERIFY(QFile::link(Dev(a), link));
        // Three names for one camera and the same name twice for the other. The device has to be
        // compared and not the text, or the first camera would be opened three times.
        const Result r = Run({"--port", Dev(a), "--port", Dev(a).mid(5), "--port", link, "--port",
                              Dev(b), "--port", Dev(b), "--json", "info"});
        QCOMPARE(r.status, 0);
        QStringList ports;
        for (const QJsonValue& v : QJsonDocument::fromJson(r.out).array())
            ports << v["port"].toString();
        QCOMPARE(ports, (QStringList{Dev(a), Dev(b)}));
        // One connection and one gct: the other names led to no further run.
        QCOMPARE(Received(a), kConnect + QStringList{"gct"});
        QCOMPARE(Received(b), kConnect + QStringList{"gct"});
    }

    // --all: the cameras found, and only they, take part.
    void fleetAll_data() {
        QTest::addColumn<QString>("grabber");     // the test library's knobs
        QTest::addColumn<QList<int>>("cameras");  // the grabber's ports in the array
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("err");  // a line stderr holds
        QTest::newRow("a port without a camera is left out")
            << "ports=3,nocam=1" << QList<int>{0, 2} << 0
            << QByteArray("ports answered as no camera\n");
        // The output is still valid JSON when there is nothing to report, and status 2 tells the
        // caller that no camera was found.
        QTest::newRow("no camera: an empty array") << "ports=2,nocam=0,nocam=1" << QList<int>() << 2
                                                   << QByteArray("no camera answers on ");
        // Said as `list` says it, and a failure: this camera was not reached.
        const QByteArray busy =
            "tarnelsim#port2: cannot open: tarnelsim#port2 is in use by another "
            "program (the frame grabber's own tools, for example)\n";
        QTest::newRow("a port in use is a failure")
            << "ports=3,nocam=1,busy=2" << QList<int>{0, 2} << 2 << busy;
        // The port in use has an entry although no camera is known to be there: it could not be
        // asked, so it is reported and not dropped.
        QTest::newRow("a port in use and no camera")
            << "ports=3,nocam=0,nocam=1,busy=2" << QList<int>{2} << 2 << busy;
    }
    void fleetAll() {
        QFETCH(QString, grabber);
        QFETCH(QList<int>, cameras);
        QFETCH(int, status);
        QFETCH(QByteArray, err);
        // Its ports are asked at once: one thread at a time inside the library, or it aborts.
        const Result r = Run({"--clserial-path", test::ClSimFolder(), "--all", "--json", "show"},
                             false, {"TARNEL_CLSIM=onethread,slow=2," + grabber});
        QVERIFY2(r.status == status, r.err.constData());
        QJsonParseError error;
        const QJsonArray array = QJsonDocument::fromJson(r.out, &error).array();
        QVERIFY2(error.error == QJsonParseError::NoError, r.out.constData());
        QStringList ports, expected;
        for (const QJsonValue& v : array) ports << v["port"].toString();
        for (int i : cameras) expected << test::ClSimPort(i);
        QCOMPARE(ports, expected);
        QVERIFY2(r.err.contains(err), r.err.constData());
        // Port 1 has no camera in any of the rows. With --all the user did not name it, so it must
        // not be mentioned by name.
        QVERIFY2(!r.err.contains(test::ClSimPort(1).toUtf8()), r.err.constData());
    }

    // Ctrl-C reaches every camera: each backup is cancelled, as for one.
    void fleetInterruptedBackup() {
        Knobs k = Quick();
        k.latencyMs = 20;
        PtyCamera a(k), b(k);
        for (PtyCamera* cam : {&a, &b})
            cam->WithModel([cam, &a](CameraModel& m) {
                // Both cameras get a large map, so that both transfers are still running when the
                // signal comes.
                m.storedMap = CameraModel::EncodeMap(CameraModel::GenerateEntries(2000, 3),
                                                     "VZ-700 CMOS Camera Defective Pixels 2000");
                // The file names are made from the serial numbers; equal ones would be refused
                // before a transfer began.
                m.params["DeviceSerialNo"] = cam == &a ? "VZ16050931" : "VZ16050932";
            });
        QProcess p;
        Start(p, {"--port", Dev(a), "--port", Dev(b), "backup", Path("cut_{serial}.csv")}, false);
        // Both transfers must have begun before the signal is sent, or one camera would be stopped
        // at an earlier stage and report something else.
        QVERIFY(a.WaitReceived(kConnect.size() + 20, 20000));
        QVERIFY(b.WaitReceived(kConnect.size() + 20, 20000));
        QVERIFY(::kill(static_cast<pid_t>(p.processId()), SIGINT) == 0);
        const Result r = Finish(p);
        QCOMPARE(r.status, 130);
        for (PtyCamera* cam : {&a, &b}) {
            // Each camera's message carries its port, as several may be cancelled by the one
            // signal.
            QVERIFY2(r.err.contains(Dev(*cam).toUtf8() + ": backup cancelled; no file written\n"),
                     r.err.constData());
            QCOMPARE(Received(*cam).last(), QString("gct"));
        }
        QVERIFY(!QFile::exists(Path("cut_VZ16050931.csv")));
        QVERIFY(!QFile::exists(Path("cut_VZ16050932.csv")));
    }

    // Ctrl-C during the cameras' downloads: each goes on, as for one camera, even after
    // another camera's transfer has ended (here: its adapter unplugged).
    void fleetInterruptedDownload() {
        Knobs k = Quick();
        k.latencyMs = 20;
        // The two cameras may keep the same serial number, as a download writes no file that would
        // be named after it.
        PtyCamera unplugged(k), going(k);
        const auto entries = CameraModel::GenerateEntries(2000, 5);
        Write(Path("line.csv"), defectmap::CsvText(defectmap::HeaderText(2000).toLatin1(),
                                                   {entries.begin(), entries.end()}, 2000));
        QProcess p;
        Start(p,
              {"--port", Dev(unplugged), "--port", Dev(going), "--factory", "download",
               Path("line.csv")},
              true);
        QVERIFY(unplugged.WaitReceived(kConnect.size() + 20, 20000));
        QVERIFY(going.WaitReceived(kConnect.size() + 20, 20000));
        // Ends one transfer with an error while the other goes on. The signal comes only
        // afterwards, so it meets a run in which one camera has already finished.
        unplugged.HangUp();
        QTest::qWait(300);  // its transfer has ended
        QVERIFY(::kill(static_cast<pid_t>(p.processId()), SIGINT) == 0);
        const Result r = Finish(p);
        // The unplugged camera gives 2. The one that went on succeeded, and the signal alone does
        // not turn the status into 130.
        QCOMPARE(r.status, 2);
        QVERIFY2(r.err.contains(Dev(going).toUtf8() + ": a download cannot stop halfway; "),
                 r.err.constData());
        // 255 lines after the connection: rdt, 250 data records with the three around them, and
        // adt. The signal cost it none.
        QCOMPARE(Received(going).size(), kConnect.size() + 1 + 250 + 3 + 1);  // rdt, records, adt
        QCOMPARE(Received(going).last(), QString("adt"));
    }

    // Ctrl-C before a camera's transfer begins keeps it from starting, as for one camera; once
    // the transfers run, a press is one during each.
    void fleetInterruptedBeforeTheTransfer_data() {
        QTest::addColumn<int>("presses");
        QTest::addColumn<bool>("before");  // during discovery, else during the transfers
        // A second press during discovery adds nothing, since the first has already kept the
        // transfers from starting; both rows expect the same end.
        QTest::newRow("once before") << 1 << true;
        QTest::newRow("twice before") << 2 << true;
        QTest::newRow("once during") << 1 << false;
    }
    void fleetInterruptedBeforeTheTransfer() {
        QFETCH(int, presses);
        QFETCH(bool, before);
        Knobs k = Quick();
        // Slow enough for the presses to come before discovery ends, or before the map's end.
        k.latencyMs = before ? 100 : 20;
        PtyCamera a(k), b(k);
        const auto entries = CameraModel::GenerateEntries(2000, 5);
        Write(Path("early.csv"), defectmap::CsvText(defectmap::HeaderText(2000).toLatin1(),
                                                    {entries.begin(), entries.end()}, 2000));
        QProcess p;
        Start(p, {"--port", Dev(a), "--port", Dev(b), "--factory", "download", Path("early.csv")},
              true);
        // One line received means that discovery has begun. For the other row the wait goes 20
        // lines past the connection, into the transfer.
        const int seen = before ? 1 : kConnect.size() + 20;
        QVERIFY(a.WaitReceived(seen, 20000));
        QVERIFY(b.WaitReceived(seen, 20000));
        for (int i = 0; i < presses; ++i) {
            QVERIFY(::kill(static_cast<pid_t>(p.processId()), SIGINT) == 0);
            QTest::qWait(100);
        }
        const Result r = Finish(p);
        // 130 only where the signal prevented the work. During the transfer a single press is
        // answered with a warning and the download completes, so that run ends with 0.
        QCOMPARE(r.status, before ? 130 : 0);
        for (PtyCamera* cam : {&a, &b}) {
            if (before) {
                // Discovery's lines (its probe asked again of the slow camera), nothing after.
                QCOMPARE(Received(*cam).last(), kConnect.last());
                // Without rdt the map in the camera has not been touched, so a stop at this point
                // leaves it whole.
                QVERIFY(!Received(*cam).contains("rdt"));
                QVERIFY2(r.err.contains(Dev(*cam).toUtf8() +
                                        ": Ctrl-C before the transfer began; nothing sent\n"),
                         r.err.constData());
            } else {
                QCOMPARE(Received(*cam).size(), kConnect.size() + 1 + 250 + 3 + 1);
                // adt closes the download, so both cameras hold a complete map.
                QCOMPARE(Received(*cam).last(), QString("adt"));
            }
        }
    }

    // Names from the cameras' answers: a camera waits for the others' names only briefly, so a
    // slow camera holds nobody back; its name, when it comes, is checked against the files
    // already being written, and one of those is never written twice.
    void fleetNamesOfASlowCamera_data() {
        QTest::addColumn<QString>("slowSerial");
        QTest::addColumn<int>("status");
        QTest::newRow("another name: both written") << "VZ16050942" << 0;
        // Only the slow camera is refused here, unlike two equal names known in time: the quick
        // camera is already writing its file and carries on.
        QTest::newRow("the same name: refused alone") << "VZ16050941" << 64;
    }
    void fleetNamesOfASlowCamera() {
        QFETCH(QString, slowSerial);
        QFETCH(int, status);
        QTemporaryDir dir(m_dir.filePath("slow-XXXXXX"));
        Knobs k = Quick();
        // Slow enough that the quick camera does not wait for this one's serial number before it
        // starts.
        k.latencyMs = 90;
        PtyCamera fast(Quick()), slow(k);
        fast.WithModel([](CameraModel& m) { m.params["DeviceSerialNo"] = "VZ16050941"; });
        slow.WithModel([&slowSerial](CameraModel& m) {
            m.params["DeviceSerialNo"] = slowSerial.toStdString();
        });
        const QString name = dir.filePath("DPM_{serial}.csv");
        const Result r = Run({"--port", Dev(fast), "--port", Dev(slow), "--json", "backup", name});
        QVERIFY2(r.status == status, r.err.constData());
        // The quick camera's backup began before the slow one was asked discovery's last line
        // (its probe may have been asked again: the slow camera's answer comes late).
        const QStringList slowSent = Received(slow);
        const qsizetype slowConnected = slowSent.lastIndexOf(kConnect.last());
        QVERIFY(slowConnected >= 0);
        // The quick camera must have at least one line beyond the connection, or the index used in
        // the next check would not exist.
        QVERIFY(Received(fast).size() > kConnect.size());
        // Compares the first line of the quick camera's backup with the last line of the slow
        // one's connection. The earlier time belongs to the quick one, so it did not wait.
        QVERIFY(fast.ReceivedTimes()[static_cast<std::size_t>(kConnect.size())] <
                slow.ReceivedTimes()[static_cast<std::size_t>(slowConnected)]);
        const QString fastFile = QString(name).replace("{serial}", "VZ16050941");
        const QString slowFile = QString(name).replace("{serial}", slowSerial);
        const QJsonArray cameras = QJsonDocument::fromJson(r.out).array();
        QCOMPARE(cameras.size(), 2);
        QCOMPARE(cameras[0]["file"].toString(), fastFile);
        QVERIFY(ReadAll(fastFile).startsWith("VZ-700 CMOS Camera Defective Pixels 300\n"));
        if (status == 0) {
            QCOMPARE(cameras[1]["file"].toString(), slowFile);
            QVERIFY(ReadAll(slowFile).startsWith("VZ-700 CMOS Camera Defective Pixels 300\n"));
            // The rest of the test belongs to the row with the same name.
            return;
        }
        QCOMPARE(slowSent.last(), kConnect.last());  // nothing after discovery
        QVERIFY(!cameras[1].toObject().contains("file"));
        // The message names the file and the port that is writing it, so the user can see which
        // two cameras share a serial number.
        const QString refusal =
            "\"" + fastFile + "\" is already being written by " + Dev(fast) + "; nothing sent";
        QCOMPARE(cameras[1]["result"].toString(), "refused: " + refusal);
        QVERIFY2(r.err.contains(Dev(slow).toUtf8() + ": " + refusal.toUtf8() + "\n"),
                 r.err.constData());
    }

    // A JSON row gives the file a camera wrote, and none where nothing was written.
    void fleetFileOnlyWhenWritten_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("status");
        QTest::newRow("backup") << "backup"
                                << "DPM_{serial}.csv" << 0;
        QTest::newRow("backup into a folder that is not there") << "backup"
                                                                << "no/DPM_{serial}.csv" << 4;
        // Both cameras are of one model, so the names are equal and both are refused.
        QTest::newRow("backup of one model twice") << "backup"
                                                   << "DPM_{model}.csv" << 64;
        QTest::newRow("save") << "save"
                              << "{serial}.ini" << 0;
        QTest::newRow("save into a folder that is not there") << "save"
                                                              << "no/{serial}.ini" << 4;
    }
    void fleetFileOnlyWhenWritten() {
        QFETCH(QString, command);
        QFETCH(QString, name);
        QFETCH(int, status);
        QTemporaryDir dir(m_dir.filePath("written-XXXXXX"));
        PtyCamera a(Quick()), b(Quick());
        // This serial number sorts after that of the first camera. The files then have the same
        // order in the output, which goes by port, as in the folder listing, which goes by name.
        b.WithModel([](CameraModel& m) { m.params["DeviceSerialNo"] = "VZ16050952"; });
        const Result r =
            Run({"--port", Dev(a), "--port", Dev(b), "--json", command, dir.filePath(name)});
        QVERIFY2(r.status == status, r.err.constData());
        const QJsonArray cameras = QJsonDocument::fromJson(r.out).array();
        QCOMPARE(cameras.size(), 2);
        QStringList files;
        for (const QJsonValue& v : cameras)
            if (v.toObject().contains("file")) files << QFileInfo(v["file"].toString()).fileName();
        // The names in the JSON rows are exactly the files in the folder. In the failing rows both
        // lists must be empty.
        QCOMPARE(files, QDir(dir.path()).entryList(QDir::Files, QDir::Name));
        QCOMPARE(files.isEmpty(), status != 0);
    }

    // The summary's RESULT gives what decided a failure: the last message, not the first.
    void fleetResultIsTheDecidingMessage_data() {
        QTest::addColumn<int>("presses");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("result");
        QTest::newRow("one Ctrl-C: warned, and done") << 1 << 0 << "ok";
        // The warning of the first press comes before the message of the second. The result column
        // shows the second, as that is what ended the download.
        QTest::newRow("two: warned, then stopped")
            << 2 << 130 << "interrupted: download stopped: the camera's map is now incomplete";
    }
    void fleetResultIsTheDecidingMessage() {
        QFETCH(int, presses);
        QFETCH(int, status);
        QFETCH(QString, result);
        Knobs k = Quick();
        k.latencyMs = 20;
        PtyCamera a(k), b(k);
        const auto entries = CameraModel::GenerateEntries(2000, 5);
        Write(Path("decided.csv"), defectmap::CsvText(defectmap::HeaderText(2000).toLatin1(),
                                                      {entries.begin(), entries.end()}, 2000));
        QProcess p;
        Start(p, {"--port", Dev(a), "--port", Dev(b), "--factory", "download", Path("decided.csv")},
              true);
        // Both cameras have to be inside their transfers, so that each counts the presses and
        // gives its own warning.
        QVERIFY(a.WaitReceived(kConnect.size() + 20, 20000));
        QVERIFY(b.WaitReceived(kConnect.size() + 20, 20000));
        for (int i = 0; i < presses; ++i) {
            QVERIFY(::kill(static_cast<pid_t>(p.processId()), SIGINT) == 0);
            QTest::qWait(100);
        }
        const Result r = Finish(p);
        QVERIFY2(r.status == status, r.err.constData());
        const QStringList lines = QString::fromUtf8(r.out).split('\n', Qt::SkipEmptyParts);
        QVERIFY2(lines.size() >= 2, r.out.constData());
        for (const PtyCamera* cam : {&a, &b}) {
            QVERIFY2(r.err.contains(Dev(*cam).toUtf8() + ": a download cannot stop halfway; "),
                     r.err.constData());
            // A complete row: port, serial number, time and result up to the line's end. The
            // result is escaped, so its punctuation is matched as it stands.
            const QRegularExpression row("^" + QRegularExpression::escape(Dev(*cam)) +
                                         " +VZ16050123 +[0-9.]+ s +" +
                                         QRegularExpression::escape(result) + "$");
            QVERIFY2(std::any_of(lines.begin(), lines.end(),
                                 [&row](const QString& l) { return row.match(l).hasMatch(); }),
                     r.out.constData());
        }
    }

    // ---- a report without some of the camera's lines -------------------------------------

    // Lines of the parameter report lost on the way (as a device server may lose the first ones
    // it passes on): each command fails where it would work from the lines that are missing,
    // says which, and sends nothing it would have sent from them.
    void reportLackingLines_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QStringList>("dropped");
        // 1 loses the lines from the report read on connecting; 2 keeps that one whole and loses
        // them from the read-back after a change.
        QTest::addColumn<int>("from");  // the report the lines are lost from on; 1: the first
        QTest::addColumn<QByteArray>("file");  // written to in.ini first unless empty
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("out");    // {port}: the camera's
        QTest::addColumn<QByteArray>("err");    // a transfer's progress lines left out
        QTest::addColumn<QStringList>("sent");  // the first lines after discovery and read-back
        const QStringList readBack{"GetParameter", "gfv", "gmv", "gbd"};
        const QByteArray why = " (a device server may have lost its first lines); ";
        // Builds the message for the missing keys. What the command did not do stands in `then`:
        // "nothing saved", "nothing sent" or "nothing loaded" where that applies, otherwise only
        // the advice to try again.
        const auto lacks = [&why](const char* keys, const char* then = "try again") {
            return "tarnel camera: the camera's configuration report lacks " + QByteArray(keys) +
                   why + then + "\n";
        };
        // The text of info with the two identity values that the rows take away; an empty value
        // still leaves its line in the output.
        const auto info = [](const char* model, const char* serial) {
            return "model " + QByteArray(model) + "\ndevice_serial_number " + serial +
                   "\nsensor_serial_number V25K-A1-00871\nfpga_version V1.07\nmcu_version "
                   "V2.31\ntemperature 43.5C\nport {port}\n";
        };
        QByteArray showWithoutFpn = ShowText(CameraModel());
        showWithoutFpn.replace("fpnc_enable 0\n", "");
        const QByteArray settings = "[camera]\nmodel=VZ-701R-HB\n[settings]\nTriggerMode=1\n";

        QTest::newRow("info: a setting lost is none of its business")
            << QStringList{"info"} << QStringList{"fpnc_enable"} << 1 << QByteArray() << 0
            << info("VZ-701R-HB", "VZ16050123") << QByteArray() << QStringList{"gct"};
        // What was received is printed, and the missing value stays empty. The run still fails
        // with 3, because info is expected to give the serial number.
        QTest::newRow("info: the serial number lost")
            << QStringList{"info"} << QStringList{"DeviceSerialNo"} << 1 << QByteArray() << 3
            << info("VZ-701R-HB", "") << lacks("DeviceSerialNo") << QStringList{"gct"};
        // As every other failure of one camera: the JSON object still, the message on stderr.
        QTest::newRow("info --json: the serial number lost")
            << QStringList{"--json", "info"} << QStringList{"DeviceSerialNo"} << 1 << QByteArray()
            << 3
            << QByteArray(
                   "{\n    \"device_serial_number\": \"\",\n    \"fpga_version\": "
                   "\"V1.07\",\n    \"mcu_version\": \"V2.31\",\n    \"model\": "
                   "\"VZ-701R-HB\",\n    \"port\": \"{port}\",\n    "
                   "\"sensor_serial_number\": \"V25K-A1-00871\",\n    \"temperature\": "
                   "43.5,\n    \"temperature_unit\": \"C\"\n}\n")
            << lacks("DeviceSerialNo") << QStringList{"gct"};
        QTest::newRow("info: the first lines lost")
            << QStringList{"info"} << QStringList{"ModelNumber", "DeviceSerialNo"} << 1
            << QByteArray() << 3 << info("", "") << lacks("ModelNumber, DeviceSerialNo")
            << QStringList{"gct"};
        QTest::newRow("show: whole")
            << QStringList{"show"} << QStringList() << 1 << QByteArray() << 0
            << ShowText(CameraModel()) << QByteArray() << QStringList();
        // debug_mode closes the report. Without it the program cannot know that the report is
        // complete and waits until its time is up; all keys it prints have arrived, so the output
        // is whole and the message is a different one.
        QTest::newRow("show: every line but the closing one")
            << QStringList{"show"} << QStringList{"debug_mode"} << 1 << QByteArray() << 3
            << ShowText(CameraModel())
            << QByteArray(
                   "tarnel camera: the camera's configuration report did not end "
                   "(time-out)\n")
            << QStringList();
        QTest::newRow("show: a setting lost")
            << QStringList{"show"} << QStringList{"fpnc_enable"} << 1 << QByteArray() << 3
            << showWithoutFpn << lacks("fpnc_enable") << QStringList();
        // A settings file with a key missing would later pass for a complete one, so save writes
        // none.
        QTest::newRow("save: a setting lost")
            << QStringList{"save", "s.ini"} << QStringList{"ffc_gain"} << 1 << QByteArray() << 3
            << QByteArray() << lacks("ffc_gain", "nothing saved, try again") << QStringList();
        // Without the serial number the name would come out as s_.ini. The end of the test looks
        // for that file as well and must not find it.
        QTest::newRow("save: named after a lost serial number")
            << QStringList{"save", "s_{serial}.ini"} << QStringList{"DeviceSerialNo"} << 1
            << QByteArray() << 3 << QByteArray() << lacks("DeviceSerialNo") << QStringList();
        QTest::newRow("backup: named after a lost model")
            << QStringList{"backup", "m_{model}.csv"} << QStringList{"ModelNumber"} << 1
            << QByteArray() << 3 << QByteArray() << lacks("ModelNumber") << QStringList();
        // The same kind of loss as above, but the name has no placeholder and the map does not
        // come from the report, so the backup goes through.
        QTest::newRow("backup: a plain name needs no report")
            << QStringList{"backup", "m.csv"} << QStringList{"ModelNumber", "DeviceSerialNo"} << 1
            << QByteArray() << 0 << QByteArray() << QByteArray() << QStringList{"mdt", "tdt"};
        // The command for a side needs both ends. The one that is not given would come from the
        // report, and there it is missing, so nothing can be sent.
        QTest::newRow("set: a region's partner lost")
            << QStringList{"set", "roi_start_x", "100"} << QStringList{"roi_end_x"} << 1
            << QByteArray() << 3 << QByteArray() << lacks("roi_end_x", "nothing sent, try again")
            << QStringList();
        // The change itself was made and is printed; only the confirmation is incomplete. The
        // status is 3, and the message does not say that nothing was sent.
        QTest::newRow("set: a line lost from the read-back")
            << QStringList{"set", "TriggerMode", "1"} << QStringList{"fpnc_enable"} << 2
            << QByteArray() << 3 << QByteArray("TriggerMode 0 -> 1\n") << lacks("fpnc_enable")
            << QStringList{"stm 1"} + readBack;
        // The model decides whether the file belongs to this camera. Without it the comparison
        // cannot be made, and nothing is loaded.
        QTest::newRow("load: the model lost")
            << QStringList{"load", "in.ini"} << QStringList{"ModelNumber"} << 1 << settings << 3
            << QByteArray() << lacks("ModelNumber", "nothing loaded, try again") << QStringList();
        QTest::newRow("load: a line lost from the read-back")
            << QStringList{"load", "in.ini"} << QStringList{"fpnc_enable"} << 2 << settings << 3
            << QByteArray("1 changed, 0 already as the file says\n") << lacks("fpnc_enable")
            << QStringList{"stm 1"} + readBack;
        // The loss begins with the first read-back after the restart and lasts, so the second
        // read-back lacks the line too. The switch is complete and reported all the same.
        QTest::newRow("config: a line lost after the switch")
            << QStringList{"config", "User1"} << QStringList{"fpnc_enable"} << 2 << QByteArray()
            << 3 << QByteArray("Factory -> User1\n") << lacks("fpnc_enable")
            << QStringList{"sci 1", "rst 1"} + readBack + QStringList{"gci"} + readBack;
    }
    void reportLackingLines() {
        QFETCH(QStringList, args);
        QFETCH(QStringList, dropped);
        QFETCH(int, from);
        QFETCH(QByteArray, file);
        QFETCH(int, status);
        QFETCH(QByteArray, out);
        QFETCH(QByteArray, err);
        QFETCH(QStringList, sent);
        // The tests share one folder, so files of an earlier row have to go before this row checks
        // that none was written.
        for (const char* name : {"s.ini", "s_.ini", "m_.csv", "m.csv", "in.ini"})
            QFile::remove(Path(name));
        if (!file.isEmpty()) Write(Path("in.ini"), file);
        // The camera itself keeps quiet and the responder answers in its place, so that the test
        // can step in before each answer is made.
        Knobs silent = Quick();
        silent.silent = true;
        PtyCamera cam(silent);
        // The camera's own answers, but from the report `from` on without the dropped lines.
        std::atomic<int> reports{0};
        test::Responder responder(
            cam,
            [&](std::size_t, const std::string& line) -> std::optional<std::vector<std::string>> {
                // The handler sees every line before it is answered. When the report number `from`
                // is asked for, the keys are dropped from the model; they stay dropped, so later
                // reports lack them too. Returning nothing leaves the answer to the camera's usual
                // one.
                if (line == "GetParameter" && ++reports == from)
                    cam.WithModel([&](CameraModel& m) {
                        for (const QString& key : dropped)
                            m.droppedReportKeys.insert(key.toStdString());
                    });
                return std::nullopt;
            },
            Quick());
        const Result r = Run(QStringList{"--port", Dev(cam)} + args);
        QCOMPARE(r.status, status);
        QCOMPARE(r.out, QByteArray(out).replace("{port}", Dev(cam).toUtf8()));
        QByteArray messages;
        for (const QByteArray& line : r.err.split('\n'))
            if (!line.isEmpty() && !line.startsWith("Transfer ")) messages += line + "\n";
        QCOMPARE(messages, err);
        // Only as many lines as the row lists are compared, because a backup goes on with further
        // lines after mdt and tdt. An empty list is stricter: then nothing may follow the
        // connection.
        QCOMPARE(Received(cam).mid(kConnect.size(), sent.size()), sent);
        if (sent.isEmpty()) QCOMPARE(Received(cam), kConnect);
        if (status != 0)
            for (const char* name : {"s.ini", "s_.ini", "m_.csv"})
                QVERIFY(!QFile::exists(Path(name)));
    }

    // Several cameras: a camera's row, its JSON object and its file are named from its report,
    // so one without its identity fails whatever the command, and the others go on.
    void fleetReportLackingLines() {
        PtyCamera whole(Quick()), lacking(Quick());
        lacking.WithModel([](CameraModel& m) { m.droppedReportKeys = {"SensorSerialNo"}; });
        // send needs nothing from the report to do its work. The run fails for the second camera
        // only because, with several cameras, each must be identified.
        const Result r =
            Run({"--port", Dev(whole), "--port", Dev(lacking), "--json", "send", "gct"});
        QCOMPARE(r.status, 3);
        const QJsonArray cameras = QJsonDocument::fromJson(r.out).array();
        QCOMPARE(cameras.size(), 2);
        QCOMPARE(cameras[0]["status"].toInt(), 0);
        QCOMPARE(cameras[1]["status"].toInt(), 3);
        QCOMPARE(cameras[1]["messages"].toArray(),
                 QJsonArray{"the camera's configuration report lacks SensorSerialNo (a device "
                            "server may have lost its first lines); try again"});
        QCOMPARE(Received(whole), kConnect + QStringList{"gct"});
        // The connection was made and its report read, but gct was held back, while the other
        // camera received it.
        QCOMPARE(Received(lacking), kConnect);
    }

    void version() {
        QProcess p;
        // Run directly, since Start would add the word camera and --version belongs to the program
        // itself.
        p.start(QStringLiteral(TARNEL_BINARY), {"--version"});
        const Result r = Finish(p);
        QCOMPARE(r.status, 0);
        // The project version CMake has: the one the manual pages and the package show.
        QCOMPARE(r.out, QByteArray("tarnel " TARNEL_PROJECT_VERSION "\n"));
        QCOMPARE(r.err, QByteArray());
    }
};

QTEST_GUILESS_MAIN(TstCameraCommand)
#include "tst_camera_command.moc"
