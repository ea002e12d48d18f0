// Discovery's probe of one port: is the camera there? Used by discovery itself and by the
// command line's port list.
#pragma once

#include <QString>

namespace tarnel {

class CSession;

// What asking one port for its model found.
struct PortProbe {
    enum Result { Silent, Camera, OtherAnswer, CannotOpen, Failed, NotProbed };
    Result result = Silent;
    // Camera, OtherAnswer: the answer; CannotOpen: why (the open hint's line); Failed: the
    // failure's message; NotProbed: why the port was passed over.
    QString text;
};

// Opens the session's port `name` and asks for the model with "gmn", up to five times, logging
// the port's discovery line. The port is left open when it opened; the caller closes it.
// Worker thread (or the command line's only thread).
PortProbe ProbePort(CSession& session, const QString& name);

}  // namespace tarnel
