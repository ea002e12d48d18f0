// How `tarnel dpm` speaks: messages on stderr, and a refused map file or its lines skipped named
// with the line, the way compilers point at a line.
#pragma once

#include <QString>

#include "defectmap/map_files.h"

namespace tarnel::dpm {

void Print(const QString& text);
// "tarnel dpm: FILE:LINE: reason" (without ":LINE" when no line is at fault).
void PrintRefusal(const QString& path, const defectmap::ImportRefusal& refusal);
// "tarnel dpm: FILE:LINE: N lines skipped, ...", nothing when none was.
void PrintSkipped(const QString& path, const defectmap::SkippedLines& skipped);

}  // namespace tarnel::dpm
