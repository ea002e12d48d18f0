// The one test rig: a session on the in-memory controls with the start-up pauses cut short.
// Given knobs, it also serves a simulated camera on a pty and opens the session's port on it
// straight away (no discovery, no worker), recording every line the link writes. Run with
// TARNEL_TEST_PORT=clserial, the camera is the Camera Link test library's port 0 instead; with
// TARNEL_TEST_PORT=rfc2217, the pty's camera is reached through ser2net on loopback; with
// TARNEL_TEST_PORT=sim, the camera is served inside the test on the port "sim:". On Windows, which
// has neither ptys nor the other two, it is always "sim:" (rig_cameras_win32.h).
#pragma once

#include <QElapsedTimer>
#include <QTest>
#include <cstdint>
#include <functional>
#include <memory>

#include "engine/recording_controls.h"
#include "engine/session.h"
#ifdef _WIN32
#include "rig_cameras_win32.h"
#else
#include "rig_cameras_posix.h"
#endif

namespace tarnel::test {

// The cameras (RigCameras) come first, so they outlive the session, which closes the port.
struct Rig : RigCameras {
    RecordingControls ui;
    CSession session{ui};
    QStringList sentLines;    // every line written, without its CR
    QList<int> sentTimeouts;  // and the per-byte time-out it went with

    Rig() { Quicken(); }
    explicit Rig(const sim::Knobs& knobs) {
        Quicken();
        session.Port().Open(Start(knobs));
        session.Link().onSend = [this](const QByteArray& line, int timeoutMs) {
            sentLines << QString::fromUtf8(line);
            sentTimeouts << timeoutMs;
        };
    }
    ~Rig() {
        session.RequestStop();
        session.JoinWorker();
        session.Port().Close();
    }
    Rig(const Rig&) = delete;
    Rig& operator=(const Rig&) = delete;

    // One exchange the way the tool makes it; "<timeout>" when no line came within T.
    QString Ask(const QString& command, int timeoutMs = 1000) {
        session.SendCommand(false, timeoutMs, "%s", command.toLatin1().constData());
        return Next();
    }
    QString Next() {
        char buf[CSession::kReadLineBuffer];
        int length = 0;
        if (session.ReadLine(buf, length) != 0) return QStringLiteral("<timeout>");
        return QString::fromLatin1(buf, length);
    }
    void SetRegister(int reg, std::uint32_t value) {
        WithModel([&](sim::CameraModel& m) { m.registers[reg] = value; });
    }
    // The log texts of one colour, in order.
    QStringList Logged(int type) const {
        QStringList out;
        for (const auto& e : ui.LogEntries())
            if (e.type == type) out << e.text;
        return out;
    }

private:
    void Quicken() {
        session.startPauseMs = 0;
        session.discoveryPauseMs = 0;
    }
};

// Polls cond for up to timeoutMs; generous limits only catch hangs.
inline bool WaitFor(const std::function<bool()>& cond, int timeoutMs = 10000) {
    QElapsedTimer t;
    t.start();
    while (!cond()) {
        if (t.elapsed() > timeoutMs) return false;
        QTest::qWait(10);
    }
    return true;
}

}  // namespace tarnel::test
