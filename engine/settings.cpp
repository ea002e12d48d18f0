#include "engine/settings.h"

#include <QSettings>

namespace tarnel {

void EnsureLogSetting() {
    QSettings settings(QStringLiteral("Brenlow Corporation"), QStringLiteral("tarnel"));
    settings.beginGroup(QStringLiteral("Setting"));
    if (settings.value(QStringLiteral("max_log_files")).toString().isEmpty())
        settings.setValue(QStringLiteral("max_log_files"), QStringLiteral("100"));
}

}  // namespace tarnel
