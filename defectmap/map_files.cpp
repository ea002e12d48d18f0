// Placeholder until the defect-map files are built: every operation reports a failure.
#include "defectmap/map_files.h"

namespace tarnel::defectmap {

QString HeaderText(int entries) {
    return QStringLiteral("VZ-700 CMOS Camera Defective Pixels %1").arg(entries);
}

int ImportCsv(const QString&, const QString&, int& entries, const Log&) {
    entries = 0;
    return ImportCannotOpen;
}

int ExportSRecords(const QString&, const QString&, const QString&, bool, const Log&) {
    return ExportCannotOpenBinary;
}

}  // namespace tarnel::defectmap
