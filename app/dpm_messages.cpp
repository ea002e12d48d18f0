#include "app/dpm_messages.h"

#include <cstdio>

namespace tarnel::dpm {

void Print(const QString& text) {
    std::fputs(text.toLocal8Bit().constData(), stderr);
}

void PrintRefusal(const QString& path, const defectmap::ImportRefusal& refusal) {
    const QString where =
        refusal.line > 0 ? QStringLiteral("%1:%2").arg(path).arg(refusal.line) : path;
    Print(QStringLiteral("tarnel dpm: %1: %2\n").arg(where, refusal.reason));
}

}  // namespace tarnel::dpm
