// A session on the in-memory controls, with short start-up pauses, plus helpers to wait for
// what the worker does.
#pragma once

#include <QElapsedTimer>
#include <QTest>
#include <functional>

#include "engine/recording_controls.h"
#include "engine/session.h"

namespace tarnel::test {

struct Rig {
    RecordingControls ui;
    CSession session{ui};
    Rig() {
        session.startPauseMs = 0;
        session.discoveryPauseMs = 0;
    }
    ~Rig() {
        session.RequestStop();
        session.JoinWorker();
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
