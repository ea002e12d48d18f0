// Counts the key presses that get past a page to the window below it: a page's pre-filter must
// keep Enter and Esc to itself.
#pragma once

#include <QEvent>
#include <QObject>
#include <QWidget>

namespace tarnel::test {

struct KeySpy : QObject {
    int reached = 0;
    // Watches the page and the window it sits in.
    KeySpy(QWidget* window, QWidget* page) {
        window->installEventFilter(this);
        page->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::KeyPress) ++reached;
        return false;
    }
};

}  // namespace tarnel::test
