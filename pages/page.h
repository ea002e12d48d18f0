// CPage: what every tab page shares. It is built from its dialog table, edits the session's
// camera parameter record and posts requests; it never touches the port. Its pre-filter sees
// the keys and mouse events of its controls before they do: Enter runs the page's handler for
// the control that has it and is consumed everywhere, Esc is consumed, so no key ever closes or
// clicks anything.
#pragma once

#include <QWidget>
#include <functional>

#include "engine/session.h"
#include "res/builder_ui.h"
#include "res/ids.h"

namespace tarnel {

class CPage : public QWidget {
    Q_OBJECT
public:
    CPage(int dlgId, CSession& session, res::ControlRegistry& registry, QWidget* parent);
    int DialogId() const { return m_dlg; }

protected:
    CSession& Session() const { return m_session; }
    CameraParams& Params() const { return m_session.params; }
    // Controls of other pages, by (dialog id, control id); direct on the GUI thread.
    IControls& Ui() const { return m_session.Ui(); }
    void Post(Request request) const { m_session.PostRequest(request); }

    QWidget* Control(int id) const { return m_registry.Find(m_dlg, id); }
    template <typename T>
    T* Control(int id) const {
        return qobject_cast<T*>(Control(id));
    }
    // The text of an edit of this page, and setting it.
    QString Text(int id) const;
    void SetText(int id, const QString& text) const;

    // Runs `changed` with the new state whenever the operator changes check box or radio button
    // `id`: by mouse, keyboard or an accessible action, which toggles without a click. A radio
    // button reports only when it becomes checked; its group's other button clears at the same
    // time. A click on a radio button already checked changes nothing and runs nothing.
    void OnOperatorChange(int id, std::function<void(bool)> changed);
    // The page's own change of a check box or radio button: no handler runs, nothing is posted.
    void SetChecked(int id, bool checked) const;

    // Enter in control `id`; the key is consumed whatever this does.
    virtual void OnEnter(int id) { Q_UNUSED(id); }
    // Any other event of a control of this page before the control sees it; true consumes it.
    virtual bool OnControlEvent(int id, QEvent* event) {
        Q_UNUSED(id);
        Q_UNUSED(event);
        return false;
    }

    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    const int m_dlg;
    CSession& m_session;
    res::ControlRegistry& m_registry;
};

// The page object of a page dialog id (CDlg_1st ... CDlg_8th), built with its controls.
// Return and the keypad's Enter: the keys that confirm a field or send a command.
bool IsEnterKey(int key);

CPage* CreatePage(int dlgId, CSession& session, res::ControlRegistry& registry, QWidget* parent);

}  // namespace tarnel
