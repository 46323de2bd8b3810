#pragma once

#include <QString>

namespace vesk {

// The Russian status text of the sign-in screens for a service error code
// or a failure's text: fixed rows matched as lower-case substrings, first
// match wins; anything else goes through userFacingError with
// "Не удалось выполнить авторизацию." as its fallback, so technical text
// never reaches the screen.
[[nodiscard]] QString friendlyAuthError(const QString& text);

// The sign-in message the state puts up when the service no longer accepts
// the session and the state has signed out because of it.
[[nodiscard]] QString sessionExpiredMessage();

} // namespace vesk
