#include "serial/line_link.h"

#include <cstdint>

namespace tarnel {

namespace {

constexpr int kMaxCommandChars = 510;  // formatted text kept for the echo and the wire
constexpr int kMaxCommandBytes = 254;  // text bytes on the wire, before the CR
constexpr int kMaxLineBytes = 256;     // reply bytes delivered as one line

// Latin-1, one byte per character; anything Latin-1 cannot hold (a surrogate pair counts as one
// character) becomes '?'.
QByteArray ToLatin1(const QString& text) {
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) ++i;
        out.append(c.unicode() <= 0xFF ? static_cast<char>(c.unicode()) : '?');
    }
    return out;
}

}  // namespace

int CLineLink::SendCommand(bool echo, int timeoutMs, QString text) {
    if (m_stop.load()) throw CSerialCancelled();
    if (text.size() > kMaxCommandChars) {
        // Do not split a surrogate pair at the cut.
        int cut = kMaxCommandChars;
        if (text.at(cut - 1).isHighSurrogate()) --cut;
        text.truncate(cut);
    }

    if (echo) m_sink.ShowCommand(text);
    if (!m_port.IsOpen()) {
        m_sink.LogNote(QStringLiteral("Serial Port is not opend\n"));
        return -1;
    }
    if (echo) m_sink.LogSentCommand(text);

    QByteArray line = ToLatin1(text);
    if (line.size() > kMaxCommandBytes) {
        // The camera's line buffer holds no more; say so rather than cut silently.
        m_sink.LogNote(QStringLiteral("Command cut to %1 characters\n").arg(kMaxCommandBytes));
        line.truncate(kMaxCommandBytes);
    }
    line.append('\r');

    m_port.PurgeReceive();
    m_port.SetTimeouts(timeoutMs);
    m_port.Write(line.constData(), static_cast<std::size_t>(line.size()));
    if (onSend) onSend(line.chopped(1), m_port.Timeout());
    return 0;
}

int CLineLink::ReadLine(char* buf, int& length) {
    int stored = 0;
    for (int i = 0; i < kMaxLineBytes; ++i) {
        std::uint8_t byte = 0;
        if (m_port.ReadByte(byte) == 0) return 1;  // the partial line is dropped
        if (byte == '\r') continue;
        if (byte == '\n') {
            buf[stored] = '\0';
            length = stored;
            return 0;
        }
        if (byte >= 0x20 && byte <= 0x7E) buf[stored++] = static_cast<char>(byte);
    }
    // A line longer than the buffer: deliver what fits; the rest comes as the next line.
    buf[stored] = '\0';
    length = stored;
    return 0;
}

}  // namespace tarnel
