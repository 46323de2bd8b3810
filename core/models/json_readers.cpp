#include "core/models/json_readers.h"

#include "core/json/json_writer.h"
#include "core/media/percent_decoding.h"
#include "core/util/clock.h"
#include "core/util/number_text.h"
#include "core/util/white_space.h"

#include <cmath>
#include <limits>

namespace vesk::models {

// ---- absence, key chains ---------------------------------------------------

bool hasKey(const JsonObject& map, QStringView key) noexcept
{
    return map.find(key) != nullptr;
}

const JsonValue& first(const JsonObject& map, std::initializer_list<QStringView> keys) noexcept
{
    for (QStringView key : keys) {
        const JsonValue* value = map.find(key);
        if (value && !value->isNull()) {
            return *value;
        }
    }
    return JsonValue::null();
}

const JsonValue& first(std::initializer_list<KeyIn> chain) noexcept
{
    for (const KeyIn& link : chain) {
        const JsonValue* value = link.map.find(link.key);
        if (value && !value->isNull()) {
            return *value;
        }
    }
    return JsonValue::null();
}

bool anyExactlyTrue(std::initializer_list<KeyIn> chain) noexcept
{
    for (const KeyIn& link : chain) {
        if (isExactlyTrue(link.map.value(link.key))) {
            return true;
        }
    }
    return false;
}

QString firstNonEmpty(std::initializer_list<QString> texts)
{
    for (const QString& text : texts) {
        if (!text.isEmpty()) {
            return text;
        }
    }
    return QString();
}

// ---- containers --------------------------------------------------------------

const JsonObject& map(const JsonValue& value) noexcept
{
    return value.toObject();
}

std::vector<JsonObject> list(const JsonValue& value)
{
    std::vector<JsonObject> out;
    if (!value.isArray()) {
        return out;
    }
    const JsonArray& array = value.toArray();
    out.reserve(array.size());
    for (const JsonValue& element : array) {
        if (element.isObject()) {
            out.push_back(element.toObject());
        }
    }
    return out;
}

const JsonValue& stat(const JsonObject& record, QStringView key) noexcept
{
    return record.value(u"stats").toObject().value(key);
}

const JsonValue& viewer(const JsonObject& record, QStringView key) noexcept
{
    return record.value(u"viewer").toObject().value(key);
}

// ---- texts -------------------------------------------------------------------

QString textForm(const JsonValue& value)
{
    switch (value.type()) {
    case JsonValue::Type::String:
        return value.toString();
    case JsonValue::Type::Int:
        return QString::number(value.toInt());
    case JsonValue::Type::Double: {
        const double d = value.toDouble();
        if (std::isnan(d)) {
            return QStringLiteral("NaN");
        }
        if (std::isinf(d)) {
            return d > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
        }
        return formatJsonNumber(d);
    }
    case JsonValue::Type::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case JsonValue::Type::Null:
        return QStringLiteral("null");
    case JsonValue::Type::Array:
    case JsonValue::Type::Object:
        break;
    }
    return QString();
}

QString str(const JsonValue& value, const QString& fallback)
{
    if (value.isNull()) {
        return fallback;
    }
    QString text = textForm(value);
    return text.isEmpty() ? fallback : text;
}

QString displayStr(const JsonValue& value, const QString& fallback)
{
    QString text = str(value, fallback);
    if (!text.contains(QLatin1Char('%'))) {
        return text;
    }
    if (const auto decoded = percentDecodeUtf8(text)) {
        return trimmedView(*decoded).isEmpty() ? fallback : *decoded;
    }
    return text.replace(QLatin1String("%20"), QLatin1String(" "));
}

QString boundedDisplayStr(const JsonValue& value, const QString& fallback, qsizetype maxLength)
{
    QString result = collapseToLine(displayStr(value, fallback));
    if (result.isEmpty()) {
        return fallback;
    }
    if (maxLength >= 0 && result.size() > maxLength) {
        result = trimWhiteSpace(QStringView(result).left(maxLength));
    }
    return result;
}

QStringList strings(const JsonValue& value)
{
    QStringList out;
    if (value.isArray()) {
        for (const JsonValue& element : value.toArray()) {
            const QString text = trimWhiteSpace(textForm(element));
            if (!text.isEmpty()) {
                out.append(text);
            }
        }
    } else if (value.isString()) {
        const QStringList parts = value.toString().split(QLatin1Char(','));
        for (const QString& part : parts) {
            const QString text = trimWhiteSpace(part);
            if (!text.isEmpty()) {
                out.append(text);
            }
        }
    }
    return out;
}

QString id(const JsonValue& value, IdOptions options)
{
    const QString text = value.isNull() ? QString() : trimWhiteSpace(textForm(value));
    if (!text.isEmpty() || options.allowEmpty) {
        return text;
    }
    return syntheticId();
}

QString syntheticId()
{
    static IncreasingMicros micros(SystemClock::system());
    return QString::number(micros.next());
}

QString capitalizeUserName(QStringView text)
{
    const QString trimmed = trimWhiteSpace(text);
    QString out;
    out.reserve(trimmed.size() + 2);
    qsizetype i = 0;
    while (i < trimmed.size()) {
        const qsizetype start = i;
        char32_t cp = trimmed[i].unicode();
        if (QChar::isHighSurrogate(cp) && i + 1 < trimmed.size() && trimmed[i + 1].isLowSurrogate()) {
            cp = QChar::surrogateToUcs4(trimmed[i], trimmed[i + 1]);
            ++i;
        }
        ++i;
        const QString one = trimmed.mid(start, i - start);
        const QString upper = one.toUpper();
        if (upper != one.toLower()) {
            out.append(upper);
            out.append(QStringView(trimmed).mid(i));
            return out;
        }
        out.append(one);
    }
    return out;
}

// ---- scalars -----------------------------------------------------------------

bool readBool(const JsonValue& value, bool fallback) noexcept
{
    switch (value.type()) {
    case JsonValue::Type::Bool:
        return value.toBool();
    case JsonValue::Type::Int:
        return value.toInt() != 0;
    case JsonValue::Type::Double:
        return value.toDouble() != 0.0;
    case JsonValue::Type::String: {
        const QString text = trimmedView(value.toString()).toString().toLower();
        if (text == QLatin1String("1") || text == QLatin1String("true") || text == QLatin1String("yes")
            || text == QLatin1String("on")) {
            return true;
        }
        if (text == QLatin1String("0") || text == QLatin1String("false") || text == QLatin1String("no")
            || text == QLatin1String("off")) {
            return false;
        }
        return fallback;
    }
    default:
        return fallback;
    }
}

qint64 roundToInt(double value, qint64 fallback) noexcept
{
    if (std::isnan(value)) {
        return fallback;
    }
    // 2^63 as a double; every double below it converts exactly.
    constexpr double kLimit = 9223372036854775808.0;
    const double rounded = std::round(value);
    if (rounded >= kLimit) {
        return std::numeric_limits<qint64>::max();
    }
    if (rounded < -kLimit) {
        return std::numeric_limits<qint64>::min();
    }
    return static_cast<qint64>(rounded);
}

qint64 readInt(const JsonValue& value, qint64 fallback) noexcept
{
    switch (value.type()) {
    case JsonValue::Type::Int:
        return value.toInt();
    case JsonValue::Type::Double:
        return roundToInt(value.toDouble(), fallback);
    case JsonValue::Type::String: {
        return parseIntegerText(trimmedView(value.toString())).value_or(fallback);
    }
    default:
        return fallback;
    }
}

double readDouble(const JsonValue& value) noexcept
{
    if (value.isNumber()) {
        return value.toDouble();
    }
    if (value.isString()) {
        return parseDecimalText(trimmedView(value.toString())).value_or(0.0);
    }
    return 0.0;
}

qint64 saturatingAdd(qint64 a, qint64 b) noexcept
{
    qint64 sum = 0;
    if (__builtin_add_overflow(a, b, &sum)) {
        return b > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
    }
    return sum;
}

// ---- dates -------------------------------------------------------------------

Instant now()
{
    return SystemClock::system().now();
}

Instant date(const JsonValue& value)
{
    if (value.isString()) {
        if (const auto parsed = Instant::parseIso8601(value.toString())) {
            return *parsed;
        }
    }
    return now();
}

std::optional<Instant> optionalDate(const JsonValue& value)
{
    if (!value.isString()) {
        return std::nullopt;
    }
    const QString text = value.toString();
    if (trimmedView(text).isEmpty()) {
        return std::nullopt;
    }
    return Instant::parseIso8601(text);
}

} // namespace vesk::models
