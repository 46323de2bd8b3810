#pragma once

#include <QString>

#include <optional>

namespace vesk {

// The trimmed identifier as a whole number of at least 1, else none.
[[nodiscard]] std::optional<qint64> numericUserId(const QString& id);

} // namespace vesk
