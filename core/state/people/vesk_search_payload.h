#pragma once

#include "core/json/json_value.h"

namespace vesk {

// Whether a row of a user search (and the candidate object taken from it)
// describes a vesk rather than a person: rows that wrap a "user",
// "profile" or "account" object never do; a "vesk" or "channel" kind or a
// wrapped vesk object always does; otherwise vesk keys without person keys.
[[nodiscard]] bool looksLikeVeskSearchPayload(const JsonObject& row, const JsonObject& candidate);

} // namespace vesk
