// The tool's version, set in one place: the project version in CMakeLists.txt. `tarnel
// --version`, the About box and the settings files show it; CMake gives the same one to the
// manual pages and the Debian package.
#pragma once

#include <QString>

namespace tarnel {

QString ToolVersion();

}  // namespace tarnel
