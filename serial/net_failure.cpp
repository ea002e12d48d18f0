/*
 * Sorts errno values into kinds of failure and, over several attempts, keeps the kind that ranks
 * highest together with its errno.
 */
#include "serial/net_failure.h"

#include <cerrno>

namespace tarnel {

namespace {

// Windows' C library has no EHOSTDOWN: its sockets' "host down" comes as EHOSTUNREACH already.
#ifdef EHOSTDOWN
constexpr int kHostDown = EHOSTDOWN;
#else
constexpr int kHostDown = EHOSTUNREACH;
#endif

int Rank(NetFailure f) {
    switch (f) {
        case NetFailure::Refused:
            return 4;
        case NetFailure::Unreachable:
            return 3;
        case NetFailure::Other:
            return 2;
        case NetFailure::TimedOut:
            return 1;
        default:
            return 0;
    }
}

}  // namespace

NetFailure FailureOf(int error) {
    if (error == ECONNREFUSED) return NetFailure::Refused;
    if (error == ENETUNREACH || error == EHOSTUNREACH || error == kHostDown || error == ENETDOWN)
        return NetFailure::Unreachable;
    if (error == ETIMEDOUT) return NetFailure::TimedOut;
    return NetFailure::Other;
}

void FailureTally::Add(int errorOfOne) {
    const NetFailure failure = FailureOf(errorOfOne);
    // Strictly greater, so among equals the first errno stays, and None, at rank 0, gives way to
    // any failure added: ETIMEDOUT (1), ECONNREFUSED (4), EHOSTUNREACH (3) in turn leave Refused
    // with ECONNREFUSED.
    if (Rank(failure) > Rank(worst)) {
        worst = failure;
        error = errorOfOne;
    }
}

}  // namespace tarnel
