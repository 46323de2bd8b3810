#pragma once

#include "core/json/json_value.h"

#include <QByteArray>
#include <QString>

namespace vesk {

// Compact UTF-8 JSON: objects in insertion order, doubles with their ".0",
// lone surrogates as \uXXXX. Throws ArgumentError for a non-finite double,
// which has no JSON form.
[[nodiscard]] QByteArray writeJson(const JsonValue& value);
[[nodiscard]] QString writeJsonString(const JsonValue& value);

// The shortest decimal that reads back to the same double, laid out as
// ECMAScript's Number to-string (fixed for 1e-7 <= |x| < 1e21, otherwise
// "1.5e+300" / "1e-7"), with ".0" added when the result is a whole number
// without exponent: 42.0 -> "42.0", 0.25 -> "0.25", 1e21 -> "1e+21".
// Negative zero keeps its sign ("-0.0"). NaN and infinities throw ArgumentError.
[[nodiscard]] QString formatJsonNumber(double value);

} // namespace vesk
