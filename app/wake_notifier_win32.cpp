#include <QWinEventNotifier>

#include "app/wake_notifier.h"

namespace tarnel {

// QSocketNotifier takes sockets only on Windows: the pipe's event is watched instead.
WakeNotifier::WakeNotifier(const WakePipe& pipe, QObject* parent) : QObject(parent) {
    auto* notifier = new QWinEventNotifier(pipe.Event(), this);
    connect(notifier, &QWinEventNotifier::activated, this, &WakeNotifier::Woken);
}

}  // namespace tarnel
