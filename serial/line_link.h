// The line framing all camera traffic passes through: one command line out, one reply line in,
// on a CSerialPort. What it shows goes to a sink (the command-line edit and the log console).
#pragma once

#include <QByteArray>
#include <QString>
#include <atomic>
#include <functional>

#include "serial/serial_port.h"

namespace tarnel {

class ILinkSink {
public:
    virtual ~ILinkSink() = default;
    // The command text shown in the command-line edit.
    virtual void ShowCommand(const QString& text) = 0;
    // The command as a line of the log console in the colour of commands (line break added).
    virtual void LogSentCommand(const QString& text) = 0;
    // A message of the tool's own in the log console (given with its line break).
    virtual void LogNote(const QString& text) = 0;
};

class CLineLink {
public:
    // A reply line's buffer: 256 characters and the terminator.
    static constexpr int kReadLineBuffer = 257;

    // `stop` set: shutdown has begun; no further line goes out.
    CLineLink(CSerialPort& port, ILinkSink& sink, const std::atomic<bool>& stop)
        : m_port(port), m_sink(sink), m_stop(stop) {}

    // Echoes the command (edit and blue log line) when `echo`, then purges the receive buffer,
    // sets the per-byte time-out and writes the text, cut to 510 characters and 254 bytes of
    // Latin-1, with a CR. 0 when written, -1 when the port is closed. Once shutdown has begun
    // it raises CSerialCancelled instead: a request caught then ends like a cancelled wait, and
    // operands read as empty from a closing window never reach the camera.
    int SendCommand(bool echo, int timeoutMs, QString text);
    // One reply line into buf (at least kReadLineBuffer bytes). 0 with the line, 1 on time-out
    // (the partial line is dropped).
    int ReadLine(char* buf, int& length);

    // Test and benchmark hook: every command line written (its bytes, without the CR) and the
    // per-byte time-out it was sent with.
    std::function<void(const QByteArray& line, int timeoutMs)> onSend;

private:
    CSerialPort& m_port;
    ILinkSink& m_sink;
    const std::atomic<bool>& m_stop;
};

}  // namespace tarnel
