// EnableControls on the in-memory controls: the gated lists, the ISP controls restricted by mode
// and configuration set, the download button's dependence on a loaded map, and the controls it
// must leave alone.
#include <QtTest>

#include "engine/gating.h"
#include "engine/recording_controls.h"
#include "engine/session.h"
#include "res/ids.h"
#include "rig.h"

using namespace tarnel;

namespace {

// The thirteen ISP controls that write the camera's stored data.
const QList<int> kRestricted = {1092, 1069, 1086, 1087, 1089, 1090, 1091,
                                1093, 1077, 1080, 1084, 1085, 1082};

// (dialog, control) of the first list, as the operator sees them.
const QList<QPair<int, int>> kGated = {
    {102, 1008}, {102, 1009}, {102, 1010}, {102, 1011}, {102, 1012}, {102, 1005},
    {102, 1001}, {129, 1051}, {129, 1052}, {129, 1058}, {129, 1059}, {129, 1060},
    {129, 1061}, {129, 1062}, {130, 1012}, {130, 1013}, {130, 1014}, {130, 1015},
    {130, 1016}, {130, 1017}, {130, 1018}, {130, 1019}, {130, 1027}, {130, 1028},
    {131, 1049}, {131, 1050}, {131, 1051}, {133, 1070}, {133, 1071}, {133, 1074},
    {133, 1076}, {133, 1088}, {133, 1067}, {133, 1068}, {133, 1078}, {133, 1079},
};

}  // namespace

// The tests drive CSession against RecordingControls, which notes each enable as text, "Enable
// <dialog> <control> <0 or 1>". Expectations are therefore written as such strings, in the order
// the session makes the calls.
class TestGating : public QObject {
    Q_OBJECT

private slots:
    // Crosses both modes, three sets, map or no map and both directions: 24 rows. Only normal mode
    // with set 0 closes the restricted list; there the expected state is 0 even when the row
    // enables.
    void restrictedIspControls_data() {
        QTest::addColumn<bool>("factory");
        QTest::addColumn<int>("set");
        QTest::addColumn<bool>("mapLoaded");
        QTest::addColumn<bool>("enable");
        QTest::addColumn<bool>("open");  // the restricted list follows the argument
        for (bool factory : {false, true})
            for (int set : {0, 1, 2})
                for (bool map : {false, true})
                    for (bool enable : {false, true})
                        QTest::addRow("%s set %d map %d enable %d", factory ? "factory" : "normal",
                                      set, int(map), int(enable))
                            << factory << set << map << enable << (factory || set != 0);
    }
    void restrictedIspControls() {
        QFETCH(bool, factory);
        QFETCH(int, set);
        QFETCH(bool, mapLoaded);
        QFETCH(bool, enable);
        QFETCH(bool, open);
        RecordingControls ui;
        CSession s(ui);
        s.factoryMode = factory;
        s.configSet = set;
        s.mapLoaded = mapLoaded;
        s.EnableControls(enable);

        // The 36 gated controls come first and follow the argument whatever the mode, set or map.
        QStringList expected;
        for (const auto& [dlg, id] : kGated)
            expected << QString("Enable %1 %2 %3").arg(dlg).arg(id).arg(int(enable));
        // A closed list gets 0 for all thirteen, 1090 included. In an open list 1090 is skipped
        // without a map, so normal mode, set 1, no map gives 36 + 12 = 48 calls, against 49 with a
        // map.
        for (int id : kRestricted) {
            if (!open)
                expected << QString("Enable 133 %1 0").arg(id);
            else if (id != 1090 || mapLoaded)
                expected << QString("Enable 133 %1 %2").arg(id).arg(int(enable));
        }
        // Comparing the whole list also catches a repeated, additional or reordered call.
        QCOMPARE(ui.Calls(), expected);
    }

    // Without a loaded map the download button keeps whatever state it had.
    void downloadKeepsItsStateWithoutAMap() {
        RecordingControls ui;
        CSession s(ui);
        // Set 1 opens the restricted list in normal mode, which leaves the map as the only thing
        // that decides about the button.
        s.configSet = 1;
        // Starts from a known disabled state, so the first check can tell "left alone" from
        // "enabled".
        ui.Enable(dlg::Isp, idc::isp::Download, false);
        s.EnableControls(true);
        QVERIFY(!ui.Get(dlg::Isp, idc::isp::Download).enabled);
        s.mapLoaded = true;
        s.EnableControls(true);
        QVERIFY(ui.Get(dlg::Isp, idc::isp::Download).enabled);
        // The opposite case: the button is enabled by now, and a disabling call without a map must
        // not turn it off.
        s.mapLoaded = false;
        s.EnableControls(false);
        QVERIFY(ui.Get(dlg::Isp, idc::isp::Download).enabled);
        s.configSet = 0;  // normal mode, set "Factory": disabled whatever the map
        // The map is still unloaded here, so this also shows that a closed list overrides the rule
        // of leaving the button alone.
        s.EnableControls(true);
        QVERIFY(!ui.Get(dlg::Isp, idc::isp::Download).enabled);
    }

    void untouchedControls() {
        RecordingControls ui;
        CSession s(ui);
        s.factoryMode = true;
        s.EnableControls(false);
        // Both directions run before the checks, so a control touched by just one of them is
        // caught too.
        s.EnableControls(true);
        for (int id : {idc::main::PortSelector, idc::main::Scan, idc::main::Clear,
                       idc::main::Temperature, idc::main::PadUp, idc::main::PadDown,
                       idc::main::PadLeft, idc::main::PadRight, idc::main::AccessCode})
            QVERIFY2(!ui.Has(dlg::Main, id), qPrintable(QString::number(id)));
        // No control of these pages may appear at all. The space after the page number keeps a
        // shorter number from matching a longer one, as 10 would match 102.
        for (int page : {dlg::SensorReg, dlg::Fpn, dlg::Blank, dlg::Gamma})
            for (const QString& call : ui.Calls())
                QVERIFY2(!call.startsWith(QString("Enable %1 ").arg(page)), qPrintable(call));
    }

    // A gated request gives the controls back on every way out: normally, and when the device
    // vanishes in the middle of its exchange.
    void gatedRequestEnablesOnEveryPath_data() {
        QTest::addColumn<bool>("hangUp");
        QTest::newRow("answered") << false;
        QTest::newRow("device gone") << true;
    }
    void gatedRequestEnablesOnEveryPath() {
        QFETCH(bool, hangUp);
        sim::Knobs knobs;
        if (hangUp) knobs.hangUpAfterLines = 0;
        // Declared before the session, so it is destroyed after it and the pty outlasts the port
        // opened on it.
        test::TestCamera camera(knobs);
        RecordingControls ui;
        CSession s(ui);
        s.Port().Open(camera.PortName());
        QVERIFY(s.Port().IsOpen());
        bool raised = false;
        // The exception has to leave Execute and is caught here, so that the calls recorded during
        // unwinding can still be examined.
        try {
            s.Execute(Request::SetTriggerMode);
        } catch (const CSerialException&) {
            raised = true;
        }
        // Checks both ways: the lost device must raise, and the answered request must not.
        QCOMPARE(raised, hangUp);
        const QStringList calls = ui.Calls();
        // The first entry of the gated list stands for the whole list, since one EnableControls
        // call sets it exactly once.
        const QString off = QStringLiteral("Enable 102 1008 0");
        const QString on = QStringLiteral("Enable 102 1008 1");
        QCOMPARE(calls.count(off), 1);
        QCOMPARE(calls.count(on), 1);
        QVERIFY(calls.indexOf(off) < calls.indexOf(on));
    }

    // The inner braces end the gate's life before the checks, so what its destructor does is
    // recorded as well. With false neither end makes a call; by default the gate disables first
    // and enables on leaving.
    void gateCanStandAside() {
        RecordingControls ui;
        CSession s(ui);
        { const ControlsGate gate(s, false); }
        QVERIFY(ui.Calls().isEmpty());
        { const ControlsGate gate(s); }
        QCOMPARE(ui.Calls().first(), QStringLiteral("Enable 102 1008 0"));
        QVERIFY(ui.Calls().contains(QStringLiteral("Enable 102 1008 1")));
    }
};

QTEST_GUILESS_MAIN(TestGating)
#include "tst_gating.moc"
