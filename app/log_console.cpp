#include "app/log_console.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextDocument>
#include <QTimer>

namespace tarnel {

LogConsole::LogConsole(QPlainTextEdit* view) : QObject(view), m_view(view) {
    m_view->setReadOnly(true);
    m_view->setUndoRedoEnabled(false);
    m_end = QTextCursor(m_view->document());
    m_end.movePosition(QTextCursor::End);
    for (int type = 0; type < 4; ++type) m_formats[type].setForeground(Colour(type));
    SetMaxLines(kMaxLines);
}

void LogConsole::SetMaxLines(int lines) {
    m_view->setMaximumBlockCount(lines);
}

QColor LogConsole::Colour(int type) {
    switch (type) {
        case 0:
            return QColor(128, 0, 255);
        case 1:
            return QColor(0, 0, 255);
        case 2:
            return QColor(0, 128, 0);
        default:
            return QColor(0, 0, 0);
    }
}

void LogConsole::Append(int type, const QString& text) {
    Insert(type, text);
    ScrollToBottomSoon();
}

void LogConsole::Append(const QList<Entry>& entries) {
    m_end.beginEditBlock();
    for (const Entry& e : entries) Insert(e.type, e.text);
    m_end.endEditBlock();
    ScrollToBottomSoon();
}

void LogConsole::Insert(int type, const QString& text) {
    if (m_mirror) {
        const QByteArray bytes = text.toUtf8();
        std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), m_mirror);
        std::fflush(m_mirror);
    }
    if (text.isEmpty()) return;
    const int slot = (type >= 0 && type <= 2) ? type : 3;
    m_end.movePosition(QTextCursor::End);
    m_end.insertText(text, m_formats[slot]);
}

void LogConsole::Clear() {
    m_view->document()->clear();
    m_end = QTextCursor(m_view->document());
}

void LogConsole::ScrollToBottomSoon() {
    // A burst of appends (a defect-map transfer logs thousands of lines) scrolls once, after the
    // burst, when the event loop next runs.
    if (m_scrollPending) return;
    m_scrollPending = true;
    QTimer::singleShot(0, this, [this] {
        m_scrollPending = false;
        QScrollBar* bar = m_view->verticalScrollBar();
        bar->setValue(bar->maximum());
    });
}

}  // namespace tarnel
