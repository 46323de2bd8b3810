#pragma once

#include <QString>

#include <exception>

namespace vesk {

// The text form of a failure as the state shows it in its error text: our
// errors' toString(), another exception's what(), else a fixed text.
[[nodiscard]] QString failureText(const std::exception_ptr& failure);

} // namespace vesk
