// One serial device over POSIX termios: raw 19200 8N1, exclusive, per-byte time-outs.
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

// The device a port name stands for: the name itself when it starts with '/', else "/dev/<name>".
std::string DevicePath(const std::string& name);

class CSerialPort {
public:
    CSerialPort() = default;
    virtual ~CSerialPort();
    CSerialPort(const CSerialPort&) = delete;
    CSerialPort& operator=(const CSerialPort&) = delete;

    // Opens `name` when it starts with '/', else "/dev/<name>". Closes an open port first.
    // A device that is absent, busy or not accessible leaves the port closed and raises nothing.
    void Open(const std::string& name);
    // Why the last Open left the port closed (errno; EBUSY when another holder has the lock), or
    // 0 after an Open that opened.
    int OpenError() const { return m_openError.load(); }
    void Close();
    bool IsOpen() const { return m_fd.load() >= 0; }
    int Fd() const { return m_fd.load(); }

    // Per-byte read time-out and whole-write time-out, milliseconds. No effect when closed.
    void SetTimeouts(int ms);
    int Timeout() const { return m_timeoutMs.load(); }

    // Reads at most one byte, waiting up to the time-out. Returns 1 with the byte, or 0.
    int ReadByte(std::uint8_t& byte);
    // Writes every byte within the time-out, or raises.
    void Write(const void* data, std::size_t count);
    void PurgeReceive();
    void Flush();
    // Number of bytes waiting in the receive queue.
    int GetStatus();

    enum class Wait { Readable, Woken, Timeout };
    // Waits until a byte is waiting, `wakeFd` becomes readable, or `timeoutMs` passes (-1: no
    // limit). Raises CSerialException when the device is gone.
    Wait WaitReadable(int wakeFd, int timeoutMs);

    // While *cancel is true every wait of the port ends within about 100 ms with CSerialCancelled.
    void SetCancelFlag(const std::atomic<bool>* cancel) { m_cancel = cancel; }

private:
    std::atomic<int> m_fd{-1};
    std::atomic<int> m_openError{0};
    std::atomic<int> m_timeoutMs{0};  // set by one thread's SendCommand, read by another's wait
    const std::atomic<bool>* m_cancel = nullptr;
};

}  // namespace tarnel
