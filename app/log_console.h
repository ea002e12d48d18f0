// The log console (control 1000): a read-only QPlainTextEdit that text is appended to in the
// colour of its message type. Appending is amortised constant time: one cursor kept at the end,
// one prepared character format per colour, and the scroll to the bottom done once per burst.
// Every line keeps the time its first character was logged, for "Save Log…" and the log file.
// The colours follow the palette: lighter tones of the same hues on a dark background, and text
// already shown is re-coloured when the palette changes, so none of it becomes unreadable.
#pragma once

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QTextCharFormat>
#include <QTextCursor>
#include <cstdio>
#include <functional>

class QMenu;
class QPlainTextEdit;

namespace tarnel {

class LogFile;

class LogConsole : public QObject {
    Q_OBJECT
public:
    // Lines kept: beyond this the oldest lines make room, so a tool left polling for days keeps
    // its memory bounded (about 600 bytes a line) and still shows the newest text.
    static constexpr int kMaxLines = 250000;

    explicit LogConsole(QPlainTextEdit* view);
    void SetMaxLines(int lines);

    // Appends `text` at the end, without adding a line break (text without "\n" continues the
    // last line). GUI thread.
    void Append(int type, const QString& text);
    struct Entry {
        int type;
        QString text;
        QDateTime at = {};  // when it was logged; invalid: now, as it arrives
    };
    // Appends several texts in order as one edit, so the view lays out and updates once.
    void Append(const QList<Entry>& entries);
    // Empties the console.
    void Clear();
    // Also writes every appended text to `out` (flushed), e.g. stdout for --log-stdout.
    void SetMirror(std::FILE* out) { m_mirror = out; }
    // Also writes the lines shown so far, then every appended text, to `file` (nullptr: stop).
    // The file must outlive the console or be detached first.
    void SetLogFile(LogFile* file);

    // The clock that stamps the lines. Set it before anything is logged: other threads call
    // Now() to stamp what they log.
    using Clock = std::function<QDateTime()>;
    void SetClock(Clock clock) { m_clock = std::move(clock); }
    QDateTime Now() const { return m_clock(); }

    // The console's text, one "<time> <line>" per line (see LogStamp), each line ended by "\n".
    QString StampedText() const;
    // Writes StampedText() to `path` as UTF-8, replacing the file only once all of it is written.
    bool SaveLog(const QString& path, QString* error = nullptr) const;
    // Asks for a file (askSavePath) and saves the log there; the outcome is logged.
    void SaveLogAs();
    // Given the proposed path, returns the chosen one or "" when the operator cancels. A file
    // dialog by default; tests replace it.
    std::function<QString(const QString& proposed)> askSavePath;

    // The console's context menu: the text view's own (Copy, Select All) and "Save Log…". The
    // caller owns it.
    QMenu* CreateContextMenu();

    QPlainTextEdit* View() const { return m_view; }
    // 0 violet, 1 blue, 2 dark green, anything else black: the colours on a light background.
    static QColor Colour(int type);
    // The colour text of `type` gets now, for the console's current background.
    QColor CurrentColour(int type) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // `at` invalid: now.
    void Insert(int type, const QString& text, QDateTime at);
    void ScrollToBottomSoon();
    // Picks the colours for the view's background; re-colours the text shown when they change.
    void UpdateColours();

    QPlainTextEdit* m_view;
    QTextCursor m_end;
    QTextCharFormat m_formats[4];
    bool m_scrollPending = false;
    bool m_coloursPending = false;
    std::FILE* m_mirror = nullptr;
    LogFile* m_file = nullptr;
    Clock m_clock = [] { return QDateTime::currentDateTime(); };
};

}  // namespace tarnel
