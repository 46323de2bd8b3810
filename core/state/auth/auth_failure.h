#pragma once

#include <QString>

#include <exception>

namespace vesk {

class TolvaneApiException;

// The error code of a failed request: the error body's "error" as text when
// it is there and not blank, else the exception's message.
[[nodiscard]] QString authErrorCode(const TolvaneApiException& error);

// A failure's full text form ("TolvaneApiException(400): invalid_code"),
// as the state keeps it in its error text.
[[nodiscard]] QString authFailureText(const std::exception_ptr& failure);

} // namespace vesk
