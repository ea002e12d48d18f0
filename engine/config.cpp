// Configuration read-back, camera restart and the configuration-set requests. Worker thread.
#include <QString>
#include <cstring>

#include "engine/command_io.h"
#include "engine/gating.h"
#include "engine/session.h"
#include "res/ids.h"

namespace tarnel {

namespace {

constexpr int kCopySize = 128;
constexpr int kReplyTimeoutMs = 500;
constexpr int kRestartTimeoutMs = 5000;
constexpr int kStoreTimeoutMs = 4000;

// Sends a version query and returns its answer; "---" (the labels' text before any answer)
// when none came, rather than whatever line was read before.
QString QueryVersion(CSession& s, bool echo, const char* command) {
    char copy[kCopySize] = {};
    SendLine(s, echo, kReplyTimeoutMs, QString::fromLatin1(command));
    if (s.ReadReply(echo, "", copy, sizeof copy) <= 0) return QStringLiteral("---");
    return QString::fromLatin1(copy);
}

}  // namespace

void CSession::ReadBackConfiguration() {
    const bool echo = factoryMode;
    LogPrint(LogTool, "Camera Configurations Update\n");
    SendLine(*this, echo, kReplyTimeoutMs, QStringLiteral("GetParameter"));

    char copy[kCopySize] = {};
    QString ending = QStringLiteral("\nTimeout\n");
    ConfigReport report;
    // Every line passes the key/value parser; "debug_mode 0" ends the report, a silence or too
    // many lines end it as a time-out.
    if (ReadReply(echo, "", copy, sizeof copy) > 0) {
        for (int lines = 1;; ++lines) {
            if (std::strcmp(copy, "debug_mode 0") == 0) {
                report.complete = true;
                break;
            }
            if (copy[0] != '\0') report.lines.append(QByteArray(copy));
            if (!echo) LogPrint(LogTool, ".");
            if (lines == kMaxReportLines) break;
            const int r = ReadReply(echo, "", copy, sizeof copy);
            if (r < 0) break;
            if (r == 0) copy[0] = '\0';  // an empty line is one more parameter line
        }
    }
    if (report.complete) {
        // An ending without some of the camera's lines is no update: the lines that came have
        // reached the pages, but the report cannot stand for the camera.
        const QString fault = report.Fault();
        ending = fault.isEmpty()
                     ? QStringLiteral("\nDone\n")
                     : QStringLiteral("\nCamera Configurations Not Updated - %1\n").arg(fault);
    }
    {
        std::lock_guard lock(m_textMutex);
        m_report = std::move(report);
    }
    LogPrint(LogTool, "%s", ending.toUtf8().constData());

    Ui().SetText(dlg::MainPage, idc::mainpage::FpgaVersion, QueryVersion(*this, echo, "gfv"));
    Ui().SetText(dlg::MainPage, idc::mainpage::McuVersion, QueryVersion(*this, echo, "gmv"));
    QueryVersion(*this, echo, "gbd");  // shown only in the log, in factory mode
}

void CSession::RestartCamera() {
    const bool echo = factoryMode;
    LogPrint(LogTool, "Now, Restarting\n");
    SendLine(*this, echo, kRestartTimeoutMs, QStringLiteral("rst 1"));
    // A silence or too many lines without "Initialization OK" end it as a time-out.
    char copy[kCopySize];
    for (int lines = 0; lines < kMaxReportLines; ++lines) {
        copy[0] = '\0';
        const int r = ReadReply(echo, "", copy, sizeof copy);
        if (r < 0) break;
        if (r > 0 && std::strcmp(copy, "Initialization OK") == 0) {
            LogPrint(LogTool, "\nInit. OK\n");
            return;
        }
        if (!echo) LogPrint(LogTool, ".");
    }
    LogPrint(LogTool, "\nTimeout\n");
}

void RunConfigurationRequest(CSession& s, Request request) {
    const ControlsGate gate(s);
    switch (request) {
        case Request::StoreConfigSet:
            Exchange(s, true, kStoreTimeoutMs, QString::asprintf("sct %d", s.configSet.load()));
            break;
        case Request::SaveFactoryConfig:
            // "SaveConfig" writes the factory set only.
            if (s.configSet != 0)
                s.LogPrint(LogTool, "Invalid\n");
            else
                Exchange(s, true, kStoreTimeoutMs, QStringLiteral("SaveConfig"));
            break;
        case Request::SelectConfigSet:
            Exchange(s, true, kReplyTimeoutMs, QString::asprintf("sci %d", s.configSet.load()));
            // In factory mode the set is only selected; the camera keeps running as it is.
            if (!s.factoryMode) {
                s.RestartCamera();
                s.ReadBackConfiguration();
            }
            break;
        case Request::LoadConfigSet:
            Exchange(s, true, kReplyTimeoutMs, QString::asprintf("lcf %d", s.configSet.load()));
            s.ReadBackConfiguration();
            break;
        case Request::ReadBack:
            Exchange(s, true, kReplyTimeoutMs, QStringLiteral("gci"));
            s.ReadBackConfiguration();
            break;
        case Request::Restart:
            s.RestartCamera();
            s.ReadBackConfiguration();
            break;
        default:
            break;
    }
}

}  // namespace tarnel
