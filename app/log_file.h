// A run's log on disk: one file per run in a chosen folder, each line "<time> <text>" with the
// time the line's first character was logged (ISO 8601, milliseconds, offset from UTC). Written
// and flushed as the text arrives, so a crash loses nothing that was shown. The folder keeps at
// most a set number of these files; the oldest give way, files of other names are never touched.
#pragma once

#include <QDateTime>
#include <QFile>
#include <QString>

namespace tarnel {

// "2024-05-01T12:34:56.789+02:00": how a log line's time is written, here and in a saved log.
QString LogStamp(const QDateTime& at);

class LogFile {
public:
    // "tarnel-20240501-103456-789.log", the run's start in UTC, so names sort in time order
    // across changes of daylight-saving time.
    static QString FileName(const QDateTime& started);
    // Whether `name` is one of this tool's log file names (the only files it ever deletes).
    static bool IsLogFileName(const QString& name);

    // Creates the folder if needed and a new file named for `started`, then deletes the oldest
    // of the other log files so that at most `maxFiles` remain, the new one included. With
    // `maxFiles` below 1 nothing is written and nothing deleted. False with `error` set when
    // the file cannot be created.
    bool Open(const QString& folder, int maxFiles, const QDateTime& started, QString* error);
    bool IsOpen() const { return m_file.isOpen(); }
    QString Path() const { return m_file.fileName(); }

    // Appends text logged at `at`: every line it begins starts with the stamp of `at`. Text
    // without a line break continues the current line. Flushed before it returns.
    void Write(const QDateTime& at, const QString& text);

private:
    QFile m_file;
    bool m_lineStart = true;
};

}  // namespace tarnel
