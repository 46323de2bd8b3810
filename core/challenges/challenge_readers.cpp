#include "core/challenges/challenge_readers.h"

#include "core/models/json_readers.h"

#include <cmath>
#include <limits>

namespace vesk::challenges {

namespace {

[[nodiscard]] int digitValue(char16_t c, int base) noexcept
{
    int v = -1;
    if (c >= u'0' && c <= u'9') {
        v = c - u'0';
    } else if (c >= u'a' && c <= u'f') {
        v = c - u'a' + 10;
    } else if (c >= u'A' && c <= u'F') {
        v = c - u'A' + 10;
    }
    return v < base ? v : -1;
}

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
    const QStringView text = raw.trimmed();
    qsizetype pos = 0;
    bool negative = false;
    if (pos < text.size() && (text[pos] == u'+' || text[pos] == u'-')) {
        negative = text[pos] == u'-';
        ++pos;
    }
    int base = 10;
    if (pos + 1 < text.size() && text[pos] == u'0' && (text[pos + 1] == u'x' || text[pos + 1] == u'X')) {
        base = 16;
        pos += 2;
    }
    if (pos >= text.size()) {
        return std::nullopt;
    }
    constexpr qint64 kMin = std::numeric_limits<qint64>::min();
    qint64 value = 0;
    for (; pos < text.size(); ++pos) {
        const int digit = digitValue(text[pos].unicode(), base);
        if (digit < 0 || value < (kMin + digit) / base) {
            return std::nullopt;
        }
        value = value * base - digit;
    }
    if (!negative) {
        if (value == kMin) {
            return std::nullopt;
        }
        value = -value;
    }
    return value;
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
