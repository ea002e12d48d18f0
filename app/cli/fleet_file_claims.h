// The output files of cameras run at once when their names come from the cameras' answers
// ("{serial}", "{model}"): no two cameras write one file. A camera's name is known when its own
// discovery ends; it waits for the others' names only to tell same names apart, and only until a
// deadline, so a slow camera or a silent port holds nobody back for long. Cameras whose names
// meet while none of them writes yet are all refused; a camera whose name comes later and meets
// a file already being written is refused alone.
#pragma once

#include <QString>
#include <QStringList>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace tarnel::cli {

class FleetFileClaims {
public:
    using Clock = std::chrono::steady_clock;

    explicit FleetFileClaims(QStringList ports);

    // Camera `camera`'s discovery has ended: `file` is its output file, empty when no camera
    // answered there.
    void Named(int camera, const QString& file);
    // Whether named camera `camera` may write its file, once every other camera is named or at
    // `deadline`: an empty text when it may (the file is then its own), else why not.
    QString Claim(int camera, Clock::time_point deadline);

private:
    struct Entry {
        bool named = false;
        bool writing = false;
        QString file;
        QString key;  // the file as the file system tells files apart
    };

    std::mutex m_mutex;
    std::condition_variable m_changed;
    QStringList m_ports;
    std::vector<Entry> m_entries;
};

}  // namespace tarnel::cli
