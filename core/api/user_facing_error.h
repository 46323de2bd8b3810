#pragma once

#include <QString>

#include <exception>

namespace vesk {

// The default fallback: "Не удалось выполнить действие. Попробуйте ещё раз."
[[nodiscard]] QString defaultUserFacingFallback();

// The Russian text a user sees for a failure: known codes by substring,
// short plain messages as they are, anything technical as the fallback.
[[nodiscard]] QString userFacingError(const std::exception_ptr& error,
                                      const QString& fallback = defaultUserFacingFallback());
[[nodiscard]] QString userFacingError(const std::exception& error,
                                      const QString& fallback = defaultUserFacingFallback());
// A plain message, as snack bars pass theirs.
[[nodiscard]] QString userFacingErrorText(const QString& text,
                                          const QString& fallback = defaultUserFacingFallback());

// The text form an error is judged by: toString() of our own errors, what()
// of others.
[[nodiscard]] QString errorTextForm(const std::exception& error);

} // namespace vesk
