#pragma once

#include "core/json/json_value.h"
#include "core/util/instant.h"

#include <QString>

#include <optional>

// How the clip-ad records read their fields: text forms trimmed, a default
// for an empty result; dates from trimmed ISO-8601 text.
namespace vesk::shortad {

[[nodiscard]] QString textOf(const JsonValue& value, const QString& fallback = {});
[[nodiscard]] std::optional<Instant> dateOf(const JsonValue& value);

} // namespace vesk::shortad
