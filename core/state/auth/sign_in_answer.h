#pragma once

#include "core/json/json_value.h"

#include <QString>

#include <optional>

namespace vesk {

// A JSON scalar as trimmed text (numbers in their JSON form, booleans as
// "true"/"false"); none for null, objects, arrays and blank text.
[[nodiscard]] std::optional<QString> authStringValue(const JsonValue& value);

// The token of a sign-in answer found by its key names: under "token",
// "auth_token", "key", "access" or "access_token" in the answer or in an
// object one level below it ("auth", "data", "result", "payload",
// "session", "credentials"); a text of at least 12 characters, trimmed.
[[nodiscard]] std::optional<QString> extractAuthTokenFromPayload(const JsonValue& value);

// The credentials a sign-in answer carries.
struct SignInCredentials {
    QString token;
    // "Bearer" for a token given only as "access", else "Token" (before the
    // scheme rule for JWT-shaped tokens).
    QString authScheme;
    std::optional<QString> refreshToken;
    std::optional<QString> sessionId;
};

// None when the answer holds no token.
[[nodiscard]] std::optional<SignInCredentials> readSignInCredentials(const JsonObject& answer);

} // namespace vesk
