// How the defect-map tools reach their files, below the formats: whole writes to a descriptor
// and the operator's CSV file written as what it is.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstddef>

namespace tarnel::defectmap {

// Writes all `size` bytes, through interruptions and short writes. False with errno set.
bool WriteFully(int fd, const char* data, std::size_t size);

// The operator's export file: see ExportCsv for what each kind of target becomes. 0 when
// `text` is written, else the errno.
int WriteOperatorFile(const QString& path, const QByteArray& text);

}  // namespace tarnel::defectmap
