#include "sim/sim_line.h"

#include <algorithm>
#include <map>

namespace tarnel::sim {

namespace {

constexpr std::size_t kMaxPendingLine = 4096;  // a line without CR is not kept beyond this
// A terminal's input queue holds no more: what comes while it is full is lost.
constexpr std::size_t kMaxWaiting = 64 * 1024;
// A talking camera nobody listened to for long: its older lines are not made up afterwards.
constexpr auto kMaxChatterBacklog = std::chrono::seconds(10);

std::mutex g_linesMutex;
std::map<std::string, std::weak_ptr<SimLine>>& Lines() {
    static std::map<std::string, std::weak_ptr<SimLine>> lines;
    return lines;
}

}  // namespace

SimLine::SimLine(const Knobs& knobs) : m_knobs(knobs), m_chatterAt(Clock::now()) {}

bool SimLine::Register(const std::string& name, const std::shared_ptr<SimLine>& line) {
    std::lock_guard lock(g_linesMutex);
    auto& slot = Lines()[name];
    if (!slot.expired()) return false;
    slot = line;
    return true;
}

void SimLine::Unregister(const std::string& name, const SimLine* line) {
    std::lock_guard lock(g_linesMutex);
    const auto it = Lines().find(name);
    if (it != Lines().end() && it->second.lock().get() == line) Lines().erase(it);
}

std::shared_ptr<SimLine> SimLine::Find(const std::string& name) {
    std::lock_guard lock(g_linesMutex);
    const auto it = Lines().find(name);
    return it == Lines().end() ? nullptr : it->second.lock();
}

bool SimLine::Take() {
    std::lock_guard lock(m_mutex);
    if (m_held) return false;
    m_held = true;
    return true;
}

void SimLine::Release() {
    std::lock_guard lock(m_mutex);
    m_held = false;
}

void SimLine::Deliver(const std::string& bytes) {
    if (m_hungUp) return;
    // What was read goes once it is all read, or once it is as long as the queue may be, so a
    // reader that always lags a little does not make it grow.
    if (m_waitingPos > 0 && (m_waitingPos == m_waiting.size() || m_waitingPos >= kMaxWaiting)) {
        m_waiting.erase(0, m_waitingPos);
        m_waitingPos = 0;
    }
    const std::size_t room = kMaxWaiting - std::min(kMaxWaiting, m_waiting.size() - m_waitingPos);
    m_waiting.append(bytes, 0, std::min(room, bytes.size()));
}

// Moves what has come due by `now` to the readable bytes, replies and chatter in time order.
void SimLine::Ripen(Clock::time_point now) {
    const auto period = std::chrono::milliseconds(m_knobs.chatterMs);
    if (m_knobs.chatterMs > 0) m_chatterAt = std::max(m_chatterAt, now - kMaxChatterBacklog);
    while (!m_hungUp) {
        const bool chatterDue = m_knobs.chatterMs > 0 && m_chatterAt <= now;
        const bool replyDue = !m_outbound.empty() && m_outbound.front().at <= now;
        if (replyDue && (!chatterDue || m_outbound.front().at <= m_chatterAt)) {
            const Pending p = std::move(m_outbound.front());
            m_outbound.pop_front();
            if (p.hangUp)
                HangUpLocked();
            else
                Deliver(p.bytes);
        } else if (chatterDue) {
            Deliver(m_knobs.chatterLine + "\n");
            m_chatterAt += period;
        } else {
            break;
        }
    }
}

void SimLine::HangUpLocked() {
    m_hungUp = true;
    // Nothing more comes, and what was not yet read is lost, as a pty's hang-up drops it.
    m_outbound.clear();
    m_waiting.clear();
    m_waitingPos = 0;
    m_cv.notify_all();
}

// One command line, answered as the pty camera answers it: after the replies to the lines before.
void SimLine::OnLine(const std::string& line, Clock::time_point now) {
    m_received.push_back(line);
    const std::size_t count = ++m_lineCount;
    m_cv.notify_all();
    auto at = m_outbound.empty() ? now : std::max(now, m_outbound.back().at);
    at += std::chrono::milliseconds(LineTimeMs(line.size() + 1, m_knobs.baud));
    if (m_knobs.hangUpAfterLines >= 0 &&
        count > static_cast<std::size_t>(m_knobs.hangUpAfterLines)) {
        m_outbound.push_back({at, {}, true});
        return;
    }
    if (m_knobs.silent || (!m_knobs.answerGct && line == "gct")) return;
    const CameraModel::Reply reply = m_model.Handle(line, m_knobs);
    for (std::size_t i = 0; i < reply.lines.size(); ++i) {
        const int delay = i < reply.delaysMs.size() ? reply.delaysMs[i] : 0;
        std::string bytes = m_knobs.garbage + reply.lines[i] + "\n";
        at += std::chrono::milliseconds(std::max(m_knobs.latencyMs + delay, 0) +
                                        LineTimeMs(bytes.size(), m_knobs.baud));
        m_outbound.push_back({at, std::move(bytes)});
    }
}

bool SimLine::Receive(const char* data, std::size_t count) {
    std::lock_guard lock(m_mutex);
    const auto now = Clock::now();
    Ripen(now);
    if (m_hungUp) return false;
    for (std::size_t i = 0; i < count; ++i) {
        const char c = data[i];
        if (c == '\r') {
            OnLine(m_inbound, now);
            m_inbound.clear();
        } else if (c != '\n' && m_inbound.size() < kMaxPendingLine) {
            m_inbound += c;
        }
    }
    return true;
}

SimLine::Look SimLine::LookLocked() const {
    Look look;
    look.waiting = m_waiting.size() - m_waitingPos;
    look.hungUp = m_hungUp;
    if (!m_hungUp) {
        if (!m_outbound.empty()) look.nextAt = m_outbound.front().at;
        if (m_knobs.chatterMs > 0) look.nextAt = std::min(look.nextAt, m_chatterAt);
    }
    return look;
}

SimLine::Look SimLine::Now() {
    std::lock_guard lock(m_mutex);
    Ripen(Clock::now());
    return LookLocked();
}

SimLine::Look SimLine::Await(Clock::time_point until) {
    std::unique_lock lock(m_mutex);
    Ripen(Clock::now());
    Look look = LookLocked();
    if (look.waiting > 0 || look.hungUp) return look;
    m_cv.wait_until(lock, std::min(until, look.nextAt));
    Ripen(Clock::now());
    return LookLocked();
}

bool SimLine::Pop(std::uint8_t& byte) {
    std::lock_guard lock(m_mutex);
    Ripen(Clock::now());
    if (m_waitingPos == m_waiting.size()) return false;
    byte = static_cast<std::uint8_t>(m_waiting[m_waitingPos++]);
    return true;
}

void SimLine::Purge() {
    std::lock_guard lock(m_mutex);
    Ripen(Clock::now());
    m_waiting.clear();
    m_waitingPos = 0;
}

std::vector<std::string> SimLine::Received() const {
    std::lock_guard lock(m_mutex);
    return m_received;
}

void SimLine::ClearReceived() {
    std::lock_guard lock(m_mutex);
    m_received.clear();
}

bool SimLine::WaitReceived(std::size_t n, int timeoutMs) const {
    std::unique_lock lock(m_mutex);
    return m_cv.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                         [this, n] { return m_received.size() >= n; });
}

void SimLine::Send(const std::string& bytes) {
    std::lock_guard lock(m_mutex);
    Ripen(Clock::now());  // after what came due before it
    Deliver(bytes);
    m_cv.notify_all();
}

void SimLine::HangUp() {
    std::lock_guard lock(m_mutex);
    Ripen(Clock::now());
    HangUpLocked();
}

bool SimLine::IsHungUp() const {
    std::lock_guard lock(m_mutex);
    return m_hungUp;
}

void SimLine::SetKnobs(const Knobs& knobs) {
    std::lock_guard lock(m_mutex);
    const auto now = Clock::now();
    Ripen(now);
    if (m_knobs.chatterMs <= 0 && knobs.chatterMs > 0) m_chatterAt = now;  // starts at once
    m_knobs = knobs;
    m_cv.notify_all();
}

Knobs SimLine::GetKnobs() const {
    std::lock_guard lock(m_mutex);
    return m_knobs;
}

}  // namespace tarnel::sim
