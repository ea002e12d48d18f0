#include "app/log_file.h"

#include <QDir>
#include <QRegularExpression>
#include <algorithm>

namespace tarnel {

QString LogStamp(const QDateTime& at) {
    // An explicit offset, so the time means the same on any machine that reads the file.
    return at.toOffsetFromUtc(at.offsetFromUtc()).toString(Qt::ISODateWithMs);
}

QString LogFile::FileName(const QDateTime& started) {
    return QStringLiteral("tarnel-") +
           started.toUTC().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz")) + QStringLiteral(".log");
}

bool LogFile::IsLogFileName(const QString& name) {
    static const QRegularExpression pattern(QStringLiteral("^tarnel-\\d{8}-\\d{6}-\\d{3}\\.log$"));
    return pattern.match(name).hasMatch();
}

bool LogFile::Open(const QString& folder, int maxFiles, const QDateTime& started, QString* error) {
    if (maxFiles < 1) return false;
    QDir dir(folder);
    if (!dir.mkpath(QStringLiteral("."))) {
        if (error) *error = QStringLiteral("cannot create the folder");
        return false;
    }
    // Another run that started in the same millisecond has its name: take the next free one.
    QDateTime name = started;
    for (int tries = 0; tries < 1000; ++tries, name = name.addMSecs(1)) {
        m_file.setFileName(dir.filePath(FileName(name)));
        if (m_file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) break;
        if (!m_file.exists()) break;  // refused for another reason than the name
    }
    if (!m_file.isOpen()) {
        if (error) *error = m_file.errorString();
        return false;
    }
    m_lineStart = true;

    const QString own = QFileInfo(m_file.fileName()).fileName();
    QStringList others;
    for (const QString& entry : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (entry != own && IsLogFileName(entry)) others << entry;
    }
    std::sort(others.begin(), others.end());  // oldest first: the names hold the start time
    const qsizetype excess = others.size() - (maxFiles - 1);
    for (qsizetype i = 0; i < excess; ++i) dir.remove(others[i]);
    return true;
}

void LogFile::Write(const QDateTime& at, const QString& text) {
    if (!m_file.isOpen() || text.isEmpty()) return;
    QString out;
    qsizetype start = 0;
    while (start < text.size()) {
        if (m_lineStart) out += LogStamp(at) + QLatin1Char(' ');
        const qsizetype end = text.indexOf(QLatin1Char('\n'), start);
        if (end < 0) {
            out += QStringView(text).mid(start);
            m_lineStart = false;
            break;
        }
        out += QStringView(text).mid(start, end - start + 1);
        m_lineStart = true;
        start = end + 1;
    }
    m_file.write(out.toUtf8());
    m_file.flush();
}

}  // namespace tarnel
