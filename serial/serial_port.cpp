/*
 * Carries an operating-system error number and its text in an exception, and raises it for callers
 * that have just seen a call fail.
 */
#include "serial/serial_port.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "serial/error_text.h"

namespace tarnel {

CSerialException::CSerialException(int errorCode)
    : m_error(errorCode), m_text(ErrnoText(errorCode)) {}

CSerialException::CSerialException(int errorCode, std::string text)
    : m_error(errorCode), m_text(std::move(text)) {}

// Looks the text up from the code alone, so a library's own text is reached through what().
bool CSerialException::GetErrorMessage(char* buf, std::size_t size) const {
    if (buf == nullptr || size == 0) return false;
    // Only codes the system knows have a text; strerror would invent "Unknown error N".
    if (!IsKnownErrno(m_error)) {
        buf[0] = '\0';
        return false;
    }
    const std::string text = ErrnoText(m_error);
    // One byte is kept for the terminator: a buffer of 4 takes 3 characters.
    const std::size_t n = std::min(size - 1, text.size());
    std::memcpy(buf, text.data(), n);
    buf[n] = '\0';
    return true;
}

std::string CSerialException::Message() const {
    char buf[256];
    return GetErrorMessage(buf, sizeof buf) ? std::string(buf) : std::string();
}

void ThrowSerialException() {
    const int code = errno;
    // Zero would mean success, so a failure without a code is reported as EIO.
    throw CSerialException(code != 0 ? code : EIO);
}

void ThrowSerialException(int errorCode) {
    throw CSerialException(errorCode != 0 ? errorCode : EIO);
}

}  // namespace tarnel
