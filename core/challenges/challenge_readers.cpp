#include "core/challenges/challenge_readers.h"

#include "core/models/json_readers.h"
#include "core/util/number_text.h"
#include "core/util/white_space.h"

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
    const QString text = trimWhiteSpace(models::textForm(value));
    return text.isEmpty() ? fallback : text;
}

std::optional<qint64> parseChallengeInteger(QStringView text)
{
    return parseIntegerText(trimmedView(text));
}

std::optional<qint64> intOrNull(const JsonValue& value)
{
    if (value.isInt()) {
        return value.toInt();
    }
    if (value.isDouble()) {
        return truncatedInt64(value.toDouble());
    }
    return parseChallengeInteger(textOrEmpty(value));
}

const JsonObject& map(const JsonValue& value) noexcept
{
    return value.toObject();
}

std::optional<Instant> date(const JsonValue& value)
{
    const QString text = trimWhiteSpace(textOrEmpty(value));
    if (text.isEmpty()) {
        return std::nullopt;
    }
    return Instant::parseIso8601(text);
}

} // namespace vesk::challenges
