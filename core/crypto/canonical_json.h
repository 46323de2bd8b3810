#pragma once

#include "core/json/json_value.h"

#include <QByteArray>
#include <QByteArrayView>

namespace vesk {

// The one canonical text of a JSON value, in UTF-8: the form every signed,
// hashed or associated structure of the chat encryption takes, so that both
// ends compute the same bytes whatever the order of keys in memory.
//   - no white space; object keys sorted by QString::operator< (UTF-16 code
//     units: "B" < "_a" < "a" < "a_b", and U+1F600 before U+FF5E);
//   - integers in plain decimal; doubles in the shortest form that reads
//     back, always with a point or an exponent (1.0, 0.25, 1e+21);
//   - texts quoted with \" \\ \b \t \n \f \r, other controls and lone
//     surrogates as lower-case \u escapes, everything else (non-ASCII
//     included) as itself.
// Throws ArgumentError for a non-finite double, which has no JSON form.
[[nodiscard]] QByteArray canonicalJsonUtf8(const JsonValue& value);

// Bytes as the canonical form holds a byte array: a list of numbers 0..255.
[[nodiscard]] JsonArray jsonByteList(QByteArrayView bytes);

} // namespace vesk
