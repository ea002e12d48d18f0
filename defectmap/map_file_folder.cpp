/*
 * Picks a folder by really creating a file in it, then builds file paths to match the choice.
 */
#include "defectmap/map_file_folder.h"

#include <QDir>
#include <QStandardPaths>
#include <QTemporaryFile>

namespace tarnel::defectmap {

namespace {

bool CanHoldFiles(const QString& folder) {
    // The X's are replaced to make a unique name, so no existing file is touched.
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral("tarnel-probe-XXXXXX")));
    return probe.open();  // removed again when it goes out of scope
}

}  // namespace

MapFolder MapFileFolder(const QString& current) {
    if (CanHoldFiles(current)) return {current, false};
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    QDir().mkpath(data);
    return {data, true};
}

QString MapFilePath(const MapFolder& folder, const QString& name) {
    // Only the exact text "." counts; another spelling of the current folder is put before the
    // name.
    return folder.path == QLatin1String(".") ? name : QDir(folder.path).filePath(name);
}

}  // namespace tarnel::defectmap
