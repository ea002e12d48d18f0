/*
 * Makes the port list on a detached thread and hands it over through a mutex-guarded result that
 * the caller polls with Take.
 */
#include "app/port_listing.h"

#include <mutex>
#include <thread>

#include "serial/ports.h"

namespace tarnel {

// Shared with the listing thread, which may outlive the window.
struct PortListing::Result {
    std::mutex mutex;
    bool done = false;
    QStringList ports;
};

PortListing::PortListing(const QStringList& extraDevices) : m_result(std::make_shared<Result>()) {
    std::thread([result = m_result, extraDevices] {
        const QStringList ports = EnumerateComPorts(extraDevices);
        // Locked only after the enumeration, so Take never waits for a slow library.
        std::lock_guard lock(result->mutex);
        result->ports = ports;
        result->done = true;
    }).detach();
}

bool PortListing::Take(QStringList& ports) const {
    std::lock_guard lock(m_result->mutex);
    if (m_result->done) ports = m_result->ports;
    return m_result->done;
}

}  // namespace tarnel
