#include "core/challenges/challenge_readers.h"

#include "core/models/json_readers.h"
#include "core/util/integer_text.h"

#include <cmath>
#include <limits>

namespace vesk::challenges {

namespace {

[[nodiscard]] QString textOrEmpty(const JsonValue& value)
{
    return value.isNull() ? QString() : models::textForm(value);
}

} // namespace

QString string(const JsonValue& value, const QString& fallback)
{
    if (value.isNull()) {
        return fallback;
    }
    const QString text = models::textForm(value).trimmed();
    return text.isEmpty() ? fallback : text;
}

std::optional<qint64> parseChallengeInteger(QStringView raw)
{
    return parseIntegerText(raw.trimmed());
}

std::optional<qint64> intOrNull(const JsonValue& value)
{
    if (value.isInt()) {
        return value.toInt();
    }
    if (value.isDouble()) {
        const double truncated = std::trunc(value.toDouble());
        constexpr double kLimit = 9223372036854775808.0;
        if (std::isnan(truncated) || truncated >= kLimit || truncated < -kLimit) {
            return std::nullopt;
        }
        return static_cast<qint64>(truncated);
    }
    return parseChallengeInteger(textOrEmpty(value));
}

const JsonObject& map(const JsonValue& value) noexcept
{
    return value.toObject();
}

std::optional<Instant> date(const JsonValue& value)
{
    const QString text = textOrEmpty(value).trimmed();
    if (text.isEmpty()) {
        return std::nullopt;
    }
    return Instant::parseIso8601(text);
}

} // namespace vesk::challenges
