/*
 * Takes a received Telnet stream apart byte by byte into data and COM-PORT answers, and builds the
 * bytes to send. Feed() drives m_state, which lasts between calls, and hands commands to
 * Negotiate() and EndSubnegotiation(). What Negotiate() settles in m_options changes the data
 * path: BINARY on the server's side stops Feed() dropping a NUL after CR, on ours it stops
 * Encode() adding one. Start(), Encode(), Command() and the answers all append to m_out, so bytes
 * leave in call order.
 */
#include "serial/telnet_codec.h"

#include <algorithm>

namespace tarnel::telnet {

bool Codec::WeMay(std::uint8_t option) {
    return option == kBinary || option == kSuppressGoAhead || option == kComPort;
}

// kComPort is not accepted here: a server's WILL for it is noted in m_comPortOffered and answered
// with DONT.
bool Codec::HeMay(std::uint8_t option) {
    return option == kBinary || option == kSuppressGoAhead;
}

void Codec::Send(std::uint8_t verb, std::uint8_t option) {
    m_out.insert(m_out.end(), {kIac, verb, option});
}

void Codec::Start() {
    for (std::uint8_t option : {kComPort, kBinary, kSuppressGoAhead}) {
        // Marks the request as open, so the DO that answers it sets `us` without a second WILL.
        m_options[option].usAsked = true;
        Send(kWill, option);
    }
    for (std::uint8_t option : {kBinary, kSuppressGoAhead}) {
        m_options[option].himAsked = true;
        Send(kDo, option);
    }
}

// Answers change of state only, so two sides never echo each other forever; an answer to our
// own request is taken without a reply.
void Codec::Negotiate(std::uint8_t verb, std::uint8_t option) {
    Option& o = m_options[option];
    switch (verb) {
        case kDo:
            if (!WeMay(option)) {
                Send(kWont, option);
            } else if (!o.us) {
                o.us = true;
                if (!o.usAsked) Send(kWill, option);
            }
            o.usAsked = false;
            if (option == kComPort) m_comPort = Answer::Agreed;
            break;
        case kDont:
            // A DONT that refuses our WILL finds `us` still false and gets no reply.
            if (o.us) {
                o.us = false;
                if (!o.usAsked) Send(kWont, option);
            }
            o.usAsked = false;
            if (option == kComPort) m_comPort = Answer::Refused;
            break;
        case kWill:
            if (option == kComPort) m_comPortOffered = true;
            if (!HeMay(option)) {
                Send(kDont, option);
            } else if (!o.him) {
                o.him = true;
                if (!o.himAsked) Send(kDo, option);
            }
            o.himAsked = false;
            break;
        case kWont:
            if (o.him) {
                o.him = false;
                if (!o.himAsked) Send(kDont, option);
            }
            o.himAsked = false;
            break;
        default:
            break;
    }
}

void Codec::KeepSb(std::uint8_t b) {
    // With 8 slots the ninth byte is not stored but makes the size 9, where it stays, and
    // EndSubnegotiation() drops the whole.
    if (m_sbSize < m_sb.size()) m_sb[m_sbSize] = b;
    if (m_sbSize <= m_sb.size()) ++m_sbSize;
}

void Codec::EndSubnegotiation() {
    // m_sb is not cleared between subnegotiations, so the size is tested before m_sb[0] is read.
    // Codes below 100 are dropped, which keeps the subtraction below from going negative.
    if (m_sbOption != kComPort || m_sbSize == 0 || m_sbSize > m_sb.size() ||
        m_sb[0] < kServerOffset)
        return;
    switch (m_sb[0] - kServerOffset) {
        case kFlowControlSuspend:
            m_suspended = true;
            return;
        case kFlowControlResume:
            m_suspended = false;
            return;
        case kSignature:
            // Size 1 is the command byte alone, a request; with an empty m_signature it goes
            // unanswered.
            if (m_sbSize == 1 && !m_signature.empty()) {
                m_out.insert(m_out.end(), {kIac, kSb, kComPort, kSignature});
                for (const char c : m_signature) {
                    m_out.push_back(static_cast<std::uint8_t>(c));
                    if (static_cast<std::uint8_t>(c) == kIac) m_out.push_back(kIac);
                }
                m_out.insert(m_out.end(), {kIac, kSe});
            }
            return;  // the server's own signature says nothing we use
        default:
            break;
    }
    std::uint32_t value = 0;
    // Bytes 0, 1, 194, 0 give 115200; a single byte gives itself, none gives 0, and those after
    // the fourth are ignored.
    for (std::size_t i = 1; i < m_sbSize && i <= 4; ++i) value = (value << 8) | m_sb[i];
    // Commands the enum does not name get here too, so a reader of Replies() must expect other
    // values.
    m_replies.push_back({static_cast<ComPort>(m_sb[0] - kServerOffset), value});
}

void Codec::TakeCommand(std::uint8_t b, std::vector<std::uint8_t>& data) {
    // Set first, so a command without an operand, also one that breaks off a subnegotiation, leads
    // back to data.
    m_state = State::Data;
    if (b == kIac) {
        data.push_back(b);
        m_lastWasCr = false;
        return;
    }
    m_sawTelnet = true;
    if (b >= kWill && b <= kDont) {
        m_verb = b;
        m_state = State::Verb;
    } else if (b == kSb) {
        m_state = State::SbOption;
    }  // NOP, GA, DM and the like say nothing to a serial line
}

void Codec::Feed(const std::uint8_t* bytes, std::size_t count, std::vector<std::uint8_t>& data) {
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t b = bytes[i];
        switch (m_state) {
            case State::Data:
                if (b == kIac) {
                    m_state = State::Iac;
                } else if (b == 0 && m_lastWasCr && !m_options[kBinary].him) {
                    m_lastWasCr = false;  // CR NUL is a bare CR on a text connection
                } else {
                    data.push_back(b);
                    // Kept between calls, so a NUL that opens the next read is still matched to
                    // its CR.
                    m_lastWasCr = b == '\r';
                }
                break;
            case State::Iac:
                TakeCommand(b, data);
                break;
            case State::Verb:
                Negotiate(m_verb, b);
                m_state = State::Data;
                break;
            case State::SbOption:
                m_sbOption = b;
                m_sbSize = 0;
                m_state = State::Sb;
                break;
            case State::Sb:
                if (b == kIac) {
                    m_state = State::SbIac;
                } else {
                    KeepSb(b);
                }
                break;
            case State::SbIac:
                if (b == kIac) {
                    KeepSb(b);
                    m_state = State::Sb;
                } else if (b == kSe) {
                    EndSubnegotiation();
                    m_state = State::Data;
                } else {
                    // A command inside: the subnegotiation was broken off. It is dropped and the
                    // command taken as it stands, so none of it ends up as data.
                    TakeCommand(b, data);
                }
                break;
        }
    }
}

void Codec::Encode(const std::uint8_t* bytes, std::size_t count) {
    // `us` turns true only with the server's DO BINARY; until then CR A goes out as CR NUL A.
    const bool text = !m_options[kBinary].us;
    for (std::size_t i = 0; i < count; ++i) {
        m_out.push_back(bytes[i]);
        if (bytes[i] == kIac) m_out.push_back(kIac);
        // On a text connection a CR is followed by LF or NUL; one followed by neither (also the
        // last byte) is made CR NUL.
        if (text && bytes[i] == '\r' && (i + 1 == count || bytes[i + 1] != '\n'))
            m_out.push_back(0);
    }
}

// Sends the low `size` bytes, highest first: 19200 in 4 bytes is 0, 0, 75, 0. `size` may be at
// most 4, as a wider shift of a 32-bit value is undefined. m_comPort is not consulted here;
// ComPortAnswer() tells the caller whether the server agreed.
void Codec::Command(ComPort command, std::uint32_t value, std::size_t size) {
    m_out.insert(m_out.end(), {kIac, kSb, kComPort, static_cast<std::uint8_t>(command)});
    for (std::size_t i = size; i-- > 0;) {
        const auto b = static_cast<std::uint8_t>(value >> (8 * i));
        m_out.push_back(b);
        if (b == kIac) m_out.push_back(kIac);
    }
    m_out.insert(m_out.end(), {kIac, kSe});
}

}  // namespace tarnel::telnet
