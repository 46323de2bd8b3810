#pragma once

#include "core/json/json_value.h"

#include <QByteArray>
#include <QDateTime>

#include <optional>

// The small readers every part of the v4 encryption service shares for
// values that arrive from the store or the service.
namespace vesk::e2ee {

// Strict base64url: the trimmed text form of the value must be exactly what
// b64 writes for its bytes (not empty, no "=", no "+" or "/", no spare bits
// set). Anything else is FormatError "invalid base64url".
[[nodiscard]] QByteArray b64decode(const JsonValue& value);

// The value when it is an object, else an empty one.
[[nodiscard]] JsonObject map(const JsonValue& value);

// An ISO 8601 date-time in local time; none for a blank or unparsable text.
[[nodiscard]] std::optional<QDateTime> date(const JsonValue& value);

} // namespace vesk::e2ee
