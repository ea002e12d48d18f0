// Discovery: every port is asked for its model with "gmn"; the camera's port is opened and the
// connection handed to the rest of the tool (a network port's connection is the probe's own).
#include <QScopeGuard>
#include <cstring>

#include "base/console_text.h"
#include "engine/port_probe.h"
#include "engine/session.h"
#include "res/ids.h"
#include "serial/error_text.h"
#include "serial/ports.h"

namespace tarnel {

namespace {
constexpr int kMaxCandidates = 32;
constexpr int kAttempts = 5;
// Lines read past an answer that is not the model, for the model behind stale lines.
constexpr int kLinesAfterAnother = 4;
// Whether the model comes within the next few lines: a line a device server kept from an earlier
// client may reach us after the purge, just before the answer.
bool ModelFollows(CSession& s) {
    for (int more = 0; more < kLinesAfterAnother; ++more) {
        char line[256];
        if (s.ReadReply(s.factoryMode, "gmn", line, sizeof line) < 0) return false;
        if (std::strcmp(line, CSession::kExpectedModel) == 0) return true;
    }
    return false;
}

}  // namespace

PortProbe ProbePort(CSession& s, const QString& name) {
    CSerialPort& port = s.Port();
    PortProbe probe;
    s.LogPrint(LogTool, "\"%s\" - ", qUtf8Printable(name));
    try {
        port.Open(name.toStdString());
        if (!port.IsOpen()) {
            s.LogPrint(LogTool, "cannot Access\n");
            const std::string hint = port.OpenHint();
            s.LogPrint(LogTool, "%s", hint.c_str());
            probe.result = PortProbe::CannotOpen;
            probe.text = SystemText(hint).trimmed();
            if (probe.text.isEmpty()) probe.text = SystemText(ErrnoText(port.OpenError()));
            return probe;
        }
        port.Flush();
        port.PurgeReceive();
        for (int attempt = 0; attempt < kAttempts; ++attempt) {
            s.SendCommand(false, 100, "gmn");
            char answer[256];
            if (s.ReadReply(s.factoryMode, "gmn", answer, sizeof answer) <= 0) {
                if (attempt == kAttempts - 1) s.LogPrint(LogTool, "not Found\n");
                continue;
            }
            const bool camera =
                std::strcmp(answer, CSession::kExpectedModel) == 0 || ModelFollows(s);
            probe.text = QString::fromLatin1(camera ? CSession::kExpectedModel : answer);
            if (camera) {
                s.LogPrint(LogReply, "%s\n", CSession::kExpectedModel);
                probe.result = PortProbe::Camera;
            } else {
                s.LogPrint(LogTool, "not Found(%s)\n", answer);
                probe.result = PortProbe::OtherAnswer;
            }
            break;
        }
        // A network server that left a line setting unanswered: said once, after the result.
        if (const std::string notes = port.OpenNotes(); !notes.empty())
            s.LogPrint(LogTool, "%s", notes.c_str());
    } catch (const CSerialException& e) {
        // One failing device must not end the search of the others.
        s.LogPrint(LogTool, "%s\n", e.what());
        probe.result = PortProbe::Failed;
        probe.text = SystemText(e);
    }
    return probe;
}

bool CSession::FindCamera() {
    using namespace idc;
    m_ui.Enable(dlg::Main, main::Scan, false);

    const QStringList ports = Ports();
    if (ports.isEmpty())
        LogPrint(LogTool, "No serial port found (tarnel --simulate adds a simulated camera)\n");

    // A grabber's library that cannot be used is said once per scan; the others go on.
    for (const QString& note : PortListNotes()) LogPrint(LogTool, "%s", qUtf8Printable(note));

    QStringList candidates;
    m_lastScan.clear();
    // A camera's network connection is kept for the session rather than made anew (CNamedPort);
    // those not chosen are closed when the scan ends, however it ends.
    const auto closeSetAside = qScopeGuard([this] { m_port.CloseSetAside(); });
    for (const QString& name : ports) {
        if (ProbedOnlyWhenNamed(name)) {
            LogPrint(LogTool, "\"%s\" - %s\n", qUtf8Printable(name), kProbedOnlyWhenNamed);
            continue;
        }
        m_ui.SelectText(dlg::Main, main::PortSelector, name);
        const PortProbe probe = ProbePort(*this, name);
        m_lastScan.append({name, probe});
        if (probe.result == PortProbe::Camera && candidates.size() < kMaxCandidates) {
            candidates.append(name);
            m_port.SetAside();
        } else {
            m_port.Close();
        }
    }

    Pause(discoveryPauseMs);
    runFlag = false;

    int chosen = -1;
    if (candidates.size() == 1) {
        chosen = 0;
    } else if (candidates.size() > 1) {
        const int index = m_ui.AskPort(candidates);
        if (index >= 0 && index < candidates.size()) {
            chosen = index;
            LogPrint(LogTool, "Selected Port : \"%s\"\n", qUtf8Printable(candidates[chosen]));
        }
    }
    if (chosen >= 0) {
        m_port.Open(candidates[chosen].toStdString());
        if (m_port.IsOpen()) {
            runFlag = true;
            m_ui.SelectText(dlg::Main, main::PortSelector, candidates[chosen]);
        }
    }

    if (runFlag) {
        const bool echo = factoryMode;
        SendCommand(echo, 500, "gci");
        ReadReply(echo, "gci");
        LogPrint(LogTool, "\n");
        ReadBackConfiguration();
        EnableControls(true);
        return true;
    }

    m_port.Close();
    m_ui.Enable(dlg::Main, main::Scan, true);
    m_ui.SelectText(dlg::Main, main::PortSelector, QStringLiteral("NA"));
    if (!candidates.isEmpty() && chosen < 0)
        LogPrint(LogTool, "canceled Serial Port Selections.\n");
    else
        LogPrint(LogTool, "Camera not found\n");
    return false;
}

}  // namespace tarnel
