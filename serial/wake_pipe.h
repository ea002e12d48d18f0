// A wake-up: one thread (or a signal or console handler) wakes another that waits on it, or a Qt
// notifier that watches it. On POSIX a self-pipe with both ends non-blocking, so waking never
// blocks and a full pipe loses nothing (wake_pipe_posix.cpp); on Windows a manual-reset event,
// which stays set until drained, as the pipe stays readable (wake_pipe_win32.cpp).
#pragma once

#include <chrono>

namespace tarnel {

class WakePipe {
public:
    // Raises std::system_error when the system has no descriptors left.
    WakePipe();
    ~WakePipe();
    WakePipe(const WakePipe&) = delete;
    WakePipe& operator=(const WakePipe&) = delete;

#ifdef _WIN32
    // The event to wait on (a HANDLE); set while woken and not yet drained.
    void* Event() const {
        return m_event;
    }
#else
    // The end to watch for readability.
    int ReadFd() const {
        return m_fd[0];
    }
#endif
    // Async-signal-safe.
    void Wake() const noexcept;
    // Empties the pipe, so the next wait blocks until the next Wake().
    void Drain() const noexcept;
    // Waits until woken or `timeoutMs` has passed (-1: no limit); drains. True when woken.
    bool Wait(int timeoutMs) const;

    // Sleeps `ms` unless `interrupted()` is true, tested at the start and at every wake-up.
    // True when the whole time has passed, false when interrupted.
    template <typename Interrupted>
    bool Sleep(int ms, Interrupted interrupted) const {
        using Clock = std::chrono::steady_clock;
        const auto until = Clock::now() + std::chrono::milliseconds(ms > 0 ? ms : 0);
        for (;;) {
            if (interrupted()) return false;
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now());
            if (left.count() <= 0) return true;
            Wait(static_cast<int>(left.count()));
        }
    }

private:
#ifdef _WIN32
    void* m_event = nullptr;
#else
    int m_fd[2] = {-1, -1};
#endif
};

}  // namespace tarnel
