#pragma once

#include "core/json/json_value.h"

#include <QString>

namespace vesk {

class TolvaneUser;

// The profile object of a "/profile/" answer: the first object among
// "user", "profile" and "account", else the answer itself.
[[nodiscard]] JsonObject extractProfile(const JsonObject& answer);

// The signed-in user of a "/profile/" answer. Throws TolvaneApiException
// (0, "invalid_profile_response") unless "id" is a text or an integer above
// 0, "username" is a text, the read identifier is neither "" nor "0", the
// username is not blank, and the identifier equals `knownUserId` when that
// is not empty: another account's profile never replaces the user.
[[nodiscard]] TolvaneUser validatedSessionProfile(const JsonObject& answer, const QString& knownUserId);

} // namespace vesk
