// The tool's per-user settings: QSettings("Brenlow Corporation", "tarnel"), group "Setting".
#pragma once

namespace tarnel {

// Writes "max_log_files" as "100" when it is missing or empty.
void EnsureLogSetting();

}  // namespace tarnel
