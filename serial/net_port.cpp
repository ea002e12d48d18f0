// CNetPort. Every wait is a poll() on the socket and the wake-up in slices of at most 100 ms, so
// a shutdown ends it; the socket calls themselves live in net_socket_*.cpp.
#include "serial/net_port.h"

#include <algorithm>
#include <cerrno>

#include "base/version.h"
#include "serial/port_hint.h"
#include "serial/port_name.h"

namespace tarnel {

namespace {

using telnet::ComPort;
constexpr int kSliceMs = 100;
constexpr std::size_t kReceiveChunk = 4096;
// What one look at the socket reads at most, so the caller's deadline and cancel are seen soon.
constexpr std::size_t kPumpBudget = 16 * kReceiveChunk;
// What one purge drains from the socket at most.
constexpr std::size_t kPurgeBudget = 16 * kPumpBudget;

// The line the camera needs, as the server is asked to set it; PURGE-DATA last, so its answer
// shows that the server has taken all of them.
struct LineSetting {
    ComPort command;
    std::uint32_t value;
    std::size_t size;  // bytes of the value on the wire
    const char* what;  // in the log: "the server did not acknowledge <what>"
    const char* unit;  // "<value> <unit>" when the server answers another value; null: unchecked
};
constexpr LineSetting kLineSettings[] = {
    {ComPort::SetBaudRate, 19200, 4, "the baud rate", "baud"},
    {ComPort::SetDataSize, 8, 1, "the data size", "data bits"},
    {ComPort::SetParity, telnet::kParityNone, 1, "the parity", "(parity code; 1 is none)"},
    {ComPort::SetStopSize, telnet::kOneStopBit, 1, "the stop bits", "(stop size code; 1 is one)"},
    {ComPort::PurgeData, telnet::kPurgeReceive, 1, "PURGE-DATA", nullptr},
};

// Why the server took no COM-PORT-OPTION, from what it did send; ends where the tcp:// name
// follows.
std::string SilenceOnComPort(const telnet::Codec& codec) {
    if (codec.ComPortOffered())
        return "the server offers COM-PORT-OPTION (WILL) where it should accept ours (DO), so it "
               "takes no serial settings (RFC 2217); if its port is set to 19200 8N1, name it ";
    if (codec.SawTelnet())
        return "the server answers in Telnet but not to COM-PORT-OPTION (RFC 2217); if its port "
               "is set to 19200 8N1, name it ";
    return "the server does not answer in Telnet; if it passes bytes as they are, name it ";
}

int SliceUntil(std::chrono::steady_clock::time_point deadline) {
    if (deadline == std::chrono::steady_clock::time_point::max()) return kSliceMs;
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return static_cast<int>(std::clamp<long long>(left.count(), 0, kSliceMs));
}

}  // namespace

CNetPort::CNetPort(const WakePipe* wake) : CWakeablePort(wake) {}

CNetPort::~CNetPort() {
    Close();
}

void CNetPort::OpenFailed(int error, std::string hint) {
    m_socket.Close();
    m_openError.store(error);
    m_openHint = std::move(hint);
}

void CNetPort::CheckCancel() const {
    if (m_cancel != nullptr && m_cancel->load(std::memory_order_acquire)) throw CSerialCancelled();
}

void CNetPort::Require() const {
    if (!IsOpen()) ThrowSerialException(EBADF);
}

void CNetPort::Open(const std::string& name) {
    Close();
    m_openError.store(0);
    m_openHint.clear();
    m_openNotes.clear();
    const PortName parsed = ParsePortName(name);
    if (parsed.kind != PortKind::Rfc2217 && parsed.kind != PortKind::Tcp) {
        OpenFailed(EINVAL, "  \"" + name + "\" names no network port\n");
        return;
    }
    m_telnet = parsed.kind == PortKind::Rfc2217;
    m_codec = telnet::Codec("tarnel " + ToolVersion().toStdString());
    m_rx.clear();
    m_rxPos = 0;

    const NetFailure failure =
        m_socket.Connect(parsed.host, parsed.tcpPort, kConnectTimeoutMs, m_cancel);
    if (failure != NetFailure::None) {
        const int error = m_socket.ConnectError();
        OpenFailed(error, ConnectHint(failure, error, name, parsed.host, parsed.tcpPort,
                                      kConnectTimeoutMs));
        return;
    }
    try {
        if (m_telnet && !Negotiate(name)) return;
    } catch (const CSerialException&) {
        OpenFailed(EBUSY, "  " + name +
                              ": the server closed the connection at once (does it serve one "
                              "client at a time, and another has it?)\n");
        return;
    } catch (...) {
        m_socket.Close();
        throw;
    }
    m_rx.clear();  // whatever came before the line was set is not the camera's answer
    m_rxPos = 0;
    m_open.store(true);
}

bool CNetPort::Negotiate(const std::string& name) {
    const std::string address = name.substr(name.find("://") + 3);
    auto until = [this](Clock::time_point deadline, auto done) {
        for (;;) {
            Pump();
            if (done()) return true;
            CheckCancel();
            const int slice = SliceUntil(deadline);
            if (slice <= 0) return false;
            m_socket.Wait(false, nullptr, slice);
        }
    };

    m_codec.Start();
    SendOutgoing(Clock::now() + std::chrono::milliseconds(kAnswerTimeoutMs));
    until(Clock::now() + std::chrono::milliseconds(kAnswerTimeoutMs),
          [this] { return m_codec.ComPortAnswer() != telnet::Answer::Pending; });
    switch (m_codec.ComPortAnswer()) {
        case telnet::Answer::Agreed:
            break;
        case telnet::Answer::Refused:
            OpenFailed(EPROTONOSUPPORT,
                       "  " + name +
                           ": the server refuses serial settings (RFC 2217); if its port is set "
                           "to 19200 8N1, name it tcp://" +
                           address + "\n");
            return false;
        case telnet::Answer::Pending:
            OpenFailed(EPROTO,
                       "  " + name + ": " + SilenceOnComPort(m_codec) + "tcp://" + address + "\n");
            return false;
    }

    for (const LineSetting& s : kLineSettings) m_codec.Command(s.command, s.value, s.size);
    SendOutgoing(Clock::now() + std::chrono::milliseconds(kAnswerTimeoutMs));
    // Answers come in the order asked; each is looked at once.
    std::vector<telnet::Codec::Reply> replies;
    auto answered = [&] {
        auto& got = m_codec.Replies();
        replies.insert(replies.end(), got.begin(), got.end());
        got.clear();
        for (const LineSetting& s : kLineSettings)
            if (std::none_of(replies.begin(), replies.end(),
                             [&](const auto& r) { return r.command == s.command; }))
                return false;
        return true;
    };
    until(Clock::now() + std::chrono::milliseconds(kAnswerTimeoutMs), answered);

    for (const LineSetting& s : kLineSettings) {
        const auto r = std::find_if(replies.begin(), replies.end(),
                                    [&](const auto& reply) { return reply.command == s.command; });
        if (r == replies.end()) {
            // Servers in front of lines without them (a pty) leave some unanswered; the line
            // may still work, so say it and go on.
            m_openNotes +=
                "  " + name + ": the server did not acknowledge " + s.what + " (carrying on)\n";
        } else if (s.unit != nullptr && r->value != s.value) {
            OpenFailed(EINVAL, "  " + name + ": the server set " + std::to_string(r->value) + " " +
                                   s.unit + " where " + std::to_string(s.value) +
                                   " was asked for: its serial port cannot run the camera's "
                                   "line (19200 8N1)\n");
            return false;
        }
    }
    return true;
}

void CNetPort::Close() {
    m_open.store(false);
    m_socket.Close();
    m_rx.clear();
    m_rxPos = 0;
}

void CNetPort::SetTimeouts(int ms) {
    if (!IsOpen()) return;
    m_timeoutMs.store(std::max(ms, 0));
}

std::size_t CNetPort::Pump() {
    const std::size_t received = ReceiveNow();
    if (!m_telnet) return received;
    if (m_open.load()) m_codec.Replies().clear();  // late answers (PURGE-DATA) need no look
    if (!m_codec.Outgoing().empty() && !m_codec.Suspended())
        SendOutgoing(Clock::now() + std::chrono::milliseconds(kAnswerTimeoutMs));
    return received;
}

std::size_t CNetPort::ReceiveNow() {
    // Data before the line is set is dropped on opening; dropping it now keeps room for the
    // server's answers.
    if (m_rxPos == m_rx.size() || !m_open.load()) {
        m_rx.clear();
        m_rxPos = 0;
    } else if (m_rxPos > 0) {
        m_rx.erase(m_rx.begin(), m_rx.begin() + static_cast<std::ptrdiff_t>(m_rxPos));
        m_rxPos = 0;
    }
    std::uint8_t buf[kReceiveChunk];
    const std::size_t before = m_rx.size();
    std::size_t total = 0;
    while (Waiting() < kReceiveCap && total < kPumpBudget) {
        const std::size_t n = m_socket.Receive(buf, sizeof buf);
        total += n;
        if (m_telnet)
            m_codec.Feed(buf, n, m_rx);
        else
            m_rx.insert(m_rx.end(), buf, buf + n);
        if (n < sizeof buf) break;
        CheckCancel();
    }
    // The camera's lines end in LF. After anything else (a server's answer, part of a line) more
    // is coming, which a server using Nagle's algorithm holds back until we acknowledge: 40 ms
    // on every reply after a PURGE-DATA answer unless we acknowledge at once.
    if (total > 0 && (m_rx.size() == before || m_rx.back() != '\n')) m_socket.AcknowledgeNow();
    return total;
}

void CNetPort::SendOutgoing(Clock::time_point deadline) {
    std::vector<std::uint8_t>& out = m_codec.Outgoing();
    std::size_t done = 0;
    while (done < out.size()) {
        const bool suspended = m_codec.Suspended();
        const std::size_t n = suspended ? 0 : m_socket.Send(out.data() + done, out.size() - done);
        done += n;
        if (n > 0) continue;
        // What went is gone from Outgoing() before anything may raise.
        out.erase(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(done));
        done = 0;
        CheckCancel();
        const int slice = SliceUntil(deadline);
        if (slice <= 0) ThrowSerialException(ETIMEDOUT);
        // While suspended only what comes in is looked at, for the server's resume.
        m_socket.Wait(!suspended, nullptr, slice);
        if (suspended) ReceiveNow();
    }
    out.clear();
}

CNetPort::Got CNetPort::ReceiveUntil(Clock::time_point deadline, bool wakeable) {
    if (!m_codec.Outgoing().empty() && !m_codec.Suspended())
        SendOutgoing(Clock::now() + std::chrono::milliseconds(kAnswerTimeoutMs));
    for (;;) {
        if (Waiting() > 0) return Got::Data;
        CheckCancel();
        const int slice = SliceUntil(deadline);
        switch (m_socket.Wait(false, wakeable ? m_wake : nullptr, slice)) {
            case NetSocket::Ready::Socket:
                // A server that sends nothing but Telnet must not keep the wait from its end.
                Pump();
                if (Waiting() > 0) return Got::Data;
                break;
            case NetSocket::Ready::Woken:
                m_wake->Drain();
                return Got::Woken;
            case NetSocket::Ready::Timeout:
                break;
        }
        if (deadline != Clock::time_point::max() && Clock::now() >= deadline) return Got::Timeout;
    }
}

int CNetPort::ReadByte(std::uint8_t& byte) {
    Require();
    const auto deadline = Clock::now() + std::chrono::milliseconds(m_timeoutMs.load());
    if (ReceiveUntil(deadline, false) != Got::Data) return 0;
    byte = m_rx[m_rxPos++];
    return 1;
}

void CNetPort::Write(const void* data, std::size_t count) {
    Require();
    const auto deadline = Clock::now() + std::chrono::milliseconds(m_timeoutMs.load());
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    if (m_telnet)
        m_codec.Encode(bytes, count);
    else
        m_codec.Outgoing().insert(m_codec.Outgoing().end(), bytes, bytes + count);
    SendOutgoing(deadline);
}

void CNetPort::PurgeReceive() {
    Require();
    // As a tty's purge drops what its driver holds, what the socket holds goes too: a line a
    // device server kept from an earlier client is not taken for the answer to what we send
    // next. Bounded, so a server sending without end cannot keep us here.
    bool stale = false;
    for (std::size_t drained = 0; drained < kPurgeBudget;) {
        stale = stale || Waiting() > 0;
        m_rx.clear();
        m_rxPos = 0;
        const std::size_t got = Pump();
        drained += got;
        if (got < kPumpBudget) break;
    }
    stale = stale || Waiting() > 0;
    m_rx.clear();
    m_rxPos = 0;
    // The server's own buffer of bytes from the device goes too, when stale bytes reached us: a
    // server passes on what it gets, so with none here it holds none worth a purge, whose answer
    // would cost every exchange a wake-up more. The answer is not waited for; the request leaves
    // with the next write (the command a purge comes before) in one segment, or at the next wait
    // or flush.
    if (!m_telnet || !stale) return;
    m_codec.Command(ComPort::PurgeData, telnet::kPurgeReceive, 1);
}

void CNetPort::Flush() {
    Require();
    SendOutgoing(Clock::now() + std::chrono::milliseconds(std::max(m_timeoutMs.load(), 1)));
}

int CNetPort::GetStatus() {
    Require();
    Pump();
    return static_cast<int>(std::min<std::size_t>(Waiting(), 1 << 20));
}

CSerialPort::Wait CNetPort::WaitReadable(int timeoutMs) {
    Require();
    const auto deadline = timeoutMs < 0 ? Clock::time_point::max()
                                        : Clock::now() + std::chrono::milliseconds(timeoutMs);
    switch (ReceiveUntil(deadline, true)) {
        case Got::Data:
            return Wait::Readable;
        case Got::Woken:
            return Wait::Woken;
        case Got::Timeout:
            break;
    }
    return Wait::Timeout;
}

}  // namespace tarnel
