// Work off the GUI thread whose result comes back to it: a file that never ends or never opens
// (a FIFO without a writer, a slow device) keeps only its own thread waiting, never the window.
#pragma once

#include <QObject>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "app/wake_notifier.h"
#include "serial/wake_pipe.h"

namespace tarnel {

// Runs `work` on a thread of its own, then `done` with its result on `context`'s thread, unless
// `context` is gone by then. A thread that never returns is left to the end of the program.
// The result comes back through a wake-up pipe watched by a notifier that `context` owns, as the
// worker's calls do: everything the thread hands over passes a lock or the pipe, never an event
// that Qt posts (which ThreadSanitizer cannot see).
template <typename Result>
void RunInBackground(QObject* context, std::function<Result()> work,
                     std::function<void(Result&)> done) {
    struct Shared {
        WakePipe wake;
        std::mutex mutex;
        std::optional<Result> result;
    };
    auto shared = std::make_shared<Shared>();
    auto* notifier = new WakeNotifier(shared->wake, context);
    QObject::connect(notifier, &WakeNotifier::Woken, notifier, [shared, notifier, done] {
        shared->wake.Drain();
        std::optional<Result> result;
        {
            std::lock_guard lock(shared->mutex);
            result.swap(shared->result);
        }
        if (!result) return;
        notifier->deleteLater();
        done(*result);
    });
    std::thread([shared, work = std::move(work)] {
        Result result = work();
        {
            std::lock_guard lock(shared->mutex);
            shared->result = std::move(result);
        }
        shared->wake.Wake();
    }).detach();
}

}  // namespace tarnel
