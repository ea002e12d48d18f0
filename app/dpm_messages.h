// How `tarnel dpm` speaks: messages on stderr, and a refused map file named with the line at
// fault, the way compilers point at a line.
#pragma once

#include <QString>

#include "defectmap/map_files.h"

namespace tarnel::dpm {

void Print(const QString& text);
// "tarnel dpm: FILE:LINE: reason" (without ":LINE" when no line is at fault).
void PrintRefusal(const QString& path, const defectmap::ImportRefusal& refusal);

}  // namespace tarnel::dpm
