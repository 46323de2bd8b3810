#pragma once

#include <QString>

#include <exception>

namespace vesk {

class StateHost;

// The Russian status text of the security panel for a failure's text form:
// fixed rows matched as lower-case substrings, first match wins, else
// "Не удалось сохранить настройки безопасности.".
[[nodiscard]] QString friendlySecurityError(const QString& text);

// The common failure of a security operation: the mapped text as the
// security message, the raw text as the state's error, then notify.
void reportSecurityFailure(StateHost& host, const std::exception_ptr& failure);

} // namespace vesk
