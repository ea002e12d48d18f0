#include "serial/windows_errors.h"

#include <cerrno>

namespace tarnel {

namespace {

// Windows' codes by number, as winerror.h has them.
enum : unsigned long {
    kInvalidFunction = 1,
    kFileNotFound = 2,
    kPathNotFound = 3,
    kAccessDenied = 5,
    kInvalidHandle = 6,
    kNotEnoughMemory = 8,
    kOutOfMemory = 14,
    kNotReady = 21,
    kBadCommand = 22,
    kGenFailure = 31,
    kSharingViolation = 32,
    kInvalidParameter = 87,
    kBrokenPipe = 109,
    kSemTimeout = 121,
    kInvalidName = 123,
    kOperationAborted = 995,
    kDeviceNotConnected = 1167,
    kDeviceRemoved = 1617,
};

struct WindowsErrno {
    unsigned long code;
    int atOpen;
    int inUse;
};
// A port that stops answering its driver once open (unplugged, its driver removed) is gone, as
// a tty that hangs up; never a time-out. Our own cancels are never asked about, so an aborted
// operation is the system's doing.
constexpr WindowsErrno kErrnos[] = {
    {kInvalidFunction, ENOTTY, ENOTTY},  // not a communications device
    {kFileNotFound, ENOENT, ENODEV},
    {kPathNotFound, ENOENT, ENODEV},
    {kInvalidName, ENOENT, ENOENT},
    // Windows opens a COM port for one program at a time: denied is someone else holding it.
    {kAccessDenied, EBUSY, ENODEV},
    {kSharingViolation, EBUSY, EBUSY},
    {kNotReady, EIO, ENODEV},
    {kBadCommand, EIO, ENODEV},
    {kGenFailure, EIO, ENODEV},
    {kOperationAborted, EIO, ENODEV},
    {kBrokenPipe, EIO, ENODEV},  // Wine's word for a pseudo-terminal whose other end closed
    {kDeviceNotConnected, ENODEV, ENODEV},
    {kDeviceRemoved, ENODEV, ENODEV},
    {kInvalidHandle, EBADF, EBADF},
    {kInvalidParameter, EINVAL, EINVAL},
    {kNotEnoughMemory, ENOMEM, ENOMEM},
    {kOutOfMemory, ENOMEM, ENOMEM},
    {kSemTimeout, ETIMEDOUT, ETIMEDOUT},
};

}  // namespace

int ErrnoOfWindowsError(unsigned long code, ComStep step) {
    for (const WindowsErrno& e : kErrnos)
        if (e.code == code) return step == ComStep::Open ? e.atOpen : e.inUse;
    return EIO;
}

std::string ComPortHint(unsigned long code, ComStep step, const std::string& device,
                        const std::string& reason, bool wasOpen) {
    PortFacts facts;
    facts.error = ErrnoOfWindowsError(code, step);
    facts.device = device;
    facts.reason = reason;
    facts.wasOpen = wasOpen;
    facts.comPort = true;
    return PortHintText(facts);
}

std::string ComFailureText(unsigned long code, const std::string& device,
                           const std::string& reason) {
    const std::string line = ComPortHint(code, ComStep::InUse, device, reason, true);
    // The hint's indent and line end go: the phrase is said inside another message.
    const auto first = line.find_first_not_of(' ');
    const auto last = line.find_last_not_of('\n');
    return first == std::string::npos ? std::string() : line.substr(first, last - first + 1);
}

}  // namespace tarnel
