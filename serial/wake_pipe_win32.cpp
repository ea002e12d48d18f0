#include <windows.h>

#include <system_error>

#include "serial/wake_pipe.h"

namespace tarnel {

WakePipe::WakePipe() {
    // Manual reset: set stays set until drained, whoever looks first, like a readable pipe.
    m_event = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!m_event)
        throw std::system_error(static_cast<int>(::GetLastError()), std::system_category(),
                                "CreateEvent");
}

WakePipe::~WakePipe() {
    ::CloseHandle(m_event);
}

void WakePipe::Wake() const noexcept {
    ::SetEvent(m_event);
}

void WakePipe::Drain() const noexcept {
    ::ResetEvent(m_event);
}

bool WakePipe::Wait(int timeoutMs) const {
    const DWORD limit = timeoutMs < 0 ? INFINITE : static_cast<DWORD>(timeoutMs);
    if (::WaitForSingleObject(m_event, limit) != WAIT_OBJECT_0) return false;
    Drain();
    return true;
}

}  // namespace tarnel
