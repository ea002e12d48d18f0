// One tab page offscreen on the in-memory controls: the session, the registry the page fills,
// the plain window that holds the page, and what every page test does to it. A test adds what
// only its page needs by deriving from it.
#pragma once

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QStringList>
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
    // A check box or radio button set as the program sets it (the reply reader, a twin box):
    // without a signal, so no handler runs.
    void SetQuietly(int id, bool checked) {
        auto* b = W<QAbstractButton>(id);
        const QSignalBlocker block(b);
        b->setChecked(checked);
    }
};

// Rows "Esc in <id>", "Enter in <id>" and "keypad Enter in <id>" (columns control, key,
// modifiers) for every numbered control of the page, labels and frames left out.
inline void AddKeyRowsForEveryControl(QWidget* page) {
    for (QWidget* w : page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        const int id = w->property("ctrlId").toInt();
        if (id == res::kNoId || qobject_cast<QLabel*>(w) || qobject_cast<QGroupBox*>(w)) continue;
        QTest::addRow("Esc in %d", id) << id << int(Qt::Key_Escape) << 0;
        QTest::addRow("Enter in %d", id) << id << int(Qt::Key_Return) << 0;
        QTest::addRow("keypad Enter in %d", id)
            << id << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
    }
}

// The page's controls, and those among them with neither a text of their own nor an accessible
// name: a screen reader could not tell what they are.
struct ControlNames {
    int controls = 0;
    QStringList unnamed;
};
inline ControlNames NamesOfControls(QWidget* page) {
    ControlNames names;
    for (QWidget* w : page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        QString text;
        if (auto* b = qobject_cast<QAbstractButton*>(w)) text = b->text();
        if (auto* g = qobject_cast<QGroupBox*>(w)) text = g->title();
        if (auto* l = qobject_cast<QLabel*>(w)) text = l->text();
        if (text.isEmpty() && w->accessibleName().isEmpty()) names.unnamed << w->objectName();
        ++names.controls;
    }
    return names;
}

}  // namespace tarnel::test
