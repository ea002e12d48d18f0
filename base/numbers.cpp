#include "base/numbers.h"

#include <QByteArray>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

// std::from_chars throughout: strtof and friends follow the locale that the application object
// applies, and a desktop in German would read "2.5" as 2.

namespace tarnel {

namespace {

// What the readers share: white space, then one optional sign. Returns where the digits start.
const char* SkipSpaceAndSign(const char* p, bool& negative) {
    while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
    negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    return p;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
bool IsHexDigit(char c) {
    return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// For a decimal text [p, end) that from_chars found out of float's range: whether it is too
// large (rather than too small). Decided by its order of magnitude: the position of the first
// non-zero digit relative to the point, plus the exponent.
bool IsTooLarge(const char* p, const char* end) {
    long long order = 0;
    bool found = false;
    bool point = false;
    for (; p < end && (IsDigit(*p) || *p == '.'); ++p) {
        if (*p == '.') {
            point = true;
        } else if (!found) {
            if (*p != '0') found = true;
            if (point) --order;  // each fraction digit up to the first non-zero one
        } else if (!point) {
            ++order;  // each integer digit after the first non-zero one
        }
    }
    if (p < end && (*p == 'e' || *p == 'E')) {
        ++p;
        const bool negative = *p == '-';
        if (*p == '-' || *p == '+') ++p;
        long long exponent = 0;
        const auto r = std::from_chars(p, end, exponent);
        // An exponent this large outweighs any number of digits.
        if (r.ec != std::errc() || exponent > 1'000'000'000) return !negative;
        order += negative ? -exponent : exponent;
    }
    return order >= 0;
}

}  // namespace

std::optional<int> ReadDecimal(const char* s) {
    bool negative = false;
    const char* p = SkipSpaceAndSign(s, negative);
    unsigned long long magnitude = 0;
    const auto r = std::from_chars(p, p + std::strlen(p), magnitude, 10);
    if (r.ptr == p) return std::nullopt;
    if (r.ec == std::errc::result_out_of_range)
        magnitude = std::numeric_limits<unsigned long long>::max();
    // Saturates: int's range is one larger on the negative side.
    const unsigned long long limit =
        static_cast<unsigned long long>(std::numeric_limits<int>::max()) + (negative ? 1 : 0);
    const long long v = static_cast<long long>(std::min(magnitude, limit));
    return static_cast<int>(negative ? -v : v);
}

std::optional<unsigned> ReadHex(const char* s) {
    bool negative = false;
    const char* p = SkipSpaceAndSign(s, negative);
    // "0x" counts as a prefix only when a hex digit follows; otherwise the "0" is the number.
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && IsHexDigit(p[2])) p += 2;
    std::uint64_t v = 0;
    const auto r = std::from_chars(p, p + std::strlen(p), v, 16);
    if (r.ptr == p) return std::nullopt;
    if (r.ec == std::errc::result_out_of_range)
        v = std::numeric_limits<std::uint64_t>::max();
    else if (negative)
        v = ~v + 1;  // a sign wraps, as it does for an unsigned int
    return static_cast<unsigned>(v);
}

namespace {

template <typename T>
std::optional<T> ReadFloating(const char* s) {
    bool negative = false;
    const char* p = SkipSpaceAndSign(s, negative);
    if (*p == '-' || *p == '+') return std::nullopt;  // from_chars would take a second '-'
    const char* end = p + std::strlen(p);
    T v = 0;
    const auto r = std::from_chars(p, end, v, std::chars_format::general);
    if (r.ptr == p) return std::nullopt;
    if (r.ec == std::errc::result_out_of_range) {
        // A finite number beyond the type's range stands for the largest (or smallest) value, so
        // that the caller's clamp applies; only "nan" and "inf" themselves are refused.
        v = IsTooLarge(p, r.ptr) ? std::numeric_limits<T>::max() : T(0);
    }
    if (!std::isfinite(v)) return std::nullopt;
    return negative ? -v : v;
}

}  // namespace

std::optional<float> ReadFloat(const char* s) {
    return ReadFloating<float>(s);
}

std::optional<double> ReadDouble(const char* s) {
    return ReadFloating<double>(s);
}

int ReadInt(const QString& text) {
    return ReadDecimal(text.toLatin1().constData()).value_or(0);
}

}  // namespace tarnel
