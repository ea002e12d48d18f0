// The log console (control 1000): a read-only QPlainTextEdit that text is appended to in the
// colour of its message type. Appending is amortised constant time: one cursor kept at the end,
// one prepared character format per colour, and the scroll to the bottom done once per burst.
#pragma once

#include <QColor>
#include <QList>
#include <QObject>
#include <QTextCharFormat>
#include <QTextCursor>
#include <cstdio>

class QPlainTextEdit;

namespace tarnel {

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
    };
    // Appends several texts in order as one edit, so the view lays out and updates once.
    void Append(const QList<Entry>& entries);
    // Empties the console.
    void Clear();
    // Also writes every appended text to `out` (flushed), e.g. stdout for --log-stdout.
    void SetMirror(std::FILE* out) { m_mirror = out; }

    QPlainTextEdit* View() const { return m_view; }
    // 0 violet, 1 blue, 2 dark green, anything else black.
    static QColor Colour(int type);

private:
    void Insert(int type, const QString& text);
    void ScrollToBottomSoon();

    QPlainTextEdit* m_view;
    QTextCursor m_end;
    QTextCharFormat m_formats[4];
    bool m_scrollPending = false;
    std::FILE* m_mirror = nullptr;
};

}  // namespace tarnel
