// A serial port behind a device server on the network: "rfc2217://HOST:PORT" speaks Telnet with
// the COM-PORT-OPTION and sets the server's line to 19200 8N1; "tcp://HOST:PORT" carries the bytes
// as they are (the server's line is set up at the server). Received bytes are decoded into our
// own receive buffer, so "bytes waiting" counts data only.
#pragma once

#include <chrono>
#include <memory>
#include <vector>

#include "serial/net_socket.h"
#include "serial/telnet_codec.h"
#include "serial/wakeable_port.h"

namespace tarnel {

class CNetPort final : public CWakeablePort {
public:
    static constexpr int kConnectTimeoutMs = 2000;
    // How long Open waits for the server's answers to the line settings.
    static constexpr int kAnswerTimeoutMs = 1000;
    // Decoded data held for the caller, past which the port reads no more: the server is then
    // held back by TCP's own flow control rather than filling our memory.
    static constexpr std::size_t kReceiveCap = 64 * 1024;

    // `wake`: the wake-up shared with the other backends of one port by name; null: its own.
    explicit CNetPort(const WakePipe* wake = nullptr);
    ~CNetPort() override;

    void Open(const std::string& name) override;
    int OpenError() const override { return m_openError.load(); }
    std::string OpenHint() const override { return m_openHint; }
    std::string OpenNotes() const override { return m_openNotes; }
    void Close() override;
    bool IsOpen() const override { return m_open.load(); }

    void SetTimeouts(int ms) override;
    int Timeout() const override { return m_timeoutMs.load(); }

    int ReadByte(std::uint8_t& byte) override;
    void Write(const void* data, std::size_t count) override;
    void PurgeReceive() override;
    void Flush() override;
    int GetStatus() override;

    Wait WaitReadable(int timeoutMs) override;

    // Bytes held for the caller and waiting to be sent: bounded whatever the server sends.
    std::size_t Buffered() const { return m_rx.size() + m_codec.Outgoing().size(); }

private:
    using Clock = std::chrono::steady_clock;
    enum class Got { Data, Woken, Timeout };
    // Receives and decodes until data waits, `deadline` passes or (when `wakeable`) a wake-up.
    Got ReceiveUntil(Clock::time_point deadline, bool wakeable);
    // Receives and decodes what the socket holds now, a bounded amount per call and nothing
    // while kReceiveCap bytes wait, so a server sending without end cannot keep it. Raises
    // CSerialCancelled when cancelled between reads. The server's requests are answered. Returns
    // how many bytes it received.
    std::size_t Pump();
    // The receiving and decoding part of Pump: answers are left in Outgoing().
    std::size_t ReceiveNow();
    // Sends Outgoing() in full by `deadline`, or raises; while the server has suspended us
    // (RFC 2217 flow control), sends nothing and waits for its resume.
    void SendOutgoing(Clock::time_point deadline);
    // Telnet negotiation and the line settings; false (with the hint set) when they fail.
    bool Negotiate(const std::string& name);
    void OpenFailed(int error, std::string hint);
    void CheckCancel() const;
    void Require() const;
    std::size_t Waiting() const { return m_rx.size() - m_rxPos; }

    NetSocket m_socket;
    telnet::Codec m_codec;
    bool m_telnet = false;
    std::atomic<bool> m_open{false};
    std::atomic<int> m_openError{0};
    std::string m_openHint;
    std::string m_openNotes;
    std::atomic<int> m_timeoutMs{0};
    std::vector<std::uint8_t> m_rx;  // decoded, not yet taken; from m_rxPos on
    std::size_t m_rxPos = 0;
};

}  // namespace tarnel
