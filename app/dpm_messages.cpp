/*
 * Sends messages to stderr, keeping stdout free for results. Print adds no line end, so its
 * callers bring their own; the other two add the prefix and the line end.
 */
#include "app/dpm_messages.h"

#include <cstdio>

#include "base/console_text.h"

namespace tarnel::dpm {

void Print(const QString& text) {
    WriteText(stderr, text);
}

void PrintRefusal(const QString& path, const defectmap::ImportRefusal& refusal) {
    Print(QStringLiteral("tarnel dpm: %1\n").arg(defectmap::RefusalText(path, refusal)));
}

void PrintSkipped(const QString& path, const defectmap::SkippedLines& skipped) {
    if (skipped.count > 0)
        Print(QStringLiteral("tarnel dpm: %1\n").arg(defectmap::SkippedLinesText(path, skipped)));
}

}  // namespace tarnel::dpm
