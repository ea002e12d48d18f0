// Work off the GUI thread whose result comes back to it: a file that never ends or never opens
// (a FIFO without a writer, a slow device) keeps only its own thread waiting, never the window.
#pragma once

#include <QObject>
#include <QThread>
#include <functional>
#include <memory>

namespace tarnel {

// Runs `work` on a thread of its own, then `done` with its result on `context`'s thread, unless
// `context` is gone by then. A thread that never returns is left to the end of the program.
template <typename Result>
void RunInBackground(QObject* context, std::function<Result()> work,
                     std::function<void(Result&)> done) {
    auto result = std::make_shared<Result>();
    QThread* thread = QThread::create([result, work = std::move(work)] { *result = work(); });
    QObject::connect(thread, &QThread::finished, context,
                     [result, done = std::move(done)] { done(*result); });
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
}

}  // namespace tarnel
