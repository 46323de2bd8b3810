#pragma once

#include "core/json/json_value.h"
#include "core/util/instant.h"

#include <QString>

#include <optional>

// The challenge records' own value readers, apart from the models' and the
// community readers: texts are trimmed, reals are truncated, and every value
// is parsed through its text form. None of them throws.
namespace vesk::challenges {

// Absent gives the fallback; otherwise the trimmed text form, or the
// fallback when that is empty.
[[nodiscard]] QString string(const JsonValue& value, const QString& fallback = {});
// Integers as they are; other numbers truncated toward zero; anything else
// parsed from its trimmed text form (sign and decimal digits, or "0x" and
// hex digits, within 64 bits); otherwise none.
[[nodiscard]] std::optional<qint64> intOrNull(const JsonValue& value);
// The trimmed text read as an integer by the intOrNull rule.
[[nodiscard]] std::optional<qint64> parseChallengeInteger(QStringView text);
// A map as it is (JSON maps are string-keyed already); anything else empty.
[[nodiscard]] const JsonObject& map(const JsonValue& value) noexcept;
// The trimmed text form parsed as ISO 8601; none when absent, blank or not a
// date. No conversion: a text without zone is local time.
[[nodiscard]] std::optional<Instant> date(const JsonValue& value);

} // namespace vesk::challenges
