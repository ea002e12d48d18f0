// Helpers shared by the operations of the command set and the configuration requests.
#pragma once

#include <QString>

#include "engine/requests.h"

namespace tarnel {

class CSession;

// Sends one already formatted command line (passed to SendCommand as the argument of "%s", so a
// percent sign in it reaches the camera unchanged).
// 0 when written, -1 when the port is closed.
int SendLine(CSession& session, bool echo, int timeoutMs, const QString& line);

// Sends one line and reads one reply with `replyName` (default: the line's first word), the way
// almost every request talks to the camera. Returns the reply reader's result.
int Exchange(CSession& session, bool echo, int timeoutMs, const QString& line,
             const char* replyName);
int Exchange(CSession& session, bool echo, int timeoutMs, const QString& line);

// Requests 2 to 7: the configuration sets, restart and read-back.
void RunConfigurationRequest(CSession& session, Request request);

// Lines the configuration read-back and the restart take at most. The camera's report has about
// 30 lines and a restart a handful; a device that talks without end is cut off here, the way a
// silence ends them.
constexpr int kMaxReportLines = 300;

}  // namespace tarnel
