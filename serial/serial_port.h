// The port interface every kind of serial link implements (a tty, a frame grabber's Camera Link
// serial library, ...): the engine and discovery see only this. It shows no file descriptor, and
// its wake-up is part of it, so a backend without a descriptor waits and wakes as a tty does.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

namespace tarnel {

// An operating-system failure of the serial device. Carries errno; its message is strerror's.
class CSerialException : public std::exception {
public:
    explicit CSerialException(int errorCode);
    // A failure with a text of its own (a library's), carried with the errno it stands for.
    CSerialException(int errorCode, std::string text);
    int ErrorCode() const { return m_error; }
    // Copies the system's message into buf (truncated, terminated). False when there is none.
    bool GetErrorMessage(char* buf, std::size_t size) const;
    std::string Message() const;
    const char* what() const noexcept override { return m_text.c_str(); }

private:
    int m_error;
    std::string m_text;
};

// Raises CSerialException with the calling thread's errno.
[[noreturn]] void ThrowSerialException();
[[noreturn]] void ThrowSerialException(int errorCode);

// Thrown out of a wait when the port's cancel flag is set (shutdown); never seen by the user.
class CSerialCancelled : public std::exception {
public:
    const char* what() const noexcept override { return "serial wait cancelled"; }
};

class CSerialPort {
public:
    CSerialPort() = default;
    virtual ~CSerialPort() = default;
    CSerialPort(const CSerialPort&) = delete;
    CSerialPort& operator=(const CSerialPort&) = delete;

    // Opens the port `name` stands for (serial/port_name.h). Closes an open port first. A port
    // that is absent, busy or not accessible leaves the port closed and raises nothing.
    virtual void Open(const std::string& name) = 0;
    // Why the last Open left the port closed, as an errno (EBUSY when another holder has it), or
    // 0 after an Open that opened.
    virtual int OpenError() const = 0;
    // The same in a line the operator can act on ("  ...\n"), or empty.
    virtual std::string OpenHint() const = 0;
    // After an Open that opened with reservations (a network server that left a setting
    // unanswered): lines for the log in the same form, or empty.
    virtual std::string OpenNotes() const { return {}; }
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;

    // Per-byte read time-out and whole-write time-out, milliseconds. No effect when closed.
    virtual void SetTimeouts(int ms) = 0;
    virtual int Timeout() const = 0;

    // Reads at most one byte, waiting up to the time-out. Returns 1 with the byte, or 0.
    virtual int ReadByte(std::uint8_t& byte) = 0;
    // Writes every byte within the time-out, or raises.
    virtual void Write(const void* data, std::size_t count) = 0;
    virtual void PurgeReceive() = 0;
    virtual void Flush() = 0;
    // Number of bytes waiting in the receive queue.
    virtual int GetStatus() = 0;

    enum class Wait { Readable, Woken, Timeout };
    // Waits until a byte is waiting, Wake() is called, or `timeoutMs` passes (-1: no limit).
    // A wake-up given while nobody waits ends the next wait. Raises CSerialException when the
    // device is gone.
    virtual Wait WaitReadable(int timeoutMs) = 0;
    // Ends the current or next WaitReadable or Pause wait. Any thread, any time, also closed.
    virtual void Wake() noexcept = 0;
    // Sleeps `ms`; a wake-up only ends it early when the cancel flag is set, which raises
    // CSerialCancelled. Works while the port is closed.
    virtual void Pause(int ms) = 0;

    // While *cancel is true every wait of the port ends within about 100 ms with CSerialCancelled.
    virtual void SetCancelFlag(const std::atomic<bool>* cancel) = 0;
};

}  // namespace tarnel
