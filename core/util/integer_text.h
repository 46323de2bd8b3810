#pragma once

#include <QStringView>

#include <optional>

namespace vesk {

// An integer written as text: an optional "+" or "-", then decimal digits,
// or "0x" (or "0X") and hexadecimal digits. Nothing for any other text
// (white space included) and for a value outside the 64-bit range.
[[nodiscard]] std::optional<qint64> parseIntegerText(QStringView text) noexcept;

} // namespace vesk
