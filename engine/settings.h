// The tool's per-user settings: QSettings("Brenlow Corporation", "tarnel"), group "Setting".
#pragma once

#include <QString>

namespace tarnel {

// Writes "max_log_files" as "100" when it is missing or empty.
void EnsureLogSetting();
// The number of log files a log folder keeps: "max_log_files" as a decimal number; 100 when it
// is missing or not a number of 0 or more. 0 writes no log file.
int MaxLogFiles();
// "log_dir": the folder each run writes its log file to; empty for none.
QString LogDirSetting();
// "clserial_path": folders searched for Camera Link serial libraries, after those of
// CLSERIALPATH, separated as in PATH (';' on Windows, ':' elsewhere); blanks around each are
// dropped.
QStringList ClSerialPathSetting();
// Makes the Camera Link search folders those of CLSERIALPATH, then "clserial_path", then
// `optionDirs` (--clserial-path), as the window and `tarnel camera` both take them. Returns a
// warning for each folder of the setting or the option that is not there (a mistyped name finds
// no library, and says nothing else).
QStringList UseClSerialFolders(const QStringList& optionDirs);
// "extra_ports": port names the window's port list includes (network ports, which nothing
// scans for, as rfc2217://HOST:PORT), separated by commas.
QStringList ExtraPortsSetting();

// The factory-mode access code is kept only as a hex SHA-256 of its UTF-8 bytes, under
// "access_code_sha256"; an administrator changes the code by writing another hash there.
QString AccessCodeHash(const QString& code);
// Writes the built-in code's hash when the entry is missing or empty.
void EnsureAccessCodeSetting();
// True when `typed` hashes to the stored value (the whole text, case-sensitive).
bool CheckAccessCode(const QString& typed);
// Stores the hash of `code` (`tarnel access-code set`, tests); false when the settings cannot be
// written.
bool SetAccessCode(const QString& code);
// Stores the built-in code's hash again; false when the settings cannot be written.
bool ResetAccessCode();

// Where the settings are kept: the file, or on Windows the registry key.
QString SettingsLocation();

}  // namespace tarnel
