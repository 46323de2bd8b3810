#pragma once

#include "core/json/json_value.h"

#include <QString>
#include <QVariant>

namespace vesk::policy_values {

// The tolerant readers of the release policy and of channel answers.
// Missing and null read alike.

// An object unchanged (our JSON keys are always text); anything else empty.
[[nodiscard]] JsonObject map(const JsonValue& value);
// An integer unchanged, another number truncated toward zero, any other
// value's text parsed as an integer; 0 when that fails.
[[nodiscard]] qint64 integer(const JsonValue& value);
[[nodiscard]] qint64 integer(const QVariant& value);
// The value as text, trimmed; `fallback` when absent or empty.
[[nodiscard]] QString text(const JsonValue& value, const QString& fallback = {});
[[nodiscard]] QString text(const QVariant& value, const QString& fallback = {});

} // namespace vesk::policy_values
