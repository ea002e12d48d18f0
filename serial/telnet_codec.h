// The Telnet side of a serial device server (RFC 854 with the COM-PORT-OPTION of RFC 2217), as a
// byte stream machine without I/O: received bytes go in, data bytes and the server's COM-PORT
// answers come out, and the bytes to send pile up in Outgoing(). Commands split across any number
// of reads are taken apart correctly.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tarnel::telnet {

constexpr std::uint8_t kIac = 255;
constexpr std::uint8_t kDont = 254;
constexpr std::uint8_t kDo = 253;
constexpr std::uint8_t kWont = 252;
constexpr std::uint8_t kWill = 251;
constexpr std::uint8_t kSb = 250;
constexpr std::uint8_t kSe = 240;

constexpr std::uint8_t kBinary = 0;
constexpr std::uint8_t kSuppressGoAhead = 3;
constexpr std::uint8_t kComPort = 44;

// COM-PORT-OPTION commands as the client sends them; the server answers with the same + 100.
enum class ComPort : std::uint8_t {
    SetBaudRate = 1,
    SetDataSize = 2,
    SetParity = 3,
    SetStopSize = 4,
    PurgeData = 12,
};
constexpr std::uint8_t kServerOffset = 100;
// SIGNATURE: without text a request for the other side's; with text, one side's own.
constexpr std::uint8_t kSignature = 0;
constexpr std::uint8_t kParityNone = 1;
constexpr std::uint8_t kOneStopBit = 1;
constexpr std::uint8_t kPurgeReceive = 1;  // the server's buffer of bytes from the device
// The server's flow control of what we send (answers, without the offset): stop, go on.
constexpr std::uint8_t kFlowControlSuspend = 8;
constexpr std::uint8_t kFlowControlResume = 9;

// What the server said to an option we asked for.
enum class Answer { Pending, Agreed, Refused };

class Codec {
public:
    // `signature`: what we answer the server's SIGNATURE request with (our name and version).
    explicit Codec(std::string signature = {}) : m_signature(std::move(signature)) {}

    // A server's COM-PORT answer: the command it answers and its value (at most 4 bytes kept).
    struct Reply {
        ComPort command;
        std::uint32_t value;  // big-endian bytes as a number (baud rate), or the one byte
    };

    // Asks for what a serial connection needs: we will send COM-PORT commands, and both sides
    // send 8-bit data (BINARY) without go-aheads.
    void Start();
    // Takes `count` received bytes: data bytes are appended to `data`, answers to the server's
    // requests to Outgoing(), COM-PORT answers to Replies() (flow control to Suspended()).
    void Feed(const std::uint8_t* bytes, std::size_t count, std::vector<std::uint8_t>& data);
    // Appends data bytes to Outgoing(), each IAC doubled (and a CR not followed by LF as CR NUL
    // while the server does not take binary data).
    void Encode(const std::uint8_t* bytes, std::size_t count);
    // Appends a COM-PORT command with its value (big-endian, `size` bytes of `value`).
    void Command(ComPort command, std::uint32_t value, std::size_t size);

    std::vector<std::uint8_t>& Outgoing() { return m_out; }
    const std::vector<std::uint8_t>& Outgoing() const { return m_out; }
    std::vector<Reply>& Replies() { return m_replies; }
    Answer ComPortAnswer() const { return m_comPort; }
    // The server offered COM-PORT-OPTION itself (WILL), as a client would.
    bool ComPortOffered() const { return m_comPortOffered; }
    // Any Telnet command came from the server.
    bool SawTelnet() const { return m_sawTelnet; }
    // The server asked us to send nothing (FLOWCONTROL-SUSPEND) and has not yet resumed.
    bool Suspended() const { return m_suspended; }

private:
    enum class State { Data, Iac, Verb, SbOption, Sb, SbIac };
    struct Option {
        bool us = false;        // we do it
        bool him = false;       // the server does it
        bool usAsked = false;   // our WILL awaits an answer
        bool himAsked = false;  // our DO awaits an answer
    };
    static bool WeMay(std::uint8_t option);
    static bool HeMay(std::uint8_t option);
    void Send(std::uint8_t verb, std::uint8_t option);
    void Negotiate(std::uint8_t verb, std::uint8_t option);
    // Takes the byte after an IAC.
    void TakeCommand(std::uint8_t b, std::vector<std::uint8_t>& data);
    // Keeps a subnegotiation's byte; one longer than m_sb is only counted, up to one past.
    void KeepSb(std::uint8_t b);
    // Takes a finished subnegotiation; one longer than any answer we read is dropped, so a
    // subnegotiation without end costs no memory.
    void EndSubnegotiation();

    State m_state = State::Data;
    std::uint8_t m_verb = 0;
    std::uint8_t m_sbOption = 0;
    std::array<std::uint8_t, 8> m_sb{};  // a subnegotiation's payload
    std::size_t m_sbSize = 0;            // its size; m_sb.size() + 1: too long, dropped
    bool m_lastWasCr = false;
    std::array<Option, 256> m_options{};
    Answer m_comPort = Answer::Pending;
    bool m_comPortOffered = false;
    bool m_sawTelnet = false;
    std::string m_signature;
    bool m_suspended = false;
    std::vector<std::uint8_t> m_out;
    std::vector<Reply> m_replies;
};

}  // namespace tarnel::telnet
