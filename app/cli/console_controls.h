// IControls for `tarnel camera`: holds every value the engine gives it (RecordingControls), and
// prints the log console's lines to stderr — the tool's own messages, or with `verbose`
// everything as it is logged. Modal questions are answered from the command line: no port is
// chosen among several cameras, and the save dialog answers with the file already named.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdio>

#include "app/cli/progress_printer.h"
#include "engine/recording_controls.h"

namespace tarnel::cli {

class ConsoleControls : public RecordingControls {
public:
    ConsoleControls(bool verbose, std::FILE* err = stderr);

    void Log(int type, const QString& text) override;
    void SelectText(int dlg, int id, const QString& text) override;
    int AskPort(const QStringList& candidates) override;
    QString AskSaveFile(const QString& suggestedName) override;
    void LinkErrorBox(const QString& text) override;
    void TransferProgress(int done, int total) override;

    // The answer of the save dialog; an empty path cancels it.
    void SetSaveFile(const QString& path) { m_saveFile = path; }
    int SaveDialogs() const { return m_saveDialogs; }
    // The cameras found when there were several.
    QStringList Candidates() const { return m_candidates; }
    // The port the discovery chose last.
    QString Port() const { return m_port; }
    // Ends a progress or message line left open.
    void EndLine();

private:
    void Print(const QString& text);

    bool m_verbose;
    std::FILE* m_err;
    bool m_lineOpen = false;
    QString m_saveFile;
    int m_saveDialogs = 0;
    QStringList m_candidates;
    QString m_port;
    ProgressPrinter m_progress;
};

}  // namespace tarnel::cli
