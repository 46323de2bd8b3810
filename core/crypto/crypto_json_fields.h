#pragma once

#include <QString>

namespace vesk {

class JsonValue;

// The text form of a field read by the encryption layer: a text itself,
// numbers and booleans as written, absent and null as the empty text.
[[nodiscard]] QString fieldText(const JsonValue& value);

} // namespace vesk
