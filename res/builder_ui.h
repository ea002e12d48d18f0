// Turns a dialog template (res/templates.h) into standard Qt widgets: each control is named by its
// id (objectName "<id>", property "ctrlId"), placed in pixels and entered in a ControlRegistry,
// through which the engine's (dialog id, control id) addresses reach the widgets.
#pragma once

#include <QHash>
#include <QIcon>
#include <QPair>
#include <QPointer>
#include <QWidget>

#include "res/templates.h"

class QComboBox;
class QTabBar;
class QToolButton;

namespace tarnel::res {

// (dialog id, control id) -> widget. GUI thread only. A widget that is deleted simply is no longer
// found; a later build of the same dialog replaces the entries.
class ControlRegistry {
public:
    void Add(int dlg, int id, QWidget* widget);
    QWidget* Find(int dlg, int id) const;
    template <typename T>
    T* Get(int dlg, int id) const {
        return qobject_cast<T*>(Find(dlg, id));
    }
    void AddDialog(int dlg, QWidget* widget);
    QWidget* Dialog(int dlg) const;

private:
    QHash<QPair<int, int>, QPointer<QWidget>> m_controls;
    QHash<int, QPointer<QWidget>> m_dialogs;
};

// The tab control: a tab bar along the top of a framed area. Pages are plain children placed by
// the owner at PageRect(), so disabling the control also disables its pages.
class TabControl : public QWidget {
    Q_OBJECT
public:
    explicit TabControl(QWidget* parent = nullptr);
    QTabBar* Bar() const { return m_bar; }
    // Where a page goes: inside the frame, below the tab bar however tall the font makes it.
    QRect PageRect() const;

protected:
    void resizeEvent(QResizeEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    QTabBar* m_bar;
};

// Spin arrows (an up-down control): two arrow buttons that report a step up or down and hold no
// value of their own; the page changes the number. Attached to a buddy edit, the Up and Down
// keys in that edit step them too; without one, the keys step them while they have the focus.
class SpinButtons : public QWidget {
    Q_OBJECT
public:
    explicit SpinButtons(QWidget* parent = nullptr);
    void SetBuddy(QWidget* edit);
    // The accessible name of the arrows as a whole; each arrow is named after it.
    void SetName(const QString& name);
    QWidget* Buddy() const { return m_buddy; }
    QToolButton* UpButton() const { return m_up; }
    QToolButton* DownButton() const { return m_down; }

signals:
    // +1 for up (the upper arrow, the Up key), -1 for down.
    void stepped(int direction);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QToolButton* m_up;
    QToolButton* m_down;
    QPointer<QWidget> m_buddy;
};

// Creates one control as a child of `parent`, placed and styled from the template row.
QWidget* CreateControl(const ControlTemplate& c, QWidget* parent);
// Creates every control of the template inside `dialog`, in table order, and registers `dialog`
// and its controls when `registry` is given. Tab visits the controls in reading order: top to
// bottom and left to right, a group box's controls together, the table's order where the
// placement leaves it open.
void BuildControls(const DialogTemplate& t, QWidget* dialog, ControlRegistry* registry);
// A child page: `page` named and sized from the template, with its controls. In the tab control
// Tab reaches the page's controls right after the tab bar.
void BuildPage(const DialogTemplate& t, QWidget* page, ControlRegistry* registry);

// Inserts `text` where a sorted drop-down list keeps it (case-insensitive; equal texts keep their
// order of arrival). Returns the row.
int AddSortedRow(QComboBox* box, const QString& text);

// The dialog units of a font, as Windows reckons them: the average width of the 52 letters A-Z
// and a-z, rounded, and the font's height.
DialogBase BaseOf(const QFont& font);
// Sets the application's font to the system's family at the dialogs' 8 points (or `pointSize`),
// and the dialog units to that font's, never smaller than kReferenceBase.
void UseDialogFont(int pointSize = 8);

// The application icon (resource 128), drawn at the usual sizes.
QIcon AppIcon();

}  // namespace tarnel::res
