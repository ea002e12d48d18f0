// The port list made on a thread of its own, so the window shows at once: listing the Camera
// Link libraries' ports takes as long as the slowest library takes to answer, and one may hang.
// The window asks for the result on its timer; a listing nobody asks for any more ends alone.
#pragma once

#include <QStringList>
#include <memory>

namespace tarnel {

class PortListing {
public:
    // Starts listing the machine's ports with `extraDevices` (EnumerateComPorts).
    explicit PortListing(const QStringList& extraDevices);
    // True once the list is made, with it in `ports`.
    bool Take(QStringList& ports) const;

private:
    struct Result;
    std::shared_ptr<Result> m_result;
};

}  // namespace tarnel
