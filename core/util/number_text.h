#pragma once

#include <QStringView>
#include <QtGlobal>

#include <optional>

namespace vesk {

// The integer a text spells: an optional sign, then decimal digits or "0x"
// and hex digits, nothing around them; none when it does not fit 64 bits.
[[nodiscard]] std::optional<qint64> parseIntegerText(QStringView text) noexcept;

// The real a text spells: an optional sign, decimal digits with an optional
// fraction and exponent, nothing around them; none otherwise.
[[nodiscard]] std::optional<double> parseDecimalText(QStringView text);

// The double truncated toward zero; none for NaN and outside 64 bits.
[[nodiscard]] std::optional<qint64> truncatedInt64(double value) noexcept;

} // namespace vesk
