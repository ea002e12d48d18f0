// The lines a simulated camera received, as the tests compare them.
#pragma once

#include <QStringList>

#include "sim/served_camera.h"

namespace tarnel::test {

// The lines a simulated camera received, in order.
inline QStringList ReceivedLines(const sim::ServedCamera& camera) {
    QStringList out;
    for (const auto& l : camera.Received()) out << QString::fromStdString(l);
    return out;
}

}  // namespace tarnel::test
