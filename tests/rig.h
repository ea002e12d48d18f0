// The one test rig: a session on the in-memory controls with the start-up pauses cut short.
// Given knobs, it also serves a simulated camera on a pty and opens the session's port on it
// straight away (no discovery, no worker), recording every line the link writes. Run with
// TARNEL_TEST_PORT=clserial, the camera is the Camera Link test library's port 0 instead; with
// TARNEL_TEST_PORT=rfc2217, the pty's camera is reached through ser2net on loopback; with
// TARNEL_TEST_PORT=sim, the camera is served inside the test on the port "sim:".
#pragma once

#include <QElapsedTimer>
#include <QTest>
#include <cstdint>
#include <functional>
#include <memory>

#include "clsim.h"
#include "engine/recording_controls.h"
#include "engine/session.h"
#include "ser2net.h"
#include "sim/pty_camera.h"
#include "sim/sim_camera.h"

namespace tarnel::test {

// Set by the test programs that run again with the camera on "sim:".
inline bool OverSim() {
    return qEnvironmentVariable("TARNEL_TEST_PORT") == QLatin1String("sim");
}

// The lines a simulated camera received, in order.
inline QStringList ReceivedLines(const sim::ServedCamera& camera) {
    QStringList out;
    for (const auto& l : camera.Received()) out << QString::fromStdString(l);
    return out;
}

struct Rig {
    RecordingControls ui;
    std::unique_ptr<sim::ServedCamera> camera;  // outlives the session, which closes the port
    std::unique_ptr<ClSim> clsim;               // in its place over the Camera Link test library
    std::unique_ptr<Ser2Net> server;            // in front of the pty, ended before the camera
    CSession session{ui};
    QStringList sentLines;    // every line written, without its CR
    QList<int> sentTimeouts;  // and the per-byte time-out it went with

    Rig() { Quicken(); }
    explicit Rig(const sim::Knobs& knobs) {
        Quicken();
        if (OverClSerial()) {
            clsim = std::make_unique<ClSim>(ClSimFolder(),
                                            "latency=" + std::to_string(knobs.latencyMs) +
                                                ",mdt=" + std::to_string(knobs.mdtDelayMs));
            session.Port().Open(ClSimPort().toStdString());
        } else if (OverSim()) {
            camera = std::make_unique<sim::SimCamera>(knobs);
            session.Port().Open(camera->PortName());
        } else {
            camera = std::make_unique<sim::PtyCamera>(knobs);
            if (OverRfc2217()) {
                server = std::make_unique<Ser2Net>(camera->PortName());
                session.Port().Open(server->Url());
            } else {
                session.Port().Open(camera->PortName());
            }
        }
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
    // The lines the camera received, in order.
    QStringList Received() const { return camera ? ReceivedLines(*camera) : clsim->Received(); }
    // Runs f on the camera's model under its lock.
    void WithModel(const std::function<void(sim::CameraModel&)>& f) {
        if (camera)
            camera->WithModel(f);
        else
            clsim->WithModel(0, f);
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
