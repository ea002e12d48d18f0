// Camera settings files: an INI file with the camera it was saved from ([camera]) and every
// writable parameter under the camera's own key ([settings]). Saving reads the camera's report;
// loading applies the file through the pages' requests, reads back and compares.
#pragma once

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include "base/version.h"
#include "engine/camera_settings.h"
#include "engine/outcome.h"

namespace tarnel {

class CSession;

struct CameraIdentity {
    QString model;
    QString deviceSerial;
    QString sensorSerial;
    QString fpgaVersion;
    QString mcuVersion;
};

struct SettingsFile {
    CameraIdentity camera;
    QString saved;                            // ISO 8601
    QString toolVersion;                      // the tarnel that wrote it
    QList<QPair<QString, QString>> settings;  // file order is not kept by INI; key order here
};

// The camera the session's last read-back describes.
CameraIdentity IdentityOf(CSession& session);
// The writable parameters of a parameter report, in table order.
SettingsFile MakeSettingsFile(const CameraIdentity& camera,
                              const QList<QPair<QString, QString>>& report, const QDateTime& when,
                              const QString& toolVersion);

// Replaces `path` atomically: a failure leaves an existing file as it was. False with `error`,
// and its errno in `fileError` when given.
bool WriteSettingsFile(const QString& path, const SettingsFile& file, QString& error,
                       int* fileError = nullptr);
// False with `error` when the file cannot be read or is no settings file; `fileError`, when
// given, receives the errno, EINVAL for a file that is read but holds no settings.
bool ReadSettingsFile(const QString& path, SettingsFile& file, QString& error,
                      int* fileError = nullptr);

struct LoadOutcome {
    QStringList unknownKeys;  // reported, never sent
    QStringList notAllowed;   // keys the window would not let change now (factory mode)
    QStringList invalid;      // "key: reason" — nothing at all is sent when there is one
    struct Difference {
        QString key;
        QString wanted;
        QString camera;  // empty when the read-back did not report the key
    };
    QList<Difference> differences;
    // The allowed values the camera reported otherwise before anything was sent, in the order
    // they go out: the camera's value then (null when not reported) and the one wanted.
    struct Change {
        QString key;
        QString before;
        QString after;
    };
    QList<Change> changes;
    bool readBackComplete = false;  // the read-back ended, with every key of a whole report
    bool applied = false;           // false: refused before anything was sent
};

// Which of the allowed values go out: every one; only those the last report holds otherwise (a
// camera already as wanted is sent nothing and not read again); or none, to tell what would
// change.
enum class SendPolicy { All, Differing, None };

// Checks every value, applies the allowed ones in the camera's order, reads the configuration
// back and lists every value the camera does not report as wanted. With SendPolicy::None the
// differences are those sending would leave: the values not allowed that the camera holds
// otherwise. Worker thread.
LoadOutcome ApplyAndCompare(CSession& session, const QList<QPair<QString, QString>>& values,
                            SendPolicy policy = SendPolicy::All);

// The window's jobs (worker thread): a fresh read-back saved into `path`; a file loaded, with
// every difference written to the log console. A file from another model is refused, and so is
// any file while the last report is not whole. Outcome: NoAnswer for a read-back that did not
// end or lacks lines; FileError for a file that cannot be read or
// written (EINVAL: one that holds no settings, comes from another model or holds a value out of
// range); Corrupted when the camera reports other values than were loaded.
Outcome SaveSettingsJob(CSession& session, const QString& path);
Outcome LoadSettingsJob(CSession& session, const QString& path);

}  // namespace tarnel
