// A wake-up pipe watched by the Qt event loop of the thread that owns the notifier: `Woken` is
// emitted there each time the pipe is found woken. The slot drains the pipe; until it does, the
// notifier keeps finding it woken.
#pragma once

#include <QObject>

#include "serial/wake_pipe.h"

namespace tarnel {

class WakeNotifier : public QObject {
    Q_OBJECT
public:
    // `pipe` outlives the notifier.
    explicit WakeNotifier(const WakePipe& pipe, QObject* parent = nullptr);

signals:
    void Woken();
};

}  // namespace tarnel
