// What a failed connection attempt tells the operator, from its errno, the same on every
// platform: each socket file maps its own codes onto errno first.
#pragma once

#include "serial/net_socket.h"

namespace tarnel {

NetFailure FailureOf(int error);

// The failures of a name's addresses, tried one after the other: the most telling is kept (a
// refusal says most, a time-out least), with its errno.
struct FailureTally {
    NetFailure worst = NetFailure::None;
    int error = 0;
    void Add(int errorOfOne);
};

}  // namespace tarnel
