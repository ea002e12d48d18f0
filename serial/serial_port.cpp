#include "serial/serial_port.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace tarnel {

namespace {

std::string SystemMessage(int code) {
    char buf[256];
    // GNU strerror_r: returns the text, which may or may not live in buf.
    const char* text = strerror_r(code, buf, sizeof buf);
    return text ? std::string(text) : std::string();
}

}  // namespace

CSerialException::CSerialException(int errorCode)
    : m_error(errorCode), m_text(SystemMessage(errorCode)) {}

CSerialException::CSerialException(int errorCode, std::string text)
    : m_error(errorCode), m_text(std::move(text)) {}

bool CSerialException::GetErrorMessage(char* buf, std::size_t size) const {
    if (buf == nullptr || size == 0) return false;
    // Only codes the system knows have a text; strerror would invent "Unknown error N".
    const char* known = strerrordesc_np(m_error);
    if (known == nullptr) {
        buf[0] = '\0';
        return false;
    }
    const std::string text = SystemMessage(m_error);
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
    throw CSerialException(code != 0 ? code : EIO);
}

void ThrowSerialException(int errorCode) {
    throw CSerialException(errorCode != 0 ? errorCode : EIO);
}

}  // namespace tarnel
