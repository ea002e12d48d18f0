// Numbers read the way the camera's replies and the operator's edits are read: leading white
// space, an optional sign, digits; conversion stops at the first character that does not fit.
// No digits at all means no value.
#pragma once

#include <QString>
#include <optional>

namespace tarnel {

// Decimal; values beyond int saturate.
std::optional<int> ReadDecimal(const char* s);
// Hexadecimal with an optional 0x prefix, kept to 32 bits like an unsigned int.
std::optional<unsigned> ReadHex(const char* s);
// Decimal floating point; "nan" and "inf" are not values.
std::optional<float> ReadFloat(const char* s);
// A number typed into an edit: no number reads as 0.
int ReadInt(const QString& text);

}  // namespace tarnel
