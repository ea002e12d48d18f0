/*
 * Watches the pipe's read end with a child `QSocketNotifier`, whose every activation is passed on
 * as `Woken`.
 */
#include <QSocketNotifier>

#include "app/wake_notifier.h"

namespace tarnel {

WakeNotifier::WakeNotifier(const WakePipe& pipe, QObject* parent) : QObject(parent) {
    auto* notifier = new QSocketNotifier(pipe.ReadFd(), QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, &WakeNotifier::Woken);
}

}  // namespace tarnel
