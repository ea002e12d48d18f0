// One tab page offscreen on the in-memory controls: the session, the registry the page fills,
// the plain window that holds the page, and what every page test does to it. A test adds what
// only its page needs by deriving from it.
#pragma once

#include <QLineEdit>
#include <QTest>
#include <QWidget>

#include "click.h"
#include "engine/recording_controls.h"
#include "engine/session.h"
#include "res/builder_ui.h"

namespace tarnel::test {

// Page is the page's class, Dlg its dialog id in the registry.
template <typename Page, int Dlg>
struct PageRig {
    RecordingControls ui;
    CSession session{ui};
    res::ControlRegistry registry;
    QWidget window;
    Page* page = new Page(session, registry, &window);

    // The window sized to the page and shown, without waiting for it to be exposed.
    void Place() {
        window.resize(page->size());
        window.show();
    }
    void Show() {
        Place();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }
    template <typename T = QWidget>
    T* W(int id) {
        return registry.Get<T>(Dlg, id);
    }
    QString BoxText(int id) { return W<QLineEdit>(id)->text(); }
    int Pending() const { return session.PendingRequest(); }
    // The posted request taken as the worker would.
    int Take() { return session.TakeRequest(); }
    // The operator's Enter after the text.
    void Type(int id, const QString& text) {
        auto* edit = W<QLineEdit>(id);
        edit->setFocus();
        edit->setText(text);
        QTest::keyClick(edit, Qt::Key_Return);
    }
    void Click(int id) { ClickLeftEdge(W(id)); }
};

}  // namespace tarnel::test
