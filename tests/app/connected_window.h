// The whole main window connected to a simulated camera (on "sim:"), its worker running, with the
// waits and the operator's actions the window tests share. A test adds what only it needs by
// deriving from it.
#pragma once

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "app/tarnel_dlg.h"
#include "click.h"
#include "res/ids.h"
#include "rig.h"
#include "sim/sim_camera.h"

namespace tarnel::test {

struct ConnectedWindow {
    // Controls by dialog and id that the gating enables again once a request has ended.
    using Controls = std::vector<std::pair<int, int>>;

    sim::SimCamera camera;
    std::unique_ptr<CtarnelDlg> window;

    // With no idle controls, the waits watch the lines only, not the end of the request.
    // `beforeStart` adjusts the session before the worker starts.
    explicit ConnectedWindow(std::optional<Controls> idleControls,
                             const sim::Knobs& knobs = sim::Knobs(),
                             const std::function<void(CSession&)>& beforeStart = {})
        : camera(knobs), m_idleControls(std::move(idleControls)) {
        DlgOptions options;
        options.startWorker = false;
        options.systemPorts = false;
        options.extraPorts = {QString::fromStdString(camera.PortName())};
        window = std::make_unique<CtarnelDlg>(options);
        CSession& s = window->Session();
        s.startPauseMs = 0;
        s.discoveryPauseMs = 0;
        if (beforeStart) beforeStart(s);
        window->show();
        s.runFlag = true;
        s.StartWorker();
    }

    // The log shows `count` "Done" lines and the request is over.
    bool WaitDone(int count) {
        return QTest::qWaitFor(
            [&] { return Log().count(QStringLiteral("\nDone\n")) >= count && Ended(); }, 15000);
    }
    // Connected, and the worker serves requests: what is posted before its loop starts is
    // dropped, so a temperature request is posted until one goes out.
    bool WaitServing() {
        if (!WaitDone(1)) return false;
        return QTest::qWaitFor(
            [&] {
                if (!camera.Received().empty() && camera.Received().back() == "gct") return Ended();
                window->Session().PostRequest(Request::ReadTemperature);
                return false;
            },
            15000);
    }
    // A request has ended once the gating has enabled the idle controls again.
    bool Idle() const {
        if (m_idleControls)
            for (const auto& [dlgId, id] : *m_idleControls)
                if (!W(dlgId, id)->isEnabled()) return false;
        return window->Session().PendingRequest() == 0;
    }

    QString Log() const { return window->Console().View()->toPlainText(); }
    QStringList Received() const { return ReceivedLines(camera); }

    QWidget* W(int dlg, int id) const { return window->Registry().Find(dlg, id); }
    template <typename T>
    T* W(int dlg, int id) const {
        return qobject_cast<T*>(W(dlg, id));
    }
    // What a control shows, in one text.
    QString TextOf(int dlg, int id) const {
        QWidget* w = W(dlg, id);
        if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
        if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
        if (auto* c = qobject_cast<QComboBox*>(w)) return c->currentText();
        if (auto* b = qobject_cast<QAbstractButton*>(w))
            return b->isChecked() ? "checked" : "clear";
        if (auto* s = qobject_cast<QAbstractSlider*>(w)) return QString::number(s->value());
        return QStringLiteral("<none>");
    }
    // Typed over the whole text, then Enter.
    void Type(int dlg, int id, const QString& text) {
        auto* edit = W<QLineEdit>(dlg, id);
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
    }
    void Click(int dlg, int id) { ClickLeftEdge(W(dlg, id)); }

private:
    bool Ended() const { return !m_idleControls || Idle(); }

    std::optional<Controls> m_idleControls;
};

}  // namespace tarnel::test
