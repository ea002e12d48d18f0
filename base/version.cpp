#include "base/version.h"

// Given to this file alone by the build, so a new version recompiles one file.
#ifndef TARNEL_VERSION
#error "TARNEL_VERSION comes from the build: the project version in CMakeLists.txt"
#endif

namespace tarnel {

QString ToolVersion() {
    return QStringLiteral(TARNEL_VERSION);
}

}  // namespace tarnel
