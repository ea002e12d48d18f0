// Closing the window while a request runs: from then on no line goes to the camera. The window
// answers every read with an empty default once closing has begun, so a request caught between
// reading its operands and sending must end instead of sending what it read.
#include <QtTest>

#include "engine/recording_controls.h"
#include "engine/session.h"
#include "res/ids.h"
#include "rig.h"

using namespace tarnel;

namespace {

// Controls of a window that starts closing at the request's first operand read, and from then
// on answers as a closing window does.
class ClosingControls : public RecordingControls {
public:
    CSession* session = nullptr;
    QString Text(int, int) override {
        Close();
        return {};
    }
    bool IsChecked(int, int) override {
        Close();
        return false;
    }
    int Selection(int, int) override {
        Close();
        return -1;
    }

private:
    void Close() { session->RequestStop(); }
};

using Setup = void (*)(CSession&);

}  // namespace

Q_DECLARE_METATYPE(tarnel::Request)

class TestClosing : public QObject {
    Q_OBJECT

private slots:
    void noLineAfterClosingBegins_data() {
        // What each would have sent with the defaults the closing window answers.
        QTest::addColumn<Request>("request");
        QTest::newRow("sud 0 0") << Request::WriteDefectivePixel;
        QTest::newRow("empty model number") << Request::WriteModelNumber;
        QTest::newRow("tite 0") << Request::TriggerTestSource;
        QTest::newRow("titc 0 0") << Request::TriggerTestTiming;
        QTest::newRow("mflvdl 0") << Request::SetVerticalDefectLine;
        QTest::newRow("register 192 bits set") << Request::SetNormalMode;
        QTest::newRow("register 197 bit 8 cleared") << Request::SetGateFirstLine;
    }
    void noLineAfterClosingBegins() {
        QFETCH(Request, request);
        test::TestCamera camera;
        ClosingControls ui;
        CSession session(ui);
        ui.session = &session;
        session.Port().Open(camera.PortName());
        QVERIFY(session.Port().IsOpen());

        // The request ends the way a cancelled wait does.
        QVERIFY_THROWS_EXCEPTION(CSerialCancelled, session.Execute(request));
        QVERIFY(!camera.WaitReceived(1, 200));
        QVERIFY(!ui.LogText().contains(QLatin1String("Serial Port")));
    }

    void lineGoesOutBeforeClosing() {
        // The same request with the window open: the guard above is what stops it.
        test::TestCamera camera;
        RecordingControls ui;
        CSession session(ui);
        session.Port().Open(camera.PortName());
        ui.SetText(dlg::Isp, idc::isp::PixelX, "12");
        ui.SetText(dlg::Isp, idc::isp::LineY, "34");
        session.Execute(Request::WriteDefectivePixel);
        QVERIFY(camera.WaitReceived(1, 2000));
        QCOMPARE(camera.Received().front(), std::string("sud 12 34"));
    }
};

QTEST_GUILESS_MAIN(TestClosing)
#include "tst_closing.moc"
