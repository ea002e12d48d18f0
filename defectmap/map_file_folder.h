// Where the window keeps the intermediate map files: the current folder, as it always has (scripts
// pick the files up there), unless a program started from a menu finds that folder unwritable
// (an installation folder); then the per-user data folder.
#pragma once

#include <QString>

namespace tarnel::defectmap {

struct MapFolder {
    QString path;        // "." for the current folder, where the files keep their bare names
    bool moved = false;  // the per-user data folder stands in for the folder asked about
};

// `current` when a file can be made in it, else QStandardPaths::AppLocalDataLocation, created
// if missing. The check makes and removes a file, as only that tells (root, ACLs, /proc).
MapFolder MapFileFolder(const QString& current = QStringLiteral("."));

// `name` (BinaryMapFile(), SRecordFile()) in `folder`.
QString MapFilePath(const MapFolder& folder, const QString& name);

}  // namespace tarnel::defectmap
