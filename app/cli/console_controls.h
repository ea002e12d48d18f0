// IControls for `tarnel camera`: holds every value the engine gives it (RecordingControls), and
// prints the command's own messages to stderr; with `verbose` the whole log as well, as it is
// logged. Modal questions are answered from the command line: no port is
// chosen among several cameras, and the save dialog answers with the file already named. Ctrl-C
// is the progress window's Cancel.
#pragma once

#include <QString>
#include <QStringList>

#include "app/cli/console_sink.h"
#include "engine/recording_controls.h"

namespace tarnel::cli {

class ConsoleControls : public RecordingControls {
public:
    ConsoleControls(bool verbose, ConsoleSink& sink);

    void Log(int type, const QString& text) override;
    void SelectText(int dlg, int id, const QString& text) override;
    int AskPort(const QStringList& candidates) override;
    QString AskSaveFile(const QString& suggestedName) override;
    void LinkErrorBox(const QString& text) override;
    void TransferProgress(int done, int total) override;
    // Ctrl-C during a transfer: a backup is cancelled as the window's Cancel does; a download
    // goes on after saying what is left, unless Ctrl-C comes again within kStopWindowMs.
    void TransferBegins(Transfer kind) override;
    bool TransferCancelled() override;
    bool DownloadStopForced() override;
    void TransferEnds() override;
    static constexpr int kStopWindowMs = 3000;

    // The answer of the save dialog; an empty path cancels it.
    void SetSaveFile(const QString& path) { m_saveFile = path; }
    int SaveDialogs() const { return m_saveDialogs; }
    // The cameras found when there were several.
    QStringList Candidates() const { return m_candidates; }
    // The port the discovery chose last.
    QString Port() const { return m_port; }
    // Ends a progress or message line left open.
    void EndLine();
    // A result of the command, and a message of the tool's own on a line of its own.
    void Out(const QString& text) { m_sink.Result(text); }
    void Err(const QString& line);

private:
    void Print(const QString& text);

    bool m_verbose;
    ConsoleSink& m_sink;
    bool m_lineOpen = false;
    QString m_saveFile;
    int m_saveDialogs = 0;
    QStringList m_candidates;
    QString m_port;
    Transfer m_transfer = Transfer::Backup;
    int m_done = 0;
    int m_total = 0;
    int m_presses = 0;  // Ctrl-C presses already answered, in this camera's transfers
    bool m_stop = false;

    // Takes the Ctrl-C presses since the last look; true once the transfer is to stop.
    bool Interrupted();
};

}  // namespace tarnel::cli
