// A mouse click near the left edge of a control, half way down: check boxes and radio buttons
// take clicks on their indicator and text only, not on the empty rest of their rectangle.
#pragma once

#include <QTest>
#include <QWidget>

namespace tarnel::test {

inline void ClickLeftEdge(QWidget* w) {
    QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(6, w->height() / 2));
}

}  // namespace tarnel::test
