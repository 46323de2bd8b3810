#pragma once

#include "core/json/json_value.h"
#include "core/util/instant.h"

#include <QString>

#include <optional>

namespace vesk {

// "restore_until" of an answer or error body as a moment (a text without a
// zone is local time); none when absent or unparsable.
[[nodiscard]] std::optional<Instant> readRestoreUntil(const JsonValue& value);

// The local calendar date as "05.03.2025.": day, month and year, each
// followed by a dot.
[[nodiscard]] QString restoreDateText(Instant moment);

} // namespace vesk
