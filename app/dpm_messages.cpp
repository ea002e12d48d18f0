#include "app/dpm_messages.h"

#include <cstdio>

namespace tarnel::dpm {

void Print(const QString& text) {
    std::fputs(text.toLocal8Bit().constData(), stderr);
}

void PrintRefusal(const QString& path, const defectmap::ImportRefusal& refusal) {
    Print(QStringLiteral("tarnel dpm: %1\n").arg(defectmap::RefusalText(path, refusal)));
}

void PrintSkipped(const QString& path, const defectmap::SkippedLines& skipped) {
    if (skipped.count > 0)
        Print(QStringLiteral("tarnel dpm: %1\n").arg(defectmap::SkippedLinesText(path, skipped)));
}

}  // namespace tarnel::dpm
