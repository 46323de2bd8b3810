#pragma once

#include <QString>

namespace vesk {

class JsonValue;

// A JSON value as text: a string as itself, null as "", numbers and booleans
// as written in JSON, arrays and objects as compact JSON.
[[nodiscard]] QString jsonTextForm(const JsonValue& value);

} // namespace vesk
