// Numbers read the way the camera's replies and the operator's edits are read: leading white
// space, an optional sign, digits; conversion stops at the first character that does not fit.
// No digits at all means no value. The decimal point is always ".", whatever the locale.
#pragma once

#include <QString>
#include <optional>

namespace tarnel {

// Decimal, always base 10 ("0100" is 100); values beyond int saturate.
std::optional<int> ReadDecimal(const char* s);
// Hexadecimal with an optional 0x prefix, kept to 32 bits like an unsigned int.
std::optional<unsigned> ReadHex(const char* s);
// Decimal floating point; "nan" and "inf" are not values. A finite number beyond float's range
// reads as the largest float (or as 0 when too small), so that callers clamp it.
std::optional<float> ReadFloat(const char* s);
// The same in double precision, for values kept as doubles.
std::optional<double> ReadDouble(const char* s);
// A number typed into an edit: no number reads as 0.
int ReadInt(const QString& text);

}  // namespace tarnel
