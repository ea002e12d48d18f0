#include "app/log_console.h"

#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSaveFile>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>
#include <memory>
#if defined(__linux__)
#include <malloc.h>  // malloc_trim
#endif

#include "app/log_colours.h"
#include "app/log_file.h"
#include "base/console_text.h"

namespace tarnel {

namespace {

// The message type kept in each piece of text, so a change of palette can re-colour it.
constexpr int kTypeProperty = QTextFormat::UserProperty + 1;

int Slot(int type) {
    return (type >= 0 && type <= 2) ? type : 3;
}

// The time a line's first character was logged.
struct LineTime : QTextBlockUserData {
    explicit LineTime(const QDateTime& t) : at(t) {}
    QDateTime at;
};

QDateTime TimeOf(const QTextBlock& block) {
    const auto* time = static_cast<const LineTime*>(block.userData());
    return time ? time->at : QDateTime();
}

// Hands memory the process has freed back to the system. glibc keeps freed memory for reuse
// instead: a console cleared of 200,000 lines would go on holding about 90 MB.
void ReleaseFreedMemory() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

// The empty line after the last line break holds nothing yet.
bool IsOpenEmptyLine(const QTextBlock& block) {
    return !block.next().isValid() && block.length() <= 1;
}

}  // namespace

LogConsole::LogConsole(QPlainTextEdit* view) : QObject(view), m_view(view) {
    m_view->setReadOnly(true);
    m_view->setUndoRedoEnabled(false);
    m_end = QTextCursor(m_view->document());
    m_end.movePosition(QTextCursor::End);
    for (int slot = 0; slot < 4; ++slot) m_formats[slot].setProperty(kTypeProperty, slot);
    UpdateColours();
    SetMaxLines(kMaxLines);
    m_view->installEventFilter(this);

    askSavePath = [this](const QString& proposed) {
        QFileDialog dialog(m_view->window(), QStringLiteral("Save Log"), proposed,
                           QStringLiteral("Log files (*.log);;All Files (*)"));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(QStringLiteral("log"));
        dialog.selectFile(proposed);
        return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
    };
    m_view->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_view, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        const std::unique_ptr<QMenu> menu(CreateContextMenu());
        menu->exec(m_view->viewport()->mapToGlobal(pos));
    });
}

void LogConsole::SetMaxLines(int lines) {
    m_view->setMaximumBlockCount(lines);
}

QColor LogConsole::Colour(int type) {
    return LightLogColour(type);
}

QColor LogConsole::CurrentColour(int type) const {
    return m_formats[Slot(type)].foreground().color();
}

void LogConsole::Append(int type, const QString& text) {
    Insert(type, text, QDateTime());
    ScrollToBottomSoon();
}

void LogConsole::Append(const QList<Entry>& entries) {
    const QDateTime now = Now();
    m_end.beginEditBlock();
    for (const Entry& e : entries) Insert(e.type, e.text, e.at.isValid() ? e.at : now);
    m_end.endEditBlock();
    ScrollToBottomSoon();
}

void LogConsole::Insert(int type, const QString& text, QDateTime at) {
    // Without a time the clock is read, but only for text that needs one: reading it costs as
    // much as stamping the line.
    const auto time = [&]() -> const QDateTime& {
        if (!at.isValid()) at = Now();
        return at;
    };
    if (m_mirror) WriteText(m_mirror, text);
    if (m_file) m_file->Write(time(), text);
    if (text.isEmpty()) return;
    // Moving there also lays out the last line again: only when the cursor is not there already.
    if (!m_end.atEnd()) m_end.movePosition(QTextCursor::End);
    m_end.insertText(text, m_formats[Slot(type)]);
    // Stamp the lines this text began: every line after one of its breaks that holds something,
    // and the line it continued if that was still empty. Lines stamped before keep their time.
    const qsizetype breaks = text.count(QLatin1Char('\n'));
    QTextBlock block = m_end.block();
    for (qsizetype i = 0; i <= breaks && block.isValid(); ++i, block = block.previous()) {
        if (block.userData()) break;
        if (!IsOpenEmptyLine(block)) block.setUserData(new LineTime(time()));
    }
}

void LogConsole::Clear() {
    m_view->document()->clear();
    m_end = QTextCursor(m_view->document());
    ReleaseFreedMemory();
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

void LogConsole::SetLogFile(LogFile* file) {
    m_file = file;
    if (!m_file) return;
    for (QTextBlock b = m_view->document()->begin(); b.isValid(); b = b.next()) {
        if (IsOpenEmptyLine(b)) break;
        m_file->Write(TimeOf(b), b.next().isValid() ? b.text() + QLatin1Char('\n') : b.text());
    }
}

QString LogConsole::StampedText() const {
    QString out;
    for (QTextBlock b = m_view->document()->begin(); b.isValid(); b = b.next()) {
        if (IsOpenEmptyLine(b)) break;
        out += LogStamp(TimeOf(b)) + QLatin1Char(' ') + b.text() + QLatin1Char('\n');
    }
    return out;
}

bool LogConsole::SaveLog(const QString& path, QString* error) const {
    QSaveFile file(path);
    const bool saved =
        file.open(QIODevice::WriteOnly) && file.write(StampedText().toUtf8()) >= 0 && file.commit();
    if (!saved && error) *error = file.errorString();
    return saved;
}

void LogConsole::SaveLogAs() {
    const QString proposed = QDir::current().filePath(
        QStringLiteral("tarnel-") + Now().toString(QStringLiteral("yyyyMMdd-HHmmss")) +
        QStringLiteral(".log"));
    const QString path = askSavePath ? askSavePath(proposed) : QString();
    if (path.isEmpty()) return;
    QString error;
    if (SaveLog(path, &error))
        Append(0, QStringLiteral("Log saved to \"%1\"\n").arg(path));
    else
        Append(0, QStringLiteral("Log not saved to \"%1\": %2\n").arg(path, error));
}

QMenu* LogConsole::CreateContextMenu() {
    QMenu* menu = m_view->createStandardContextMenu();
    menu->addSeparator();
    QAction* save = menu->addAction(QStringLiteral("Save Log\u2026"));
    save->setObjectName(QStringLiteral("saveLog"));
    connect(save, &QAction::triggered, this, &LogConsole::SaveLogAs);
    return menu;
}

bool LogConsole::eventFilter(QObject* watched, QEvent* event) {
    // After the view has taken the new palette: filters see the event before the view does.
    if (watched == m_view && !m_coloursPending &&
        (event->type() == QEvent::PaletteChange ||
         event->type() == QEvent::ApplicationPaletteChange)) {
        m_coloursPending = true;
        QTimer::singleShot(0, this, [this] {
            m_coloursPending = false;
            UpdateColours();
        });
    }
    return QObject::eventFilter(watched, event);
}

void LogConsole::UpdateColours() {
    const QColor background = m_view->palette().color(QPalette::Base);
    bool changed = false;
    for (int slot = 0; slot < 4; ++slot) {
        const QColor colour = LogColour(slot, background);
        if (m_formats[slot].foreground().color() == colour &&
            m_formats[slot].hasProperty(QTextFormat::ForegroundBrush))
            continue;
        m_formats[slot].setForeground(colour);
        changed = true;
    }
    QTextDocument* doc = m_view->document();
    if (!changed || doc->isEmpty()) return;
    // The pieces first, then the changes: changing formats merges and splits fragments.
    struct Piece {
        int position, length, slot;
    };
    QList<Piece> pieces;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            const QTextCharFormat format = f.charFormat();
            if (!format.hasProperty(kTypeProperty)) continue;
            const int slot = format.intProperty(kTypeProperty);
            if (slot < 0 || slot > 3 || format.foreground().color() == CurrentColour(slot))
                continue;
            pieces.append({f.position(), f.length(), slot});
        }
    }
    QTextCursor cursor(doc);
    cursor.beginEditBlock();
    for (const Piece& p : pieces) {
        cursor.setPosition(p.position);
        cursor.setPosition(p.position + p.length, QTextCursor::KeepAnchor);
        QTextCharFormat colour;
        colour.setForeground(CurrentColour(p.slot));
        cursor.mergeCharFormat(colour);
    }
    cursor.endEditBlock();
}

}  // namespace tarnel
