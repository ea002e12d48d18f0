// PtyCamera: the model served on a pseudo-terminal by one thread, which answers the lines one
// after the other as the camera's control processor does.
#include "sim/pty_camera.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <thread>

#include "serial/wake_pipe.h"

namespace tarnel::sim {

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::size_t kMaxPendingLine = 4096;           // a line without CR is not kept beyond this
constexpr auto kWriteGiveUp = std::chrono::seconds(2);  // nobody reads the line any more

[[noreturn]] void Fail(const char* what) {
    throw std::runtime_error(std::string("PtyCamera: ") + what + ": " + std::strerror(errno));
}

}  // namespace

struct PtyCamera::Impl {
    std::atomic<int> master{-1};
    int slave = -1;  // kept open so the master never reads EIO when the tool closes its side
    WakePipe wake;   // stop, a hang-up request or a knob change ends the thread's waits
    std::string path;
    std::thread thread;
    std::thread chatterThread;

    mutable std::mutex mutex;  // guards everything down to the model
    mutable std::condition_variable cv;
    std::vector<std::string> received;
    std::vector<Clock::time_point> receivedAt;  // when each line was complete
    std::size_t lineCount = 0;                  // every line since start, for the hang-up knob
    Knobs knobs;
    bool stop = false;
    bool hangUpRequested = false;
    bool hungUp = false;

    std::mutex modelMutex;
    CameraModel model;

    // Taken before mutex where both are needed: WriteMaster holds it while Interrupted locks
    // mutex. Calling WriteMaster with mutex held would deadlock, since mutex is not recursive.
    std::mutex writeMutex;  // one writer at a time; the master is closed under it

    ~Impl() {
        const int fd = master.exchange(-1);
        if (fd >= 0) ::close(fd);
        if (slave >= 0) ::close(slave);
    }

    bool Interrupted() const {
        std::lock_guard lock(mutex);
        return stop || hangUpRequested || hungUp;
    }

    void Signal() const { wake.Wake(); }

    // Called only on Run's thread, so the descriptor never goes away under its poll or read. For
    // the writers writeMutex does the same: without it the number could be closed and reused in
    // the middle of a write. hungUp is set after the close, so whoever waits for it finds the line
    // closed.
    void CloseMaster() {
        {
            std::lock_guard lock(writeMutex);
            const int fd = master.exchange(-1);
            if (fd >= 0) ::close(fd);
        }
        std::lock_guard lock(mutex);
        hungUp = true;
        cv.notify_all();
    }

    // Gives up silently when the master is closed, on an error other than a full buffer, on an
    // interruption or at the time limit, which runs for the whole call and is not reset by partial
    // writes. The last two are checked only when nothing could be written, so bytes that fit go
    // out even during a stop.
    void WriteMaster(const std::string& bytes) {
        std::lock_guard lock(writeMutex);
        const auto start = Clock::now();
        std::size_t off = 0;
        while (off < bytes.size()) {
            const int fd = master.load();
            if (fd < 0) return;
            const ssize_t n = ::write(fd, bytes.data() + off, bytes.size() - off);
            if (n > 0) {
                off += static_cast<std::size_t>(n);
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return;
            if (Interrupted() || Clock::now() - start > kWriteGiveUp) return;
            pollfd p{fd, POLLOUT, 0};
            ::poll(&p, 1, 50);
        }
    }

    // False when stopped or hung up meanwhile.
    bool Sleep(int ms) const {
        return wake.Sleep(ms, [this] { return Interrupted(); });
    }

    // Runs on Run's thread, so while it sleeps or writes, later lines stay unread and are answered
    // in order. The knobs are copied once; a change made meanwhile counts from the next line.
    void OnLine(const std::string& line) {
        Knobs k;
        std::size_t count = 0;
        {
            std::lock_guard lock(mutex);
            received.push_back(line);
            receivedAt.push_back(Clock::now());
            count = ++lineCount;
            k = knobs;
            cv.notify_all();
        }
        // With hangUpAfterLines 2, two lines are handled and the third closes the line: it is
        // recorded but gets no answer. 0 closes at the first line, and a negative value turns this
        // off.
        if (k.hangUpAfterLines >= 0 && count > static_cast<std::size_t>(k.hangUpAfterLines)) {
            CloseMaster();
            return;
        }
        // The line's bytes reach the camera no faster than the line carries them.
        if (!Sleep(LineTimeMs(line.size() + 1, k.baud))) return;
        if (k.silent) return;
        if (!k.answerGct && line == "gct") return;

        CameraModel::Reply reply;
        {
            std::lock_guard lock(modelMutex);
            reply = model.Handle(line, k);
        }
        for (std::size_t i = 0; i < reply.lines.size(); ++i) {
            const int delay = i < reply.delaysMs.size() ? reply.delaysMs[i] : 0;
            const std::string bytes = k.garbage + reply.lines[i] + "\n";
            // The latency counts for each line of the reply. With latencyMs 10 and delaysMs {5}, a
            // two-line reply waits 15 ms and then 10 ms, each plus the transfer time of its own
            // bytes, garbage included.
            if (!Sleep(k.latencyMs + delay + LineTimeMs(bytes.size(), k.baud))) return;
            WriteMaster(bytes);
        }
    }

    // The chatter knob: its own thread, so the lines keep their period while a command is being
    // answered. Waits on the condition variable, which a knob change and the stop notify.
    void Chatter() {
        std::unique_lock lock(mutex);
        auto next = Clock::now();
        for (;;) {
            if (stop || hungUp) return;
            const int period = knobs.chatterMs;
            if (period <= 0) {
                cv.wait(lock);
                next = Clock::now();
                continue;
            }
            if (Clock::now() < next) {
                cv.wait_until(lock, next);
                continue;
            }
            const std::string line = knobs.chatterLine + "\n";
            // Counted from before the write: with a period of 100 ms and a write of 30 ms, the
            // next line follows 70 ms after the write. After a write of 250 ms one line follows at
            // once, and the other missed ones are not made up.
            next = Clock::now() + std::chrono::milliseconds(period);
            lock.unlock();
            WriteMaster(line);  // takes the lock itself
            lock.lock();
        }
    }

    void Run() {
        std::string pending;
        char buf[512];
        bool masterDead = false;
        for (;;) {
            bool doStop = false, doHangUp = false;
            {
                std::lock_guard lock(mutex);
                doStop = stop;
                doHangUp = hangUpRequested && !hungUp;
            }
            if (doStop) return;
            if (doHangUp) CloseMaster();

            const int fd = master.load();
            pollfd fds[2] = {{wake.ReadFd(), POLLIN, 0}, {fd, POLLIN, 0}};
            // A dead master would make poll return at once every time, so it is left out and the
            // thread waits on the wake pipe alone until it is stopped.
            const nfds_t count = (fd >= 0 && !masterDead) ? 2 : 1;
            const int r = ::poll(fds, count, -1);
            if (r < 0) {
                if (errno == EINTR) continue;
                return;
            }
            if (fds[0].revents & POLLIN) {
                // Drained before the flags are read again at the top. HangUp and the destructor
                // set their flag before they signal, so a request arriving in between is not lost.
                wake.Drain();
                continue;
            }
            if (count < 2) continue;
            if (fds[1].revents & POLLIN) {
                const ssize_t n = ::read(fd, buf, sizeof buf);
                if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
                if (n <= 0) {
                    masterDead = true;
                    continue;
                }
                for (ssize_t i = 0; i < n; ++i) {
                    const char c = buf[i];
                    if (c == '\r') {
                        // pending outlives the read, so a line may arrive in pieces. LF is
                        // dropped: "gct\r\n" gives the line "gct", and a lone CR gives an empty
                        // line.
                        OnLine(pending);
                        pending.clear();
                        if (master.load() < 0) break;
                    } else if (c != '\n' && pending.size() < kMaxPendingLine) {
                        // Characters past the limit are dropped, but the first 4096 still reach
                        // OnLine at the next CR.
                        pending += c;
                    }
                }
            } else if (fds[1].revents & (POLLHUP | POLLERR | POLLNVAL)) {
                masterDead = true;
            }
        }
    }
};

PtyCamera::PtyCamera(const Knobs& knobs) : m_impl(std::make_unique<Impl>()) {
    Impl& d = *m_impl;
    d.knobs = knobs;
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0) Fail("posix_openpt");
    // Stored at once so that ~Impl closes it if a later step throws; ~PtyCamera does not run when
    // the constructor fails.
    d.master.store(master);
    ::fcntl(master, F_SETFD, FD_CLOEXEC);
    if (::grantpt(master) != 0) Fail("grantpt");
    if (::unlockpt(master) != 0) Fail("unlockpt");
    char name[128];
    if (::ptsname_r(master, name, sizeof name) != 0) Fail("ptsname");
    d.path = name;

    d.slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (d.slave < 0) Fail("open slave");
    // Raw from the start: no echo and no CR translation even before the tool sets the line up.
    termios tio{};
    if (::tcgetattr(d.slave, &tio) != 0) Fail("tcgetattr");
    ::cfmakeraw(&tio);
    ::cfsetispeed(&tio, B19200);
    ::cfsetospeed(&tio, B19200);
    if (::tcsetattr(d.slave, TCSANOW, &tio) != 0) Fail("tcsetattr");

    // WriteMaster relies on this: with nobody reading, a blocking write would hold writeMutex and
    // never get to check the stop flag or the time limit.
    const int flags = ::fcntl(master, F_GETFL);
    ::fcntl(master, F_SETFL, flags | O_NONBLOCK);

    d.thread = std::thread([&d] { d.Run(); });
    d.chatterThread = std::thread([&d] { d.Chatter(); });
}

PtyCamera::~PtyCamera() {
    Impl& d = *m_impl;
    {
        std::lock_guard lock(d.mutex);
        // Two kinds of wait have to end: cv wakes Chatter and a waiting HangUp, the wake pipe
        // wakes Run. Both threads are joined here because they use Impl, which is destroyed after
        // this body.
        d.stop = true;
        d.cv.notify_all();
    }
    d.Signal();
    if (d.thread.joinable()) d.thread.join();
    if (d.chatterThread.joinable()) d.chatterThread.join();
}

std::string PtyCamera::DevicePath() const {
    return m_impl->path;
}

std::vector<std::string> PtyCamera::Received() const {
    std::lock_guard lock(m_impl->mutex);
    return m_impl->received;
}

std::vector<std::chrono::steady_clock::time_point> PtyCamera::ReceivedTimes() const {
    std::lock_guard lock(m_impl->mutex);
    return m_impl->receivedAt;
}

void PtyCamera::ClearReceived() {
    std::lock_guard lock(m_impl->mutex);
    // lineCount stays as it is, so clearing does not restart the count for hangUpAfterLines, while
    // WaitReceived counts afresh from here.
    m_impl->received.clear();
    m_impl->receivedAt.clear();
}

bool PtyCamera::WaitReceived(std::size_t n, int timeoutMs) const {
    std::unique_lock lock(m_impl->mutex);
    return m_impl->cv.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                               [this, n] { return m_impl->received.size() >= n; });
}

void PtyCamera::SendUnsolicited(const std::string& line) {
    m_impl->WriteMaster(line + "\n");
}

void PtyCamera::SendRaw(const std::string& bytes) {
    m_impl->WriteMaster(bytes);
}

void PtyCamera::HangUp() {
    Impl& d = *m_impl;
    {
        std::lock_guard lock(d.mutex);
        if (d.hungUp || d.stop) return;
        d.hangUpRequested = true;
    }
    d.Signal();
    std::unique_lock lock(d.mutex);
    // Run does the closing, so this must not be called from inside WithModel: Run may be waiting
    // in OnLine for the model's lock and would never get to the request.
    d.cv.wait(lock, [&d] { return d.hungUp || d.stop; });
}

bool PtyCamera::IsHungUp() const {
    std::lock_guard lock(m_impl->mutex);
    return m_impl->hungUp;
}

void PtyCamera::SetKnobs(const Knobs& knobs) {
    std::lock_guard lock(m_impl->mutex);
    m_impl->knobs = knobs;
    m_impl->cv.notify_all();  // a new chatter period starts at once
}

Knobs PtyCamera::GetKnobs() const {
    std::lock_guard lock(m_impl->mutex);
    return m_impl->knobs;
}

std::unique_lock<std::mutex> PtyCamera::LockModel() {
    return std::unique_lock<std::mutex>(m_impl->modelMutex);
}

CameraModel& PtyCamera::ModelRef() {
    // Takes no lock itself; the reference may be used only while the lock from LockModel is held,
    // as WithModel does.
    return m_impl->model;
}

}  // namespace tarnel::sim
