#include "core/models/json_readers.h"

#include "core/json/json_writer.h"
#include "core/media/percent_decoding.h"
#include "core/util/clock.h"

#include <QChar>

#include <cmath>
#include <cstdlib>
#include <limits>

namespace vesk::models {

namespace {

[[nodiscard]] bool isAsciiDigit(QChar c) noexcept
{
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

[[nodiscard]] int hexDigit(QChar c) noexcept
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9') {
        return u - u'0';
    }
    if (u >= u'a' && u <= u'f') {
        return u - u'a' + 10;
    }
    if (u >= u'A' && u <= u'F') {
        return u - u'A' + 10;
    }
    return -1;
}

// [+-]? digits, or [+-]? "0x" hex digits; none when it does not fit int64.
[[nodiscard]] std::optional<qint64> parseIntegerText(QStringView text) noexcept
{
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
    // Accumulate as a negative number so INT64_MIN fits.
    constexpr qint64 kMin = std::numeric_limits<qint64>::min();
    qint64 value = 0;
    for (; pos < text.size(); ++pos) {
        const int digit = base == 10 ? (isAsciiDigit(text[pos]) ? text[pos].unicode() - u'0' : -1) : hexDigit(text[pos]);
        if (digit < 0) {
            return std::nullopt;
        }
        if (value < (kMin + digit) / base) {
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

// Decimal digits with an optional sign, fraction and exponent.
[[nodiscard]] std::optional<double> parseRealText(QStringView text)
{
    qsizetype pos = 0;
    const qsizetype n = text.size();
    if (pos < n && (text[pos] == u'+' || text[pos] == u'-')) {
        ++pos;
    }
    qsizetype digits = 0;
    while (pos < n && isAsciiDigit(text[pos])) {
        ++pos;
        ++digits;
    }
    if (pos < n && text[pos] == u'.') {
        ++pos;
        while (pos < n && isAsciiDigit(text[pos])) {
            ++pos;
            ++digits;
        }
    }
    if (digits == 0) {
        return std::nullopt;
    }
    if (pos < n && (text[pos] == u'e' || text[pos] == u'E')) {
        ++pos;
        if (pos < n && (text[pos] == u'+' || text[pos] == u'-')) {
            ++pos;
        }
        qsizetype exponentDigits = 0;
        while (pos < n && isAsciiDigit(text[pos])) {
            ++pos;
            ++exponentDigits;
        }
        if (exponentDigits == 0) {
            return std::nullopt;
        }
    }
    if (pos != n) {
        return std::nullopt;
    }
    const QByteArray latin = text.toLatin1();
    return std::strtod(latin.constData(), nullptr);
}

// The whitespace that boundedDisplayStr collapses.
[[nodiscard]] bool isCollapsibleSpace(char16_t c) noexcept
{
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A)
        || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000 || c == 0xFEFF;
}

[[nodiscard]] bool isReplacedControl(char16_t c) noexcept
{
    return c <= 0x08 || c == 0x0B || c == 0x0C || (c >= 0x0E && c <= 0x1F) || c == 0x7F;
}

[[nodiscard]] QString trimCollapsible(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isCollapsibleSpace(text[begin].unicode())) {
        ++begin;
    }
    while (end > begin && isCollapsibleSpace(text[end - 1].unicode())) {
        --end;
    }
    return text.mid(begin, end - begin);
}

} // namespace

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
        return decoded->trimmed().isEmpty() ? fallback : *decoded;
    }
    return text.replace(QLatin1String("%20"), QLatin1String(" "));
}

QString boundedDisplayStr(const JsonValue& value, const QString& fallback, qsizetype maxLength)
{
    const QString display = displayStr(value, fallback);
    QString collapsed;
    collapsed.reserve(display.size());
    bool inSpace = false;
    for (QChar c : display) {
        char16_t u = c.unicode();
        if (isReplacedControl(u)) {
            u = u' ';
        }
        if (isCollapsibleSpace(u)) {
            if (!inSpace) {
                collapsed.append(QLatin1Char(' '));
            }
            inSpace = true;
        } else {
            collapsed.append(QChar(u));
            inSpace = false;
        }
    }
    QString result = trimCollapsible(collapsed);
    if (result.isEmpty()) {
        return fallback;
    }
    if (maxLength >= 0 && result.size() > maxLength) {
        result = trimCollapsible(result.left(maxLength));
    }
    return result;
}

QStringList strings(const JsonValue& value)
{
    QStringList out;
    if (value.isArray()) {
        for (const JsonValue& element : value.toArray()) {
            const QString text = textForm(element).trimmed();
            if (!text.isEmpty()) {
                out.append(text);
            }
        }
    } else if (value.isString()) {
        const QStringList parts = value.toString().split(QLatin1Char(','));
        for (const QString& part : parts) {
            const QString text = part.trimmed();
            if (!text.isEmpty()) {
                out.append(text);
            }
        }
    }
    return out;
}

QString id(const JsonValue& value, IdOptions options)
{
    const QString text = value.isNull() ? QString() : textForm(value).trimmed();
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
    const QString trimmed = text.trimmed().toString();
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
        const QString text = value.toString().trimmed().toLower();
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
        const QString text = value.toString().trimmed();
        return parseIntegerText(text).value_or(fallback);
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
        return parseRealText(value.toString().trimmed()).value_or(0.0);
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
    if (text.trimmed().isEmpty()) {
        return std::nullopt;
    }
    return Instant::parseIso8601(text);
}

} // namespace vesk::models
