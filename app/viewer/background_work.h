// Work off the GUI thread whose result comes back to it: a file that never ends or never opens
// (a FIFO without a writer, a slow device) keeps only its own thread waiting, never the window.
#pragma once

#include <QMetaObject>
#include <QObject>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace tarnel {

// Runs `work` on a thread of its own, then `done` with its result on `context`'s thread, unless
// `context` is gone by then. A thread that never returns is left to the end of the program.
// The result, and the news that `context` is gone, pass under a std::mutex of our own: Qt's
// posted events hand them over too, but invisibly to ThreadSanitizer.
template <typename Result>
void RunInBackground(QObject* context, std::function<Result()> work,
                     std::function<void(Result&)> done) {
    struct Shared {
        std::mutex mutex;
        QObject* context = nullptr;  // nullptr once it is being destroyed
        QMetaObject::Connection watch;
        Result result;
    };
    auto shared = std::make_shared<Shared>();
    shared->context = context;
    shared->watch = QObject::connect(context, &QObject::destroyed, [shared] {
        std::lock_guard lock(shared->mutex);
        shared->context = nullptr;
    });
    std::thread([shared, work = std::move(work), done = std::move(done)] {
        Result result = work();
        std::lock_guard lock(shared->mutex);
        if (!shared->context) return;
        shared->result = std::move(result);
        QMetaObject::invokeMethod(
            shared->context,
            [shared, done] {
                QObject::disconnect(shared->watch);
                std::lock_guard lock(shared->mutex);
                done(shared->result);
            },
            Qt::QueuedConnection);
    }).detach();
}

}  // namespace tarnel
