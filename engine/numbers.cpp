/*
 * Wraps the C library's parsers so that text without a number gives an empty optional, distinct
 * from a real 0; ReadInt folds the two together.
 */
#include "engine/numbers.h"

#include <QByteArray>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace tarnel {

std::optional<int> ReadDecimal(const char* s) {
    char* end = nullptr;
    const long long v = std::strtoll(s, &end, 10);
    if (end == s) return std::nullopt;
    if (v > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    if (v < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}

std::optional<unsigned> ReadHex(const char* s) {
    char* end = nullptr;
    const unsigned long long v = std::strtoull(s, &end, 16);
    if (end == s) return std::nullopt;
    // Drops the upper bits: "100000005" reads as 5.
    return static_cast<unsigned>(v);
}

std::optional<float> ReadFloat(const char* s) {
    char* end = nullptr;
    const float v = std::strtof(s, &end);
    // An overflow such as "1e99" comes back from strtof as infinity, so it is dropped here too.
    if (end == s || !std::isfinite(v)) return std::nullopt;
    return v;
}

int ReadInt(const QString& text) {
    return ReadDecimal(text.toLatin1().constData()).value_or(0);
}

}  // namespace tarnel
